// What every fuzz target does with one input: what the conversion pass does
// with a file once it has read its start, with the console captured and the
// output collected in memory.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"

namespace tesmo::fuzz {

// An output in memory that takes the bytes it copies from the input itself,
// holding the converter to ranges that lie within the file.
class MemoryOutput final : public OutputWriter {
public:
    explicit MemoryOutput(Bytes input) : input_(input) {}
    ~MemoryOutput() { flush(); }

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

template <class Converter>
int convertOnce(const std::uint8_t* data, std::size_t size, const char* name, const char* outputName) {
    const Bytes file(reinterpret_cast<const std::byte*>(data), size);
    std::string printed, errors;
    Console console(printed, errors);
    const FailedFile failed{name, &Converter::kind.texts, outputName};
    const InputView input{file.first(std::min(size, Converter::kind.startSize)), size};
    const auto found = Converter::read(input, console);
    if (!found) {
        report(console, failed, found.failure());
        return 0;
    }
    MemoryOutput output(file);
    Converter::write(*found, output, console);
    if (const auto incomplete = Converter::finish(*found, console)) report(console, failed, *incomplete);
    return 0;
}

}  // namespace tesmo::fuzz
