#pragma once
// QZ::AQT2::LSubtestListView: the list of subtest rows on an audio quality configuration page (the
// page's child "subtestPanel"). The skin describes one template row, "subtestTemplate", which the
// list takes out of view and copies once per subtest: the copies are named "subtest-00" on and
// stacked edge to edge, each as high as the template, below the optional header row "header" (or
// from the top without one). The list's client height follows its rows, so a long list scrolls.
//
// Creator: QZ::CreateControlT<QZ::AQT2::LSubtestListView> (look
// "TestApp.Device.AutomaticAudioQualitySubTestPanel"). Message thread only.

#include "Panel/UI/TestAppCommon/AQT2SubtestView.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace SubtestListViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2SubtestListView";
constexpr const char* kHeader = "header";
constexpr const char* kTemplate = "subtestTemplate";
constexpr const char* kRowNameFormat = "subtest-%02d";
constexpr int kLineNoTemplate = 35;
// Assertions of SetSubtestCount (the lines are our own).
constexpr int kLineNoFactory = 60;
constexpr int kLineNoDescriptor = 75;
constexpr int kLineBadRow = 80;
} // namespace SubtestListViewTexts

class LSubtestListView : public LPanel
{
public:
    LSubtestListView(LControl* parent, const String& name);
    ~LSubtestListView() override;

    // The panel's Initialize, then the header (optional) and the template row, which is detached;
    // without "subtestTemplate" it throws "Runtime Error : Null Pointer : Cannot find child
    // subtestTemplate".
    QZRESULT Initialize() override;

    // Makes the list hold count rows: rows that exist stay as they are, new ones are copied from
    // the template. A lower count shortens the list of rows; their controls stay in the panel.
    // A row that cannot be made is asserted and its entry stays empty. 0.
    QZRESULT SetSubtestCount(std::uint32_t count);
    std::uint32_t GetSubtestCount() const { return mSubtestViews.GetCount(); }
    // Row i; empty when i is not below the number of rows (or the row could not be made).
    RCPtr<LSubtestView> GetSubtestView(std::uint32_t index) const;

private:
    RCPtr<LSubtestView> mHeaderRCPtr;
    RCPtr<LControlDescriptor> mTemplateDescriptorRCPtr;
    RCPtrArray<LSubtestView, 1u, 0u> mSubtestViews;
};

} // namespace AQT2

extern template void CreateControlT<AQT2::LSubtestListView>(RCPtr<IControl>&, IControl*,
                                                            const RCPtr<LControlDescriptor>&);

} // namespace QZ
