#pragma once
// The test-sequence views of the IO, media and fan groups: their parameter counts, tables
// (TestSequenceTables.h) and the common row label (the label's "LABEL" with the status text put
// in). Looks: "TestApp.Device.IOTestView", "TestApp.Device.MediaTestView",
// "TestApp.System.FanTestView" (creators CreateControlT<LIOTestView> and so on).

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/TestSequenceTables.h"
#include "Panel/UI/TestAppCommon/TestSequenceView.h"

namespace QZ {

// The row label of most groups: the look of the code and the label's skin text filled literally.
struct CommonRowLabel
{
    static void ShowStatus(std::int32_t /*resultOffset*/, LTestStatusMultiLookLabel& label, std::int32_t code,
                           const String& statusText)
    {
        label.ShowTestResult(code, statusText);
    }
};

template <>
struct TestSequenceViewTraits<IIOTests> : CommonRowLabel
{
    static constexpr std::uint32_t kParamCount = 7;
    static const TestSequenceDescriptor& GetSequence() { return GetIOTestSequence(); }
};
template <>
struct TestSequenceViewTraits<IMediaTests> : CommonRowLabel
{
    static constexpr std::uint32_t kParamCount = 11;
    static const TestSequenceDescriptor& GetSequence() { return GetMediaTestSequence(); }
};
template <>
struct TestSequenceViewTraits<IFanTest> : CommonRowLabel
{
    static constexpr std::uint32_t kParamCount = 5;
    static const TestSequenceDescriptor& GetSequence() { return GetFanTestSequence(); }
};

using LIOTestView = LTestSequenceView<IIOTests>;
using LMediaTestView = LTestSequenceView<IMediaTests>;
using LFanTestView = LTestSequenceView<IFanTest>;

extern template class LTestSequenceView<IIOTests>;
extern template class LTestSequenceView<IMediaTests>;
extern template class LTestSequenceView<IFanTest>;
extern template void CreateControlT<LIOTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LMediaTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LFanTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
