#pragma once
// QZ::LSlider: a panel with a draggable thumb moving along a straight segment of any direction,
// between the skin's markers "thumbStart" and "thumbEnd". The slider makes its "thumb" button from
// the start marker's skin entry, hides both markers and maps the thumb's distance from the start
// to its normalised value (range 0..127 after creation). It moves by dragging the thumb, by
// clicking or holding on the track, by the wheel and by the arrow keys. A value set while the
// thumb is dragged waits for the drag's end. The combo slider holds one. Message thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Knob.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {

namespace SliderTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Slider";
constexpr int kLineNoHandler = 58;          // the handler table could not be made
constexpr int kLineThumbCreation = 83;      // the thumb could not be made, or is no button
constexpr int kLineThumbParent = 96;        // the thumb's parent is not the slider
constexpr int kLineChildWithoutDescriptor = 131; // AddChildControl of another child without descriptor
constexpr int kLineStartMarker = 167;       // no "thumbStart"
constexpr int kLineEndMarker = 168;         // no "thumbEnd"
constexpr int kLineForeignMove = 240;       // a move reported by another control than the thumb
constexpr int kLineFocusWhileDisabled = 311; // the focus entered a disabled slider
} // namespace SliderTexts

class LSlider : public LPanel
{
public:
    LSlider(LControl* parent, const String& name);
    ~LSlider() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LSlider, QZ::LPanel, mCreated)

    // The base SetValue (limited to 0..1, "NID_VALUE_CHANGE"), then the thumb follows.
    virtual double ApplyValue(double value);
    virtual void SetValueFromThumb();
    // Puts the thumb where the value says (nothing while it is dragged).
    virtual void PlaceThumb();
    // The thumb position for a pointer point (slider coordinates): on the segment, inside the markers' box.
    virtual PointT<double> ConstrainThumbPosition(const PointT<double>& point);
    // The value of a point: its distance from the start marker over the segment's length.
    virtual double PositionToValue(const PointT<double>& point);
    virtual double GetNormalizedValue();

    // While the thumb is dragged only the value for the drag's end is kept. GetNormalizedValue.
    double SetValue(double value) override;
    void EndBoundsChange() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT OnMouseWheelVertical(const RCPtr<LMouseWheelParam>& param) override;
    QZRESULT OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>& param) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    void ProcessIdle() override;
    QZRESULT Initialize() override;
    QZRESULT AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT PostInitialize() override;

    const RCPtr<LButton>& GetThumb() const { return mThumbRCPtr; }
    bool IsThumbDragging() const { return mThumbDragging; }
    // The combo slider's switch: one more "NID_VALUE_CHANGE" when a drag ends.
    void SetValueChangeAtRelease(bool on) { mValueChangeAtRelease = on; }
    void SetQuadraticMapping(bool on) { mQuadraticMapping = on; }

protected:
    // The thumb's notifications.
    NotificationHandlerResultCode OnThumbMouseMove(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnThumbLeftClick(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnThumbDragCondition(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);
    // One click step of the track towards the point (slider coordinates).
    void StepTowards(const PointT<double>& point);
    // The thumb's descriptor: the start marker's entry with placement switched to absolute.
    RCPtr<LControlDescriptor> MakeThumbDescriptor() const;
    void LookUpMarkers();
    bool MarkerPositions(PointT<double>& start, PointT<double>& end) const;
    void ApplyResetValue();
    static void Deliver(LControl& control, const char* id, const RCPtr<LRefCountedObject>& payload);

    RCPtr<LNotificationHandler<LSlider>> mNotificationHandlerRCPtr;
    RCPtr<LButton> mThumbRCPtr;
    RCPtr<LControl> mStartMarkerRCPtr;
    RCPtr<LControl> mEndMarkerRCPtr;
    bool mThumbDragging = false;
    std::int32_t mGrabOffsetX = 0;
    std::int32_t mGrabOffsetY = 0;
    double mClickStep = 0.1;
    bool mTrackRepeat = false;
    double mLastRepeatTime = 0.0;
    double mRepeatCountdown = 0.0;
    bool mResetOnDoubleClick = false;
    double mResetValue = 0.0;
    double mPendingValue = -1.0;
    bool mApplyPendingAtRelease = true;
    bool mValueChangeAtRelease = false;
    bool mKeyDownAnnounced = false;
    bool mQuadraticMapping = false;
    std::int32_t mThumbAnchorX = 0;
    std::int32_t mThumbAnchorY = 0;
};

} // namespace QZ
