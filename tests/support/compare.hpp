// Comparisons whose failures say what broke: for bytes, both sizes, the first
// offset that differs and a hex window around it; for console text, both
// texts decoded from code page 932 with the first differing line marked; for
// a folder's files, the names on one side only, then each file that differs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace tesmo::testing {

::testing::AssertionResult sameBytes(const char* actualExpression, const char* expectedExpression,
                                     std::string_view actual, std::string_view expected);

::testing::AssertionResult sameConsole(const char* actualExpression, const char* expectedExpression,
                                       std::string_view actual, std::string_view expected);

::testing::AssertionResult sameFiles(const char* actualExpression, const char* expectedExpression,
                                     const std::map<std::string, std::string>& actual,
                                     const std::map<std::string, std::string>& expected);

// Code-page-932 bytes as UTF-8, for reading; a byte that is no character shows as \xNN.
std::string decodeCp932(std::string_view bytes);

}  // namespace tesmo::testing

#define EXPECT_BYTES_EQ(actual, expected) EXPECT_PRED_FORMAT2(::tesmo::testing::sameBytes, actual, expected)
#define EXPECT_CONSOLE_EQ(actual, expected) EXPECT_PRED_FORMAT2(::tesmo::testing::sameConsole, actual, expected)
#define EXPECT_FILES_EQ(actual, expected) EXPECT_PRED_FORMAT2(::tesmo::testing::sameFiles, actual, expected)
