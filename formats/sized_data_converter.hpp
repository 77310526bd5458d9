// Character files (.qcg) to bare character data (.chr), and screen files
// (.qsc) to bare screen data (.scn): one converter, for the shape the two
// share. A width and a height (signed 32-bit) at offset 24, a mode word after
// them, and width × height entries whose size the mode picks; the output
// keeps the sizes and the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "diagnostics/messages.hpp"
#include "formats/converter.hpp"
#include "formats/description.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"
#include "formats/picture.hpp"

namespace tesmo {

struct SizedData;

// What tells the two kinds apart.
struct SizedLayout {
    std::size_t dataOffset;  // the header runs up to here, even where its bytes play no part
    std::size_t modeZeroEntry;   // bytes per entry when the mode word is 0
    std::size_t otherModeEntry;  // ... and when it is anything else
    std::string_view entries;    // what an entry is called: "characters"
    KindTexts texts;
    Text converted;         // the first completion line
    Text otherModeLine;     // a completion line for a mode other than 0, if any
    Description (*describe)(const SizedData& data);  // what a loader needs to know of the output
    // The output's picture, drawn from the input; nullptr for none.
    Expected<std::unique_ptr<Picture>> (*picture)(const SizedData& data, ByteSource& input,
                                                  const PreviewSettings& settings);
};

// A character file's output: its size in characters, and its depth.
Description describeCharacters(const SizedData& data);
// A screen file's output: its size in entries, and whether it is affine.
Description describeScreen(const SizedData& data);

// The characters, `width` to a row, each 8 × 8 pixels; with the --palette's
// colours, or greys.
Expected<std::unique_ptr<Picture>> pictureOfCharacters(const SizedData& data, ByteSource& input,
                                                       const PreviewSettings& settings);
// Each entry drawn as the character it names from --characters, mirrored and
// in the slot it says (an affine entry: the character alone, in
// --palette-slot); none without --characters.
Expected<std::unique_ptr<Picture>> pictureOfScreen(const SizedData& data, ByteSource& input,
                                                   const PreviewSettings& settings);

// Width and height at offset 24, the colour mode at 32, the characters from 36:
// 32 bytes each in colour mode 0, 64 in any other.
inline constexpr SizedLayout characterLayout{
    .dataOffset = 36,
    .modeZeroEntry = 32,
    .otherModeEntry = 64,
    .entries = "characters",
    .texts = {
        .fileKind = "character file",
        .title = text::characterTitle,
        .cannotOpenInput = text::characterCannotOpenInput,
        .cannotOpenOutput = text::characterCannotOpenOutput,
        .brokenInput = text::characterBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::characterWriteFailed,
    },
    .converted = text::characterConverted,
    .otherModeLine = {},
    .describe = describeCharacters,
    .picture = pictureOfCharacters,
};

// Width and height at offset 24, the affine flag at 32, 4 bytes that play no
// part, the entries from 40: 2 bytes each, 1 on an affine background (flag nonzero).
inline constexpr SizedLayout screenLayout{
    .dataOffset = 40,
    .modeZeroEntry = 2,
    .otherModeEntry = 1,
    .entries = "entries",
    .texts = {
        .fileKind = "screen file",
        .title = text::screenTitle,
        .cannotOpenInput = text::screenCannotOpenInput,
        .cannotOpenOutput = text::screenCannotOpenOutput,
        .brokenInput = text::screenBrokenInput,
        .brokenInputEnd = {},
        .writeFailed = text::screenWriteFailed,
    },
    .converted = text::screenConverted,
    .otherModeLine = text::screenIsAffine,
    .describe = describeScreen,
    .picture = pictureOfScreen,
};

struct SizedData {
    std::int32_t width;
    std::int32_t height;
    std::int32_t mode;
    std::size_t entrySize;       // in bytes: 32 or 64 for characters, 2 or 1 for screen entries
    std::uint64_t entriesOffset;
    std::uint64_t entriesSize;   // in bytes
    // Text screens only: the entries are written in this many blocks of
    // 32 × 32, as the hardware's larger backgrounds read them
    // (--screenblocks); nothing when they are not in blocks. An empty screen
    // is 0 blocks.
    std::optional<std::uint64_t> screenblocks;
};

// Takes --screenblocks into a text screen's data.
void arrangeSizedData(SizedData& data, const OutputOptions& options);

// How many bytes the width, the height and the entries take.
std::uint64_t sizedDataOutputSize(const SizedData& data);

// Reads the header from the start of the input. A broken-input failure when
// the header is cut short, a size is negative, or the file holds fewer
// entries than declared.
Expected<SizedData> readSizedData(const InputView& input, const SizedLayout& layout);

// Writes the width, the height and the entries.
void writeSizedData(const SizedData& data, OutputWriter& output);

// The completion lines.
void finishSizedData(const SizedData& data, const SizedLayout& layout, Console& console);

template <const SizedLayout& layout>
class SizedDataConverter {
public:
    static constexpr const KindTexts& texts = layout.texts;
    static constexpr std::size_t startSize = layout.dataOffset;

    // The header's sizes, checked against what the file holds.
    static Expected<SizedData> read(const InputView& input) { return readSizedData(input, layout); }

    // The width, the height and the entries.
    static void arrange(SizedData& data, const OutputOptions& options) { arrangeSizedData(data, options); }
    static std::uint64_t outputSize(const SizedData& data) { return sizedDataOutputSize(data); }
    // The entries, after the width and the height.
    static DataPart dataPart(const SizedData& data) { return {8, sizedDataOutputSize(data) - 8, false}; }
    static void write(const SizedData& data, OutputWriter& output) { writeSizedData(data, output); }

    static Description describe(const SizedData& data) { return layout.describe(data); }

    static Expected<std::unique_ptr<Picture>> picture(const SizedData& data, ByteSource& input,
                                                      const PreviewSettings& settings) {
        return layout.picture(data, input, settings);
    }

    // The completion lines, once the output is in place.
    static Expected<> finish(const SizedData& data, Console& console) {
        finishSizedData(data, layout, console);
        return {};
    }
};

using CharacterConverter = SizedDataConverter<characterLayout>;
using ScreenConverter = SizedDataConverter<screenLayout>;

}  // namespace tesmo
