// The shape of a converter: a class of static members, no state.
//
//   texts      its console texts (KindTexts)
//   startSize  how much of the input it reads: its header, or wholeFile
//   read(input)                    checks the input; what it found, or why it is refused
//   write(found, output)           writes the output from what read() found
//   finish(found, console)         prints the completion lines once the output is
//                                  in place; a failure when that output, though
//                                  kept, is not whole
//
// A converter that lists what it reads on the console as it goes (the cell
// converter) takes it as a last argument of read() and write() as well.
#pragma once

#include "diagnostics/console.hpp"
#include "formats/input_view.hpp"

namespace tesmo {

template <class Converter>
concept Lists = requires(const InputView& input, Console& listing) { Converter::read(input, listing); };

}  // namespace tesmo
