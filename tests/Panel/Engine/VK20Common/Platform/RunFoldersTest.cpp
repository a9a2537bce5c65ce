// The program's run folders: made private with an owner file; the temporary folder the
// environment names; and the clearing of what a run ended by SIGKILL left, which takes only this
// program's folders whose maker is gone and never a running copy's or a stranger's.

#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"

#include "FixtureDir.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using namespace QZ::VK20;

namespace {

// The owner text of a process that has ended and been reaped: a child writes its own and exits.
std::string RunFoldersEndedOwnerText()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::string();
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string text = RunFolderOwnerText();
        [[maybe_unused]] const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char block[256];
    for (ssize_t n; (n = ::read(fds[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// An owner text with one field changed (0: id, 1: start time, 2: boot, 3: id namespace).
std::string RunFoldersTextWith(const std::string& owner, int field, const std::string& value)
{
    std::istringstream fields(owner);
    std::string parts[4];
    fields >> parts[0] >> parts[1] >> parts[2] >> parts[3];
    parts[field] = value;
    return parts[0] + " " + parts[1] + " " + parts[2] + " " + parts[3] + "\n";
}

} // namespace

TEST(RunFolders, TheTemporaryFolderIsTheOneTheEnvironmentNames)
{
    const struct
    {
        const char* tmpdir;
        const char* folder;
    } cases[] = {
        {nullptr, "/tmp"},
        {"", "/tmp"},
        {"/work/run/tmp", "/work/run/tmp"},
        {"/work/run/tmp//", "/work/run/tmp"},
        // A relative name would depend on the working folder.
        {"run/tmp", "/tmp"},
    };
    for (const auto& c : cases) {
        const auto environment = c.tmpdir != nullptr ? std::make_unique<QZTest::ScopedEnvironment>("TMPDIR", c.tmpdir)
                                                     : std::make_unique<QZTest::ScopedEnvironment>("TMPDIR");
        EXPECT_EQ(c.folder, TemporaryFolder()) << (c.tmpdir != nullptr ? c.tmpdir : "(unset)");
    }
}

// A run folder is private, carries its maker's owner text, and its maker counts as running even
// while the board services look at a simulated board (processes are the host's).
TEST(RunFolders, AFolderIsPrivateAndNamesItsRunningMaker)
{
    QZTest::FixtureDir dir;
    const std::string folder = MakeRunFolder(dir.Path(), "qz-board-");
    ASSERT_EQ(0u, folder.rfind(dir.Path() + "/qz-board-", 0)) << folder;
    EXPECT_EQ(dir.Path().size() + std::string("/qz-board-XXXXXX").size(), folder.size());
    struct stat info {};
    ASSERT_EQ(0, ::lstat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    const std::string owner = dir.ReadFile(folder.substr(dir.Path().size() + 1) + "/" + kRunFolderOwnerFile);
    EXPECT_EQ(RunFolderOwnerText(), owner);
    EXPECT_EQ(0u, owner.rfind(std::to_string(::getpid()) + " ", 0)) << owner;

    SetBoardRoot(dir.MakeDir("board"));
    EXPECT_TRUE(RunFolderOwnerRuns(owner));
    SetBoardRoot("/");

    EXPECT_FALSE(RunFolderOwnerRuns(RunFoldersEndedOwnerText()));
    EXPECT_TRUE(MakeRunFolder(dir / "missing", "qz-board-").empty());
}

TEST(RunFolders, OnlyTheProgramsOwnFoldersOfAnEndedRunAreCleared)
{
    const std::string ended = RunFoldersEndedOwnerText();
    ASSERT_FALSE(ended.empty());
    const struct
    {
        const char* name;
        std::optional<std::string> owner; // none: no owner file
        bool cleared;
    } cases[] = {
        {"qz-board-ended1", ended, true},
        {"qz-board-running", RunFolderOwnerText(), false},
        // The maker's id now names another process (started at another time), or the machine
        // was started again since (a power cut).
        {"qz-board-reused", RunFoldersTextWith(RunFolderOwnerText(), 1, "1"), true},
        {"qz-board-reboot", RunFoldersTextWith(RunFolderOwnerText(), 2, "another-boot"), true},
        // A maker whose id counts in another namespace cannot be looked up from here.
        {"qz-board-container", RunFoldersTextWith(ended, 3, "pid:[1]"), false},
        // Not recognisably ours: never touched.
        {"qz-board-stranger", std::nullopt, false},
        {"qz-board-garbled", std::string("this is not an owner\n"), false},
        {"qz-board-cut", ended.substr(0, ended.size() - 1), false},
        {"qz-bus-ended", ended, false}, // another prefix
    };
    QZTest::FixtureDir dir;
    for (const auto& c : cases) {
        dir.WriteFile(std::string(c.name) + "/sys/class/leds/brightness", "1\n");
        if (c.owner)
            dir.WriteFile(std::string(c.name) + "/" + kRunFolderOwnerFile, *c.owner);
    }
    // A link of the prefix's name to an ended run's folder elsewhere is not followed.
    dir.WriteFile(std::string("elsewhere/") + kRunFolderOwnerFile, ended);
    dir.MakeLink("qz-board-link", dir / "elsewhere");

    std::size_t expected = 0;
    for (const auto& c : cases)
        expected += c.cleared ? 1 : 0;
    EXPECT_EQ(expected, ClearLeftRunFolders(dir.Path(), "qz-board-", LeftRunFolder::RemoveAll));
    for (const auto& c : cases)
        EXPECT_EQ(!c.cleared, dir.Exists(c.name)) << c.name;
    EXPECT_TRUE(dir.Exists("qz-board-link"));
    EXPECT_TRUE(dir.Exists(std::string("elsewhere/") + kRunFolderOwnerFile));
}

// Recordings stay for whoever looks at them: of an ended run's recordings folder only the owner
// file goes (and the folder when that leaves it empty); a kept folder is no longer a run's.
TEST(RunFolders, AnEndedRunsRecordingsStayAndOnlyItsEmptyFolderGoes)
{
    QZTest::FixtureDir dir;
    const std::string ended = RunFoldersEndedOwnerText();
    dir.WriteFile(std::string("aqt2-recordings-empty/") + kRunFolderOwnerFile, ended);
    dir.WriteFile(std::string("aqt2-recordings-kept/") + kRunFolderOwnerFile, ended);
    dir.WriteFile("aqt2-recordings-kept/aqt2-config01-subtest-01.wav", "RIFF");
    const std::string running = MakeRunFolder(dir.Path(), "aqt2-recordings-");

    EXPECT_EQ(2u, ClearLeftRunFolders(dir.Path(), "aqt2-recordings-", LeftRunFolder::KeepContents));
    EXPECT_FALSE(dir.Exists("aqt2-recordings-empty"));
    EXPECT_EQ("RIFF", dir.ReadFile("aqt2-recordings-kept/aqt2-config01-subtest-01.wav"));
    EXPECT_FALSE(dir.Exists(std::string("aqt2-recordings-kept/") + kRunFolderOwnerFile));
    EXPECT_TRUE(std::filesystem::exists(running + "/" + kRunFolderOwnerFile));
    EXPECT_EQ(0u, ClearLeftRunFolders(dir.Path(), "aqt2-recordings-", LeftRunFolder::KeepContents));
}
