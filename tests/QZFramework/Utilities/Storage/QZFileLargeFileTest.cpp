// Files larger than 4 GiB (storage test images, long recordings) on the board's 32-bit ARM as on
// PCs: offsets given to Read, Write and Seek reach the file unchanged, where a 32-bit long would
// wrap them to the start of the file.

#include "QZFramework/Utilities/Storage/QZFile.h"

#include "FixtureDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using QZ::File;
using QZ::String;

TEST(QZFileLargeFile, OffsetsBeyondFourGibibytesReachTheFile)
{
    QZTest::FixtureDir dir;
    dir.WriteFile("large.bin", "0123456789abcdef");
    const std::string path = dir / "large.bin";
    // Wraps to 16 at 32 bits: right behind the bytes written above.
    constexpr std::int64_t kFar = (std::int64_t(1) << 32) + 16;
    {
        File file(String(path.c_str()), String(), File::kWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(4u, file.Write("tail", 4, kFar)); // sparse: the file takes no 4 GiB of disk
        EXPECT_EQ(kFar + 4, file.Seek(0, SEEK_END));
        EXPECT_EQ(kFar, file.Seek(kFar, SEEK_SET));
    }

    File file(String(path.c_str()), String(), File::kRead);
    ASSERT_TRUE(file.IsOpen());
    char buffer[20] = {};
    EXPECT_EQ(4u, file.Read(buffer, 4, kFar));
    EXPECT_EQ("tail", std::string(buffer, 4));
    EXPECT_EQ(20u, file.Read(buffer, 20, 0));
    EXPECT_EQ(std::string("0123456789abcdef\0\0\0\0", 20), std::string(buffer, 20));
}

} // namespace
