# The fuzz build instruments everything it compiles for libFuzzer's coverage
# and the sanitizers; the fuzz targets then link libFuzzer itself.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need Clang (libFuzzer); configure with the fuzz preset")
endif()
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
# The standard library's own checks (span and vector bounds) catch a bad index
# even where it stays inside the allocation and so escapes AddressSanitizer.
# The asserts are kept on as well, despite the build type's NDEBUG.
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_compile_options(-UNDEBUG)
