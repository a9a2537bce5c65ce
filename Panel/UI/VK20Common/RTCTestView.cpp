// The clock page: labels refreshed once a second while shown, the clock set from six combos.
#include "Panel/UI/VK20Common/RTCTestView.h"

#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdlib>

using namespace QZ;
using namespace RTCTestViewTexts;
using namespace QZ::BoardPageSupport;

namespace QZ {
// Explicit instantiation of the control factory for this view, paired with the extern declaration
// in the header.
template void CreateControlT<LRTCTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ

namespace {

// Adds each integer from first to last inclusive as decimal text. Nothing is added when first is
// greater than last.
void AddNumbers(LComboBox& combo, int first, int last)
{
    for (int n = first; n <= last; ++n)
        combo.AddItem(String::Format("%d", n));
}

} // namespace

LRTCTestView::LRTCTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LRTCTestView::~LRTCTestView() = default;

QZRESULT LRTCTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LRTCTestView>>(new LNotificationHandler<LRTCTestView>(this));
    // The date and time combos are looked up inside their panels, not directly under the view.
    mDateLabelRCPtr = RequireChild<LLabel>(
        this, "dateLabel", "Cannot find child dateLabel", RTCTestViewTexts::kSourcePath, kLineNoDateLabel);
    mTimeLabelRCPtr = RequireChild<LLabel>(
        this, "timeLabel", "Cannot find child timeLabel", RTCTestViewTexts::kSourcePath, kLineNoTimeLabel);
    const RCPtr<LControl> datePanel = RequireChild<LControl>(this, "setDatePanel",
        "Cannot find child setDatePanel", RTCTestViewTexts::kSourcePath, kLineNoDatePanel);
    mMonthRCPtr = RequireChild<LComboBox>(
        datePanel.Get(), "month", "Cannot find child month", RTCTestViewTexts::kSourcePath, kLineNoMonth);
    mDayRCPtr = RequireChild<LComboBox>(
        datePanel.Get(), "day", "Cannot find child day", RTCTestViewTexts::kSourcePath, kLineNoDay);
    mYearRCPtr = RequireChild<LComboBox>(
        datePanel.Get(), "year", "Cannot find child year", RTCTestViewTexts::kSourcePath, kLineNoYear);
    const RCPtr<LControl> timePanel = RequireChild<LControl>(this, "setTimePanel",
        "Cannot find child setTimePanel", RTCTestViewTexts::kSourcePath, kLineNoTimePanel);
    mHourRCPtr = RequireChild<LComboBox>(
        timePanel.Get(), "hour", "Cannot find child hour", RTCTestViewTexts::kSourcePath, kLineNoHour);
    mMinuteRCPtr = RequireChild<LComboBox>(
        timePanel.Get(), "minute", "Cannot find child minute", RTCTestViewTexts::kSourcePath, kLineNoMinute);
    mSecondRCPtr = RequireChild<LComboBox>(
        timePanel.Get(), "second", "Cannot find child second", RTCTestViewTexts::kSourcePath, kLineNoSecond);
    mSetButtonRCPtr = RequireChild<LButton>(this, "setDateTimeButton", "Cannot find setDateTimeButton",
        RTCTestViewTexts::kSourcePath, kLineNoSetButton);

    // Months get 1 to 12 and days 1 to 31. Years run from kFirstYear to kLastYear. Seconds and
    // minutes get 0 to 59 in one loop, and hours 0 to 23.
    AddNumbers(*mMonthRCPtr, 1, 12);
    AddNumbers(*mDayRCPtr, 1, 31);
    AddNumbers(*mYearRCPtr, kFirstYear, kLastYear);
    for (int n = 0; n <= 59; ++n)
    {
        mSecondRCPtr->AddItem(String::Format("%d", n));
        mMinuteRCPtr->AddItem(String::Format("%d", n));
    }
    AddNumbers(*mHourRCPtr, 0, 23);
    // Hour, minute, second and year get initial texts. Month and day start with whatever the
    // combos show, so an empty one blocks setting the clock.
    mHourRCPtr->SetText(String(kInitialHour));
    mMinuteRCPtr->SetText(String(kInitialMinute));
    mSecondRCPtr->SetText(String(kInitialSecond));
    mYearRCPtr->SetText(String(kInitialYear));

    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LRTCTestView::OnSetDateTimeClicked,
                                                        RCPtr<LNotificationDistributor>(mSetButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  RTCTestViewTexts::kSourcePath, kLineRegisterSetButton);
    // Idle is requested at Initialize, so refreshing starts before the first show. With the flag
    // already set, the first change to visible does not request idle again.
    RequestIdle();
    mIdleRequested = true;
    return 0;
}

void LRTCTestView::ProcessIdle()
{
    // After the view is hidden, the idle flag is cleared, so a call that still arrives does
    // nothing.
    if (!mIdleRequested)
        return;
    const std::uint32_t now = MillisecondCounter();
    // The first call refreshes at once because mRefreshed is still false. After that, a refresh
    // happens only once kRefreshMilliseconds have passed since the last one.
    if (mRefreshed && !HasElapsed(now, mLastRefreshTime, kRefreshMilliseconds))
        return;
    mLastRefreshTime = now;
    mRefreshed = true;
    UpdateDateTimeLabels();
}

String LRTCTestView::DateText(const VK20::RTCTime& time)
{
    // The text is month, day, year, in the order kDateFormat receives them.
    return String::Format(kDateFormat, time.month, time.day, time.year);
}

String LRTCTestView::TimeText(const VK20::RTCTime& time)
{
    return String::Format(kTimeFormat, time.hour, time.minute, time.second);
}

void LRTCTestView::UpdateDateTimeLabels()
{
    RCPtr<LControl> keep(this);
    VK20::RTCTime time{};
    // One read feeds both labels, so date and time come from the same reading. A failed read shows
    // kFailedToRead in both.
    const bool read = VK20::GetRTCTime(time);
    ShowInLabel(mDateLabelRCPtr.Get(), read ? DateText(time) : String(kFailedToRead));
    ShowInLabel(mTimeLabelRCPtr.Get(), read ? TimeText(time) : String(kFailedToRead));
}

NotificationHandlerResultCode LRTCTestView::OnSetDateTimeClicked(const RCPtr<LNotificationDistributor>&,
                                                                 const ConstRCPtr<LNotification>&)
{
    // The texts are gathered in the order second, minute, hour, day, month, year. The assignments
    // below depend on this order.
    const String texts[] = {mSecondRCPtr->GetText(), mMinuteRCPtr->GetText(), mHourRCPtr->GetText(),
                            mDayRCPtr->GetText(),    mMonthRCPtr->GetText(),  mYearRCPtr->GetText()};
    // Any empty combo logs an assertion, and the clock is not set.
    for (const String& text : texts)
        if (text.GetLength() == 0)
        {
            LogAssertion(RTCTestViewTexts::kSourcePath, kLineEmptyCombo);
            return 1;
        }
    // Each text is parsed as base-10. For example, "07" becomes 7, and text with no leading digits
    // becomes 0.
    auto number = [](const String& text) { return static_cast<int>(std::strtol(text.GetCString(), nullptr, 10)); };
    VK20::RTCTime time{};
    time.second = number(texts[0]);
    time.minute = number(texts[1]);
    time.hour = number(texts[2]);
    time.day = number(texts[3]);
    time.month = number(texts[4]);
    time.year = number(texts[5]);
    // A refused set logs an assertion only. The labels show the clock's actual value at the next
    // refresh.
    if (!VK20::SetRTCTime(time))
        LogAssertion(RTCTestViewTexts::kSourcePath, kLineSetRefused);
    return 1;
}

void LRTCTestView::ResetTest()
{
    // A missing manual-verification child, or a failed reset, logs an assertion. The result change
    // is announced either way.
    if (!ResetManualVerificationTest(GetManualVerificationTest()))
        LogAssertion(RTCTestViewTexts::kSourcePath, RTCTestViewTexts::kLineResetNoPanel);
    NotifyTestResultChanged(Variant());
}

RCPtr<IManualVerificationTest> LRTCTestView::GetManualVerificationTest()
{
    // Null when the child is missing or does not implement IManualVerificationTest.
    return RCPtr<IManualVerificationTest>(
        dynamic_cast<IManualVerificationTest*>(FindChildByName(String("manualVerificationTest")).Get()));
}

void LRTCTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // The base class sees every change of conditions first.
    LTestModuleView::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    const bool wasVisible = (conditions->mOldConditions & kVisible) != 0;
    const bool isVisible = (conditions->mNewConditions & kVisible) != 0;
    // Idle is requested on becoming visible and released on becoming hidden. mIdleRequested keeps
    // each request paired with one release. mRefreshed stays set, so on a later show the labels
    // refresh at the first idle call once the interval has passed.
    if (isVisible && !wasVisible && !mIdleRequested)
    {
        RequestIdle();
        mIdleRequested = true;
    }
    else if (!isVisible && wasVisible && mIdleRequested)
    {
        ReleaseIdle();
        mIdleRequested = false;
    }
}
