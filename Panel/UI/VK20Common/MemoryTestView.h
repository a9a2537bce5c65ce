#pragma once
// The memory test view: the test-sequence view of the RAM and eMMC tests
// ("TestApp.System.MemoryTest", CreateControlT<QZ::LMemoryTestView>). Its two rows show the size
// of what they test beside the status: the label's "LABEL" skin text gets the size text and then
// the status text, filled literally. Sizes are read again on every update of a row.

#include "Panel/UI/TestAppCommon/TestSequenceViews.h"

#include <cstdint>

namespace QZ {

namespace MemoryTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/MemoryTestView";
constexpr int kLineNoRAMSize = 31;
constexpr int kLineNoEMMCSize = 41;
constexpr const char* kUnknownSize = "UNKNOWN";
} // namespace MemoryTestViewTexts

// "<n> GB" for a byte count: the count taken as single precision, in units of 2^30, rounded up
// (so 2^31 + 1 bytes give 2); "UNKNOWN" when the size could not be read.
String MemorySizeText(bool known, std::uint64_t bytes);

template <>
struct TestSequenceViewTraits<IMemoryTest>
{
    static constexpr std::uint32_t kParamCount = 5;
    static const TestSequenceDescriptor& GetSequence() { return GetMemoryTestSequence(); }
    // Rows 1 (RAM) and 2 (eMMC) show their size first; any other row as the common label.
    static void ShowStatus(std::int32_t resultOffset, LTestStatusMultiLookLabel& label, std::int32_t code,
                           const String& statusText);
};

using LMemoryTestView = LTestSequenceView<IMemoryTest>;
extern template class LTestSequenceView<IMemoryTest>;
extern template void CreateControlT<LMemoryTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
