// The whole content of an input file, read in one go.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "byte_reader.hpp"

namespace tesmo {

class InputFile {
public:
    // Reads the regular file at `path` whole and closes it again. Nothing when
    // the file cannot be opened, is a folder or cannot be read to its end.
    static std::optional<InputFile> read(const char* path);

    Bytes bytes() const { return {data_.get(), size_}; }

private:
    InputFile(std::unique_ptr<std::byte[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}

    std::unique_ptr<std::byte[]> data_;
    std::size_t size_;
};

}  // namespace tesmo
