#pragma once
// QZ::LScrollbar: the skinned scroll bar. Its value (0..1, mapped onto a value range that starts as
// [0, 100]) is shown by a thumb in a channel between two arrow buttons: the arrows step a line
// while held, a press in the channel pages towards the pointer and repeats while held, the thumb
// drags the value, and arrow, page, Home and End keys that a sibling leaves unhandled move it.
// While the channel is held with the pointer in its pressed part, the channel's second look shows
// over that part. Every change posts "NID_VALUE_CHANGE". The scroll view owns two ("hBar",
// "vBar") and sets their range, thumb size and steps.
//
// Parts: "dec" and "inc" (buttons), "channel" and, inside it, "thumb" (a button). Each is optional.
// Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>

namespace QZ {

class LButton;

namespace ScrollBarTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ScrollBar";
constexpr int kLineInitialize = 60;       // the control base's Initialize failed
constexpr int kLineNoHandlerTable = 64;   // no handler table after making it
constexpr int kLineMissingPart = 70;      // "dec", "inc", "channel" or "thumb" missing
constexpr int kLineSubscription = 76;     // a part or the parent refused a subscription
constexpr int kLineStepRange = 120;       // a line or page step outside [0, 1]
constexpr int kLineRatioRange = 130;      // a thumb size ratio outside [0, 1]
constexpr int kLineKeyMask = 140;         // a sibling key mask wider than 8 bits
constexpr int kLineEmptyRange = 150;      // ScrollToValue over an empty range
constexpr int kLineIdleImbalance = 160;   // an idle request made or released out of turn
constexpr int kLineNotAControl = 170;     // an autorepeat or move from something else
} // namespace ScrollBarTexts

class LScrollbar : public LControl
{
public:
    // Bits of the sibling key mask.
    enum SiblingKey : std::int32_t
    {
        kKeyUp = 0x1,
        kKeyDown = 0x2,
        kKeyLeft = 0x4,
        kKeyRight = 0x8,
        kKeyPageUp = 0x10,
        kKeyPageDown = 0x20,
        kKeyHome = 0x40,
        kKeyEnd = 0x80,
        kAllKeys = 0xFF,
    };
    // Orientation.
    static constexpr std::int32_t kHorizontal = 0;
    static constexpr std::int32_t kVertical = 1;

    LScrollbar(LControl* parent, const String& name);
    ~LScrollbar() override;

    // --- control operations ---
    double SetValue(double value) override;
    QZRESULT SetValueRange(std::int32_t mapping, double minimum, double maximum) override;
    void EndBoundsChange() override;
    void ProcessIdle() override;
    QZRESULT ReleaseIdle() override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LScrollbar, QZ::LControl, mCreated)

    // --- own operations ---
    // Value plus (forward) or minus one line or one page step; 0.
    QZRESULT StepLine(bool forward);
    QZRESULT StepPage(bool forward);
    // Steps are normalised; outside [0, 1] is asserted and stored all the same.
    void SetLineStep(double step);
    void SetPageStep(double step);
    double GetLineStep() const { return mLineStep; }
    double GetPageStep() const { return mPageStep; }
    // Asserts [0, 1], stores the ratio, recomputes the thumb; the ratio.
    double SetThumbSizeRatio(double ratio);
    double GetThumbSizeRatio() const { return mThumbSizeRatio; }
    // The keys taken from the siblings; 0x80000003 (asserted, low 8 bits kept) for a wider mask.
    std::int32_t SetSiblingKeys(std::int32_t mask);
    std::int32_t GetSiblingKeys() const { return mSiblingKeyMask; }
    // Animated move to the mapped value: 0x80000008 over an empty range, 1 while a channel press
    // repeats, else 0.
    std::int32_t ScrollToValue(double target);
    std::int32_t GetOrientation() const { return mOrientation; }
    double GetThumbLength() const { return mThumbLength; }
    double GetTrackEnd() const { return mTrackEnd; }
    bool IsThumbDragging() const { return mThumbDragging; }
    double GetPendingValue() const { return mPendingValue; }
    std::int32_t GetPressedRegion() const { return mPressedRegion; }
    bool IsAnimating() const { return mAnimating; }
    // While set (the default), a value set during a thumb drag is applied when the drag ends.
    void SetApplyPendingAtRelease(bool apply) { mApplyPendingAtRelease = apply; }

    // --- handlers ---
    NotificationHandlerResultCode OnChannelLeftDrag(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnChannelHover(const RCPtr<LNotificationDistributor>& from,
                                                 const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnThumbMouseMove(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnThumbLeftDrag(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnArrowAutoRepeat(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSiblingKey(const RCPtr<LNotificationDistributor>& from,
                                               const ConstRCPtr<LNotification>& notification);

protected:
    // Track, channel offset, thumb length and position from the channel's look.
    void UpdateGeometry();
    void UpdateThumbLength();
    void UpdateThumbPosition();
    // The value from the thumb's position (not while it would be remembered as pending).
    void SetValueFromThumb();
    // The thumb's position along the axis.
    double ThumbPosition() const;
    // The region (0, 1, 2) a position along the axis in channel look coordinates lies in.
    std::int32_t RegionAt(double along) const;
    // Look 1 of the channel over the pressed part while the pointer is in it, else look 0 alone.
    void UpdateChannelHighlight();
    // The window's current pointer in the channel's coordinates; false without a window.
    bool WindowPointerInChannel(PointT<double>& pointer);
    // Whether the pointer (the window's, or in a tree without a window the last one the channel
    // saw) lies in the pressed region.
    bool PointerInPressedRegion();
    // The base SetValue limited to [0, 1], then the thumb follows.
    double ApplyValue(double value);
    void StopAnimation();

    bool mInIdle = false;
    bool mFinalStep = false;
    RCPtr<LNotificationHandler<LScrollbar>> mNotificationHandlerRCPtr;
    std::int32_t mOrientation = kVertical;
    RCPtr<LButton> mThumbRCPtr;
    double mLineStep = 0.02;
    double mPageStep = 0.2;
    double mThumbSizeRatio = 0.1;
    double mMinThumbLength = 10.0;
    double mThumbLength = 0.0;
    double mTrackStart = 0.0;
    double mTrackEnd = 0.0;
    double mChannelOffset = 0.0;
    bool mThumbDragging = false;
    std::int32_t mGrabOffsetX = 0;
    std::int32_t mGrabOffsetY = 0;
    std::int32_t mPressedRegion = 0;
    bool mAnimating = false;
    std::int32_t mLastTick = 0;
    std::int32_t mElapsed = 0;
    double mAnimationTarget = 0.0;
    double mRepeatInterval = 0.2;
    double mFirstRepeatDelay = 0.4;
    double mLastRepeatTime = 0.0;
    double mRepeatCountdown = 0.0;
    double mPendingValue = -1.0;
    bool mApplyPendingAtRelease = true;
    std::int32_t mSiblingKeyMask = 0;
    // The other parts, kept to tell the senders of their notifications apart.
    RCPtr<LControl> mChannelRCPtr;
    RCPtr<LControl> mDecRCPtr;
    RCPtr<LControl> mIncRCPtr;
};

} // namespace QZ
