#pragma once
// LUSBBTestView: the device-tests page of the unit's USB-B port ("TestApp.Device.USBBTestView",
// CreateControlT<LUSBBTestView>). Stage 1 runs the automatic port test ("TID_IO_USBB": the USB
// multiplexer goes external and the hub's ports are checked) with its log in the list; stage 2,
// reached only after a good run, asks the operator for the verdict on the verification panel
// (child "manualVerificationTest", the page's child module, at the page's id + 1). The page's own
// result (its one parameter) goes untested on a reset, testing when the run starts, failed when it
// fails, and then follows the operator's verdict. The multiplexer goes back to internal when a run
// fails and on the verdict, not on a reset.
//
// While a run is in progress the log list follows the engine's log on every idle tick, without the
// engine's opening line (and, after a good run, without its closing one). The list is rebuilt only
// when what it would show has changed: rebuilding a long log on every 10 ms tick took more than the
// tick. Message thread only; the engine posts its notifications into the "application" center.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace QZ {
class LButton;
class LLabel;
class LListBox;
class LManualVerificationTestPanel;
class LTestStatusMultiLookLabel;
} // namespace QZ

namespace USBBTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/USBBTestView";
constexpr int kLineNoHandlerTable = 24;
constexpr int kLineNoEngine = 29;
constexpr int kLineNoInstructionsLabel = 32;
constexpr int kLineNoStatusLabel = 35;
constexpr int kLineNoStartButton = 38;
constexpr int kLineRegisterStart = 39;
constexpr int kLineNoLogList = 42;
constexpr int kLineRegisterStarted = 44;
constexpr int kLineRegisterCompleted = 45;
constexpr int kLineNoPanel = 48;
constexpr int kLineNoPassButton = 51;
constexpr int kLineRegisterPass = 52;
constexpr int kLineNoFailButton = 55;
constexpr int kLineRegisterFail = 56;
constexpr int kLineNoRootEngine = 76;        // GetTestResult without a root-module engine
constexpr int kLineResetNoMainControl = 89;
constexpr int kLineNoStartedPayload = 154;
constexpr int kLineNoCompletedPayload = 171;
constexpr int kLineBadStage = 224;
constexpr int kLineWriteNoMainControl = 232;
constexpr int kLineBadStatus = 243;
constexpr const char* kTestId = "TID_IO_USBB";
constexpr const char* kStatusParams[] = {"TEST_UNTESTED_LABEL", "TEST_FAILED_LABEL", "TEST_PASSED_LABEL",
                                         "TEST_TESTING_LABEL"};
constexpr const char* kInvalidStatus = "INVALID STATUS";
constexpr const char* kStageParams[] = {"LABEL_TEST_STAGE_1", "LABEL_TEST_STAGE_2"};
} // namespace USBBTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LUSBBTestView : public QZ::LTestModuleView, public IUSBBTest
{
public:
    LUSBBTestView(QZ::LControl* parent, const QZ::String& name);
    ~LUSBBTestView() override;

    // While a run is in progress: the log list follows the engine's log.
    void ProcessIdle() override;
    // The test view's Initialize, the handler table, the engine for "TID_IO_USBB", the children and
    // their bindings (a missing one throws), then ResetTest.
    QZ::QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(LUSBBTestView, QZ::LTestModuleView, mCreated)

    // The page's own parameter as the model holds it; 5 (asserted) without a root-module engine.
    TestResult GetTestResult() override;
    // Aborts a run, writes untested, shows stage 1 and resets the verification panel. The
    // multiplexer stays where it is.
    void ResetTest() override;
    void ResetFailedSubtests() override;
    // The panel's verdict becomes the page's result; back to stage 1. While a run is in progress
    // the panel's reports (the echo of its reset at the start) leave the run's result alone.
    void OnChildTestResult(const QZ::RCPtr<QZ::ITestModule>& child) override;

    QZ::RCPtr<IManualVerificationTest> GetManualVerificationTest() override;
    // The page's result handed back by the model: the status label follows it. 0.
    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice) override;

    QZ::NotificationHandlerResultCode OnStartTestButtonClicked(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
                                                               const QZ::ConstRCPtr<QZ::LNotification>& notification);
    QZ::NotificationHandlerResultCode OnTestStarted(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
                                                    const QZ::ConstRCPtr<QZ::LNotification>& notification);
    QZ::NotificationHandlerResultCode OnTestCompleted(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
                                                      const QZ::ConstRCPtr<QZ::LNotification>& notification);
    // Pass or fail on the panel: the multiplexer goes back to internal (the panel writes the verdict).
    QZ::NotificationHandlerResultCode OnVerificationButtonClicked(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
                                                                  const QZ::ConstRCPtr<QZ::LNotification>& notification);

    // 0: the automatic test (start button); 1: the operator's verdict (panel). Others assert.
    void SetTestStage(std::int32_t stage);
    // The result's look and status text ("INVALID STATUS" from 4 on) on the status label.
    void UpdateStatusLabel(std::int32_t result);
    // Writes the page's result through the main control and announces it.
    void SetTestResult(std::int32_t result);
    // Refills the log list from the engine's log, less its first line dropFirst times and its last
    // line dropLast times, and scrolls to the last line; nothing when the list shows that already.
    void UpdateLog(std::uint32_t dropFirst, std::uint32_t dropLast);

    const QZ::RCPtr<QZ::LTestEngine>& GetTestEngine() const { return mTestEngineRCPtr; }

private:
    QZ::RCPtr<QZ::LNotificationHandler<LUSBBTestView>> mNotificationHandlerRCPtr;
    QZ::RCPtr<QZ::LTestEngine> mTestEngineRCPtr;
    QZ::RCPtr<QZ::LLabel> mInstructionsLabelRCPtr;
    QZ::RCPtr<QZ::LTestStatusMultiLookLabel> mStatusLabelRCPtr;
    QZ::RCPtr<QZ::LListBox> mLogListRCPtr;
    QZ::RCPtr<QZ::LButton> mStartButtonRCPtr;
    QZ::RCPtr<QZ::LManualVerificationTestPanel> mPanelRCPtr;
    bool mRunInProgress = false; // from "NID_TEST_STARTED" to "NID_TEST_COMPLETED" of the port test
    // The engine's log and the drops the list was last filled from.
    QZ::StringArrayT<char, unsigned short> mShownLog;
    std::uint32_t mShownDropFirst = 0;
    std::uint32_t mShownDropLast = 0;
    bool mLogShown = false;
};
QZ_TEST_MODULE_CONTROLS_END

namespace QZ {
extern template void CreateControlT<LUSBBTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ
