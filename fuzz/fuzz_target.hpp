// What every fuzz target does with one input: what the conversion pass does
// with a file once it has read its start, with the console captured and the
// output collected in memory.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"

namespace tesmo::fuzz {

// An output in memory that takes the bytes it copies from the input itself,
// holding the converter to ranges that lie within the file.
class MemoryOutput final : public OutputWriter {
public:
    explicit MemoryOutput(Bytes input) : input_(input) {}
    ~MemoryOutput() { flush(); }

    std::size_t size() {
        flush();
        return written_.size();
    }

    void copyInput(std::uint64_t offset, std::uint64_t length) override {
        assert(offset <= input_.size() && length <= input_.size() - offset);
        flush();
        writeOut(input_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }

private:
    void writeOut(Bytes bytes) override { written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

    Bytes input_;
    std::string written_;
};

// The input's bytes as a picture reads them, each range checked to lie in the file.
class MemoryInput final : public ByteSource {
public:
    explicit MemoryInput(Bytes file) : file_(file) {}
    Expected<Bytes> bytesAt(std::uint64_t offset, std::uint64_t length) override {
        assert(length > 0 && offset <= file_.size() && length <= file_.size() - offset);
        return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

private:
    Bytes file_;
};

// Draws every row of the output's picture, with characters of both depths for a screen's.
template <class Converter, class Found>
void drawPicture(const Found& found, Bytes file) {
    static const std::string characters(3 * 64, '\x5A');
    PreviewSettings settings;
    settings.slot = 15;
    const std::size_t size = file.size() % 2 ? 32 : 64;
    settings.characters = CharacterSheet{3, size, std::as_bytes(std::span(characters)).first(3 * size)};
    MemoryInput input(file);
    auto picture = Converter::picture(found, input, settings);
    if (!picture || !*picture) return;
    std::vector<std::uint8_t> row((*picture)->width);
    for (std::uint32_t y = 0; y < (*picture)->height; ++y) {
        [[maybe_unused]] const Expected<> drawn = (*picture)->drawRow(row);
        assert(drawn);
    }
}

// The converter's steps as the pass takes them (pass/conversion_pass.hpp),
// the console handed to one that lists what it reads.
template <class Converter>
int convertOnce(const std::uint8_t* data, std::size_t size, const char* name, const char* outputName) {
    const Bytes file(reinterpret_cast<const std::byte*>(data), size);
    std::string printed, errors;
    Console console(printed, errors);
    const FailedFile failed{name, &Converter::texts, outputName};
    const InputView input{file.first(std::min(size, Converter::startSize)), size};
    constexpr bool lists = Lists<Converter>;
    auto found = [&] {
        if constexpr (lists) return Converter::read(input, console);
        else return Converter::read(input);
    }();
    if (!found) {
        report(console, failed, found.error());
        return 0;
    }
    // What the report and the header would tell of it.
    (void)Converter::describe(*found);
    MemoryOutput output(file);
    if constexpr (lists) Converter::write(*found, output, console);
    else Converter::write(*found, output);
    // The room set aside for an output is what it takes.
    assert(output.size() == Converter::outputSize(*found));
    if (const auto finished = Converter::finish(*found, console); !finished) {
        report(console, failed, finished.error());
        return 0;
    }
    if constexpr (Draws<Converter, std::remove_cvref_t<decltype(*found)>>) drawPicture<Converter>(*found, file);
    return 0;
}

}  // namespace tesmo::fuzz
