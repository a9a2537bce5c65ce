/*
 * Checks the block-device service on a simulated board: which /dev node and partitions a location
 * resolves to through the links in /dev/disk/by-path, which mount and umount command lines it runs
 * and what it traces to stderr, how MountFirstPartition tries file systems and makes its mount
 * point, and that mounting is refused without a board fixture. Each command is matched against a
 * line given to board.commands.Expect, whose reply carries the exit status, and traces are read
 * back through StderrCapture.
 */
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"

#include "AssertionRecorder.h"
#include "BoardFixture.h"
#include "PlatformValues.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

using namespace QZ::VK20;
using QZTest::Texts;
using QZ::String;
using QZ::StringArray;

namespace {


// An SD card with two partitions and a USB stick without a partition table.
void LayOutDisks(const QZTest::BoardFixture& board)
{
    // The nodes are empty files under the board root; the service reaches them through the links
    // below.
    for (const char* node : {"/dev/mmcblk0", "/dev/mmcblk0p1", "/dev/mmcblk0p2", "/dev/mmcblk1", "/dev/sda"})
        board.Write(node, "");
    // By the expectations below, kBlockDeviceSDController finds the two ff0c0000 partition links,
    // kBlockDeviceEMMC the ff0f0000 link to /dev/mmcblk1, and kBlockDeviceUSBHost0HubPort1 the USB
    // link to /dev/sda, while HubPort2 finds none.
    board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc", "/dev/mmcblk0");
    board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part1", "/dev/mmcblk0p1");
    board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part2", "/dev/mmcblk0p2");
    board.Link("/dev/disk/by-path/platform-ff0f0000.dwmmc", "/dev/mmcblk1");
    board.Link("/dev/disk/by-path/platform-ff500000.usb-usb-0:1.1:1.0-scsi-0:0:0:0", "/dev/sda");
}

} // namespace

TEST(BlockDevice, NamesNodesAndPartitions)
{
    QZTest::BoardFixture board;
    LayOutDisks(board);
    EXPECT_STREQ(BlockDeviceLocationToString(kBlockDeviceEMMC).GetCString(), "EMMC");
    EXPECT_STREQ(BlockDeviceLocationToString(kBlockDeviceUSBHost0HubPort7).GetCString(), "USBHost0HubPort7");
    {
        QZTest::AssertionRecorder asserts;
        // A location outside the known values yields UNKNOWN and raises exactly one assertion,
        // which the recorder counts.
        EXPECT_STREQ(BlockDeviceLocationToString(11).GetCString(), "UNKNOWN");
        EXPECT_EQ(asserts.Count(), 1u);
    }

    // The node starts non-empty so the failed lookup below can show that it is cleared.
    String node("x");
    EXPECT_TRUE(GetBlockDeviceNode(kBlockDeviceEMMC, node));
    EXPECT_STREQ(node.GetCString(), "/dev/mmcblk1");
    EXPECT_FALSE(GetBlockDeviceNode(kBlockDeviceUSBHost0Directly, node));
    EXPECT_STREQ(node.GetCString(), "");

    StringArray partitions;
    EXPECT_TRUE(GetBlockDevicePartitions(kBlockDeviceSDController, partitions));
    EXPECT_EQ(Texts(partitions, true), (std::vector<std::string>{"/dev/mmcblk0p1", "/dev/mmcblk0p2"}));
    EXPECT_TRUE(GetBlockDevicePartitions(kBlockDeviceUSBHost0HubPort1, partitions));
    // A disk without partitions succeeds with an empty list, unlike a location with no link at
    // all.
    EXPECT_EQ(partitions.GetCount(), 0u) << "a stick without partitions";
    EXPECT_FALSE(GetBlockDevicePartitions(kBlockDeviceUSBHost0HubPort2, partitions)) << "nothing plugged in";
}

TEST(BlockDevice, MountAndUnmountCommandLinesAndTraces)
{
    QZTest::BoardFixture board;
    LayOutDisks(board);
    board.commands.Expect("mount -t ext4 /dev/sda1 /media/productiontest/usb1", {{}, 0});
    board.commands.Expect("umount /dev/mmcblk0p1", {{}, 0});
    // 32 << 8 is 8192, the wait-status form of exit code 32; the failure trace below prints this
    // raw value.
    board.commands.Expect("umount /dev/mmcblk0p2", {{}, 32 << 8});
    board.commands.Expect("umount /media/productiontest/usb1", {{}, 0});

    QZTest::StderrCapture err;
    EXPECT_TRUE(MountDevice("/dev/sda1", "ext4", "/media/productiontest/usb1"));
    // Both partitions still get an umount, as the recorded calls show; the result is false because
    // one of them failed.
    EXPECT_FALSE(UnmountBlockDevice(kBlockDeviceSDController)) << "one partition was not mounted";
    EXPECT_FALSE(UnmountBlockDevice(kBlockDeviceUSBHost0HubPort2)) << "no links: no umount run";
    EXPECT_TRUE(UnmountPath("/media/productiontest/usb1"));
    std::vector<std::string> calls = board.commands.Calls();
    // Only entries 1 and 2, the two partition unmounts, are sorted; the mount and the path unmount
    // keep their places.
    std::sort(calls.begin() + 1, calls.begin() + 3); // partitions come in the directory's order
    EXPECT_EQ(calls, (std::vector<std::string>{"mount -t ext4 /dev/sda1 /media/productiontest/usb1",
                         "umount /dev/mmcblk0p1", "umount /dev/mmcblk0p2", "umount /media/productiontest/usb1"}));
    const std::string text = err.Stop();
    EXPECT_NE(text.find("Device mounted: device=/dev/sda1, mountPoint=/media/productiontest/usb1, fsType=ext4\n"),
        std::string::npos);
    EXPECT_NE(text.find("Unmounting device /dev/mmcblk0p1\nDevice unmounted: /dev/mmcblk0p1\n"), std::string::npos);
    EXPECT_NE(text.find("Failed to unmount device: 8192\n"), std::string::npos);
    EXPECT_NE(text.find("Unmounting path /media/productiontest/usb1\nPath unmounted: /media/productiontest/usb1\n"),
        std::string::npos);
}

TEST(BlockDevice, MountFirstPartitionTriesEachFileSystem)
{
    QZTest::BoardFixture board;
    // One partition only, so the directory's order does not matter.
    board.MakeDir("/media/vk20-internal");
    board.Write("/dev/mmcblk0p1", "");
    board.Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part1", "/dev/mmcblk0p1");
    // These lines fix the order of trial, exfat then ntfs then ext4: the first two fail with
    // status 8192 and ext4 succeeds.
    board.commands.Expect("mount -t exfat /dev/mmcblk0p1 /media/vk20-internal/mountpoint", {{}, 32 << 8});
    board.commands.Expect("mount -t ntfs /dev/mmcblk0p1 /media/vk20-internal/mountpoint", {{}, 32 << 8});
    board.commands.Expect("mount -t ext4 /dev/mmcblk0p1 /media/vk20-internal/mountpoint", {{}, 0});

    QZTest::StderrCapture err;
    String mountPoint;
    EXPECT_TRUE(MountFirstPartition(kBlockDeviceSDController, mountPoint));
    EXPECT_STREQ(mountPoint.GetCString(), "/media/vk20-internal/mountpoint");
    // The mountpoint folder was made inside the existing /media/vk20-internal.
    EXPECT_TRUE(board.Exists("/media/vk20-internal/mountpoint"));
    const std::string text = err.Stop();
    EXPECT_NE(text.find("Failed to mount device: device=/dev/mmcblk0p1, mountPoinrt=/media/vk20-internal/mountpoint, "
                        "fsType=exfat, ret=8192"),
        std::string::npos);
    EXPECT_NE(text.find("Partition mounted: mountPoint=\"/media/vk20-internal/mountpoint\", fsType=\"ext4\""),
        std::string::npos);
}

TEST(BlockDevice, MountFirstPartitionFailures)
{
    QZTest::BoardFixture board;
    LayOutDisks(board);
    String mountPoint;
    {
        QZTest::StderrCapture err;
        // The USB stick's link exists but it has no partitions, so nothing is mounted.
        EXPECT_FALSE(MountFirstPartition(kBlockDeviceUSBHost0HubPort1, mountPoint));
        EXPECT_NE(err.Stop().find("ERROR: No partitions on block device connected to USBHost0HubPort1"), std::string::npos);
    }
    {
        QZTest::StderrCapture err;
        // LayOutDisks makes no /media/vk20-internal, and only the last folder of the mount point's
        // path is created, so making it fails.
        EXPECT_FALSE(MountFirstPartition(kBlockDeviceSDController, mountPoint)) << "only the last folder is made";
        EXPECT_NE(err.Stop().find("ERROR: Failed to create mount point /media/vk20-internal/mountpoint"),
            std::string::npos);
    }
    // A plain file where the mount-point folder belongs is refused rather than mounted over.
    board.Write("/media/vk20-internal/mountpoint", "a file");
    QZTest::StderrCapture err;
    EXPECT_FALSE(MountFirstPartition(kBlockDeviceSDController, mountPoint));
    EXPECT_NE(err.Stop().find("ERROR: Mount point /media/vk20-internal/mountpoint is a file"), std::string::npos);
}

TEST(BlockDevice, MountIsRefusedOffTheBoard)
{
    // No BoardFixture is set up and IsRealBoard is false, so MountDevice and UnmountPath return
    // false and trace the refused command line instead of running it.
    ASSERT_FALSE(IsRealBoard());
    QZTest::StderrCapture err;
    EXPECT_FALSE(MountDevice("/dev/sda1", "ext4", "/mnt"));
    EXPECT_FALSE(UnmountPath("/mnt"));
    EXPECT_NE(err.Stop().find("Refused off the board: mount -t ext4 /dev/sda1 /mnt"), std::string::npos);
}
