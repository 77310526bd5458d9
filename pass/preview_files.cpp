/*
 * Loads the palette and the characters that pictures are drawn with into one PreviewFiles on the
 * heap. Each name given is opened and its header read by the converter of that format, and the
 * first failure ends the work and is returned with its option and name. Colours are stored in the
 * settings themselves, while the characters go into a buffer that the settings only view, so the
 * struct must outlive every use of its settings.
 */
#include "pass/preview_files.hpp"

#include <new>
#include <string>

#include "formats/palette_converter.hpp"
#include "formats/sized_data_converter.hpp"

namespace tesmo {
namespace {

Failure refused(std::string_view option, std::string_view name, const KindTexts& texts, Failure failure) {
    return std::move(failure).about(std::string(option) + " " + std::string(name), &texts);
}

}  // namespace

// With both names empty nothing is opened, and the result holds just the slot.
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
        // Only what its header declares, as any input: a screen's entries
        // name its characters in any order, so the data is read whole.
        const std::string name(characters);
        Expected<std::unique_ptr<Input>> input = files.open(name, CharacterConverter::startSize);
        if (!input) return refused("--characters", name, CharacterConverter::texts, std::move(input).error());
        Expected<SizedData> found = CharacterConverter::read((*input)->view());
        if (!found) return refused("--characters", name, CharacterConverter::texts, std::move(found).error());
        const auto size = static_cast<std::size_t>(found->entriesSize);
        try {
            // Left uninitialised, as the read below fills it. The size comes from the file's
            // header, so running out of memory here becomes a failure of that file and not an
            // exception.
            preview->characterData = std::make_unique_for_overwrite<std::byte[]>(size);
        } catch (const std::bad_alloc&) {
            return refused("--characters", name, CharacterConverter::texts, Failure{FailureKind::noMemory});
        }
        const std::span<std::byte> data(preview->characterData.get(), size);
        if (Expected<> read = (*input)->readInto(static_cast<std::uint64_t>(found->entriesOffset), data); !read) {
            return refused("--characters", name, CharacterConverter::texts, std::move(read).error());
        }
        // Both factors are widened before they are multiplied, so that the product is not cut to a
        // narrower type: 32 by 32 gives 1024 characters. The sheet views characterData's own
        // block, which stays put when the returned pointer is moved.
        preview->settings.characters = CharacterSheet{
            static_cast<std::uint64_t>(found->width) * static_cast<std::uint64_t>(found->height), found->entrySize, data};
    }
    return preview;
}

}  // namespace tesmo
