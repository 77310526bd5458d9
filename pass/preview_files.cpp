#include "pass/preview_files.hpp"

#include <string>

#include "formats/palette_converter.hpp"
#include "formats/sized_data_converter.hpp"

namespace tesmo {
namespace {

Failure refused(std::string_view option, std::string_view name, const KindTexts& texts, Failure failure) {
    return std::move(failure).about(std::string(option) + " " + std::string(name), &texts);
}

}  // namespace

Expected<std::unique_ptr<PreviewFiles>> readPreviewFiles(Files& files, std::string_view palette,
                                                         std::string_view characters, unsigned slot) {
    auto preview = std::make_unique<PreviewFiles>();
    preview->settings.slot = slot;
    if (!palette.empty()) {
        const std::string name(palette);
        Expected<std::unique_ptr<Input>> input = files.open(name, PaletteConverter::startSize);
        if (!input) return refused("--palette", name, PaletteConverter::texts, std::move(input).error());
        Expected<PaletteTable> table = PaletteConverter::read((*input)->view());
        if (!table) return refused("--palette", name, PaletteConverter::texts, std::move(table).error());
        preview->settings.palette = coloursOf(table->palettes);
    }
    if (!characters.empty()) {
        // All of it: a screen's entries name its characters in any order.
        const std::string name(characters);
        Expected<std::unique_ptr<Input>> input = files.open(name, wholeFile);
        if (!input) return refused("--characters", name, CharacterConverter::texts, std::move(input).error());
        preview->characters = std::move(*input);
        const InputView view = preview->characters->view();
        Expected<SizedData> found = CharacterConverter::read(view);
        if (!found) return refused("--characters", name, CharacterConverter::texts, std::move(found).error());
        preview->settings.characters = CharacterSheet{
            static_cast<std::uint64_t>(found->width) * static_cast<std::uint64_t>(found->height), found->entrySize,
            view.start.subspan(static_cast<std::size_t>(found->entriesOffset),
                               static_cast<std::size_t>(found->entriesSize))};
    }
    return preview;
}

}  // namespace tesmo
