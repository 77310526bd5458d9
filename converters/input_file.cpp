#include "input_file.hpp"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace tesmo {

std::optional<InputFile> InputFile::read(const char* path) {
    // file_size fails for anything but a regular file, so a folder counts as unopenable.
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error || fileSize > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    const auto size = static_cast<std::size_t>(fileSize);

    std::FILE* stream = std::fopen(path, "rb");
    if (!stream) return std::nullopt;
    // Unbuffered: the one large read goes straight into our buffer.
    std::setvbuf(stream, nullptr, _IONBF, 0);

    // Left uninitialised on purpose: every byte is read over at once.
    std::unique_ptr<std::byte[]> data(new (std::nothrow) std::byte[size == 0 ? 1 : size]);
    const std::size_t got = data ? std::fread(data.get(), 1, size, stream) : 0;
    std::fclose(stream);
    if (!data || got != size) return std::nullopt;
    return InputFile(std::move(data), size);
}

}  // namespace tesmo
