#pragma once
// Checks that the internal SD card carries its content: mounts the first partition behind the SD
// controller at "/media/vk20-internal-sd", checks that every required top-level directory is
// there and that at least the expected number of bytes is in use on its file system. The card
// stays mounted afterwards.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

class LInternalSDContentTest : public LThreadedTest
{
public:
    LInternalSDContentTest(const StringArrayT<char, unsigned short>& requiredEntries, std::uint64_t expectedUsedBytes);
    static RCPtr<LInternalSDContentTest> Create(const StringArrayT<char, unsigned short>& requiredEntries,
        std::uint64_t expectedUsedBytes);

    std::int32_t RunTest() override;
    // "mount -t <type> <devNode> <mountPoint>"; true when its status was 0.
    bool MountPartition(const String& devNode, const String& fileSystemType, const String& mountPoint);

private:
    StringArrayT<char, unsigned short> mRequiredEntries;
    std::uint64_t mExpectedUsedBytes;
};

} // namespace VK20
} // namespace QZ
