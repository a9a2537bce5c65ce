/*
 * Tests QZ::File against real files in a FixtureDir temporary directory. It covers opening by
 * folder and name, positioned reads and writes, runtime errors for read-only use and bad seeks,
 * and writing without truncation. It also covers created files' permissions, delete-on-close, the
 * static path helpers, and CRC-32 of whole files. What runs a call and returns the text of any
 * std::exception it throws, so the expected messages, which carry the source name and position of
 * the throw, compare as strings.
 */
#include "QZFramework/Utilities/Storage/QZFile.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

using QZ::File;
using QZ::String;

// The source name that AssertionRecorder stores for assertions raised in QZFile.
constexpr const char* kQZFileSource = "QZFramework/Utilities/Storage/QZFile";

// Returns "no exception" when the call finishes, so a throw that never came fails with readable
// text.
std::string What(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// Open(folder, name) joins the two into the path. A second Open on an open file returns 1 and
// keeps the first file. After reading 4 bytes at offset 3 the position is 7, so offset -1 reads
// the remaining "789". An offset past the end reads 0 bytes. Write and SetEOF on a read-only file
// throw, and offset -5 makes the lseek throw.
TEST(QZFile, OpenReadWriteAndErrors)
{
    QZTest::FixtureDir dir;
    dir.WriteFile("data/a.txt", "0123456789");

    EXPECT_EQ("Runtime Error : invalid pathname :  : QZFramework/Utilities/Storage/QZFile : Line 318",
              What([] { File f; f.Open(String(), String(), File::kRead); }));

    File file;
    ASSERT_EQ(0, file.Open(String((dir / "data").c_str()), String("a.txt"), File::kRead));
    EXPECT_STREQ((dir / "data/a.txt").c_str(), file.GetPath().GetCString());
    EXPECT_STREQ("a.txt", file.GetName().GetCString());
    EXPECT_EQ(1, file.Open(String((dir / "other").c_str()), String(), File::kRead)); // keeps the first file
    EXPECT_STREQ((dir / "data/a.txt").c_str(), file.GetPath().GetCString());
    EXPECT_EQ(10u, file.GetEOF());

    char buffer[16] = {};
    EXPECT_EQ(4u, file.Read(buffer, 4, 3));
    EXPECT_EQ("3456", std::string(buffer, 4));
    EXPECT_EQ(3u, file.Read(buffer, 16, -1)); // from the current position
    EXPECT_EQ("789", std::string(buffer, 3));
    EXPECT_EQ(0u, file.Read(buffer, 4, 100)); // past the end
    EXPECT_EQ("Runtime Error : file is read only :  : QZFramework/Utilities/Storage/QZFile : Line 579",
              What([&] { file.Write("x", 1, 0); }));
    EXPECT_EQ("Runtime Error : file is read only :  : QZFramework/Utilities/Storage/QZFile : Line 156",
              What([&] { file.SetEOF(1); }));
    EXPECT_EQ("Runtime Error : lseek :  : QZFramework/Utilities/Storage/QZFile : Line 483",
              What([&] { file.Read(buffer, 1, -5); }));

    File missing;
    // A missing file gives kResultFailed and leaves the object closed.
    EXPECT_EQ(QZ::kResultFailed, missing.Open(String((dir / "none.txt").c_str()), String(), File::kRead));
    EXPECT_FALSE(missing.IsOpen());
}

// kWrite opens without truncating: writing "XY" at 1 keeps the length 6, and only SetEOF(3) cuts
// the file to "aXY". A created file gets mode 0664 minus the umask, and kExclusive fails because
// the file already exists. A copy shares the stream, so its Close leaves the original open.
// kDeleteOnClose removes the file at the original's Close.
TEST(QZFile, WritingNeverTruncatesAndTemporaryFilesGo)
{
    QZTest::FixtureDir dir;
    dir.WriteFile("w.txt", "abcdef");
    {
        File file(String((dir / "w.txt").c_str()), String(), File::kWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(2u, file.Write("XY", 2, 1));
        EXPECT_EQ(6u, file.GetEOF());
        EXPECT_EQ(6, file.Seek(0, SEEK_END));
        EXPECT_EQ(0, file.SetEOF(3));
    }
    EXPECT_EQ("aXY", dir.ReadFile("w.txt"));

    const std::string temp = dir / "temp.bin";
    File created(String(temp.c_str()), String(), File::kWrite | File::kCreate | File::kDeleteOnClose);
    ASSERT_TRUE(created.IsOpen());
    struct stat info;
    ASSERT_EQ(0, stat(temp.c_str(), &info));
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0664u & ~mask, info.st_mode & 0777u);
    File exclusive;
    EXPECT_EQ(QZ::kResultFailed,
              exclusive.Open(String(temp.c_str()), String(), File::kWrite | File::kCreate | File::kExclusive));
    {
        File copy(created); // shares the stream: the copy's close leaves it open
        EXPECT_EQ(0, copy.Close());
        EXPECT_TRUE(created.IsOpen());
    }
    EXPECT_TRUE(File::Exists(String(temp.c_str())));
    created.Close();
    EXPECT_FALSE(created.IsOpen());
    EXPECT_FALSE(File::PathExists(String(temp.c_str())));
}

// Exists is true only for files, while PathExists and IsDirectory accept the folder.
// CreateDirectory makes the missing intermediate folders, returns 1 when the path exists, and
// fails under a file. MakeValidFileName turns each listed character into '_'. GetFileName keeps
// what follows the last '/' or '\', and returns input with a trailing separator whole.
TEST(QZFile, PathHelpers)
{
    QZTest::FixtureDir dir;
    dir.WriteFile("f.txt", "x");
    const String base((dir.Path()).c_str());

    EXPECT_TRUE(File::Exists(String((dir / "f.txt").c_str())));
    EXPECT_FALSE(File::Exists(base));
    EXPECT_TRUE(File::PathExists(base));
    EXPECT_TRUE(File::IsDirectory(base));

    const String deep((dir / "one/two/three").c_str());
    EXPECT_EQ(0, File::CreateDirectory(deep));
    EXPECT_TRUE(File::IsDirectory(String((dir / "one/two").c_str())));
    EXPECT_EQ(1, File::CreateDirectory(deep));
    EXPECT_EQ(QZ::kResultFailed, File::CreateDirectory(String((dir / "f.txt/sub").c_str())));

    struct
    {
        const char* in;
        const char* out;
    } names[] = {{"a/b:c", "a_b_c"}, {"", ""}, {"\\*?\"<>|&;,^()x", "_____________x"}, {"ok.txt", "ok.txt"}};
    for (const auto& n : names)
        EXPECT_STREQ(n.out, File::MakeValidFileName(String(n.in)).GetCString()) << n.in;

    struct
    {
        const char* in;
        const char* out;
    } files[] = {{"/a/b/c.txt", "c.txt"}, {"a\\b.txt", "b.txt"}, {"/a/b/", "/a/b/"}, {"plain", "plain"}};
    for (const auto& f : files)
        EXPECT_STREQ(f.out, File::GetFileName(String(f.in)).GetCString()) << f.in;

    QZ::StringArray folders;
    folders.Add(String((dir / "one").c_str()));
    folders.Add(base);
    // FindFile ignores the given folder, looks for the name in each listed folder in turn, and
    // finds it in the second after missing in "one".
    EXPECT_STREQ((dir / "f.txt").c_str(), File::FindFile(String("/nowhere/f.txt"), folders).GetCString());
    EXPECT_TRUE(File::FindFile(String("g.txt"), folders).IsEmpty());

    // On a directory, DeleteFile fails, while Delete, ListDirectory and DeleteDirectory throw.
    // Delete removes a file and returns 0, after which DeleteFile on it fails.
    EXPECT_EQ(QZ::kResultFailed, File::DeleteFile(base));
    EXPECT_EQ("Domain Error : Not Implemented :  : QZFramework/Utilities/Storage/QZFile : Line 1154",
              What([&] { File::Delete(base); }));
    EXPECT_EQ("Domain Error : Not Implemented :  : QZFramework/Utilities/Storage/QZFile : Line 1078",
              What([&] { File::ListDirectory(base, folders); }));
    EXPECT_EQ("Domain Error : Not Implemented :  : QZFramework/Utilities/Storage/QZFile : Line 1243",
              What([&] { File::DeleteDirectory(base); }));
    EXPECT_EQ(0, File::Delete(String((dir / "f.txt").c_str())));
    EXPECT_EQ(QZ::kResultFailed, File::DeleteFile(String((dir / "f.txt").c_str())));
}

// ComputeCRC32 returns 0 and writes the checksum of the whole file, which is 0 for an empty file.
// A missing file returns kResultFailed and fires an assertion in QZFile.
TEST(QZFile, Crc32)
{
    QZTest::FixtureDir dir;
    std::string big(10000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    struct
    {
        std::string content;
        std::uint32_t crc;
    } cases[] = {
        {"abc", 0x352441C2u},
        {"", 0},
        {"123456789", 0xCBF43926u},
        {std::string(4096, 'a'), 0}, // exactly one block (value from zlib)
    };
    cases[3].crc = 0x9C99DC73u;
    for (const auto& c : cases) {
        const std::string path = dir.WriteFile("crc.bin", c.content);
        // Starting at 1 shows that the result overwrites crc, since the empty file's expected 0
        // could not come from accumulating onto it.
        std::uint32_t crc = 1;
        EXPECT_EQ(0, File::ComputeCRC32(String(path.c_str()), crc));
        EXPECT_EQ(c.crc, crc) << c.content.size();
    }
    QZTest::AssertionRecorder asserts;
    std::uint32_t crc = 0;
    EXPECT_EQ(QZ::kResultFailed, File::ComputeCRC32(String((dir / "missing").c_str()), crc));
    EXPECT_TRUE(asserts.Fired(kQZFileSource, 1309));
}

} // namespace
