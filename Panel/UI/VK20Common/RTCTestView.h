#pragma once
// LRTCTestView: the system-tests page of the unit's real-time clock ("TestApp.System.RTCTestView",
// CreateControlT<LRTCTestView>). Its labels show the clock's date (month first) and time, read
// from the clock device once a second while the page holds its idle request (from Initialize on,
// released while the page is hidden). Six combo boxes and a set button set the clock device (the
// system clock is left alone). The verdict is the operator's, on the page's verification panel
// (child "manualVerificationTest"), which is the page's one child module.
//
// The year list runs from 2016 to 2099, so the clock can be set for years to come. Message thread.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/VK20Common/Platform/VK20RTC.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"

#include <cstdint>

namespace QZ {
class LButton;
class LComboBox;
class LLabel;
} // namespace QZ

namespace RTCTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/RTCTestView";
constexpr int kLineNoDateLabel = 45;
constexpr int kLineNoTimeLabel = 48;
constexpr int kLineNoDatePanel = 51;
constexpr int kLineNoMonth = 54;
constexpr int kLineNoDay = 57;
constexpr int kLineNoYear = 60;
constexpr int kLineNoTimePanel = 63;
constexpr int kLineNoHour = 66;
constexpr int kLineNoMinute = 69;
constexpr int kLineNoSecond = 72;
constexpr int kLineNoSetButton = 110;
constexpr int kLineRegisterSetButton = 111;
constexpr int kLineResetNoPanel = 132;
constexpr int kLineEmptyCombo = 189;
constexpr int kLineSetRefused = 199;
constexpr const char* kFailedToRead = "Failed to read";
constexpr const char* kDateFormat = "%02d/%02d/%04d"; // month, day, year
constexpr const char* kTimeFormat = "%02d:%02d:%02d";
constexpr std::uint32_t kRefreshMilliseconds = 1000;
constexpr int kFirstYear = 2016;
constexpr int kLastYear = 2099;
constexpr const char* kInitialYear = "2020";
constexpr const char* kInitialHour = "12";
constexpr const char* kInitialMinute = "0";
constexpr const char* kInitialSecond = "0";
} // namespace RTCTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LRTCTestView : public QZ::LTestModuleView, public IRTCTest
{
public:
    LRTCTestView(QZ::LControl* parent, const QZ::String& name);
    ~LRTCTestView() override;

    // Takes the idle request when the page becomes visible and lets it go when it is hidden.
    void OnConditionsChanged(const QZ::RCPtr<QZ::LConditionsParam>& conditions) override;
    // Refreshes the labels when a second has passed since the last refresh (at once the first time).
    void ProcessIdle() override;
    // The test view's Initialize, the children (a missing one throws), the combo contents and
    // initial selections, the set button's binding and the idle request.
    QZ::QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(LRTCTestView, QZ::LTestModuleView, mCreated)

    // Resets the verification panel (asserted when there is none) and announces the result.
    void ResetTest() override;
    // The direct child "manualVerificationTest"; empty when there is none.
    QZ::RCPtr<IManualVerificationTest> GetManualVerificationTest() override;

    // Sets the clock from the six combos; nothing but an assertion when one is empty or the clock
    // refuses the time. 1.
    QZ::NotificationHandlerResultCode OnSetDateTimeClicked(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
                                                           const QZ::ConstRCPtr<QZ::LNotification>& notification);
    void UpdateDateTimeLabels();

    // The label texts of a clock reading: "MM/DD/YYYY" and "hh:mm:ss".
    static QZ::String DateText(const QZ::VK20::RTCTime& time);
    static QZ::String TimeText(const QZ::VK20::RTCTime& time);

private:
    QZ::RCPtr<QZ::LNotificationHandler<LRTCTestView>> mNotificationHandlerRCPtr;
    QZ::RCPtr<QZ::LLabel> mDateLabelRCPtr;
    QZ::RCPtr<QZ::LLabel> mTimeLabelRCPtr;
    QZ::RCPtr<QZ::LComboBox> mMonthRCPtr;
    QZ::RCPtr<QZ::LComboBox> mDayRCPtr;
    QZ::RCPtr<QZ::LComboBox> mYearRCPtr;
    QZ::RCPtr<QZ::LComboBox> mHourRCPtr;
    QZ::RCPtr<QZ::LComboBox> mMinuteRCPtr;
    QZ::RCPtr<QZ::LComboBox> mSecondRCPtr;
    QZ::RCPtr<QZ::LButton> mSetButtonRCPtr;
    std::uint32_t mLastRefreshTime = 0;
    bool mRefreshed = false;
    bool mIdleRequested = false;
};
QZ_TEST_MODULE_CONTROLS_END

namespace QZ {
extern template void CreateControlT<LRTCTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ
