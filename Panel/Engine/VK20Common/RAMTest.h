#pragma once
// The board's main memory from user space: takes most of the free RAM in one page-aligned block,
// writes two alternating bit patterns over it and reads each back.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

// A counted byte block whose data starts on a page boundary, from the RAM test's allocator.
using LRAMTestBuffer = LBufferT<1, 0, 4096, char*, &GetRAMTestAllocator>;

class LRAMTest : public LThreadedTest
{
public:
    static RCPtr<LRAMTest> Create();
    std::int32_t RunTest() override;

    static constexpr std::uint32_t kDefaultSize = 0xC0000000u;
    static constexpr std::uint32_t kShrinkStep = 0x2000000u;
    static constexpr std::uint32_t kHeadroom = 0x4000000u;

    // The test block: the free memory less a reserve (the default size when the system cannot
    // tell), shrinking by the step until it can be had, then made 64 MiB smaller again so the
    // system keeps room while the patterns run. The block may come back without data.
    RCPtr<LIBuffer> AllocateTestBlock(std::uint32_t defaultSize, std::uint32_t step);
    // Fills the block with the pattern in chunks of its size, reads it back: 0 when all equal.
    std::int32_t CheckPattern(LIBuffer& block, const LIBuffer& pattern);
};

} // namespace VK20
} // namespace QZ
