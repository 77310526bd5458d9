/*
 * Reads the palette and character files that pictures are drawn with and gathers their contents,
 * with the palette slot, into one PreviewFiles. Each file is opened, read by its converter and
 * turned into settings; the first failure ends the work with an error that names the option and
 * the file. An option that was not given is skipped.
 */
#include "driver/preview_files.hpp"

#include <string>

#include "formats/palette_converter.hpp"
#include "formats/sized_data_converter.hpp"

namespace tesmo {
namespace {

CommandLineError refused(std::string_view option, std::string_view name, const KindTexts& texts, const Failure& failure) {
    return CommandLineError{std::string(option) + " " + std::string(name) + ": " + reasonOf({name, &texts}, failure)};
}

}  // namespace

BasicExpected<std::unique_ptr<PreviewFiles>, CommandLineError> readPreviewFiles(platform::FileSystem& files,
                                                                                 const Options& options) {
    auto preview = std::make_unique<PreviewFiles>();
    preview->settings.slot = options.paletteSlot.value_or(0);
    if (!options.palette.empty()) {
        const std::string name(options.palette);
        InputFile input(files.inputs);
        // Only the start is asked for, and `input` goes at the end of this block, so
        // settings.palette must not point into its bytes.
        if (Expected<> opened = input.open(name.c_str(), PaletteConverter::startSize); !opened) {
            return refused("--palette", name, PaletteConverter::texts, opened.error());
        }
        const Expected<PaletteTable> table = PaletteConverter::read(input.view());
        if (!table) return refused("--palette", name, PaletteConverter::texts, table.error());
        preview->settings.palette = coloursOf(table->palettes);
    }
    if (!options.characters.empty()) {
        // All of it: a screen's entries name its characters in any order.
        const std::string name(options.characters);
        // Kept in the result, not in a local, because the sheet below views this file's bytes.
        preview->characters = std::make_unique<InputFile>(files.inputs);
        if (Expected<> opened = preview->characters->open(name.c_str(), wholeFile); !opened) {
            return refused("--characters", name, CharacterConverter::texts, opened.error());
        }
        const InputView view = preview->characters->view();
        const Expected<SizedData> characters = CharacterConverter::read(view);
        if (!characters) return refused("--characters", name, CharacterConverter::texts, characters.error());
        // Both factors are widened first, so the product is worked out in 64 bits.
        preview->settings.characters = CharacterSheet{
            static_cast<std::uint64_t>(characters->width) * static_cast<std::uint64_t>(characters->height),
            characters->entrySize,
            view.start.subspan(static_cast<std::size_t>(characters->entriesOffset),
                               static_cast<std::size_t>(characters->entriesSize))};
    }
    return preview;
}

}  // namespace tesmo
