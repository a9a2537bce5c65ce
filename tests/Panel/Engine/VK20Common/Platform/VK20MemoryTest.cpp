/*
 * Tests the memory-size, byte-array and address-format helpers and the real-time clock access of
 * the VK20 platform. RAM is checked against sysconf on the test host and against a fake that
 * reports a fixed figure. The eMMC size comes from a fake block device's BLKGETSIZE64 ioctl, found
 * through its by-path link. The RTC tests convert between RTCTime and the kernel's rtc_time
 * through a fake /dev/rtc, and every device test checks that no descriptor stays open, on success
 * and on failure.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20RTC.h"

#include "AssertionRecorder.h"
#include "BoardFixture.h"
#include "PlatformValues.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/fs.h>
#include <linux/rtc.h>
#include <unistd.h>

using namespace QZ::VK20;
using QZTest::Bytes;
using QZSim::FakeDeviceCalls;


TEST(Memory, RAMAndTypeCheck)
{
    std::uint64_t size = 0;
    EXPECT_TRUE(GetMemorySize(kMemoryRAM, size));
    // With no board, RAM is physical pages times page size, as reported by sysconf.
    EXPECT_EQ(size, static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)));
    QZTest::AssertionRecorder asserts;
    size = 7;
    // 2 is not a memory kind: one assertion is raised, and size keeps its 7.
    EXPECT_FALSE(GetMemorySize(2, size));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(asserts.Count(), 1u);

    // Read through the device calls: a board's installed fakes answer it.
    FakeDeviceCalls calls;
    // The fake's figure of 2 << 30 bytes, 2 GiB, is what the query returns here.
    calls.SetPhysicalMemoryBytes(std::uint64_t{2} << 30);
    EXPECT_TRUE(GetMemorySize(kMemoryRAM, size));
    EXPECT_EQ(std::uint64_t{2} << 30, size);
}

TEST(Memory, EMMCSizeThroughTheBlockDeviceIoctl)
{
    QZTest::BoardFixture board;
    std::uint64_t size = 0;
    {
        QZTest::StderrCapture err;
        // Without the by-path link nothing is opened and nothing is printed.
        EXPECT_FALSE(GetEMMCSize(size)) << "no eMMC link";
        EXPECT_EQ(err.Stop(), "");
    }
    board.Write("/dev/mmcblk1", "");
    // The eMMC node is found by following this link.
    board.Link("/dev/disk/by-path/platform-ff0f0000.dwmmc", "/dev/mmcblk1");
    {
        QZTest::StderrCapture err;
        EXPECT_FALSE(GetEMMCSize(size)) << "the node does not open";
        EXPECT_EQ(err.Stop(), "Failed to open EMMC block device /dev/mmcblk1\n");
    }
    board.devices.AddDevice(board.Host("/dev/mmcblk1")).ioctl = [](unsigned long request, void* argument) {
        // Any request other than BLKGETSIZE64 fails as unsupported.
        if (request != BLKGETSIZE64) {
            errno = ENOTTY;
            return -1;
        }
        *static_cast<std::uint64_t*>(argument) = 7818182656ull;
        return 0;
    };
    // The eMMC kind of GetMemorySize reports the ioctl's byte count, and the node is closed
    // afterwards.
    EXPECT_TRUE(GetMemorySize(kMemoryEMMC, size));
    EXPECT_EQ(size, 7818182656ull);
    EXPECT_EQ(board.devices.OpenDescriptors(), 0);

    board.devices.FailAt(FakeDeviceCalls::Step::Ioctl);
    QZTest::StderrCapture err;
    EXPECT_FALSE(GetEMMCSize(size));
    // The errno of the failed ioctl appears in the message, and the node is still closed.
    EXPECT_EQ(err.Stop(), "Failed to do BLKGETSIZE64 ioctl on EMMC block device: errno=5\n");
    EXPECT_EQ(board.devices.OpenDescriptors(), 0);
}

TEST(Memory, ByteArraysAndAddresses)
{
    // An empty array counts as all zero.
    EXPECT_TRUE(IsAllZero(Bytes({})));
    EXPECT_TRUE(IsAllZero(Bytes({0, 0, 0})));
    EXPECT_FALSE(IsAllZero(Bytes({0, 0, 1})));
    EXPECT_TRUE(AreEqual(Bytes({}), Bytes({})));
    EXPECT_TRUE(AreEqual(Bytes({1, 2, 3}), Bytes({1, 2, 3})));
    // Arrays of different length are unequal, even when one is a prefix of the other.
    EXPECT_FALSE(AreEqual(Bytes({1, 2, 3, 4, 5, 6}), Bytes({1, 2, 3, 4, 5})));
    EXPECT_FALSE(AreEqual(Bytes({1, 2, 3}), Bytes({1, 2, 4})));
    // The lowest byte is printed first: 0x0100A8C0 gives C0, A8, 00, 01, that is 192.168.0.1.
    EXPECT_STREQ(FormatIPv4Address(0x0100A8C0u).GetCString(), "192.168.0.1");
    EXPECT_STREQ(FormatIPv4Address(0xFFFFFFFFu).GetCString(), "255.255.255.255");
}

TEST(RTC, ReadsAndSetsTheKernelRecord)
{
    QZTest::BoardFixture board;
    rtc_time stored{};
    stored.tm_sec = 58;
    stored.tm_min = 59;
    stored.tm_hour = 23;
    stored.tm_mday = 31;
    // Kernel months count from 0, so 11 is read back as month 12.
    stored.tm_mon = 11;
    // Kernel years count from 1900: 124 gives 2024.
    stored.tm_year = 124;
    board.devices.AddDevice(board.Host("/dev/rtc")).ioctl = [&stored](unsigned long request, void* argument) {
        if (request == RTC_RD_TIME) {
            *static_cast<rtc_time*>(argument) = stored;
            return 0;
        }
        if (request == RTC_SET_TIME) {
            stored = *static_cast<rtc_time*>(argument);
            return 0;
        }
        return -1;
    };
    RTCTime time{};
    EXPECT_TRUE(GetRTCTime(time));
    EXPECT_EQ(time.year, 2024);
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.day, 31);
    EXPECT_EQ(time.hour, 23);
    EXPECT_EQ(time.second, 58);

    // Fields run second, minute, hour, day, month, year; the conversion subtracts 1 from the month
    // and 1900 from the year, and leaves the weekday at 0.
    EXPECT_TRUE(SetRTCTime({58, 59, 23, 31, 12, 2030}));
    EXPECT_EQ(stored.tm_mon, 11);
    EXPECT_EQ(stored.tm_year, 130);
    EXPECT_EQ(stored.tm_wday, 0);

    board.devices.FailAt(FakeDeviceCalls::Step::Ioctl);
    // Filled in beforehand, so a failed read can be seen to change nothing.
    RTCTime untouched{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(GetRTCTime(untouched));
    EXPECT_EQ(untouched.year, 6);
    EXPECT_EQ(board.devices.OpenDescriptors(), 0);
}

TEST(RTC, MissingDeviceAndHostGuard)
{
    {
        QZTest::BoardFixture board;
        // This board has no /dev/rtc device, so the open fails and time keeps its values.
        RTCTime time{1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(GetRTCTime(time));
        EXPECT_EQ(time.second, 1);
        EXPECT_FALSE(SetRTCTime(time));
    }
    // Off the board the clock of the machine running the tests is never set.
    QZTest::StderrCapture err;
    EXPECT_FALSE(SetRTCTime({0, 0, 0, 1, 1, 2030}));
    EXPECT_NE(err.Stop().find("Refused off the board: RTC set"), std::string::npos);
}
