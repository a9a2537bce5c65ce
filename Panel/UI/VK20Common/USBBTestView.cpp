// The USB-B page: the automatic port test, then the operator's verdict.
#include "Panel/UI/VK20Common/USBBTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Wrapper.h"

using namespace QZ;
using namespace USBBTestViewTexts;
using namespace QZ::BoardPageSupport;

namespace QZ {
// Drives the USB-B test page through two stages. Initialize finds the children, creates the engine
// for kTestId, binds the start, pass and fail buttons and the application center's started and
// completed notifications, then resets the page. A start click resets the page and starts the
// engine. The started notification marks the run in progress, writes testing and requests idle
// ticks, on which ProcessIdle refreshes the log list. The completed notification ends the run: a
// failure writes failed and sets the multiplexer internal, while a success moves to stage 1, where
// the panel's result arrives through OnChildTestResult. mRunInProgress keeps RequestIdle and
// ReleaseIdle paired.
template void CreateControlT<LUSBBTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ

namespace {

// The payload of an engine's notification, or null.
template <class P>
const P* PayloadOf(const ConstRCPtr<LNotification>& notification)
{
    // Null when the notification is null or its payload is not wrapped as a P, so the handlers can
    // turn away notifications of another shape.
    return notification ? dynamic_cast<const LWrapper<P, LRefCountedObject>*>(notification->GetPayload().Get()) : nullptr;
}

void Bind(LNotificationHandler<LUSBBTestView>& table,
          NotificationHandlerResultCode (LUSBBTestView::*handler)(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>&),
          LNotificationDistributor* from, const char* id, int line)
{
    // A failed registration throws, tagged with the caller's line constant so each binding can be
    // told apart.
    ThrowIfFailed(table.AddHandler(handler, RCPtr<LNotificationDistributor>(from), id, 0),
        USBBTestViewTexts::kSourcePath, line);
}

} // namespace

LUSBBTestView::LUSBBTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LUSBBTestView::~LUSBBTestView()
{
    // The engine's worker must not outlive the page that reads its log.
    if (mTestEngineRCPtr)
        mTestEngineRCPtr->Abort();
}

QZRESULT LUSBBTestView::Initialize()
{
    // A failing base initialize is returned before any child is looked up or any handler bound.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LUSBBTestView>>(new LNotificationHandler<LUSBBTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoHandlerTable)
                .c_str());
    // A missing factory leaves the engine null and falls into the same throw as a failed creation.
    const RCPtr<LTestEngineFactory> engines = ApplicationAccess::GetTestEngineFactory();
    if (engines)
        mTestEngineRCPtr = engines->CreateTestEngine(String(kTestId));
    if (!mTestEngineRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Cannot create test engine",
            USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoEngine)
                              .c_str());
    mInstructionsLabelRCPtr = RequireChild<LLabel>(this, "instructionsLabel", "Cannot find child control",
        USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoInstructionsLabel);
    mStatusLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, "usbbTestStatusLabel",
        "Cannot find child control", USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoStatusLabel);
    mStartButtonRCPtr = RequireChild<LButton>(this, "startTestButton", "Cannot find child startTestButton",
        USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoStartButton);
    Bind(*mNotificationHandlerRCPtr, &LUSBBTestView::OnStartTestButtonClicked, mStartButtonRCPtr.Get(), NID_LEFT_CLICK,
         kLineRegisterStart);
    mLogListRCPtr = RequireChild<LListBox>(this, "logListBox", "Failed to find logListBox",
        USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoLogList);
    // The started and completed handlers are bound to this center and check the test id in each
    // payload, so only kTestId changes the page.
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    Bind(*mNotificationHandlerRCPtr, &LUSBBTestView::OnTestStarted, center.Get(), NID_TEST_STARTED, kLineRegisterStarted);
    Bind(*mNotificationHandlerRCPtr, &LUSBBTestView::OnTestCompleted, center.Get(), NID_TEST_COMPLETED,
         kLineRegisterCompleted);
    mPanelRCPtr = FindManualVerificationTestPanel(this, String("manualVerificationTest"));
    if (!mPanelRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find manualVerificationTest control",
                USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoPanel)
                .c_str());
    // The pass and fail buttons share one handler, which does the same thing for either button.
    const RCPtr<LButton> pass = RequireChild<LButton>(mPanelRCPtr.Get(), "passButton",
        "failed to find passButton", USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoPassButton);
    Bind(*mNotificationHandlerRCPtr, &LUSBBTestView::OnVerificationButtonClicked, pass.Get(), NID_LEFT_CLICK,
         kLineRegisterPass);
    const RCPtr<LButton> fail = RequireChild<LButton>(mPanelRCPtr.Get(), "failButton",
        "failed to find failButton", USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoFailButton);
    Bind(*mNotificationHandlerRCPtr, &LUSBBTestView::OnVerificationButtonClicked, fail.Get(), NID_LEFT_CLICK,
         kLineRegisterFail);
    // Runs last because SetTestStage and UpdateStatusLabel dereference the button, panel and
    // labels found above.
    ResetTest();
    return 0;
}

void LUSBBTestView::ResetTest()
{
    // Holds a reference to the page while the engine is aborted and the result is written.
    RCPtr<LControl> keep(this);
    if (mTestEngineRCPtr)
        mTestEngineRCPtr->Abort();
    // Idle ticks were requested only while a run was in progress, so they are released only then,
    // keeping requests and releases paired.
    if (mRunInProgress)
        ReleaseIdle();
    mRunInProgress = false;
    // Before the module tree has bound the page (the reset at the end of Initialize) there is no
    // id of its own to write to yet: only the screen is reset.
    const bool bound = GetUpstream() != nullptr;
    if (bound)
        WriteResult(*this, GetFirstParamID(), static_cast<std::int8_t>(kTestResultUntested),
            USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineResetNoMainControl);
    SetTestStage(0);
    UpdateStatusLabel(kTestResultUntested);
    if (bound)
        LTestModuleView::ResetTest();
}

void LUSBBTestView::ResetFailedSubtests()
{
    ResetTest();
}

NotificationHandlerResultCode LUSBBTestView::OnStartTestButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                      const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // Aborts any run still going, writes untested and shows stage 0 before the engine starts
    // again.
    ResetTest();
    mTestEngineRCPtr->Start();
    return 1;
}

NotificationHandlerResultCode LUSBBTestView::OnTestStarted(const RCPtr<LNotificationDistributor>&,
                                                           const ConstRCPtr<LNotification>& notification)
{
    const TestStartedPayload* payload = PayloadOf<TestStartedPayload>(notification);
    if (payload == nullptr)
    {
        LogAssertion(USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoStartedPayload);
        return 1;
    }
    // Started notifications for other test ids are ignored.
    if (payload->mTestId == String(kTestId))
    {
        SetTestResult(kTestResultTesting);
        // A second started notification within one run does not request idle again.
        if (!mRunInProgress)
            RequestIdle();
        mRunInProgress = true;
    }
    return 1;
}

void LUSBBTestView::ProcessIdle()
{
    // Drops the engine's opening line and keeps the last one, since the outcome is not known yet.
    UpdateLog(1, 0);
}

NotificationHandlerResultCode LUSBBTestView::OnTestCompleted(const RCPtr<LNotificationDistributor>&,
                                                             const ConstRCPtr<LNotification>& notification)
{
    const TestCompletedPayload* payload = PayloadOf<TestCompletedPayload>(notification);
    if (payload == nullptr)
    {
        LogAssertion(USBBTestViewTexts::kSourcePath, USBBTestViewTexts::kLineNoCompletedPayload);
        return 1;
    }
    if (payload->mTestId != String(kTestId))
        return 1;
    RCPtr<LControl> keep(this);
    if (mRunInProgress)
        ReleaseIdle();
    mRunInProgress = false;
    // On failure the log after the opening line stays whole, the page stays on stage 0 and the
    // multiplexer goes back to internal. On success the closing line is dropped and stage 1 asks
    // for the operator's verdict.
    if (payload->mResult != LTestEngine::kEngineResultSucceeded)
    {
        UpdateLog(1, 0);
        SetTestResult(kTestResultFailed);
        VK20::SetUSBMuxState(VK20::kUSBMuxInternal);
    }
    else
    {
        UpdateLog(1, 1);
        SetTestStage(1);
    }
    return 1;
}

NotificationHandlerResultCode LUSBBTestView::OnVerificationButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                         const ConstRCPtr<LNotification>&)
{
    VK20::SetUSBMuxState(VK20::kUSBMuxInternal);
    return 1;
}

void LUSBBTestView::OnChildTestResult(const RCPtr<ITestModule>& child)
{
    RCPtr<LControl> keep(this);
    // The panel's reset at the start of a run comes back from the model in its own time, possibly
    // after the run has begun: it must not take the run's "testing" away.
    if (!mRunInProgress)
    {
        // A null child leaves the result as it was but still returns the page to stage 0.
        if (child)
            SetTestResult(child->GetTestResult());
        SetTestStage(0);
    }
    // The base's handling runs whether or not the report was ignored.
    LTestModuleView::OnChildTestResult(child);
}

void LUSBBTestView::SetTestStage(std::int32_t stage)
{
    // Guards the index into kStageParams, which has two entries.
    if (stage != 0 && stage != 1)
    {
        LogAssertion(USBBTestViewTexts::kSourcePath, kLineBadStage);
        return;
    }
    mStartButtonRCPtr->SetVisible(stage == 0);
    mPanelRCPtr->SetVisible(stage == 1);
    // The instruction text is a creation parameter of the label itself, looked up by the stage's
    // name.
    mInstructionsLabelRCPtr->SetText(mInstructionsLabelRCPtr->GetCreateParam(String(kStageParams[stage])));
}

void LUSBBTestView::UpdateStatusLabel(std::int32_t result)
{
    QZ_ASSERT(result <= kTestResultInconclusive, USBBTestViewTexts::kSourcePath, kLineBadStatus);
    // Only results from untested to testing index kStatusParams, with the text taken from the
    // page's own creation parameters; any other value shows kInvalidStatus.
    const String status = result >= kTestResultUntested && result <= kTestResultTesting
                              ? GetCreateParam(String(USBBTestViewTexts::kStatusParams[result]))
                              : String(USBBTestViewTexts::kInvalidStatus);
    mStatusLabelRCPtr->ShowTestResult(result, status);
}

void LUSBBTestView::SetTestResult(std::int32_t result)
{
    // The status label is not touched here; it changes only when SetParamValue receives the first
    // parameter.
    WriteResult(*this, GetFirstParamID(), static_cast<std::int8_t>(result), USBBTestViewTexts::kSourcePath,
        USBBTestViewTexts::kLineWriteNoMainControl);
    NotifyTestResultChanged(Variant());
}

std::int32_t LUSBBTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // Other parameters still announce a change but leave the label alone.
    if (descriptor.mID == GetFirstParamID())
        UpdateStatusLabel(value.GetInt8());
    NotifyTestResultChanged(Variant());
    return 0;
}

ITestModule::TestResult LUSBBTestView::GetTestResult()
{
    return static_cast<TestResult>(
        ReadResult(GetFirstParamID(), USBBTestViewTexts::kSourcePath, kLineNoRootEngine));
}

RCPtr<IManualVerificationTest> LUSBBTestView::GetManualVerificationTest()
{
    // Hands out the panel found in Initialize.
    return RCPtr<IManualVerificationTest>(mPanelRCPtr.Get());
}

void LUSBBTestView::UpdateLog(std::uint32_t dropFirst, std::uint32_t dropLast)
{
    RCPtr<LControl> keep(this);
    const StringArrayT<char, unsigned short> log = mTestEngineRCPtr->GetLog();
    // Skips the rebuild when the same log with the same drops is already shown. mLogShown makes
    // the first call always rebuild, even for an empty log.
    if (mLogShown && dropFirst == mShownDropFirst && dropLast == mShownDropLast && SameElements(log, mShownLog))
        return;
    std::uint32_t first = 0;
    std::uint32_t end = log.GetCount();
    for (std::uint32_t i = 0; i < dropFirst && first < end; ++i)
        ++first;
    for (std::uint32_t i = 0; i < dropLast && first < end; ++i)
        --end;
    mLogListRCPtr->RemoveAllItems();
    for (std::uint32_t i = first; i < end; ++i)
        mLogListRCPtr->AddItem(log.GetAt(i));
    // Scrolls to the newest line; an empty list is not scrolled.
    if (mLogListRCPtr->GetItemCount() > 0)
        mLogListRCPtr->ScrollItemIntoView(static_cast<std::uint32_t>(mLogListRCPtr->GetItemCount() - 1));
    // The cache is updated only after a rebuild.
    mShownLog = log;
    mShownDropFirst = dropFirst;
    mShownDropLast = dropLast;
    mLogShown = true;
}
