#pragma once
// QZ::LProgressBar: how far a task has come. Its normalised value drives an "activeOverlay" panel
// as wide as the completed share, a "percentCompleteLabel" with the whole percentage and a
// "timeRemainingLabel" that appears once an estimate of the time left can be made; the estimate
// runs from the moment timing was switched on. The range is linear 0..100, so value-change
// reports carry the percentage. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {

namespace ProgressBarTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ProgressBar";
constexpr int kLineNoHandler = 38;      // the handler table could not be made
constexpr int kLinePercentRange = 97;   // a percentage outside 0..100
constexpr int kLineNegativeSeconds = 139; // a negative time remaining
// The framework string table's keys of the time-remaining words.
constexpr const char* kHoursSingular = "HOURS_SINGULAR";
constexpr const char* kHoursPlural = "HOURS_PLURAL";
constexpr const char* kMinutesSingular = "MINUTES_SINGULAR";
constexpr const char* kMinutesPlural = "MINUTES_PLURAL";
constexpr const char* kSecondsSingular = "SECONDS_SINGULAR";
constexpr const char* kSecondsPlural = "SECONDS_PLURAL";
constexpr const char* kRemaining = "REMAINING";
} // namespace ProgressBarTexts

class LProgressBar : public LControl
{
public:
    LProgressBar(LControl* parent, const String& name);
    ~LProgressBar() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LProgressBar, QZ::LControl, mCreated)

    // Shows the time-remaining label with the text for that many seconds (negative: asserted,
    // shown as 0).
    virtual void ShowTimeRemaining(std::int32_t seconds);
    // Switches the estimate on (from the current value and time) or off; nothing when unchanged.
    virtual void SetTimingEnabled(bool on);

    void OnValueChanged() override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

private:

    RCPtr<LNotificationHandler<LProgressBar>> mNotificationHandlerRCPtr;
    RCPtr<LPanel> mActiveOverlayRCPtr;
    RCPtr<LLabel> mTimeRemainingLabelRCPtr;
    RCPtr<LLabel> mPercentLabelRCPtr;
    String mHoursSingular;
    String mHoursPlural;
    String mMinutesSingular;
    String mMinutesPlural;
    String mSecondsSingular;
    String mSecondsPlural;
    String mRemaining;
    double mStartTime = 0.0;
    double mStartValue = 0.0;
    double mLastSampleTime = 0.0;
    double mLastSampleValue = 0.0;
    bool mTiming = false;
};

} // namespace QZ
