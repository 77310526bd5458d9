// The kind table: every kind of file tesmo converts, one row each, from
// formats/kinds.def. Dispatch, the help text and the reasons on standard
// error all read it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pass/kind.hpp"

namespace tesmo {

std::span<const Kind> kinds();

// The kind of the file named by `path`, chosen by its file name alone, not
// the folders above it: the first row whose extension the file name holds
// anywhere. nullptr when it holds none.
const Kind* kindFor(std::string_view path);

// "(.qsc, .qcg, .qcl, .qce)": the extensions, in the order they are tried.
std::string extensionList();

}  // namespace tesmo
