// Every text that tesmo prints on standard output, each in the two encodings it
// is printed in: code page 932 (Shift-JIS) bytes, written out as escapes so that
// no compiler or editor re-encodes them, and beside them the same text in
// UTF-8, as it reads, for a UTF-8 terminal. Both are written here once;
// messages_test.cpp holds them to each other. The comment above each says
// what it means. Patterns hold "%d" for a signed decimal number and are ASCII.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tesmo {

struct Text {
    std::string_view cp932;  // pipes, files, other locales, Windows
    std::string_view utf8;   // a terminal whose locale is UTF-8
};

// A text that reads the same in both encodings.
constexpr Text ascii(std::string_view text) { return {text, text}; }

// An ASCII line with `Holes` numbers in it, split at its "%d" markers once,
// when it is compiled.
inline constexpr std::size_t digitsOfNumber = 11;  // "-2147483648"
inline constexpr std::size_t longestLine = 256;    // with its numbers at their longest; the console keeps room for one

template <std::size_t Holes>
struct Pattern {
    std::array<std::string_view, Holes + 1> pieces;
    std::size_t length = 0;  // of all the pieces together
};

template <std::size_t Holes>
consteval Pattern<Holes> splitPattern(std::string_view text) {
    Pattern<Holes> pattern{};
    for (std::size_t i = 0; i < Holes; ++i) {
        const std::size_t marker = text.find("%d");
        if (marker == std::string_view::npos) throw "the pattern has too few %d markers";
        pattern.pieces[i] = text.substr(0, marker);
        text.remove_prefix(marker + 2);
    }
    if (text.find("%d") != std::string_view::npos) throw "the pattern has too many %d markers";
    pattern.pieces[Holes] = text;
    for (const std::string_view piece : pattern.pieces) pattern.length += piece.size();
    if (pattern.length + Holes * digitsOfNumber > longestLine) throw "the pattern makes too long a line";
    return pattern;
}

// The texts that are one converter's own, and what its input is called in English.
struct KindTexts {
    std::string_view fileKind;  // "character file", on standard error
    Text title;
    Text cannotOpenInput;
    Text cannotOpenOutput;
    // A broken input: brokenInput, the tag of the broken block (cell files
    // only), then brokenInputEnd.
    Text brokenInput;
    Text brokenInputEnd;
    Text writeFailed;
};

namespace text {

inline constexpr Text usageHeading = ascii("usage:\n");

// The answer to --help, in English, in the order it is printed; the kinds
// of file and the options come from their tables between these.
inline constexpr std::string_view helpUsage =
    "usage: tesmo [options] [--] file...\n"
    "\n"
    "Converts a tile-graphics editor's files into the compact binaries a game\n"
    "loads. The extension in each file name picks the converter:\n";
inline constexpr std::string_view helpNaming =
    "Each output goes beside its input, under its file name cut where the list\n"
    "says and given the new extension: art/hero.v2.qcg gives art/hero.chr. An\n"
    "existing output is replaced only once the new one is whole.\n"
    "\n"
    "Options, before or after the files up to \"--\"; short ones bundle (-qo FILE):\n";
inline constexpr std::string_view helpEnd =
    "  --                          end the options: every later argument is a file\n"
    "\n"
    "Each file that is not converted whole gets one line on standard error,\n"
    "\"tesmo: <file>: <reason>\".\n"
    "\n"
    "Exit status:\n"
    "  0  every file named was converted whole (or none was named)\n"
    "  1  a file was not converted whole\n"
    "  2  the command line was wrong; nothing was converted\n"
    "\n";

// The answer to --version, after its first line "tesmo X.Y.Z".
inline constexpr std::string_view versionNotice =
    "Copyright (c) 2026 the tesmo authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// file name
inline constexpr Text usageLine{"tesmo (\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC)\n",
    "tesmo (ファイル名)\n"};

// this file cannot be converted
inline constexpr Text cannotConvert{"\x82\xB1\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n",
    "このファイルは変換できませんでした。\n"};

// the file name is a bit odd
inline constexpr Text oddFileName{"\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xAA\x82\xBF\x82\xE5\x82\xC1\x82\xC6\x82\xD6\x82\xF1\x81\x42\n",
    "ファイル名がちょっとへん。\n"};

inline constexpr auto widthHeight = splitPattern<2>("width [%d] height [%d]\n\n");

// conversion of character data
inline constexpr Text characterTitle{"\x83\x4C\x83\x83\x83\x89\x83\x4E\x83\x5E\x81\x5B\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n",
    "キャラクターデータの変換\n"};

// the qcg file cannot be opened
inline constexpr Text characterCannotOpenInput{"qcg\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "qcgファイルを開くことが出来ません。\n"};

// the chr file cannot be opened
inline constexpr Text characterCannotOpenOutput{"chr\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "chrファイルを開くことが出来ません。\n"};

// the content of the qcg file is wrong
inline constexpr Text characterBrokenInput{"qcg\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n",
    "qcgファイルの中身がおかしい。\n"};

// could not write the chr file
inline constexpr Text characterWriteFailed{"chr\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n",
    "chrファイルに書き込めませんでした。\n"};

// should have been converted qcg -> chr
inline constexpr Text characterConverted{"qcg -> chr \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n",
    "qcg -> chr に変換したはず。\n"};

// conversion of palette data
inline constexpr Text paletteTitle{"\x83\x70\x83\x8C\x83\x62\x83\x67\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n",
    "パレットデータの変換\n"};

// the qcl file cannot be opened
inline constexpr Text paletteCannotOpenInput{"qcl\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "qclファイルを開くことが出来ません。\n"};

// the pal file cannot be opened
inline constexpr Text paletteCannotOpenOutput{"pal\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "palファイルを開くことが出来ません。\n"};

// the content of the qcl file is wrong
inline constexpr Text paletteBrokenInput{"qcl\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n",
    "qclファイルの中身がおかしい。\n"};

// could not write the pal file
inline constexpr Text paletteWriteFailed{"pal\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n",
    "palファイルに書き込めませんでした。\n"};

// should have been converted qcl -> pal
inline constexpr Text paletteConverted{"qcl -> pal \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n",
    "qcl -> pal に変換したはず。\n"};

inline constexpr Text paletteUsageOpen = ascii("use palette [");

// black square: palette in use
inline constexpr Text paletteInUse{"\x81\xA1",
    "■"};

// white square: palette dropped
inline constexpr Text paletteUnused{"\x81\xA0",
    "□"};

inline constexpr Text paletteUsageClose = ascii("]\n\n");

// conversion of screen data
inline constexpr Text screenTitle{"\x83\x58\x83\x4E\x83\x8A\x81\x5B\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n",
    "スクリーンデータの変換\n"};

// the qsc file cannot be opened
inline constexpr Text screenCannotOpenInput{"qsc\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "qscファイルを開くことが出来ません。\n"};

// the scn file cannot be opened
inline constexpr Text screenCannotOpenOutput{"scn\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "scnファイルを開くことが出来ません。\n"};

// the content of the qsc file is wrong
inline constexpr Text screenBrokenInput{"qsc\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n",
    "qscファイルの中身がおかしい。\n"};

// could not write the scn file
inline constexpr Text screenWriteFailed{"scn\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n",
    "scnファイルに書き込めませんでした。\n"};

// should have been converted qsc -> scn
inline constexpr Text screenConverted{"qsc -> scn \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n",
    "qsc -> scn に変換したはず。\n"};

// this screen data is an AFFINE BG
inline constexpr Text screenIsAffine{"\x82\xB1\x82\xCC\x83\x58\x83\x4E\x83\x8A\x81\x5B\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCD" "AFFINE BG\x82\xC5\x82\xB7\n",
    "このスクリーンデータはAFFINE BGです\n"};

// conversion of animation data
inline constexpr Text cellTitle{"\x83\x41\x83\x6A\x83\x81\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n",
    "アニメーションデータの変換\n"};

// the qce file cannot be opened
inline constexpr Text cellCannotOpenInput{"qce\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "qceファイルを開くことが出来ません。\n"};

// the anm file cannot be opened
inline constexpr Text cellCannotOpenOutput{"anm\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n",
    "anmファイルを開くことが出来ません。\n"};

// the content of the qce file is wrong, especially around (tag follows)
inline constexpr Text cellBrokenInputBefore{"qce\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\x93\xC1\x82\xC9",
    "qceファイルの中身がおかしい。特に"};

// (after the tag)
inline constexpr Text cellBrokenInputAfter{"\x82\xA0\x82\xBD\x82\xE8\x81\x42\n",
    "あたり。\n"};

// could not write the anm file
inline constexpr Text cellWriteFailed{"anm\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n",
    "anmファイルに書き込めませんでした。\n"};

// the file content is a bit odd, especially around ACTL
// No line break on pipes, in files and on other terminals; a UTF-8 terminal gets one.
inline constexpr Text cellMissingActl{"\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xBF\x82\xE5\x82\xC1\x82\xC6\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\x93\xC1\x82\xC9" "ACTL\x82\xA0\x82\xBD\x82\xE8\x81\x42",
    "ファイルの中身がちょっとおかしい。特にACTLあたり。\n"};

// no ANIM data; 1D mapping and compression are needed
// No line break on pipes, in files and on other terminals; a UTF-8 terminal gets one.
inline constexpr Text cellMissingAnim{"ANIM\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\x82\x50\x82\x63\x83\x7D\x83\x62\x83\x73\x83\x93\x83\x4F\x82\xC6\x88\xB3\x8F\x6B\x82\xAA\x95\x4B\x97\x76\x81\x42",
    "ANIMデータがありません。１Ｄマッピングと圧縮が必要。\n"};

// no CELL data
// No line break on pipes, in files and on other terminals; a UTF-8 terminal gets one.
inline constexpr Text cellMissingCell{"CELL\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42",
    "CELLデータがありません。\n"};

inline constexpr auto sequenceCount = splitPattern<1>("SEQUENCE MAX :%d\n");

inline constexpr auto sequenceFrames = splitPattern<2>(" %d SEQUENCE USE CELL :%d\n");

inline constexpr auto cellCount = splitPattern<1>("\nCELL DATA MAX :%d\n");

inline constexpr auto cellObjects = splitPattern<2>(" %d CELL DATA USE OBJECT :%d\n");

inline constexpr auto objectLine = splitPattern<1>("    OBJECT :%d\n");

inline constexpr Text cellEndProcess = ascii("end process\n");

// converted qce -> anm
inline constexpr Text cellConverted{"qce -> anm \x82\xC9\x95\xCF\x8A\xB7\x81\x42\n",
    "qce -> anm に変換。\n"};

// Every text above, for the test that holds the two encodings to each other.
struct NamedText {
    std::string_view name;
    const Text* text;
};

inline constexpr std::array allTexts{
    NamedText{"usageHeading", &usageHeading},
    NamedText{"usageLine", &usageLine},
    NamedText{"cannotConvert", &cannotConvert},
    NamedText{"oddFileName", &oddFileName},
    NamedText{"characterTitle", &characterTitle},
    NamedText{"characterCannotOpenInput", &characterCannotOpenInput},
    NamedText{"characterCannotOpenOutput", &characterCannotOpenOutput},
    NamedText{"characterBrokenInput", &characterBrokenInput},
    NamedText{"characterWriteFailed", &characterWriteFailed},
    NamedText{"characterConverted", &characterConverted},
    NamedText{"paletteTitle", &paletteTitle},
    NamedText{"paletteCannotOpenInput", &paletteCannotOpenInput},
    NamedText{"paletteCannotOpenOutput", &paletteCannotOpenOutput},
    NamedText{"paletteBrokenInput", &paletteBrokenInput},
    NamedText{"paletteWriteFailed", &paletteWriteFailed},
    NamedText{"paletteConverted", &paletteConverted},
    NamedText{"paletteUsageOpen", &paletteUsageOpen},
    NamedText{"paletteInUse", &paletteInUse},
    NamedText{"paletteUnused", &paletteUnused},
    NamedText{"paletteUsageClose", &paletteUsageClose},
    NamedText{"screenTitle", &screenTitle},
    NamedText{"screenCannotOpenInput", &screenCannotOpenInput},
    NamedText{"screenCannotOpenOutput", &screenCannotOpenOutput},
    NamedText{"screenBrokenInput", &screenBrokenInput},
    NamedText{"screenWriteFailed", &screenWriteFailed},
    NamedText{"screenConverted", &screenConverted},
    NamedText{"screenIsAffine", &screenIsAffine},
    NamedText{"cellTitle", &cellTitle},
    NamedText{"cellCannotOpenInput", &cellCannotOpenInput},
    NamedText{"cellCannotOpenOutput", &cellCannotOpenOutput},
    NamedText{"cellBrokenInputBefore", &cellBrokenInputBefore},
    NamedText{"cellBrokenInputAfter", &cellBrokenInputAfter},
    NamedText{"cellWriteFailed", &cellWriteFailed},
    NamedText{"cellMissingActl", &cellMissingActl},
    NamedText{"cellMissingAnim", &cellMissingAnim},
    NamedText{"cellMissingCell", &cellMissingCell},
    NamedText{"cellEndProcess", &cellEndProcess},
    NamedText{"cellConverted", &cellConverted},
};

}  // namespace text
}  // namespace tesmo
