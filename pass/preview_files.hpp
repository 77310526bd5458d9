// The files that the pictures of a run (--preview) are drawn with: the
// palette file of --palette and the character file of --characters, each
// opened, read and checked by the steps an input takes, before anything is
// converted.
#pragma once

#include <memory>
#include <string_view>

#include "diagnostics/failure.hpp"
#include "formats/picture.hpp"
#include "pass/files.hpp"

namespace tesmo {

struct PreviewFiles {
    PreviewSettings settings;
    std::unique_ptr<std::byte[]> characterData;  // what settings.characters views
};

// The settings of the pictures: colours from `palette`, characters from
// `characters` (either may be empty for none), 4-bit pixels in `slot`. The
// failure of a file that cannot be read or is not sound is said of
// "--palette NAME" or "--characters NAME".
Expected<std::unique_ptr<PreviewFiles>> readPreviewFiles(Files& files, std::string_view palette,
                                                         std::string_view characters, unsigned slot);

}  // namespace tesmo
