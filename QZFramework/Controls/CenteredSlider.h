#pragma once
// QZ::LCenteredSlider: a slider whose two range-bound panels, "lowRangeBounds" and
// "highRangeBounds", follow the centre of the thumb, so that the skin can draw a fill from the
// track's centre to the thumb. The skin gives the panels their anchors and sizes; the slider only
// moves their positioning edge. The panels and their "fill" children let pointer input through to
// the slider. Message thread only.

#include "QZFramework/Controls/Slider.h"

namespace QZ {

namespace CenteredSliderTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/CenteredSlider";
constexpr int kLineNoHandler = 37;
constexpr int kLineNoLowBounds = 42;
constexpr int kLineNoHighBounds = 49;
constexpr int kLineThumbMoveRegistration = 56;
constexpr const char* kNoThumb =
    "Runtime Error : Null Pointer : Thumb Child was not created. :  : QZFramework/Controls/CenteredSlider : Line 67";
} // namespace CenteredSliderTexts

class LCenteredSlider : public LSlider
{
public:
    LCenteredSlider(LControl* parent, const String& name);
    ~LCenteredSlider() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LCenteredSlider, QZ::LSlider, mCreated)

    // Moves each bounds panel's positioning edge to the thumb's centre. Throws the "Thumb Child was
    // not created." runtime error without a thumb.
    virtual void UpdateRangeBounds();

    double ApplyValue(double value) override;
    QZRESULT Initialize() override;

private:
    NotificationHandlerResultCode OnThumbMoved(const RCPtr<LNotificationDistributor>& from,
                                               const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCenteredSlider>> mNotificationHandlerRCPtr;
    RCPtr<LControl> mLowRangeBoundsRCPtr;
    RCPtr<LControl> mHighRangeBoundsRCPtr;
};

} // namespace QZ
