/*
 * Runs one storage test as a fixed order of virtual steps over members they share. PrepareTest
 * fills the partitions, mount point, file-system types and test file path through FindDevice, and
 * PrepareTestData fills mTestData. MountDevice records the device node and the mounted type, which
 * RemountDevice and UnmountDevice reuse. Host-side file work (stat, mkdir, open, unlink) goes
 * through BoardPath, while mount and umount lines carry the board's own paths and run through the
 * command launcher. The first failing step ends the run with its result, and cleanup still undoes
 * whatever was done.
 */
#include "Panel/Engine/VK20Common/StorageTest.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QZ {
namespace VK20 {
namespace {

// Any stat success counts, whatever kind of entry is there.
bool StorageTestExists(const std::string& hostPath)
{
    struct stat info {};
    return stat(hostPath.c_str(), &info) == 0;
}

// mkdir -p on a host path.
bool MakeDirectories(const std::string& hostPath)
{
    // Creates each prefix that ends before a slash, then the whole path: for "/a/b" it makes "/a"
    // and then "/a/b". The search starts at index 1 so a leading slash gives no empty first part,
    // and an existing entry (EEXIST) is not an error.
    for (size_t slash = hostPath.find('/', 1);; slash = hostPath.find('/', slash + 1)) {
        const std::string part = hostPath.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    // EEXIST is also returned for a plain file of that name, so the result is true only when the
    // final path is a directory.
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const unsigned char* bytes, size_t count)
{
    // Repeats partial writes until every byte is out. An interrupted call is retried, and a write
    // of zero bytes counts as failure so the loop cannot spin.
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadWhole(const std::string& hostPath, std::vector<unsigned char>& bytes)
{
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Whatever the page cache still holds of the file is dropped first, so the bytes come from
    // the medium.
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Reads 16 KiB chunks up to end of file. An interrupted read is retried; any other error makes
    // the result false but keeps the bytes read so far.
    bytes.clear();
    unsigned char chunk[16384];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    return ok;
}

} // namespace

LStorageTest::LStorageTest()
    : mTestData(new LByteBuffer())
{
}

LStorageTest::~LStorageTest() = default;

int LStorageTest::RunMountTool(const String& commandLine)
{
    if (!MayRunBoardCommand(commandLine.GetCString()))
        return -1;
    return GetCommandLauncher().System(commandLine.GetCString());
}

std::int32_t LStorageTest::RunTest()
{
    // mounted and written record which cleanup is owed: the file is deleted only if it was
    // written, and the device is unmounted only if it was mounted, and neither cleanup result
    // changes r. mMountedFileSystem is emptied so that RemountDevice does nothing unless this
    // run's mount succeeded.
    bool mounted = false;
    bool written = false;
    mMountedFileSystem.Empty();
    std::int32_t r = PrepareTest();
    if (r != 0) {
        gDebugTracer.TraceLine(1, "LStorageTest::PrepareTest Failed. Result = %d", r);
    } else if ((r = PrepareTestData(mTestData)) != 0) {
        gDebugTracer.TraceLine(1, "LStorageTest::PrepareTestData Failed. Result = %d", r);
    } else if ((r = CheckMountPoint()) == 0 && (r = MountDevice()) == 0) {
        mounted = true;
        r = WriteTestFile();
        written = r == 0;
        if (written)
            r = ReadTestFile();
    }
    if (written)
        DeleteTestFile();
    if (mounted)
        UnmountDevice();
    return r;
}

std::int32_t LStorageTest::PrepareTest()
{
    LogMessage("Preparing storage for test");
    const std::int32_t r = FindDevice(mPartitions, mMountPoint, mFileSystems);
    if (r == 0) {
        // Set only when FindDevice reports 0.
        mTestFilePath = mMountPoint + "/test";
        LogMessage("Storage prepared for test");
    }
    return r;
}

std::int32_t LStorageTest::PrepareTestData(const RCPtr<LIBuffer>& buffer)
{
    LogMessage("Preparing test data");
    // All 65536 bytes come from a Mersenne Twister seeded once from std::random_device, so each
    // run writes different data. The first 16 bytes are logged as hex before the buffer is
    // checked.
    std::vector<unsigned char> block(kTestDataSize, 0);
    std::random_device device("default");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> byte(0, 255);
    String first;
    for (std::uint32_t i = 0; i < kTestDataSize; ++i) {
        block[i] = static_cast<unsigned char>(byte(generator));
        if (i < 16)
            first.Append(String::Format("%02X ", block[i]));
    }
    LogMessage(String::Format("Test data prepared, first 16 bytes: %s", first.GetCString()));
    if (!buffer)
        return -1;
    buffer->Allocate(kTestDataSize);
    // The size alone does not prove the bytes exist: a failed allocation must not be written to.
    if (buffer->GetSize() != kTestDataSize || buffer->GetData() == nullptr)
        return -1;
    std::copy(block.begin(), block.end(), buffer->GetBytes());
    return 0;
}

std::int32_t LStorageTest::CheckMountPoint()
{
    LogMessage("Checking device mount point");
    const std::string host = BoardPath(mMountPoint.GetCString());
    std::int32_t result = 0;
    const char* line = "Mount point exists: %s";
    if (!StorageTestExists(host)) {
        // A missing mount point is created only where MayChangeBoard allows it; otherwise, or if a
        // mkdir fails, the step returns -1.
        const bool created = MayChangeBoard("creating a mount point") && MakeDirectories(host);
        line = created ? "Mount point created: %s" : "Failed to create mount point: %s";
        result = created ? 0 : -1;
    }
    LogMessage(String::Format(line, mMountPoint.GetCString()));
    return result;
}

std::int32_t LStorageTest::MountDevice()
{
    std::int32_t result = -1;
    // Tries every partition with every file-system type in list order and stops at the first mount
    // that succeeds. mDevNode keeps the partition last tried, which on success is the mounted one.
    for (std::uint32_t p = 0; p < mPartitions.GetCount() && result != 0; ++p) {
        mDevNode = mPartitions.GetAt(p);
        for (std::uint32_t f = 0; f < mFileSystems.GetCount() && result != 0; ++f) {
            const String& type = mFileSystems.GetAt(f);
            LogMessage(String::Format("Trying to unmount device: devNode=%s", mDevNode.GetCString()));
            // Any earlier mount of the partition is released first. The umount result is ignored,
            // so a partition that was not mounted does not stop the attempt.
            RunMountTool(String::Format("umount %s", mDevNode.GetCString()));
            LogMessage(String::Format("Trying to mount device: devNode=%s, mountPoint=%s, fs=%s",
                mDevNode.GetCString(), mMountPoint.GetCString(), type.GetCString()));
            // errno is cleared before the mount tool runs and captured right after it, so the
            // logged value belongs to that call.
            errno = 0;
            const int status = RunMountTool(
                String::Format("mount -t %s %s %s", type.GetCString(), mDevNode.GetCString(), mMountPoint.GetCString()));
            const int error = errno;
            if (status == 0) {
                LogMessage("Device mounted");
                mMountedFileSystem = type;
                result = 0;
            } else {
                LogMessage(String::Format("Device not mounted: errno=%d", error));
            }
        }
    }
    if (result != 0)
        LogMessage("Failed to mount device");
    return result;
}

std::int32_t LStorageTest::WriteTestFile()
{
    LogMessage("Writing test file");
    const char* path = mTestFilePath.GetCString();
    const std::string host = BoardPath(path);
    // A file left over from an earlier run is removed first; if it cannot be removed, the step
    // fails.
    if (StorageTestExists(host)) {
        if (unlink(host.c_str()) != 0) {
            LogMessage(String::Format("Failed to delete test file: %s", path));
            return -1;
        }
        LogMessage(String::Format("Test file deleted: %s", path));
    }
    if (!MayChangeBoard("writing a storage test file")) {
        LogMessage(String::Format("Failed to write test file: %s", path));
        return -1;
    }
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed or incomplete write closes the descriptor and fails the step.
    if (fd < 0 || !WriteAll(fd, mTestData->GetBytes(), mTestData->GetSize())) {
        if (fd >= 0)
            close(fd);
        LogMessage(String::Format("Failed to write test file: %s", path));
        return -1;
    }
    // The bytes must be on the medium, not only in the cache, and a medium that loses them on
    // close must not pass: both are checked.
    if (fsync(fd) != 0) {
        close(fd);
        LogMessage(String::Format("Failed to sync test file: %s", path));
        return -1;
    }
    if (close(fd) != 0) {
        LogMessage(String::Format("Failed to close test file: %s", path));
        return -1;
    }
    LogMessage(String::Format("Test file written: %s, size=%d", path, static_cast<int>(mTestData->GetSize())));
    return 0;
}

std::int32_t LStorageTest::RemountDevice()
{
    if (mMountedFileSystem.IsEmpty())
        return 0;
    LogMessage("Remounting the device to read past the cache");
    const int down = RunMountTool(String::Format("umount %s", mMountPoint.GetCString()));
    // Mounting is tried only if the umount succeeded; the log then gives the status of whichever
    // call failed.
    const int up = down != 0 ? -1
                             : RunMountTool(String::Format("mount -t %s %s %s", mMountedFileSystem.GetCString(),
                                   mDevNode.GetCString(), mMountPoint.GetCString()));
    if (up != 0) {
        LogMessage(String::Format("Failed to remount device: %d", down != 0 ? down : up));
        return -1;
    }
    return 0;
}

std::int32_t LStorageTest::ReadTestFile()
{
    LogMessage("Reading test file");
    const char* path = mTestFilePath.GetCString();
    // The read happens only after a successful remount, so the comparison sees the bytes on the
    // medium.
    if (RemountDevice() != 0)
        return -1;
    const std::string host = BoardPath(path);
    if (!StorageTestExists(host)) {
        LogMessage(String::Format("Test file not found: %s", path));
        return -1;
    }
    std::vector<unsigned char> bytes;
    if (!ReadWhole(host, bytes)) {
        LogMessage(String::Format("Failed to read test file: %s", path));
        return -1;
    }
    LogMessage(String::Format("Test file read: %s", path));
    // Equal only if the length matches exactly and every byte matches mTestData; a shorter or
    // longer file fails.
    const bool equal = bytes.size() == mTestData->GetSize() &&
                       std::equal(bytes.begin(), bytes.end(), mTestData->GetBytes());
    LogMessage(String::Format(equal ? "Test data validation succeeded: %s" : "Test data validation failed: %s", path));
    return equal ? 0 : -1;
}

std::int32_t LStorageTest::DeleteTestFile()
{
    LogMessage("Deleting test file");
    const std::string host = BoardPath(mTestFilePath.GetCString());
    struct stat info {};
    // A missing path, or a directory at the path, counts as deleted; only a failed unlink of a
    // non-directory gives -1.
    if (stat(host.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && unlink(host.c_str()) != 0)
        return -1;
    return 0;
}

std::int32_t LStorageTest::UnmountDevice()
{
    LogMessage("Unmounting the device");
    // Unmounts by mount point, whereas MountDevice released the partition by device node.
    const int status = RunMountTool(String::Format("umount %s", mMountPoint.GetCString()));
    if (status == 0) {
        LogMessage(String::Format("Device unmounted: %s", mDevNode.GetCString()));
        return 0;
    }
    LogMessage(String::Format("Failed to unmount device: %d", status));
    return -1;
}

} // namespace VK20
} // namespace QZ
