#pragma once
// QZ::LMultiLookLabel: a label whose skin gives up to five looks, one per small state (a test
// result, an arrow's direction, a finger marker, an LED meter segment), chosen by index with
// QZ::LControl::SelectLook like any control's looks. It adds only the question which
// indices the multi-look skins provide. Text, font and looks come from the skin and QZ::LLabel.
//
// Creator: QZ::CreateControlT<QZ::LMultiLookLabel> (instantiated in the .cpp); the looks
// "TestApp.TestResultLabel", "TestApp.Multitouch.FollowFinger", "TestApp.UI.MultiTouchFinger1",
// "TestApp.MultiLookLabel.Arrow", "TestApp.MultiLookLabel.Arrow.RightLeft",
// "TestApp.MultiLookLabel.Arrow.DownUp", "TestApp.DisplayTest" and
// "TestApp.HardwareControl.LED.Meter.XQ31" create it. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Label.h"

#include <cstdint>

namespace QZ {

class LMultiLookLabel : public LLabel
{
public:
    // The number of looks a multi-look skin provides at most.
    static constexpr std::int32_t kMaxLooks = 5;

    LMultiLookLabel(LControl* parent, const String& name);
    ~LMultiLookLabel() override;

    // True for 0 to 4 (a signed comparison: negative indices are valid too), false from 5 on.
    virtual bool IsValidLookIndex(std::int32_t index);
};

extern template void CreateControlT<LMultiLookLabel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
