// What the platform's own signal handlers may touch: the temporary files
// an interrupt removes, and (POSIX) the one mapping a bus error may come
// from. Kept in fixed buffers of their own, so that a handler reads them
// safely and no object's move can leave them pointing astray. For the file
// operations of platform/ only.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_handle.hpp"

namespace tesmo::platform {

// Makes the file `name` in `folder` the calling thread's temporary file
// (its output's or its picture's, as temporaryFilesFor() last said), which
// an interrupt (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C and
// Ctrl+Break, process.hpp) or a bus error of tesmo's own removes at once.
// POSIX: `name` is a file name of at most NAME_MAX bytes. Windows: `folder`
// is noHandle and `name` the file's whole path.
// Until madeOrNot(), the file may be coming into being: an interrupt on
// another thread waits for that before it removes the files.
void removeOnInterrupt(Handle folder, NativeNameView name);

// The file that removeOnInterrupt() named last is made, or will not be.
void madeOrNot();

// The calling thread's temporary file, as above, is removed on an interrupt no more.
void removeNothingOnInterrupt();

// POSIX: the mapping whose pages read as zeros, should its file shrink, when
// a bus error hits them; mappingLostBytes() tells that one did.
void watchMapping(const std::byte* bytes, std::size_t size);
void unwatchMapping();
bool mappingLostBytes();

}  // namespace tesmo::platform
