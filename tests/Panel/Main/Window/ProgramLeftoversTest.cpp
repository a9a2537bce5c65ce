// What the program leaves on a PC. Started as the run command starts it (no session bus address
// set) and closed, again and again, it leaves no process of its run behind, and what it starts
// reads desktop settings from memory instead of asking for a session bus. Ended by SIGKILL, it
// leaves its folders in the temporary folder (the simulated board's, the bus's, the recordings'),
// and the next start clears them, but never a running copy's folder or one it did not make.

#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include "ProgramFolder.h"
#include "ScopedEnvironment.h"
#include "WindowProgramTest.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kLeftoversScreenWidth = 1280;
constexpr int kLeftoversScreenHeight = 800;
constexpr std::chrono::seconds kLeftoversStartupTime(60);
constexpr int kStartsAndCloses = 3;
// The prefixes of the folders the program makes in the temporary folder.
const char* const kRunFolderPrefixes[] = {"qz-board-", "qz-bus-", "qz-control-", "aqt2-recordings-"};

class ProgramLeftoversTest : public QZTest::WindowProgramTest
{
protected:
    ProgramLeftoversTest()
        : QZTest::WindowProgramTest(kLeftoversScreenWidth, kLeftoversScreenHeight, QZ_PROGRAM_SCREENSHOTS)
    {
    }

    void SetUp() override
    {
        QZTest::WindowProgramTest::SetUp();
        mTemporary = mDir.MakeDir("tmp");
        mProgramPath = QZTest::LayOutProgramFolder(mDir, "", QZTest::kExitKeyRow);
    }

    // Starts the program with its temporary, data and common data folders in the fixture and no
    // session bus address, and waits until its window fills the display.
    void StartProgram()
    {
        const QZTest::ScopedEnvironment noSessionBus("DBUS_SESSION_BUS_ADDRESS");
        const QZTest::ScopedEnvironment noSettingsBackend("GSETTINGS_BACKEND");
        StartArgv(WithPrivateLock(mProgramPath),
                  {"XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common", "TMPDIR=" + mTemporary});
        int x = -1, y = -1, width = 0, height = 0;
        ASSERT_TRUE(WaitForFullScreen(x, y, width, height, kLeftoversStartupTime)) << mProgram->Output();
    }

    void CloseProgram()
    {
        Tool({"xdotool", "mousemove", "--sync", "100", "100", "click", "1"});
        EXPECT_EQ(0, Tool({"xdotool", "key", "End"}));
        EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
    }

    // The processes of the run (all have its temporary folder in their environment), once the
    // bus daemon and the stand-in BlueZ had time to follow the program.
    std::string ProcessesLeft() const
    {
        const std::string entry = "TMPDIR=" + mTemporary;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!QZTest::ProcessesWithEnvironment(entry).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return QZTest::ProcessesWithEnvironment(entry);
    }

    // The processes of the run that the program started (all but the program itself), each with
    // whether its environment holds the entry.
    std::map<std::string, bool> StartedProcessesWith(const std::string& entry) const
    {
        std::map<std::string, bool> started;
        std::istringstream pids(QZTest::ProcessesWithEnvironment("TMPDIR=" + mTemporary));
        for (std::string pid; pids >> pid;) {
            if (pid == std::to_string(mProgram->Pid()))
                continue;
            std::ifstream in("/proc/" + pid + "/environ", std::ios::binary);
            bool found = false;
            for (std::string variable; std::getline(in, variable, '\0');)
                found = found || variable == entry;
            started[pid] = found;
        }
        return started;
    }

    // The names in the temporary folder of the program's folder kinds.
    std::set<std::string> RunFolders() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(mTemporary)) {
            const std::string name = entry.path().filename().string();
            for (const char* prefix : kRunFolderPrefixes)
                if (name.rfind(prefix, 0) == 0)
                    names.insert(name);
        }
        return names;
    }

    // Waits until the program has made a recordings folder not among those given: it does so
    // once the audio pages are set up, a moment after the window, and clears what an earlier run
    // left there first.
    bool WaitForRecordingsFolder(const std::set<std::string>& before) const
    {
        const auto end = std::chrono::steady_clock::now() + kLeftoversStartupTime;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& name : RunFolders())
                if (name.rfind("aqt2-recordings-", 0) == 0 && before.count(name) == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string mTemporary;
    std::string mProgramPath;
};

std::string Names(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// The toolkit's dark-mode check runs gsettings, which autolaunches a session bus that outlives the
// program unless the settings come from memory: the program's set-up step says so for itself and
// every command it starts. The program's own /proc environment shows only what it began with, so
// what it starts shows it (the simulated board's bus daemon and its stand-in BlueZ).
TEST_F(ProgramLeftoversTest, WhatTheProgramStartsReadsItsSettingsFromMemory)
{
    StartProgram();
    const std::map<std::string, bool> started = StartedProcessesWith("GSETTINGS_BACKEND=memory");
    EXPECT_FALSE(started.empty()) << "the program started no process";
    for (const auto& [pid, found] : started)
        EXPECT_TRUE(found) << "process " << pid << " lacks GSETTINGS_BACKEND=memory";
    CloseProgram();
}

TEST_F(ProgramLeftoversTest, StartedAndClosedWithoutASessionBusItLeavesNoProcess)
{
    for (int round = 1; round <= kStartsAndCloses; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        StartProgram();
        CloseProgram();
        EXPECT_EQ("", ProcessesLeft());
        EXPECT_EQ("", Names(RunFolders()));
    }
}

TEST_F(ProgramLeftoversTest, TheFoldersOfARunKilledBySIGKILLAreClearedAtTheNextStart)
{
    // A running copy's folder (this process stands for it) and a folder without an owner.
    const std::string running = QZ::VK20::MakeRunFolder(mTemporary, "qz-board-");
    ASSERT_FALSE(running.empty());
    mDir.WriteFile("tmp/qz-bus-notours/bus.conf", "<busconfig/>");
    const std::set<std::string> kept{fs::path(running).filename().string(), "qz-bus-notours"};

    StartProgram();
    ASSERT_TRUE(WaitForRecordingsFolder({}));
    ::kill(mProgram->Pid(), SIGKILL);
    EXPECT_EQ(128 + SIGKILL, mProgram->WaitForExit(std::chrono::seconds(30)));
    EXPECT_EQ("", ProcessesLeft());
    std::set<std::string> left = RunFolders();
    for (const std::string& name : kept)
        left.erase(name);
    for (const char* prefix : {"qz-board-", "qz-bus-", "aqt2-recordings-"})
        EXPECT_NE(std::string::npos, (" " + Names(left)).find(std::string(" ") + prefix)) << Names(left);

    StartProgram();
    ASSERT_TRUE(WaitForRecordingsFolder(left));
    for (const std::string& name : left)
        EXPECT_FALSE(fs::exists(fs::path(mTemporary) / name)) << name << " of the killed run is still there";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::path(mTemporary) / name)) << name;
    CloseProgram();
    EXPECT_EQ(Names(kept), Names(RunFolders()));
    fs::remove_all(running);
}

} // namespace
