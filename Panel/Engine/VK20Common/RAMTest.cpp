#include "Panel/Engine/VK20Common/RAMTest.h"

#include <algorithm>
#include <cstring>

namespace QZ {

// The pattern blocks' array: instantiated once, in the foundation's container catalogue (a second
// explicit instantiation here is a duplicate definition to the ARM linker).
extern template class ConstRCPtrArray<LIBuffer>;

namespace VK20 {
namespace {

constexpr std::uint32_t kPatternSize = 4096;
constexpr std::uint32_t kPatterns[2] = {0xAAAAAAAAu, 0x55555555u};

float MiB(std::uint64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1048576.0f); }

// Sets the size, and while no memory came, tries again a step smaller; the size obtained (0 when
// nothing could be had).
std::uint32_t AllocateShrinking(LIBuffer& buffer, std::uint32_t size, std::uint32_t step)
{
    buffer.Allocate(size);
    while (buffer.GetData() == nullptr && size >= step) {
        size -= step;
        buffer.Allocate(size);
    }
    return buffer.GetData() != nullptr ? buffer.GetSize() : 0u;
}

} // namespace

RCPtr<LRAMTest> LRAMTest::Create() { return RCPtr<LRAMTest>(new LRAMTest()); }

std::int32_t LRAMTest::RunTest()
{
    ConstRCPtrArray<LIBuffer> patterns(0u);
    patterns.SetCount(2);
    for (std::uint32_t i = 0; i < 2; ++i) {
        RCPtr<LIBuffer> block(new LRAMTestBuffer());
        block->Allocate(kPatternSize);
        // The size alone does not prove the bytes exist.
        if (block->GetSize() != kPatternSize || block->GetData() == nullptr)
            return kResultFailed;
        auto* words = static_cast<std::uint32_t*>(block->GetData());
        std::fill(words, words + kPatternSize / 4, kPatterns[i]);
        patterns.GetAt(i) = ConstRCPtr<LIBuffer>(block.Get());
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        if (!patterns.GetAt(i))
            return kResultFailed;
    }

    RCPtr<LIBuffer> block = AllocateTestBlock(kDefaultSize, kShrinkStep);
    if (!block || block->GetData() == nullptr)
        return kResultFailed;
    for (std::uint32_t i = 0; i < 2; ++i) {
        if (CheckPattern(*block, *patterns.GetAt(i)) != 0)
            return kResultFailed;
    }
    return kResultSucceeded;
}

RCPtr<LIBuffer> LRAMTest::AllocateTestBlock(std::uint32_t defaultSize, std::uint32_t step)
{
    RCPtr<LIBuffer> buffer(new LRAMTestBuffer());
    std::uint32_t size = defaultSize;
    struct sysinfo info {};
    if (GetHardwareTestCalls().SysInfo(info) != 0) {
        LogMessage("sysinfo failed");
    } else {
        LogMessage(String::Format("sysinfo.freeram=%f.0 MiB", static_cast<double>(MiB(info.freeram))));
        // Sizes are 32-bit byte counts: more free memory than that counts as the most they hold.
        const auto free = static_cast<std::uint32_t>(std::min<std::uint64_t>(info.freeram, 0xFFFFFFFFu));
        const std::uint32_t reserve = std::min<std::uint32_t>(free >> 4, kHeadroom);
        size = free - reserve;
    }
    LogMessage(String::Format("Trying to allocate %f.0 MiB", static_cast<double>(MiB(size))));
    std::uint32_t obtained = AllocateShrinking(*buffer, size, step);
    LogMessage(String::Format("Successful allocation: %f.0 MiB", static_cast<double>(MiB(obtained))));
    if (obtained > kHeadroom) {
        // Leave the system some memory to breathe while the patterns run.
        buffer->Allocate(0);
        size = obtained - kHeadroom;
        LogMessage(String::Format("Trying to reduce allocated memory to %f.0 MiB", static_cast<double>(MiB(size))));
        obtained = AllocateShrinking(*buffer, size, step);
        LogMessage(String::Format("Final allocation: %f.0 MiB", static_cast<double>(MiB(obtained))));
    }
    return buffer;
}

std::int32_t LRAMTest::CheckPattern(LIBuffer& block, const LIBuffer& pattern)
{
    unsigned char* data = block.GetBytes();
    const unsigned char* source = pattern.GetBytes();
    const std::uint32_t size = block.GetSize();
    const std::uint32_t chunk = pattern.GetSize();
    LogMessage("Filling buffer with pattern");
    for (std::uint32_t offset = 0; offset < size; offset += chunk)
        std::memcpy(data + offset, source, std::min(chunk, size - offset));
    GetHardwareTestCalls().RAMBlockWritten(data, size);
    LogMessage("Reading buffer and comparing with pattern");
    for (std::uint32_t offset = 0; offset < size; offset += chunk) {
        if (std::memcmp(data + offset, source, std::min(chunk, size - offset)) != 0)
            return kResultFailed;
    }
    return kResultSucceeded;
}

} // namespace VK20
} // namespace QZ
