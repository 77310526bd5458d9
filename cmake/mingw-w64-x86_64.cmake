# Cross-builds the Windows tesmo.exe with MinGW-w64 (posix threads variant).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESMO_MINGW_TRIPLE}-windres)

# Look for headers and libraries in the MinGW sysroot only, programs on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TESMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static, so tesmo.exe needs no MinGW runtime DLLs (libstdc++, libgcc, winpthread) beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
