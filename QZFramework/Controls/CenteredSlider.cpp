/*
 * Keeps two panels, "lowRangeBounds" and "highRangeBounds", centred on the slider thumb.
 * Initialize finds the panels by name, makes them and their "fill" children ignore hit tests, and
 * subscribes to the thumb's mouse-move notification. After that, both ApplyValue and each thumb
 * move call UpdateRangeBounds. UpdateRangeBounds copies the thumb's centre along the marker axis
 * into each panel's position and keeps the anchor and size the skin gave.
 */
#include "QZFramework/Controls/CenteredSlider.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace CenteredSliderTexts;

LCenteredSlider::LCenteredSlider(LControl* parent, const String& name)
    : LSlider(parent, name)
{
}

LCenteredSlider::~LCenteredSlider() = default;

QZRESULT LCenteredSlider::Initialize()
{
    // A failing base gives kResultFailed, not the base's code, and nothing below is set up.
    if (LSlider::Initialize() < 0)
        return kResultFailed;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LCenteredSlider>>(new LNotificationHandler<LCenteredSlider>(this));
    QZ_ASSERT(
        mNotificationHandlerRCPtr, CenteredSliderTexts::kSourcePath, CenteredSliderTexts::kLineNoHandler);
    // A missing panel only asserts; the loops here and in UpdateRangeBounds skip it.
    mLowRangeBoundsRCPtr = FindChildByName(String("lowRangeBounds"));
    mHighRangeBoundsRCPtr = FindChildByName(String("highRangeBounds"));
    QZ_ASSERT(mLowRangeBoundsRCPtr, CenteredSliderTexts::kSourcePath, kLineNoLowBounds);
    QZ_ASSERT(mHighRangeBoundsRCPtr, CenteredSliderTexts::kSourcePath, kLineNoHighBounds);
    // Presses on the panels and their fills reach the slider and its thumb.
    for (const RCPtr<LControl>& bounds : {mLowRangeBoundsRCPtr, mHighRangeBoundsRCPtr})
    {
        if (!bounds)
            continue;
        bounds->SetHiddenFromHitTest(true);
        if (const RCPtr<LControl> fill = bounds->FindChildByName(String("fill")))
            fill->SetHiddenFromHitTest(true);
    }
    // Without a thumb the registration counts as failed. UpdateRangeBounds, called next, then
    // throws the no-thumb error.
    const QZRESULT bound = mThumbRCPtr && mNotificationHandlerRCPtr
        ? mNotificationHandlerRCPtr->AddHandler(&LCenteredSlider::OnThumbMoved,
                                                RCPtr<LNotificationDistributor>(mThumbRCPtr.Get()), NID_MOUSE_MOVE)
        : kResultFailed;
    QZ_ASSERT(bound >= 0, CenteredSliderTexts::kSourcePath, kLineThumbMoveRegistration);
    UpdateRangeBounds();
    return 0;
}

double LCenteredSlider::ApplyValue(double value)
{
    const double result = LSlider::ApplyValue(value);
    UpdateRangeBounds();
    return result;
}

NotificationHandlerResultCode LCenteredSlider::OnThumbMoved(const RCPtr<LNotificationDistributor>&,
                                                            const ConstRCPtr<LNotification>&)
{
    UpdateRangeBounds();
    return 0;
}

void LCenteredSlider::UpdateRangeBounds()
{
    if (!mThumbRCPtr)
        ThrowRuntimeError(kNoThumb);
    PointT<double> start;
    PointT<double> end;
    // Without marker positions the panels stay where they are.
    if (!MarkerPositions(start, end))
        return;
    // Horizontal markers move the panels along x, vertical ones along y (one point: both).
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        // Axis 0 is x and is chosen when the markers share a y. Equal points satisfy both tests.
        const bool along = axis == 0 ? end.y == start.y : end.x == start.x;
        if (!along)
            continue;
        LLayoutDescriptor::PositionSpec thumbPosition;
        LLayoutDescriptor::SizeSpec thumbSize;
        mThumbRCPtr->GetAxisPlacement(axis, thumbPosition, thumbSize);
        for (const RCPtr<LControl>& bounds : {mLowRangeBoundsRCPtr, mHighRangeBoundsRCPtr})
        {
            if (!bounds)
                continue;
            LLayoutDescriptor::PositionSpec position;
            LLayoutDescriptor::SizeSpec size;
            bounds->GetAxisPlacement(axis, position, size);
            // Only the absolute part of the position changes. Example: thumb at 40 with width 20
            // puts each panel's edge at 50.
            position.mAbs = thumbPosition.mAbs + thumbSize.mAbs / 2.0;
            bounds->SetAxisPlacement(axis, position, size);
        }
    }
}

} // namespace QZ
