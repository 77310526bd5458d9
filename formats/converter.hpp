// The shape of a converter: a class of static members, no state.
//
//   texts      its console texts (KindTexts)
//   startSize  how much of the input it reads: its header, or wholeFile
//   read(input)                    checks the input; what it found, or why it is refused
//   outputSize(found)              how many bytes write() will write
//   dataPart(found)                where in them the data stands that --compress packs
//   write(found, output)           writes the output from what read() found
//   finish(found, console)         prints the completion lines once the output is
//                                  in place; a failure when that output, though
//                                  kept, is not whole
//
//   describe(found)                what a loader needs to know of the output
//
// A converter that lists what it reads on the console (the cell converter)
// takes it as a last argument of read(), for what it lists before it
// refuses the input, and has
//   list(found, console)           lists what read() found, beside write()
// One whose output can be drawn (--preview) has
//   picture(found, input, settings)  the picture, drawn from the input; nullptr for none
// and one whose output the options can lay out otherwise has
//   arrange(found, options)        takes the options into what read() found
#pragma once

#include <cstdint>

#include "diagnostics/console.hpp"
#include "formats/input_view.hpp"
#include "formats/picture.hpp"

namespace tesmo {

template <class Converter>
concept Lists = requires(const InputView& input, Console& listing) { Converter::read(input, listing); };

// What the command line asks of the outputs' layout.
struct OutputOptions {
    bool screenblocks = false;  // --screenblocks: text screens in blocks of 32 × 32 entries
    bool allSlots = false;      // --all-slots: every palette slot written, in use or not
};

// The part of an output that --compress makes one stream; the rest stays.
struct DataPart {
    std::uint64_t offset;  // 4-byte aligned, so the stream is too
    std::uint64_t size;
    bool sizeBefore;       // the 4 bytes before it hold its size, which becomes the stream's
};

template <class Converter, class Found>
concept Arranges = requires(Found& found, const OutputOptions& options) { Converter::arrange(found, options); };

template <class Converter, class Found>
concept Draws = requires(const Found& found, ByteSource& input, const PreviewSettings& settings) {
    Converter::picture(found, input, settings);
};

}  // namespace tesmo
