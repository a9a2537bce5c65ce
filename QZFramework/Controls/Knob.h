#pragma once
// QZ::LKnob: a rotary control drawn as a filmstrip, one look per position, showing the look that
// matches its value. Dragging changes the value (a linear gesture, or a radial one around the
// knob's centre when the skin gives an arc), and so do the arrow keys and the wheel, in whole
// steps of its fixed 0..127 range. A value set from outside during a drag waits for the drag's
// end. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"

#include <cstdint>

namespace QZ {

namespace KnobTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Knob";
constexpr int kLineInitialize = 50;    // the base Initialize failed
constexpr int kLineRadialValue = 329;  // a radial value outside 0..1
constexpr int kLineFrame = 362;        // a frame outside the value looks
// Creation parameters.
constexpr const char* kLinearRange = "LINEAR_GESTURE_FULL_RANGE";
constexpr const char* kStartAngle = "RADIAL_GESTURE_START_ANGLE";
constexpr const char* kEndAngle = "RADIAL_GESTURE_END_ANGLE";
constexpr const char* kFineMultiplier = "FINE_ADJUST_MULTIPLIER";
} // namespace KnobTexts

// The arrow keys and the wheel of the value controls (knob, slider): whole steps of the mapped
// value. What a key word means for such a control: a released arrow (an arrow key code without
// the virtual-key flag), Right or Up without modifiers, Left or Down without modifiers, or none of
// them.
enum class ValueKey : std::int32_t
{
    kOther = 0,
    kRelease,
    kIncrease,
    kDecrease,
};
ValueKey ClassifyValueKey(const KeyCode& key);
// Handles a value key for control: a release clears keyHeld and announces "NID_VALUE_CHANGE_KEY_UP";
// a step announces "NID_VALUE_CHANGE_KEY_DOWN" once until released and moves the mapped value by
// one. `deliver` hands a notification to the control's own clients. 0 handled, 1 another key.
QZRESULT HandleValueKey(LControl& control, const RCPtr<LKeyParam>& key, bool& keyHeld,
                        void (*deliver)(LControl&, const char*, const RCPtr<LRefCountedObject>&));
// One wheel step of the mapped value: up for `upDirection` (1 vertical, 3 horizontal), else down. 0.
QZRESULT StepValueByWheel(LControl& control, const RCPtr<LMouseWheelParam>& param, std::int32_t upDirection);

class LKnob : public LControl
{
public:
    LKnob(LControl* parent, const String& name);
    ~LKnob() override;

    // During a left drag the value is only kept for the drag's end. The current normalised value.
    double SetValue(double value) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param) override;
    QZRESULT OnMouseWheelVertical(const RCPtr<LMouseWheelParam>& param) override;
    QZRESULT OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>& param) override;
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

    // The radial gesture's value for a point (own coordinates): 0, or 1 for the centre itself.
    QZRESULT SetValueFromAngle(const PointT<std::int32_t>& point);

    std::int32_t GetLinearGestureFullRange() const { return mLinearGestureFullRange; }
    std::int32_t GetValueLookCount() const { return mValueLookCount; }
    bool IsRadial() const { return mRadialGesture != 0; }
    void SetReportFinalValue(bool on) { mReportFinalValue = on; }

private:
    static void Deliver(LControl& control, const char* id, const RCPtr<LRefCountedObject>& payload);
    bool IsFineAdjust() const;
    // The bitmap of the look's first part (its client part, else its first frame part); empty
    // when the part has no image.
    RCPtr<LBitmap> GetFirstPartBitmap(std::int32_t lookIndex);
    // Lays the overlay look's bitmap over every value frame; -1 takes it away.
    void SetValueLooksOverlay(std::int32_t overlayLookIndex);
    void StepLinear(const PointT<std::int32_t>& point);

    std::int32_t mRadialGesture = 0;
    std::int32_t mLinearGestureFullRange = 0;
    double mRadialStartAngle = 0.0;
    double mRadialEndAngle = 0.0;
    double mFineAdjustMultiplier = 0.0;
    std::int32_t mValueLookCount = 0;
    PointT<std::int32_t> mLastPoint;
    PointT<std::int32_t> mPreviousPoint;
    PointT<std::int32_t> mCentre;
    double mPendingValue = -1.0;
    bool mApplyPendingValue = true;
    bool mReportFinalValue = false;
    std::int32_t mFocusLookIndex = -1;
    std::int32_t mDisabledLookIndex = -1;
    bool mKeyHeld = false;
};

} // namespace QZ
