// The memory test view's rows: size and status.
#include "Panel/UI/VK20Common/MemoryTestView.h"

#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/UI/TestAppCommon/SkinText.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <cmath>
#include <cstdio>

namespace QZ {

using namespace MemoryTestViewTexts;

// Explicit instantiations of the sequence view for the memory test and its factory, paired with
// the extern declarations in the header.
template class LTestSequenceView<IMemoryTest>;
template void CreateControlT<LMemoryTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

String MemorySizeText(bool known, std::uint64_t bytes)
{
    if (!known)
        return String(kUnknownSize);
    const float count = static_cast<float>(bytes);
    // Bytes times 2^-30, rounded up. For example, 4,000,000,000 bytes give about 3.73, so the text
    // is "4 GB". Zero bytes give "0 GB".
    const float gigabytes = std::ceil(count * std::ldexp(1.0f, -30));
    char text[64];
    std::snprintf(text, sizeof text, "%.0f GB", static_cast<double>(gigabytes));
    return String(text);
}

void TestSequenceViewTraits<IMemoryTest>::ShowStatus(std::int32_t resultOffset, LTestStatusMultiLookLabel& label,
                                                     std::int32_t code, const String& statusText)
{
    // Rows other than 1 and 2 use the common label display.
    if (resultOffset != 1 && resultOffset != 2)
    {
        label.ShowTestResult(code, statusText);
        return;
    }
    RCPtr<LControl> keep(&label);
    label.SelectLook(label.GetLookForTestResult(code));
    std::uint64_t bytes = 0;
    // Row 1 reads the RAM size and row 2 the eMMC size. The size is read again on every call.
    const bool known = VK20::GetMemorySize(resultOffset == 1 ? VK20::kMemoryRAM : VK20::kMemoryEMMC, bytes);
    // An unreadable size logs an assertion, and the row still shows kUnknownSize with its status.
    if (!known)
        LogAssertion(MemoryTestViewTexts::kSourcePath, resultOffset == 1 ? kLineNoRAMSize : kLineNoEMMCSize);
    // The skin's label text is filled with the size text first and the status text second.
    label.SetText(FillSkinText(label.GetCreateParam(String(TestStatusMultiLookLabelTexts::kLabelParam)),
                               {MemorySizeText(known, bytes), statusText}));
}

} // namespace QZ
