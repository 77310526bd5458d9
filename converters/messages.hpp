// Every text that tesmo prints. The bytes are code page 932 (Shift-JIS), written
// out as escapes so that no compiler or editor re-encodes them; the comment
// above each shows the text as it reads. "%d" stands for a signed decimal number.
#pragma once

#include <string_view>

namespace tesmo::text {

// usage:\n
inline constexpr std::string_view usageHeading = "usage:\n";

// tesmo (ファイル名)\n  (file name)
inline constexpr std::string_view usageLine = "tesmo (\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC)\n";

// このファイルは変換できませんでした。\n  (this file cannot be converted)
inline constexpr std::string_view cannotConvert = "\x82\xB1\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";

// ファイル名がちょっとへん。\n  (the file name is a bit odd)
inline constexpr std::string_view oddFileName = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xAA\x82\xBF\x82\xE5\x82\xC1\x82\xC6\x82\xD6\x82\xF1\x81\x42\n";

// width [%d] height [%d]\n\n
inline constexpr std::string_view widthHeight = "width [%d] height [%d]\n\n";

// キャラクターデータの変換\n  (conversion of character data)
inline constexpr std::string_view characterTitle = "\x83\x4C\x83\x83\x83\x89\x83\x4E\x83\x5E\x81\x5B\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n";

// qcgファイルを開くことが出来ません。\n  (the qcg file cannot be opened)
inline constexpr std::string_view characterCannotOpenInput = "qcg\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// chrファイルを開くことが出来ません。\n  (the chr file cannot be opened)
inline constexpr std::string_view characterCannotOpenOutput = "chr\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// qcgファイルの中身がおかしい。\n  (the content of the qcg file is wrong)
inline constexpr std::string_view characterBrokenInput = "qcg\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n";

// chrファイルに書き込めませんでした。\n  (could not write the chr file)
inline constexpr std::string_view characterWriteFailed = "chr\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";

// qcg -> chr に変換したはず。\n  (should have been converted qcg -> chr)
inline constexpr std::string_view characterConverted = "qcg -> chr \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n";

// パレットデータの変換\n  (conversion of palette data)
inline constexpr std::string_view paletteTitle = "\x83\x70\x83\x8C\x83\x62\x83\x67\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n";

// qclファイルを開くことが出来ません。\n  (the qcl file cannot be opened)
inline constexpr std::string_view paletteCannotOpenInput = "qcl\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// palファイルを開くことが出来ません。\n  (the pal file cannot be opened)
inline constexpr std::string_view paletteCannotOpenOutput = "pal\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// qclファイルの中身がおかしい。\n  (the content of the qcl file is wrong)
inline constexpr std::string_view paletteBrokenInput = "qcl\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n";

// palファイルに書き込めませんでした。\n  (could not write the pal file)
inline constexpr std::string_view paletteWriteFailed = "pal\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";

// qcl -> pal に変換したはず。\n  (should have been converted qcl -> pal)
inline constexpr std::string_view paletteConverted = "qcl -> pal \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n";

// use palette [
inline constexpr std::string_view paletteUsageOpen = "use palette [";

// ■  (black square: palette in use)
inline constexpr std::string_view paletteInUse = "\x81\xA1";

// □  (white square: palette dropped)
inline constexpr std::string_view paletteUnused = "\x81\xA0";

// ]\n\n
inline constexpr std::string_view paletteUsageClose = "]\n\n";

// スクリーンデータの変換\n  (conversion of screen data)
inline constexpr std::string_view screenTitle = "\x83\x58\x83\x4E\x83\x8A\x81\x5B\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n";

// qscファイルを開くことが出来ません。\n  (the qsc file cannot be opened)
inline constexpr std::string_view screenCannotOpenInput = "qsc\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// scnファイルを開くことが出来ません。\n  (the scn file cannot be opened)
inline constexpr std::string_view screenCannotOpenOutput = "scn\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// qscファイルの中身がおかしい。\n  (the content of the qsc file is wrong)
inline constexpr std::string_view screenBrokenInput = "qsc\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\n";

// scnファイルに書き込めませんでした。\n  (could not write the scn file)
inline constexpr std::string_view screenWriteFailed = "scn\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";

// qsc -> scn に変換したはず。\n  (should have been converted qsc -> scn)
inline constexpr std::string_view screenConverted = "qsc -> scn \x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xBD\x82\xCD\x82\xB8\x81\x42\n";

// このスクリーンデータはAFFINE BGです\n  (this screen data is an AFFINE BG)
inline constexpr std::string_view screenIsAffine = "\x82\xB1\x82\xCC\x83\x58\x83\x4E\x83\x8A\x81\x5B\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCD" "AFFINE BG\x82\xC5\x82\xB7\n";

// アニメーションデータの変換\n  (conversion of animation data)
inline constexpr std::string_view cellTitle = "\x83\x41\x83\x6A\x83\x81\x81\x5B\x83\x56\x83\x87\x83\x93\x83\x66\x81\x5B\x83\x5E\x82\xCC\x95\xCF\x8A\xB7\n";

// qceファイルを開くことが出来ません。\n  (the qce file cannot be opened)
inline constexpr std::string_view cellCannotOpenInput = "qce\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// anmファイルを開くことが出来ません。\n  (the anm file cannot be opened)
inline constexpr std::string_view cellCannotOpenOutput = "anm\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAD\x82\xB1\x82\xC6\x82\xAA\x8F\x6F\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

// qceファイルの中身がおかしい。特に  (the content of the qce file is wrong, especially around (tag follows))
inline constexpr std::string_view cellBrokenInputBefore = "qce\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\x93\xC1\x82\xC9";

// あたり。\n  ((after the tag))
inline constexpr std::string_view cellBrokenInputAfter = "\x82\xA0\x82\xBD\x82\xE8\x81\x42\n";

// anmファイルに書き込めませんでした。\n  (could not write the anm file)
inline constexpr std::string_view cellWriteFailed = "anm\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";

// ファイルの中身がちょっとおかしい。特にACTLあたり。  (the file content is a bit odd, especially around ACTL)
inline constexpr std::string_view cellMissingActl = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x90\x67\x82\xAA\x82\xBF\x82\xE5\x82\xC1\x82\xC6\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42\x93\xC1\x82\xC9" "ACTL\x82\xA0\x82\xBD\x82\xE8\x81\x42";

// ANIMデータがありません。１Ｄマッピングと圧縮が必要。  (no ANIM data; 1D mapping and compression are needed)
inline constexpr std::string_view cellMissingAnim = "ANIM\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\x82\x50\x82\x63\x83\x7D\x83\x62\x83\x73\x83\x93\x83\x4F\x82\xC6\x88\xB3\x8F\x6B\x82\xAA\x95\x4B\x97\x76\x81\x42";

// CELLデータがありません。  (no CELL data)
inline constexpr std::string_view cellMissingCell = "CELL\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// SEQUENCE MAX :%d\n
inline constexpr std::string_view sequenceCount = "SEQUENCE MAX :%d\n";

//  %d SEQUENCE USE CELL :%d\n
inline constexpr std::string_view sequenceFrames = " %d SEQUENCE USE CELL :%d\n";

// \nCELL DATA MAX :%d\n
inline constexpr std::string_view cellCount = "\nCELL DATA MAX :%d\n";

//  %d CELL DATA USE OBJECT :%d\n
inline constexpr std::string_view cellObjects = " %d CELL DATA USE OBJECT :%d\n";

//     OBJECT :%d\n
inline constexpr std::string_view objectLine = "    OBJECT :%d\n";

// end process\n
inline constexpr std::string_view cellEndProcess = "end process\n";

// qce -> anm に変換。\n  (converted qce -> anm)
inline constexpr std::string_view cellConverted = "qce -> anm \x82\xC9\x95\xCF\x8A\xB7\x81\x42\n";

}  // namespace tesmo::text

namespace tesmo {

// The messages of the conversion pass that each converter words for its own kinds of file.
struct ConverterTexts {
    std::string_view title;
    std::string_view cannotOpenInput;
    std::string_view cannotOpenOutput;
    std::string_view writeFailed;
};

inline constexpr ConverterTexts characterTexts{text::characterTitle, text::characterCannotOpenInput,
                                               text::characterCannotOpenOutput, text::characterWriteFailed};
inline constexpr ConverterTexts paletteTexts{text::paletteTitle, text::paletteCannotOpenInput,
                                             text::paletteCannotOpenOutput, text::paletteWriteFailed};
inline constexpr ConverterTexts screenTexts{text::screenTitle, text::screenCannotOpenInput,
                                            text::screenCannotOpenOutput, text::screenWriteFailed};
inline constexpr ConverterTexts cellTexts{text::cellTitle, text::cellCannotOpenInput, text::cellCannotOpenOutput,
                                          text::cellWriteFailed};

}  // namespace tesmo
