/*
 * Drives the meter's skin parts from the levels it is fed. Initialize finds the overlay, the peak
 * marker and the clip button among the children. PostInitialize fixes the orientation from the
 * meter's shape, records the peak marker's two end positions and draws the first bar. SetLevel is
 * the one path that moves the parts: SetLevelAndPeak and a value set from outside both go through
 * it, and mSettingLevel keeps its own SetValue from re-entering it through OnValueChanged.
 * Latching binds the clip button's left click to OnClipButtonClick, which puts the light out and
 * announces the unlatch.
 */
#include "QZFramework/Controls/LevelMeter.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace LevelMeterTexts;

namespace {
constexpr const char* kPeakLoName = "peakLo";
constexpr const char* kPeakHiName = "peakHi";
constexpr const char* kActiveOverlayName = "activeOverlay";
constexpr const char* kClipButtonName = "clipButton";
} // namespace

LLevelMeter::LLevelMeter(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LLevelMeter::~LLevelMeter() = default;

void LLevelMeter::SetClipLight(bool lit)
{
    // Without a clip button the light has nowhere to show, and the call does nothing.
    if (mClipButtonRCPtr)
        mClipButtonRCPtr->SetValue(lit ? 1.0 : 0.0);
}

bool LLevelMeter::IsClipLit() const
{
    // The light counts as lit from a button value of 0.5 up.
    return mClipButtonRCPtr && mClipButtonRCPtr->GetValue() >= 0.5;
}

QZRESULT LLevelMeter::SetLevel(std::int32_t clip, double level, double peak)
{
    // Keeps the meter referenced while SetValue and the parts' setters run, whatever those calls
    // notify.
    RCPtr<LControl> keep(this);
    // Any change of the count lights the light, a drop as well as a rise. With latching on,
    // nothing here puts it out again; only a click or SetClipLatching does.
    if (clip != mClipCount)
        SetClipLight(true);
    else if (!mClipLatching)
        SetClipLight(false);
    mClipCount = clip;

    // While the flag is set, OnValueChanged skips its own call back into SetLevel for this value.
    mSettingLevel = true;
    SetValue(level);
    mSettingLevel = false;

    // A skin without an overlay shows no bar; the value is still kept.
    if (mActiveOverlayRCPtr)
    {
        // A horizontal bar is width*level long, e.g. 200 wide at 0.25 gives 50. A vertical one is
        // height*(1-level), e.g. 100 high at 0.8 gives 20.
        const double length = mOrientation == 0 ? mRect.width * level : mRect.height * (1.0 - level);
        const double pixels = RoundHalfAway(length);
        // A length that rounds to zero hides the overlay instead of giving it a zero size.
        if (pixels > 0.0)
        {
            mActiveOverlayRCPtr->SetVisible(true);
            LLayoutDescriptor::PositionSpec position;
            LLayoutDescriptor::SizeSpec size;
            mActiveOverlayRCPtr->GetAxisPlacement(mOrientation, position, size);
            // Meters are fed many times a second, mostly with the bar where it was: an unchanged
            // bar is neither laid out nor redrawn again.
            if (size.mReference != LLayoutDescriptor::kSizeSelf || size.mRel != 0.0f || size.mAbs != pixels)
            {
                size.mReference = LLayoutDescriptor::kSizeSelf;
                size.mRel = 0.0f;
                size.mAbs = pixels;
                mActiveOverlayRCPtr->SetAxisPlacement(mOrientation, position, size);
            }
        }
        else
        {
            mActiveOverlayRCPtr->SetVisible(false);
        }
    }

    if (mPeakLoRCPtr)
    {
        // The marker travels from its home to peakHi along the axis; its offset is that span times
        // peak, e.g. a span of 120 at peak 0.5 puts it 60 from home.
        const double span = mOrientation == 0 ? mPeakHiPosition.x - mPeakLoHome.x : mPeakHiPosition.y - mPeakLoHome.y;
        const double offset = RoundHalfAway(span * peak);
        // A rounded offset of 0, as with the peak of 0 that OnValueChanged and PostInitialize
        // pass, hides the marker.
        if (offset != 0.0)
        {
            mPeakLoRCPtr->SetVisible(true);
            LLayoutDescriptor::PositionSpec position;
            LLayoutDescriptor::SizeSpec size;
            mPeakLoRCPtr->GetAxisPlacement(mOrientation, position, size);
            if (position.mAbs != offset)
            {
                position.mAbs = offset;
                mPeakLoRCPtr->SetAxisPlacement(mOrientation, position, size);
            }
        }
        else
        {
            mPeakLoRCPtr->SetVisible(false);
        }
    }
    return 0;
}

QZRESULT LLevelMeter::SetLevelAndPeak(double level, double peak)
{
    return SetLevel(mClipCount, level, peak);
}

QZRESULT LLevelMeter::SetClipLatching(bool on)
{
    if (!mClipButtonRCPtr)
    {
        LogAssertion(LevelMeterTexts::kSourcePath, kLineNoClipButton);
        return kResultFailed;
    }
    // The light goes out on every call, even when latching stays as it was.
    SetClipLight(false);
    if (on != mClipLatching)
    {
        mClipLatching = on;
        // The button is the sender that the click handler is bound to and unbound from.
        const RCPtr<LNotificationDistributor> button(mClipButtonRCPtr.Get());
        if (on)
        {
            const QZRESULT result = mNotificationHandlerRCPtr
                ? mNotificationHandlerRCPtr->AddHandler(&LLevelMeter::OnClipButtonClick, button, NID_LEFT_CLICK)
                : kResultFailed;
            QZ_ASSERT(result >= 0, LevelMeterTexts::kSourcePath, kLineLatchOn);
        }
        else
        {
            const QZRESULT result = UnregisterForNotification(button, NID_LEFT_CLICK);
            QZ_ASSERT(result >= 0, LevelMeterTexts::kSourcePath, kLineLatchOff);
        }
    }
    return 0;
}

NotificationHandlerResultCode LLevelMeter::OnClipButtonClick(const RCPtr<LNotificationDistributor>&,
                                                             const ConstRCPtr<LNotification>&)
{
    // A click on an unlit button announces nothing; the handler answers 1 either way.
    if (IsClipLit())
    {
        SetClipLight(false);
        DeliverNow(NID_CLIPLIGHT_UNLATCHED);
    }
    return 1;
}

void LLevelMeter::OnValueChanged()
{
    // A value set from outside redraws the bar and drops the peak marker.
    if (!mSettingLevel)
        SetLevel(mClipCount, mValue, 0.0);
}

QZRESULT LLevelMeter::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LLevelMeter>>(new LNotificationHandler<LLevelMeter>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, LevelMeterTexts::kSourcePath, LevelMeterTexts::kLineNoHandler);
    // A part of another class than a panel counts as missing.
    mPeakLoRCPtr = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildByName(String(kPeakLoName)).Get()));
    mActiveOverlayRCPtr = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildByName(String(kActiveOverlayName)).Get()));
    // The clip button may be any control; its value is the light.
    mClipButtonRCPtr = FindChildByName(String(kClipButtonName));
    // The bar and the marker cover the meter: over them the meter's own tool tip shows.
    for (LPanel* part : {mPeakLoRCPtr.Get(), mActiveOverlayRCPtr.Get()})
        if (part != nullptr)
            part->SetUseParentToolTip(true);
    return result;
}

QZRESULT LLevelMeter::PostInitialize()
{
    // Taller than wide is vertical; a square meter counts as horizontal.
    mOrientation = mRect.height > mRect.width ? 1 : 0;
    if (mPeakLoRCPtr)
    {
        mPeakLoRCPtr->SetVisible(false);
        mPeakLoRCPtr->SetNotFocusable(true);
        // The marker's home and peakHi's position are read once, from the rects at this point.
        // peakHi only marks the far end and is hidden.
        mPeakLoHome = PointT<double>(mPeakLoRCPtr->GetRect().x, mPeakLoRCPtr->GetRect().y);
        const RCPtr<LControl> peakHi = FindChildByName(String(kPeakHiName));
        if (!peakHi)
        {
            LogAssertion(LevelMeterTexts::kSourcePath, kLineNoPeakHi);
            // Without peakHi the marker is dropped, so SetLevel never moves it.
            mPeakLoRCPtr = RCPtr<LPanel>();
        }
        else
        {
            peakHi->SetVisible(false);
            peakHi->SetNotFocusable(true);
            mPeakHiPosition = PointT<double>(peakHi->GetRect().x, peakHi->GetRect().y);
        }
    }
    if (mActiveOverlayRCPtr)
    {
        mActiveOverlayRCPtr->SetVisible(false);
        mActiveOverlayRCPtr->SetNotFocusable(true);
    }
    if (mClipButtonRCPtr)
        mClipButtonRCPtr->SetNotFocusable(true);
    SetNotFocusable(true);
    // Draws the bar for the current value with no peak.
    SetLevel(mClipCount, mValue, 0.0);
    return 0;
}

} // namespace QZ
