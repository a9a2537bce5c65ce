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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace QZ::VK20;
namespace fs = std::filesystem;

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

// The fields of an owner text.
enum RunFoldersField { kOwnerId, kOwnerStart, kOwnerBoot, kOwnerNamespace, kOwnerMachine, kOwnerFields };

// An owner text with one field changed; a field given as "" is left out (the machine: the older
// form of four fields).
std::string RunFoldersTextWith(const std::string& owner, RunFoldersField field, const std::string& value)
{
    std::istringstream fields(owner);
    std::string parts[kOwnerFields];
    for (std::string& part : parts)
        fields >> part;
    parts[field] = value;
    std::string text;
    for (const std::string& part : parts)
        if (!part.empty())
            text += (text.empty() ? "" : " ") + part;
    return text + "\n";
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
    // Id, start, boot, id namespace and machine, every one known on this machine.
    std::istringstream fields(owner);
    std::vector<std::string> parts;
    for (std::string part; fields >> part;)
        parts.push_back(part);
    ASSERT_EQ(static_cast<std::size_t>(kOwnerFields), parts.size()) << owner;
    for (const std::string& part : parts)
        EXPECT_NE("-", part) << owner;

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
        {"qz-board-reused", RunFoldersTextWith(RunFolderOwnerText(), kOwnerStart, "1"), true},
        {"qz-board-reboot", RunFoldersTextWith(RunFolderOwnerText(), kOwnerBoot, "another-boot"), true},
        // A maker whose id counts in another namespace cannot be looked up from here.
        {"qz-board-container", RunFoldersTextWith(ended, kOwnerNamespace, "pid:[1]"), false},
        // A temporary folder on shared storage: another machine's runs have other boots and
        // may run still; neither their ids nor their boots can be looked up from here.
        {"qz-board-othermachine", RunFoldersTextWith(ended, kOwnerMachine, "another-machine"), false},
        {"qz-board-othermachine-reboot",
            RunFoldersTextWith(RunFoldersTextWith(ended, kOwnerMachine, "another-machine"), kOwnerBoot, "another-boot"),
            false},
        // What the maker could not read may be anything.
        {"qz-board-unknownmachine", RunFoldersTextWith(ended, kOwnerMachine, "-"), false},
        {"qz-board-unknownboot", RunFoldersTextWith(ended, kOwnerBoot, "-"), false},
        {"qz-board-unknownnamespace", RunFoldersTextWith(ended, kOwnerNamespace, "-"), false},
        // The older form names no machine and is judged by the rest.
        {"qz-board-olderform-ended", RunFoldersTextWith(ended, kOwnerMachine, ""), true},
        {"qz-board-olderform-running", RunFoldersTextWith(RunFolderOwnerText(), kOwnerMachine, ""), false},
        {"qz-board-olderform-reboot",
            RunFoldersTextWith(RunFoldersTextWith(ended, kOwnerMachine, ""), kOwnerBoot, "another-boot"), true},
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

// Recordings stay for whoever looks at them until a later run's come: of the ended runs' folders
// the newest run's with anything in it stays whole (owner file included, so that a later start
// still knows it), the others go with their contents.
TEST(RunFolders, OfTheEndedRunsRecordingsOnlyTheNewestRunsStay)
{
    QZTest::FixtureDir dir;
    const std::string ended = RunFoldersEndedOwnerText();
    const std::string thisBoot = RunFoldersTextWith(ended, kOwnerStart, "1");
    // Started after every other run of this boot, but with nothing recorded.
    dir.WriteFile(std::string("aqt2-recordings-empty/") + kRunFolderOwnerFile, RunFoldersTextWith(ended, kOwnerStart, "999999999999"));
    dir.WriteFile(std::string("aqt2-recordings-older/") + kRunFolderOwnerFile, thisBoot);
    dir.WriteFile("aqt2-recordings-older/aqt2-config01-subtest-01.wav", "RIFF older");
    dir.WriteFile(std::string("aqt2-recordings-newest/") + kRunFolderOwnerFile, RunFoldersTextWith(ended, kOwnerStart, "2"));
    dir.WriteFile("aqt2-recordings-newest/aqt2-config01-subtest-01.wav", "RIFF newest");
    // An earlier boot's run is older than every run of this boot, whenever its clock said it was.
    dir.WriteFile(std::string("aqt2-recordings-lastboot/") + kRunFolderOwnerFile,
                  RunFoldersTextWith(thisBoot, kOwnerBoot, "another-boot"));
    dir.WriteFile("aqt2-recordings-lastboot/aqt2-config01-subtest-01.wav", "RIFF last boot");
    // Never touched: a running copy's and another machine's.
    const std::string running = MakeRunFolder(dir.Path(), "aqt2-recordings-");
    dir.WriteFile(fs::path(running).filename().string() + "/aqt2-config01-subtest-01.wav", "RIFF running");
    dir.WriteFile(std::string("aqt2-recordings-othermachine/") + kRunFolderOwnerFile,
                  RunFoldersTextWith(ended, kOwnerMachine, "another-machine"));
    dir.WriteFile("aqt2-recordings-othermachine/aqt2-config01-subtest-01.wav", "RIFF other machine");

    EXPECT_EQ(3u, ClearLeftRunFolders(dir.Path(), "aqt2-recordings-", LeftRunFolder::KeepNewest));
    EXPECT_FALSE(dir.Exists("aqt2-recordings-empty"));
    EXPECT_FALSE(dir.Exists("aqt2-recordings-older"));
    EXPECT_FALSE(dir.Exists("aqt2-recordings-lastboot"));
    EXPECT_EQ("RIFF newest", dir.ReadFile("aqt2-recordings-newest/aqt2-config01-subtest-01.wav"));
    EXPECT_TRUE(dir.Exists(std::string("aqt2-recordings-newest/") + kRunFolderOwnerFile));
    EXPECT_TRUE(fs::exists(running + "/" + kRunFolderOwnerFile));
    EXPECT_TRUE(dir.Exists("aqt2-recordings-othermachine/aqt2-config01-subtest-01.wav"));
    // The kept run stays the newest until a newer one ends.
    EXPECT_EQ(0u, ClearLeftRunFolders(dir.Path(), "aqt2-recordings-", LeftRunFolder::KeepNewest));

    // Of earlier boots' runs alone, the one whose owner file was written last stays.
    QZTest::FixtureDir boots;
    for (const char* name : {"aqt2-recordings-first", "aqt2-recordings-second"}) {
        boots.WriteFile(std::string(name) + "/" + kRunFolderOwnerFile, RunFoldersTextWith(thisBoot, kOwnerBoot, "another-boot"));
        boots.WriteFile(std::string(name) + "/aqt2-config01-subtest-01.wav", "RIFF");
    }
    const auto written = fs::last_write_time(boots / (std::string("aqt2-recordings-second/") + kRunFolderOwnerFile));
    fs::last_write_time(boots / (std::string("aqt2-recordings-first/") + kRunFolderOwnerFile), written + std::chrono::seconds(5));
    EXPECT_EQ(1u, ClearLeftRunFolders(boots.Path(), "aqt2-recordings-", LeftRunFolder::KeepNewest));
    EXPECT_TRUE(boots.Exists("aqt2-recordings-first"));
    EXPECT_FALSE(boots.Exists("aqt2-recordings-second"));
}

// At its end a run takes its folder away when nothing but the owner file is in it, and leaves a
// folder with recordings whole.
TEST(RunFolders, AnEndingRunTakesAwayOnlyAFolderWithNothingInIt)
{
    QZTest::FixtureDir dir;
    const std::string empty = MakeRunFolder(dir.Path(), "aqt2-recordings-");
    const std::string recorded = MakeRunFolder(dir.Path(), "aqt2-recordings-");
    dir.WriteFile(fs::path(recorded).filename().string() + "/aqt2-config01-subtest-01.wav", "RIFF");
    EndRunFolder(empty);
    EndRunFolder(recorded);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(recorded + "/aqt2-config01-subtest-01.wav"));
    EXPECT_TRUE(fs::exists(recorded + "/" + kRunFolderOwnerFile));
}
