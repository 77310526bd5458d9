// The Windows platform's decisions that need no Win32 call, held on any
// machine: the long form of a path, where a temporary name is cut, when a
// file is the one a standard handle writes to, and which folders ignore case.
#include "platform/windows_names.hpp"

#include <gtest/gtest.h>

namespace tesmo::platform::windows {
namespace {

TEST(WindowsNamesTest, PathsTakeTheFormThatHasNoLengthLimit) {
    EXPECT_EQ(longPath(u"C:\\art\\a.chr"), u"\\\\?\\C:\\art\\a.chr");
    EXPECT_EQ(longPath(u"\\\\server\\share\\a.chr"), u"\\\\?\\UNC\\server\\share\\a.chr");
    EXPECT_EQ(longPath(u"\\\\?\\C:\\a.chr"), u"\\\\?\\C:\\a.chr");
    EXPECT_EQ(longPath(u"\\\\.\\NUL"), u"\\\\.\\NUL");
}

TEST(WindowsNamesTest, ATemporaryNameNeverCutsASurrogatePair) {
    EXPECT_EQ(unitsRepeated(10, 64, u'\0'), 10u);
    EXPECT_EQ(unitsRepeated(100, 64, u'a'), 64u);
    EXPECT_EQ(unitsRepeated(100, 64, u'\xD83D'), 64u);  // the first of a pair stays whole out of the name
    EXPECT_EQ(unitsRepeated(100, 64, u'\xDE00'), 63u);  // the second: its first goes too
    EXPECT_EQ(unitsRepeated(100, 64, u'\xDC00'), 63u);  // the first second unit
    EXPECT_EQ(unitsRepeated(100, 64, u'\xDBFF'), 64u);  // the last first unit
}

TEST(WindowsNamesTest, AStandardHandlesFileIsKnownByItsIdentity) {
    const FileIdentity file{7, 42};
    EXPECT_TRUE(isStandard(file, {7, 42}));
    EXPECT_FALSE(isStandard(file, {8, 42}));
    EXPECT_FALSE(isStandard(file, {7, 43}));
    EXPECT_TRUE(isStandard(file, {0, 42}));  // Wine tells no volume for a standard handle
    EXPECT_FALSE(isStandard(file, {}));      // a standard handle on no disk file
    EXPECT_FALSE(isStandard({}, {}));
}

TEST(WindowsNamesTest, AFolderIgnoresCaseUnlessItWasMadeCaseSensitive) {
    EXPECT_TRUE(foldsCase(std::nullopt));  // not told: Wine, older Windows
    EXPECT_TRUE(foldsCase(0));
    EXPECT_FALSE(foldsCase(1));            // FILE_CS_FLAG_CASE_SENSITIVE_DIR
    EXPECT_FALSE(foldsCase(3));
    EXPECT_TRUE(foldsCase(2));             // another flag alone
}

}  // namespace
}  // namespace tesmo::platform::windows
