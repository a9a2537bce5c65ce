/*
 * Drives a progress display from the control's normalised value. Initialize finds the optional
 * overlay panel and the two labels among the children and loads the time-remaining words. Each
 * OnValueChanged resizes the overlay, rewrites the percentage and, while timing is on, estimates
 * the seconds left. The estimate divides the value gained since SetTimingEnabled(true) by the time
 * since then, so timing must be switched on before the values it should measure arrive.
 * ShowTimeRemaining turns those seconds into text built from the loaded words, and timing switches
 * itself off once the value reaches 1.
 */
#include "QZFramework/Controls/ProgressBar.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ProgressBarTexts;

LProgressBar::LProgressBar(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LProgressBar::~LProgressBar() = default;

QZRESULT LProgressBar::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LProgressBar>>(new LNotificationHandler<LProgressBar>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, ProgressBarTexts::kSourcePath, ProgressBarTexts::kLineNoHandler);
    // Each child is optional: a missing one, or one of another type, leaves its pointer empty and
    // OnValueChanged skips it.
    mActiveOverlayRCPtr = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildByName(String("activeOverlay")).Get()));
    mTimeRemainingLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String("timeRemainingLabel")).Get()));
    // Hidden until the first estimate; ShowTimeRemaining makes it visible.
    if (mTimeRemainingLabelRCPtr)
        mTimeRemainingLabelRCPtr->SetVisible(false);
    mPercentLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String("percentCompleteLabel")).Get()));

    // With no factory there is no string table, and every word below ends up empty.
    const RCPtr<LStringTable> strings = Factory() != nullptr ? Factory()->GetFrameworkStringTable() : RCPtr<LStringTable>();
    const struct
    {
        const char* key;
        String* text;
    } words[] = {
        {kHoursSingular, &mHoursSingular},     {kHoursPlural, &mHoursPlural},
        {kMinutesSingular, &mMinutesSingular}, {kMinutesPlural, &mMinutesPlural},
        {kSecondsSingular, &mSecondsSingular}, {kSecondsPlural, &mSecondsPlural},
        {kRemaining, &mRemaining},
    };
    // The loop writes through each row's pointer into the matching member; a failed lookup blanks
    // that word, so a partial table still leaves every word set.
    for (const auto& word : words)
        if (!strings || !strings->Lookup(String(word.key), *word.text))
            *word.text = String();

    // Starts at 0 on a 0..100 range with mapping 0, so mapped values are percentages.
    SetValue(0.0);
    SetValueRange(0, 0.0, 100.0);
    return result;
}

QZRESULT LProgressBar::PostInitialize()
{
    SetNotFocusable(true);
    // Brings the overlay and percent label in line with the starting value before any change is
    // reported.
    OnValueChanged();
    return 0;
}

void LProgressBar::OnValueChanged()
{
    // mValue is normalised to 0..1; for example, 0.375 gives 37.5 percent.
    const double percent = mValue * 100.0;
    QZ_ASSERT(percent >= 0.0 && percent <= 100.0, ProgressBarTexts::kSourcePath, kLinePercentRange);
    // Overlay width in the bar's own pixels: 37.5 percent of a 200-wide bar gives 75. A zero-width
    // bar gives 0, and the overlay is hidden.
    const double width = RoundHalfAway(percent * mRect.width / 100.0);
    if (mActiveOverlayRCPtr)
    {
        if (width > 0.0)
        {
            mActiveOverlayRCPtr->SetVisible(true);
            LLayoutDescriptor::PositionSpec position;
            LLayoutDescriptor::SizeSpec size;
            // Only the x-axis size is replaced and the layout's position is kept; kSizeSelf makes
            // mAbs an absolute width.
            mActiveOverlayRCPtr->GetAxisPlacement(0, position, size);
            size.mReference = LLayoutDescriptor::kSizeSelf;
            size.mAbs = width;
            mActiveOverlayRCPtr->SetAxisPlacement(0, position, size);
        }
        else
        {
            mActiveOverlayRCPtr->SetVisible(false);
        }
    }
    if (mPercentLabelRCPtr)
        mPercentLabelRCPtr->SetText(String::Format("%.0f", RoundHalfAway(percent)));

    if (!mTiming)
        return;
    const double now = WidgetTimeSeconds(*this);
    const double v = mValue;
    // An estimate is made only when the value has risen past the last sample and the clock has
    // moved; a stalled or falling value leaves the last text shown.
    if (v > mLastSampleValue && now > mLastSampleTime)
    {
        // The sample point moves only after more than a second, so within that second further
        // rises still pass the check above and refresh the estimate.
        if (now - mLastSampleTime > 1.0)
        {
            mLastSampleTime = now;
            mLastSampleValue = v;
        }
        // Average rate since timing began. Start 0.2 at t=10 and now 0.5 at t=16 give 0.05 per
        // second, and (1-0.5)/0.05 = 10 seconds. Samples only grow from the start point, so the
        // rate is positive here.
        const double rate = (v - mStartValue) / (now - mStartTime);
        ShowTimeRemaining(static_cast<std::int32_t>(RoundHalfAway((1.0 - v) / rate)));
    }
    // Reaching 1 ends timing; a later SetTimingEnabled(true) restarts from the value at that
    // moment.
    if (v >= 1.0)
        mTiming = false;
}

void LProgressBar::ShowTimeRemaining(std::int32_t seconds)
{
    // A negative count is logged and then treated as zero.
    if (seconds < 0)
    {
        LogAssertion(ProgressBarTexts::kSourcePath, kLineNegativeSeconds);
        seconds = 0;
    }
    if (!mTimeRemainingLabelRCPtr)
        return;
    mTimeRemainingLabelRCPtr->SetVisible(true);
    // Hours, minutes under an hour, and seconds under a minute: 3725 gives 1, 2 and 5.
    const std::int32_t h = seconds >= 3600 ? seconds / 3600 : 0;
    const std::int32_t m = seconds >= 60 ? (seconds % 3600) / 60 : 0;
    const std::int32_t s = seconds % 60;
    String text;
    // Appends "count word", with a space before it when text already holds a part.
    const auto append = [&text](std::int32_t count, const String& word) {
        if (!text.IsEmpty())
            text = text + " ";
        text = text + String::Format("%d", count) + " " + word;
    };
    // Minutes appear whenever hours do, even as 0, and seconds always appear. 3605 reads 1, 0 and
    // 5 with the table's words; 45 gives only the seconds part.
    if (h > 0)
    {
        append(h, h == 1 ? mHoursSingular : mHoursPlural);
        append(m, m == 1 ? mMinutesSingular : mMinutesPlural);
    }
    else if (m > 0)
    {
        append(m, m == 1 ? mMinutesSingular : mMinutesPlural);
    }
    append(s, s == 1 ? mSecondsSingular : mSecondsPlural);
    // The remaining word follows after a space even when the table left it empty.
    text = text + " " + mRemaining;
    mTimeRemainingLabelRCPtr->SetText(text);
}

void LProgressBar::SetTimingEnabled(bool on)
{
    // Enabling twice does not reset the start point.
    if (on == mTiming)
        return;
    mTiming = on;
    if (on)
    {
        // The start and last-sample points both reset to now and the current value;
        // OnValueChanged's rate and its rising check measure from them.
        const double now = WidgetTimeSeconds(*this);
        mStartTime = now;
        mLastSampleTime = now;
        mStartValue = mValue;
        mLastSampleValue = mValue;
    }
}

} // namespace QZ
