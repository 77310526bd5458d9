// What POSIX's file types mean to tesmo. For platform/posix_*.cpp only.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/file_handle.hpp"

namespace tesmo::platform {

inline FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Why a file of this type is no input or output.
inline const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "not a regular file";
}

}  // namespace tesmo::platform
