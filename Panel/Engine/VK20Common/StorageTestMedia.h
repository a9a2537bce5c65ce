#pragma once
// The board's storage media, each a storage test with its own way of finding its partitions, its
// mount point below "/media/productiontest" and the file-system types it tries; and the searches
// they share (a disk node by USB hub port or by its "/dev/disk/by-path" name, the SD controller's
// partitions, with the USB and SD multiplexers switched to where the medium is).

#include "Panel/Engine/VK20Common/StorageTest.h"
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

// Poll waits of the searches: the condition every 50 ms up to the time limit, a progress line each
// second. 0 when met, -1 at the limit.
std::int32_t WaitForPartitions(LThreadedTest& test, int location, std::uint32_t timeoutMs, StringArray& partitions);
std::int32_t WaitForDiskNodeOnHubPorts(LThreadedTest& test, const Array<std::uint32_t>& ports, String& node,
    std::uint32_t timeoutMs);
std::int32_t WaitForDiskNodeByDiskPath(LThreadedTest& test, const String& diskPath, String& node,
    std::uint32_t timeoutMs);
// The SCSI disk ("/dev/sdX") whose USB link runs through one of the hub ports; 0 when found.
std::int32_t FindDiskNodeOnHubPorts(const Array<std::uint32_t>& ports, String& node);
// The SCSI disk that "/dev/disk/by-path/<diskPath>" names; 0 when found.
std::int32_t FindDiskNodeByDiskPath(const String& diskPath, String& node);

class LStorageTestInternalFlash : public LStorageTest
{
public:
    static RCPtr<LStorageTestInternalFlash> Create();
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;
    // The eMMC holds the root file system: the test file is written there, nothing is mounted.
    std::int32_t MountDevice() override { return 0; }
    std::int32_t UnmountDevice() override { return 0; }
};

class LStorageTestSATA : public LStorageTest
{
public:
    static RCPtr<LStorageTestSATA> Create();
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;
};

class LStorageTestUSB : public LStorageTest
{
public:
    explicit LStorageTestUSB(const String& diskPath);
    static RCPtr<LStorageTestUSB> Create(const String& diskPath);
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;

private:
    String mDiskPath;
    std::int32_t mIndex; // 1 for the first USB storage test of the process
};

class LStorageTestExternalSD : public LStorageTest
{
public:
    static RCPtr<LStorageTestExternalSD> Create();
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;
};

class LStorageTestInternalSD : public LStorageTest
{
public:
    static RCPtr<LStorageTestInternalSD> Create();
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;
};

class LStorageTestSDInterface : public LStorageTest
{
public:
    // sdMuxState: the SD multiplexer state to select, or -1 to leave the multiplexer alone.
    explicit LStorageTestSDInterface(std::int32_t sdMuxState);
    static RCPtr<LStorageTestSDInterface> Create(std::int32_t sdMuxState);
    std::int32_t FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems) override;

private:
    std::int32_t mSDMuxState;
};

} // namespace VK20
} // namespace QZ
