/*
 * Drives the internal SD content check end to end on a simulated board. Card builds the device
 * node, its by-path link, the mount point and the top-level entries, and scripts the mount-point
 * command; Run then registers the check and executes it through a HardwareBench. Each test scripts
 * the mount commands and sets statvfs answers per host folder path before calling Run, because Run
 * executes the check at once. It then compares the engine result and the check's log lines.
 */
#include "Panel/Engine/VK20Common/InternalSDContentTest.h"

#include "HardwareTestSupport.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZ::VK20::LInternalSDContentTest;
using QZTest::HardwareBench;

const std::string kMount = "/media/vk20-internal-sd";

// Builds statvfs answers with 4096-byte blocks. f_bfree is kept 100 above f_bavail so the logged
// total shows which one the check subtracts: with 1000000 blocks and 200000 available, used bytes
// come out as 800000 * 4096 = 3276800000, not 799900 * 4096.
struct statvfs Stats(unsigned long blocks, unsigned long available)
{
    struct statvfs stats {};
    stats.f_bsize = 4096;
    stats.f_blocks = blocks;
    stats.f_bfree = available + 100;
    stats.f_bavail = available;
    return stats;
}

// A card with one partition and these top-level folders (a name ending in "=file" is a file).
struct Card
{
    Card(const std::vector<std::string>& entries, bool partition = true)
    {
        // Without the partition the check finds no device, and its log stops at the search line,
        // as the no-partition case expects.
        if (partition) {
            bench.board.Write("/dev/mmcblk0p1", "");
            bench.board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part1", "/dev/mmcblk0p1");
        }
        bench.board.MakeDir(kMount);
        for (const std::string& entry : entries) {
            // "Music=file" becomes an empty file named Music, so a required name can be present as
            // a file rather than a folder.
            const size_t file = entry.find("=file");
            if (file != std::string::npos)
                bench.board.Write(kMount + "/" + entry.substr(0, file), "");
            else
                bench.board.MakeDir(kMount + "/" + entry);
        }
        // The check creates its mount point with this command before trying any file system type.
        commands.ExpectOutput("mkdir -p " + kMount, "");
    }

    QZTest::HardwareOutcome Run(const std::vector<std::string>& required, std::uint64_t expectedBytes)
    {
        QZ::StringArray names;
        for (const std::string& name : required)
            names.Add(QZ::String(name.c_str()));
        // The factory copies the names and the byte count, so the check is built from these values
        // whenever the bench asks for this ID.
        bench.Register("TID_INTERNAL_SD_CONTENT",
            [names, expectedBytes] { return QZ::RCPtr<QZ::LThreadedTest>(LInternalSDContentTest::Create(names, expectedBytes).Get()); });
        return bench.Run("TID_INTERNAL_SD_CONTENT");
    }

    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
};

// A full card with every folder: the whole log, the used bytes counting the superuser's reserve.
TEST(InternalSDContentTestTest, CardWithItsContentPasses)
{
    QZTest::StderrCapture capture;
    Card card({"Music", "Video"});
    // Exit code 32 makes vfat fail, and the log shows the raw wait status 8192, which is 32
    // shifted left by eight. exfat then succeeds, so no ext4 command is scripted.
    card.commands.ExpectOutput("mount -t vfat /dev/mmcblk0p1 " + kMount, "", 32);
    card.commands.ExpectOutput("mount -t exfat /dev/mmcblk0p1 " + kMount, "");
    // Only Music gets statistics, because the check asks once, on the first required folder it
    // finds.
    card.bench.calls.SetStatVfs(card.bench.board.Host(kMount + "/Music"), Stats(1000000, 200000));
    const QZTest::HardwareOutcome outcome = card.Run({"Music", "Video"}, 3000000000u);
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    const std::vector<std::string> expected = {"Looking for partitions on internal SD card",
        "Creating mount point: " + kMount, "Creating mount point exit code: 0",
        "Trying to mount device: devNode=/dev/mmcblk0p1, mountPoint=" + kMount + ", fs=vfat",
        "Executing command: mount -t vfat /dev/mmcblk0p1 " + kMount, "Mount failed: ret=8192 errno=0",
        "Trying to mount device: devNode=/dev/mmcblk0p1, mountPoint=" + kMount + ", fs=exfat",
        "Executing command: mount -t exfat /dev/mmcblk0p1 " + kMount, "Mount succeeded: ret=0",
        "Reading the top-level directory", "Checking the required directory entries", "Required entry \"Music\" found",
        "Requested statvfs: 0", "Required entry \"Video\" found", "f_bsize  = 4096", "f_blocks = 1000000",
        "f_bfree  = 200100", "f_bavail = 200000", "Actual used FS bytes: 3276800000 (3.1GB)",
        "Expected used FS bytes: 3000000000 (2.8GB)"};
    EXPECT_EQ(expected, outcome.body);
    // There is one statvfs call even though two required folders were found.
    EXPECT_EQ(1u, card.bench.calls.StatVfsPaths().size());
}

// What fails it: too little in use, a required name that is a file or differs in case, no
// required names (no statistics), statistics failing on the first found folder (the next one is
// asked), no partition, no type that mounts.
TEST(InternalSDContentTestTest, VerdictsOfContentAndCard)
{
    // mounts false makes every type fail with exit 32. firstStatFails leaves Music without
    // statistics. mustHave lines may appear anywhere in the log, and last is the final log line,
    // which shows where the check stopped.
    struct Case
    {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> required;
        bool partition;
        bool mounts;
        bool firstStatFails;
        std::int32_t engineResult;
        std::vector<std::string> mustHave;
        std::string last;
    };
    const Case cases[] = {
        {"less full", {"Music"}, {"Music"}, true, true, false, QZ::LTestEngine::kEngineResultFailed,
            {"Actual used FS bytes: 3276800000 (3.1GB)"}, "Expected used FS bytes: 4000000000 (3.7GB)"},
        {"file and case", {"Music=file", "Video"}, {"Music", "video", "Video"}, true, true, false,
            QZ::LTestEngine::kEngineResultFailed,
            {"Required entry \"Music\" not found", "Required entry \"video\" not found",
                "Required entry \"Video\" found"},
            "Requested statvfs: 0"},
        {"nothing required", {"Music"}, {}, true, true, false, QZ::LTestEngine::kEngineResultFailed, {},
            "Failed to get FS stat"},
        {"stat retried", {"Music", "Video"}, {"Music", "Video"}, true, true, true,
            QZ::LTestEngine::kEngineResultFailed, {"Requested statvfs: -1", "Requested statvfs: 0"},
            "Expected used FS bytes: 4000000000 (3.7GB)"},
        {"no partition", {}, {"Music"}, false, true, false, QZ::LTestEngine::kEngineResultFailed, {},
            "Looking for partitions on internal SD card"},
        {"nothing mounts", {"Music"}, {"Music"}, true, false, false, QZ::LTestEngine::kEngineResultFailed,
            {"Mount failed: ret=8192 errno=0"}, "Mount failed: ret=8192 errno=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        Card card(c.entries, c.partition);
        // All three types are scripted. When mounting works, vfat succeeds first; otherwise vfat,
        // exfat and ext4 each fail in turn.
        for (const char* type : {"vfat", "exfat", "ext4"})
            card.commands.ExpectOutput(std::string("mount -t ") + type + " /dev/mmcblk0p1 " + kMount, "", c.mounts ? 0 : 32);
        // Leaving Music unset makes its statvfs return -1, so the check asks Video next, which
        // always has statistics here.
        if (!c.firstStatFails)
            card.bench.calls.SetStatVfs(card.bench.board.Host(kMount + "/Music"), Stats(1000000, 200000));
        card.bench.calls.SetStatVfs(card.bench.board.Host(kMount + "/Video"), Stats(1000000, 200000));
        // 4000000000 expected bytes exceed the 3276800000 in use, so every case that reaches the
        // comparison fails.
        const QZTest::HardwareOutcome outcome = card.Run(c.required, 4000000000u);
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        for (const std::string& line : c.mustHave)
            EXPECT_TRUE(QZTest::Contains(outcome.body, line)) << line;
        // Guards back(), which must not be called on an empty vector.
        ASSERT_FALSE(outcome.body.empty());
        EXPECT_EQ(c.last, outcome.body.back());
    }
}

} // namespace
