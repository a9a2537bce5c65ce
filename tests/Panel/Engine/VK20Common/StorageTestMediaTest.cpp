#include "Panel/Engine/VK20Common/StorageTestMedia.h"

#include "HardwareTestSupport.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using QZTest::CountOf;
using QZTest::HardwareBench;

const std::string kTopDisk = "platform-ff500000.usb-usb-0:1.5:1.0-scsi-0:0:0:0";
const std::string kMount = "/media/productiontest/usb1";
const std::string kFile = kMount + "/test";

// The mount point and test file of the n-th USB storage test of the process.
std::string MountOf(int n) { return "/media/productiontest/usb" + std::to_string(n); }
std::string FileOf(int n) { return MountOf(n) + "/test"; }

// The medium's mount tool: mount and umount lines answered by a function of the line (0 unless it
// says otherwise), everything else by the fake.
class MediumCommands : public QZSim::ScriptedCommandLauncher
{
public:
    std::function<int(const std::string& line)> onMountTool;
    std::vector<std::string> mountLines;

    int System(const std::string& line) override
    {
        if (line.rfind("mount ", 0) == 0 || line.rfind("umount ", 0) == 0) {
            mountLines.push_back(line);
            return onMountTool ? onMountTool(line) : 0;
        }
        return ScriptedCommandLauncher::System(line);
    }
};

// A USB stick behind the top socket: its by-path link names sdb, with the given partitions.
struct USBMedium
{
    explicit USBMedium(std::vector<std::string> partitions = {"/dev/sdb1"}, const std::string& mux = "internal")
    {
        bench.board.Write("/sys/devices/platform/usb-mux/state", mux + "\n");
        bench.board.Write("/dev/sdb", "");
        for (const std::string& partition : partitions)
            bench.board.Write(partition, "");
        bench.board.Link("/dev/disk/by-path/" + kTopDisk, "/dev/sdb");
        commands.ExpectOutput("ls -al /sys/block/sd*", "lrwxrwxrwx 1 root root 0 sdb -> ../devices/sdb\n");
        commands.ExpectOutput("ls -al /dev/sd*", "brw-rw---- 1 root disk 8, 16 /dev/sdb\n");
        commands.SetScriptHandler([this](const std::string& script) {
            bench.board.Write("/sys/devices/platform/usb-mux/state",
                script.find("internal") != std::string::npos ? "internal\n" : "external\n");
            return 0;
        });
    }

    std::string FileOnBoard() const { return bench.board.Host(kFile); }

    HardwareBench bench;
    MediumCommands commands;
};

std::string FirstBytesLine(const std::string& bytes)
{
    std::string text = "Test data prepared, first 16 bytes: ";
    char hex[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[static_cast<size_t>(i)]));
        text += hex;
    }
    return text;
}

// One whole run on a USB stick: the search, the data, the mount point made, mounted with the first
// type, written, read back after a remount (so from the medium, not the cache), removed and
// unmounted; the logged first bytes are the file's.
TEST(StorageTestMediaTest, USBStickRunsEveryStepAndReadsBackAfterARemount)
{
    QZTest::StderrCapture capture;
    USBMedium medium;
    std::string written;
    medium.commands.onMountTool = [&](const std::string& line) {
        if (line == "umount " + kMount && written.empty()) {
            std::ifstream file(medium.FileOnBoard(), std::ios::binary);
            written.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return 0;
    };
    const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_USB_TOP_1");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    ASSERT_EQ(65536u, written.size());
    const std::vector<std::string> expected = {"Preparing storage for test",
        "Looking for block device with disk path: " + kTopDisk, "Found device node /dev/sdb",
        "Executing command: ls -al /sys/block/sd*", "lrwxrwxrwx 1 root root 0 sdb -> ../devices/sdb",
        "Executing command: ls -al /dev/sd*", "brw-rw---- 1 root disk 8, 16 /dev/sdb", "Storage prepared for test",
        "Preparing test data", FirstBytesLine(written), "Checking device mount point", "Mount point created: " + kMount,
        "Trying to unmount device: devNode=/dev/sdb1",
        "Trying to mount device: devNode=/dev/sdb1, mountPoint=" + kMount + ", fs=vfat", "Device mounted",
        "Writing test file", "Test file written: " + kFile + ", size=65536", "Reading test file",
        "Remounting the device to read past the cache", "Test file read: " + kFile,
        "Test data validation succeeded: " + kFile, "Deleting test file", "Unmounting the device",
        "Device unmounted: /dev/sdb1"};
    EXPECT_EQ(expected, outcome.body);
    EXPECT_EQ((std::vector<std::string>{"umount /dev/sdb1", "mount -t vfat /dev/sdb1 " + kMount, "umount " + kMount,
                  "mount -t vfat /dev/sdb1 " + kMount, "umount " + kMount}),
        medium.commands.mountLines);
    EXPECT_FALSE(medium.bench.board.Exists(kFile));
    EXPECT_EQ(1000000u, medium.bench.calls.SleptMicroseconds());
}

// What the medium does wrong, and what the run then says: bytes changed behind the cache, the
// file gone after the remount, a remount that fails, a write refused by a leftover directory.
// The file is removed whenever it was written, and a mounted medium is always unmounted.
TEST(StorageTestMediaTest, FaultyMediaFailWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::function<int(USBMedium&, const std::string&, int)> tool;
        std::string line;
        bool deleteStep;
    };
    const Case cases[] = {
        {"changed bytes",
            [](USBMedium& m, const std::string& line, int n) {
                if (line == "umount " + MountOf(n) && m.bench.board.Exists(FileOf(n))) {
                    const char old = m.bench.board.Read(FileOf(n))[40000];
                    std::fstream file(m.bench.board.Host(FileOf(n)), std::ios::in | std::ios::out | std::ios::binary);
                    file.seekp(40000);
                    file.put(static_cast<char>(old ^ 0x04));
                }
                return 0;
            },
            "Test data validation failed: " + FileOf(1), true},
        {"file lost",
            [](USBMedium& m, const std::string& line, int n) {
                if (line == "umount " + MountOf(n))
                    std::remove(m.bench.board.Host(FileOf(n)).c_str());
                return 0;
            },
            "Test file not found: " + FileOf(2), true},
        {"remount fails",
            [](USBMedium&, const std::string& line, int) {
                static int mounts = 0;
                return line.rfind("mount -t", 0) == 0 && ++mounts == 2 ? 32 << 8 : 0;
            },
            "Failed to remount device: 8192", true},
    };
    // Each run is a new USB test of this process: the n-th mounts at "usb<n>".
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        USBMedium medium;
        ++n;
        medium.commands.onMountTool = [&](const std::string& line) { return c.tool(medium, line, n); };
        const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_USB_TOP_1");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
        EXPECT_EQ(1u, CountOf(outcome.body, c.line));
        const std::vector<std::string> tail = QZTest::From(outcome.body, c.line);
        EXPECT_EQ(c.deleteStep, QZTest::Contains(tail, "Deleting test file"));
        EXPECT_TRUE(QZTest::Contains(tail, "Unmounting the device"));
        EXPECT_FALSE(medium.bench.board.Exists(FileOf(n)));
    }

    // A directory in the way of the test file: the write fails, nothing is deleted, the medium is
    // unmounted.
    QZTest::StderrCapture capture;
    USBMedium medium;
    medium.bench.board.MakeDir(FileOf(4) + "/inside");
    const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_USB_TOP_1");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
    EXPECT_EQ((std::vector<std::string>{"Writing test file", "Failed to delete test file: " + FileOf(4),
                  "Unmounting the device", "Device unmounted: /dev/sdb1"}),
        QZTest::From(outcome.body, "Writing test file"));
}

// Mounting: every type of the first partition before the second; the first mounting pair wins;
// a leftover test file is deleted before writing.
TEST(StorageTestMediaTest, TriesEveryTypeOfEachPartitionInOrder)
{
    QZTest::StderrCapture capture;
    USBMedium medium({"/dev/sdb1", "/dev/sdb2"});
    medium.bench.board.Write(kFile, "old");
    medium.commands.onMountTool = [](const std::string& line) {
        return line.rfind("mount -t", 0) == 0 && line.find("/dev/sdb1") != std::string::npos ? 32 << 8 : 0;
    };
    const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_USB_TOP_1");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    std::vector<std::string> mounts;
    for (const std::string& line : medium.commands.mountLines) {
        if (line.rfind("mount -t", 0) == 0)
            mounts.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"mount -t vfat /dev/sdb1 " + kMount, "mount -t exfat /dev/sdb1 " + kMount,
                  "mount -t ntfs-3g /dev/sdb1 " + kMount, "mount -t ext4 /dev/sdb1 " + kMount,
                  "mount -t vfat /dev/sdb2 " + kMount, "mount -t vfat /dev/sdb2 " + kMount}),
        mounts);
    EXPECT_EQ(4u, CountOf(outcome.body, "Device not mounted: errno=0"));
    EXPECT_TRUE(QZTest::Contains(outcome.body, "Mount point exists: " + kMount));
    EXPECT_TRUE(QZTest::Contains(outcome.body, "Test file deleted: " + kFile));
    EXPECT_EQ("Device unmounted: /dev/sdb2", outcome.body.back());
}

// The searches that fail: no disk node within 5 s (progress each second), a disk without numbered
// partitions (no line of its own), the mux switched from external first; a search that finds
// nothing mounts and writes nothing.
TEST(StorageTestMediaTest, SearchesThatFindNothing)
{
    {
        QZTest::StderrCapture capture;
        USBMedium medium({}, "external");
        const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_USB_TOP_1");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
        EXPECT_EQ((std::vector<std::string>{"Preparing storage for test", "Switching USB mux to internal state",
                      "USB mux switched to sucessfully", "Looking for block device with disk path: " + kTopDisk,
                      "Found device node /dev/sdb", "Executing command: ls -al /sys/block/sd*"}),
            std::vector<std::string>(outcome.body.begin(), outcome.body.begin() + 6));
        EXPECT_FALSE(QZTest::Contains(outcome.body, "Checking device mount point"));
        EXPECT_TRUE(medium.commands.mountLines.empty());
    }
    QZTest::StderrCapture capture;
    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
    bench.board.Write("/sys/devices/platform/usb-mux/state", "internal\n");
    bench.board.Write("/sys/block/sda", "");
    const QZTest::HardwareOutcome outcome = bench.Run("TID_MEDIA_SATA");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
    EXPECT_EQ((std::vector<std::string>{"Preparing storage for test",
                  "Looking for block device attached to USB hub ports {4}", "Time left to wait: 4.000000 seconds",
                  "Time left to wait: 3.000000 seconds", "Time left to wait: 2.000000 seconds",
                  "Time left to wait: 1.000000 seconds", "Time left to wait: 0.000000 seconds",
                  "Device node didn't appear in 5.000000 seconds", "Executing command: ls -al /sys/block/sd*"}),
        std::vector<std::string>(outcome.body.begin(), outcome.body.begin() + 9));
    EXPECT_EQ(5000000u, bench.calls.SleptMicroseconds());
}

// Hub-port search: the disk's sysfs link through 2-1/2-1.4 (USB 2) is found like 3-1/3-1.4; a
// link to another port is not.
TEST(StorageTestMediaTest, FindsDisksByHubPortOverEitherUSBGeneration)
{
    QZTest::BoardFixture board;
    const struct
    {
        const char* target;
        int found;
    } cases[] = {
        {"/sys/devices/platform/usb/3-1/3-1.4/3-1.4:1.0/host0/block/sdc", 0},
        {"/sys/devices/platform/usb/2-1/2-1.4/2-1.4:1.0/host0/block/sdc", 0},
        {"/sys/devices/platform/usb/2-1/2-1.3/2-1.3:1.0/host0/block/sdc", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        board.Write(c.target + std::string("/size"), "");
        std::remove(board.Host("/sys/block/sdc").c_str());
        board.Link("/sys/block/sdc", c.target);
        QZ::Array<std::uint32_t> ports;
        ports.Add(4u);
        QZ::String node;
        EXPECT_EQ(c.found, QZ::VK20::FindDiskNodeOnHubPorts(ports, node));
        EXPECT_EQ(c.found == 0 ? "/dev/sdc" : "", std::string(node.GetCString()));
    }
}

// The eMMC: the clock is only reported, nothing is mounted, the file lands in its folder on the
// root file system. The internal SD card: the kernel's MMC errors are copied into the log first,
// the SD controller's partition is found and mounted at the internal SD mount point.
TEST(StorageTestMediaTest, EmmcAndInternalCard)
{
    {
        QZTest::StderrCapture capture;
        USBMedium medium;
        const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_MEDIA_EMMC");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
        EXPECT_EQ((std::vector<std::string>{"Preparing storage for test",
                      "Reading eMMC clock from /sys/kernel/debug/clk/emmc_sample/clk_rate", "Failed to read eMMC clock",
                      "Storage prepared for test"}),
            std::vector<std::string>(outcome.body.begin(), outcome.body.begin() + 4));
        EXPECT_TRUE(QZTest::Contains(outcome.body, "Test data validation succeeded: /media/productiontest/internalflash/test"));
        EXPECT_TRUE(medium.commands.mountLines.empty());
    }
    QZTest::StderrCapture capture;
    USBMedium medium;
    const std::string scan = "dmesg | grep -e \"\\-84\" -e \"\\-110\" -e \"\\-115\" -e \"CRC\" | grep -e \"mmc\"";
    medium.commands.ExpectOutput(scan, "[   12.5] mmc1: error -110 whilst initialising SD card\n");
    medium.bench.board.Write("/dev/mmcblk1p1", "");
    medium.bench.board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part1", "/dev/mmcblk1p1");
    medium.bench.registries.Register("TID_INTERNAL_SD", [] {
        return QZ::RCPtr<QZ::LThreadedTest>(QZ::VK20::LStorageTestInternalSD::Create().Get());
    });
    const QZTest::HardwareOutcome outcome = medium.bench.Run("TID_INTERNAL_SD");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    EXPECT_EQ((std::vector<std::string>{"Preparing storage for test", "Executing command: " + scan,
                  "[   12.5] mmc1: error -110 whilst initialising SD card", "Looking for partition block device",
                  "Found partition block device: /dev/mmcblk1p1", "Storage prepared for test"}),
        std::vector<std::string>(outcome.body.begin(), outcome.body.begin() + 6));
    EXPECT_EQ("mount -t vfat /dev/mmcblk1p1 /media/productiontest/internalsd", medium.commands.mountLines.at(1));
}

} // namespace
