/*
 * Writes a small file through OutputFile, after an optional look at whether the name already holds
 * the same bytes. That look never fails the write: whatever keeps holds() from proving the content
 * equal just leads to writing it again.
 */
#include "pass/whole_file.hpp"

#include <cstddef>
#include <memory>
#include <new>

#include "pass/output_file.hpp"

namespace tesmo {
namespace {

// Whether the regular file that `name` reaches holds exactly `bytes`.
bool holds(platform::FileSystem& files, const std::string& name, std::string_view bytes) {
    const platform::Expected<platform::OpenedInput> opened = files.inputs.open(name.c_str());
    if (!opened) return false;
    bool same = false;
    if (opened->size == bytes.size()) {
        // One byte more is asked for, so that a file that grew shows.
        const std::unique_ptr<std::byte[]> held(new (std::nothrow) std::byte[bytes.size() + 1]);
        const platform::Expected<std::size_t> got =
            held ? files.inputs.readAt(opened->handle, 0, held.get(), bytes.size() + 1) : platform::Expected<std::size_t>(0);
        // A failed allocation or read counts as different, and so does a longer file, whose extra
        // byte makes the count too large.
        same = held && got && *got == bytes.size() &&
               std::string_view(reinterpret_cast<const char*>(held.get()), *got) == bytes;
    }
    files.inputs.close(opened->handle);
    return same;
}

}  // namespace

Expected<> writeWholeFile(platform::FileSystem& files, const std::string& name, std::string_view bytes,
                          bool keepWhenSame) {
    if (keepWhenSame && holds(files, name, bytes)) return {};
    // With no input there is nothing the name could clash with, and copyInput() must not be
    // called.
    OutputFile output(nullptr, files);
    if (Expected<> begun = output.begin(name, bytes.size()); !begun) return begun;
    output.write(Bytes(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    // write() returns no failure; the first one is kept and comes out here.
    return output.commit();
}

}  // namespace tesmo
