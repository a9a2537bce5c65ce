/*
 * Checks the internal SD card's content. It finds the partitions behind the SD controller, creates
 * the mount point, and mounts the first partition by trying three file system types in turn. It
 * then requires every listed entry and compares the file system's used bytes with the expected
 * amount. Shell lines that change the board go through RunBoardLine, and a refusal or any non-zero
 * status ends the run as failed.
 */
#include "Panel/Engine/VK20Common/InternalSDContentTest.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"

#include <cerrno>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kMountPoint = "/media/vk20-internal-sd";
// Bytes in a GiB; used only to print sizes with one decimal in the log.
constexpr double kGiB = 1073741824.0;

// A shell line that changes the board: through the launcher, refused (-1) off the board.
int RunBoardLine(const String& line)
{
    // Off the board the line is not run; -1 counts as failure with every caller, because they
    // accept only 0.
    if (!MayRunBoardCommand(line.GetCString()))
        return -1;
    return GetCommandLauncher().System(line.GetCString());
}

} // namespace

LInternalSDContentTest::LInternalSDContentTest(const StringArrayT<char, unsigned short>& requiredEntries,
    std::uint64_t expectedUsedBytes)
    : mRequiredEntries(requiredEntries)
    , mExpectedUsedBytes(expectedUsedBytes)
{
}

RCPtr<LInternalSDContentTest> LInternalSDContentTest::Create(const StringArrayT<char, unsigned short>& requiredEntries,
    std::uint64_t expectedUsedBytes)
{
    return RCPtr<LInternalSDContentTest>(new LInternalSDContentTest(requiredEntries, expectedUsedBytes));
}

bool LInternalSDContentTest::MountPartition(const String& devNode, const String& fileSystemType, const String& mountPoint)
{
    LogMessage(String::Format("Trying to mount device: devNode=%s, mountPoint=%s, fs=%s", devNode.GetCString(),
        mountPoint.GetCString(), fileSystemType.GetCString()));
    const String command =
        String::Format("mount -t %s %s %s", fileSystemType.GetCString(), devNode.GetCString(), mountPoint.GetCString());
    LogMessage(String::Format("Executing command: %s", command.GetCString()));
    // Cleared first so that an errno value set before this mount attempt is not logged as its
    // cause.
    errno = 0;
    const int status = RunBoardLine(command);
    if (status != 0) {
        LogMessage(String::Format("Mount failed: ret=%d errno=%d", status, errno));
        return false;
    }
    LogMessage(String::Format("Mount succeeded: ret=%d", status));
    return true;
}

std::int32_t LInternalSDContentTest::RunTest()
{
    LogMessage("Looking for partitions on internal SD card");
    StringArray partitions;
    // A failed lookup or an empty result fails the run; only the first partition is used later.
    if (!GetBlockDevicePartitions(kBlockDeviceSDController, partitions) || partitions.GetCount() == 0)
        return kResultFailed;

    LogMessage(String::Format("Creating mount point: %s", kMountPoint));
    // The -p option makes an already existing mount point succeed too.
    const int made = RunBoardLine(String::Format("mkdir -p %s", kMountPoint));
    LogMessage(String::Format("Creating mount point exit code: %d", made));
    if (made != 0)
        return kResultFailed;

    bool mounted = false;
    // Types are tried in this order and the first status 0 stops the loop. A card that mounts as
    // exfat logs a failed vfat attempt and never tries ext4; if all three fail, the test fails.
    for (const char* type : {"vfat", "exfat", "ext4"}) {
        if ((mounted = MountPartition(partitions.GetAt(0), type, kMountPoint)))
            break;
    }
    if (!mounted)
        return kResultFailed;

    LogMessage("Reading the top-level directory");
    StringArray listed;
    // The listing's outcome is not checked; an empty listing makes every required entry count as
    // missing below.
    ListDirectory(kMountPoint, false, true, "", listed);

    LogMessage("Checking the required directory entries");
    IHardwareTestCalls& calls = GetHardwareTestCalls();
    bool missing = false;
    bool haveStats = false;
    struct statvfs stats {};
    // Every required entry is checked and logged, not just those up to the first missing one.
    // statvfs is asked at the first entry found, and again at later ones only while it keeps
    // failing.
    for (std::uint32_t i = 0; i < mRequiredEntries.GetCount(); ++i) {
        const String& name = mRequiredEntries.GetAt(i);
        const String fullPath = String(kMountPoint) + "/" + name;
        bool found = false;
        for (std::uint32_t j = 0; j < listed.GetCount() && !found; ++j)
            found = String::Compare(listed.GetAt(j), fullPath, true) == 0;
        if (!found) {
            LogMessage(String::Format("Required entry \"%s\" not found", name.GetCString()));
            missing = true;
            continue;
        }
        LogMessage(String::Format("Required entry \"%s\" found", name.GetCString()));
        if (!haveStats) {
            const int result = calls.StatVfs(BoardPath(fullPath.GetCString()), stats);
            LogMessage(String::Format("Requested statvfs: %d", result));
            haveStats = result == 0;
        }
    }
    // Missing entries fail the run before the statistics are looked at.
    if (missing)
        return kResultFailed;
    if (!haveStats) {
        LogMessage("Failed to get FS stat");
        return kResultFailed;
    }
    LogMessage(String::Format("f_bsize  = %lu", static_cast<unsigned long>(stats.f_bsize)));
    LogMessage(String::Format("f_blocks = %llu", static_cast<unsigned long long>(stats.f_blocks)));
    LogMessage(String::Format("f_bfree  = %llu", static_cast<unsigned long long>(stats.f_bfree)));
    LogMessage(String::Format("f_bavail = %llu", static_cast<unsigned long long>(stats.f_bavail)));
    // Counts as used every block not available to unprivileged users, reserved ones included. For
    // example, 1000 blocks with 250 available at 4096 bytes give 750 × 4096 = 3072000 bytes.
    const std::uint64_t used = (std::uint64_t{stats.f_blocks} - stats.f_bavail) * stats.f_bsize;
    LogMessage(String::Format("Actual used FS bytes: %llu (%.1fGB)", static_cast<unsigned long long>(used),
        static_cast<double>(used) / kGiB));
    LogMessage(String::Format("Expected used FS bytes: %llu (%.1fGB)",
        static_cast<unsigned long long>(mExpectedUsedBytes), static_cast<double>(mExpectedUsedBytes) / kGiB));
    // Exactly the expected amount passes; one byte less fails.
    return used < mExpectedUsedBytes ? kResultFailed : kResultSucceeded;
}

} // namespace VK20
} // namespace QZ
