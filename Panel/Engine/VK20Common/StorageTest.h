#pragma once
// The run every storage medium of the board shares: find the medium's partitions and mount point
// (the medium's FindDevice), make 65536 random bytes, make sure the mount point exists, mount the
// first partition that mounts with one of the medium's file-system types, write the data to the
// file "test", read it back past the page cache and compare, then remove the file and unmount.
// Every step is virtual so a medium can replace it; each logs its progress into the test log.
//
// Kernel paths (device nodes, mount points, the test file) are board paths: they reach the
// machine through the board root, and the mount tools get them as the board sees them.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

class LStorageTest : public LThreadedTest
{
public:
    LStorageTest();
    ~LStorageTest() override;

    std::int32_t RunTest() override;

    virtual std::int32_t PrepareTest();
    virtual std::int32_t PrepareTestData(const RCPtr<LIBuffer>& buffer);
    virtual std::int32_t CheckMountPoint();
    virtual std::int32_t MountDevice();
    virtual std::int32_t WriteTestFile();
    virtual std::int32_t ReadTestFile();
    virtual std::int32_t DeleteTestFile();
    virtual std::int32_t UnmountDevice();
    // Unmounts and mounts the medium again so that the read-back comes from the medium, not the
    // page cache. A medium that is not mounted by the test returns 0 without doing anything.
    virtual std::int32_t RemountDevice();
    virtual std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) = 0;

    // Runs a shell command and copies its complete output lines into the test log.
    void LogCommandOutput(const String& command);
    std::int32_t FindPartitionsOnHubPorts(const Array<std::uint32_t>& ports, StringArray& partitions);
    std::int32_t FindPartitionsByDiskPath(const String& diskPath, StringArray& partitions);

    static constexpr std::uint32_t kTestDataSize = 65536;

protected:
    // Runs a mount or umount line through the board's command launcher: its raw status, -1 when it
    // may not run here (off the board).
    static int RunMountTool(const String& commandLine);

    StringArray mPartitions;
    String mDevNode;
    String mMountPoint;
    StringArray mFileSystems;
    String mTestFilePath;
    RCPtr<LIBuffer> mTestData;
    String mMountedFileSystem; // the type the medium was mounted with, for the remount
};

} // namespace VK20
} // namespace QZ
