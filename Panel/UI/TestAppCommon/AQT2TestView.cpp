// The audio quality page: set-up, activation, the engine's runs and the move to the next
// configuration.
#include "Panel/UI/TestAppCommon/AQT2TestView.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include <string>
#include <vector>

namespace QZ {

// Explicit instantiations of the page array that holds one configuration view per provider
// configuration.
template class ConstRCPtrArray<AQT2::LConfigurationView, 1u, 0u>;
template class RCPtrArray<AQT2::LConfigurationView, 1u, 0u>;

namespace AQT2 {

using namespace TestViewTexts;

namespace {

// A page's subtest states live at its first parameter ID plus this offset, indexed by subtest
// number. With a first ID of 200, subtest 4's state is parameter 201 with index 4.
constexpr std::int32_t kAQT2TestViewSubtestOffset = 1;

RCPtr<LNotificationDistributor> AQT2TestViewApplicationCenter()
{
    // Engine and device-dialog notifications arrive through the application center, so the
    // handlers below are bound to it as their distributor.
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    return RCPtr<LNotificationDistributor>(center.Get());
}

// The payload of an engine notification; null (asserted) when it carries another.
template <class Payload>
const Payload* EnginePayload(const ConstRCPtr<LNotification>& notification)
{
    // The engine wraps each payload in LWrapper; a notification that is missing, or whose wrapper
    // holds another type, gives null and the handler skips it.
    const auto* wrapped =
        notification ? dynamic_cast<const LWrapper<Payload>*>(notification->GetPayload().Get()) : nullptr;
    if (wrapped == nullptr)
        LogAssertion(TestViewTexts::kSourcePath, kLineBadPayload);
    return wrapped;
}

// A control made on its own, without a parent, lets go of every registration of its tree, so
// nothing holds it once its maker drops it.
void ReleaseDetachedTree(LControl& top)
{
    // Descendants are collected first and the top control is appended last, so the children are
    // released before the control that holds them.
    std::vector<RCPtr<LControl>> all;
    top.CollectDescendants(all);
    all.push_back(RCPtr<LControl>(&top));
    for (const RCPtr<LControl>& control : all)
    {
        // Clients are told of the shutdown before the registrations are removed, so they can drop
        // their references while the control is still registered.
        control->NotifyClientsOfShutdown();
        control->UnregisterAll();
    }
}

} // namespace

LTestView::LTestView(LControl* parent, const String& name)
    : LTabControlTestModuleView(parent, name)
{
}

LTestView::~LTestView() = default;

// ---------------------------------------------------------------- creation

QZRESULT LTestView::Initialize()
{
    // Without the base module view nothing else can be set up; the failure is logged and returned
    // before any child is looked up.
    const QZRESULT base = LTabControlTestModuleView::Initialize();
    if (base < 0)
    {
        LogAssertion(TestViewTexts::kSourcePath, TestViewTexts::kLineBaseInitialize);
        return base;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LTestView>>(new LNotificationHandler<LTestView>(this));
    if (!mNotificationHandlerRCPtr)
        LogAssertion(TestViewTexts::kSourcePath, TestViewTexts::kLineNoHandlerTable);
    // The engine is made through a virtual factory method; without one the page cannot run tests,
    // so its absence throws.
    mTestEngineRCPtr = CreateTestEngine();
    if (!mTestEngineRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create AudioQualityTestEngine",
                                        TestViewTexts::kSourcePath, TestViewTexts::kLineNoEngine).c_str());
    LNotificationHandler<LTestView>& handlers = *mNotificationHandlerRCPtr;
    mTabControlRCPtr = RequireChild<LTabControl>(
        *this, kTabControl, kCannotFindChild, TestViewTexts::kSourcePath, kLineNoTabControl);
    const RCPtr<LNotificationDistributor> tabs(mTabControlRCPtr.Get());
    // Tab selection and tab-button clicks come from the tab control; both bindings are required.
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnTabSelected, tabs, NID_TAB_SELECTED, 0),
        TestViewTexts::kSourcePath, kLineBindTabSelected);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnTabButtonClickedHere, tabs, NID_TAB_BUTTON_CLICKED, 0),
                  TestViewTexts::kSourcePath, kLineBindTabButtonClicked);
    // The holder of the tab buttons reports when the focus enters it. A missing holder is passed
    // to ThrowIfFailed as kResultFailed, so it fails like a refused binding.
    const RCPtr<LControl> buttonHolder
        = mTabControlRCPtr->FindChildByName(String(TestViewTexts::kButtonHolder));
    ThrowIfFailed(buttonHolder ? handlers.AddHandler(&LTestView::OnTabButtonsFocusChange,
                                                     RCPtr<LNotificationDistributor>(buttonHolder.Get()),
                                                     NID_CONTAINS_FOCUS_CONDITION_CHANGE, 0)
                               : kResultFailed,
                  TestViewTexts::kSourcePath, kLineBindButtonsFocus);
    // Streaming after a run or a warm-up is read once here; a later change in the provider does
    // not reach this view.
    ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
    mKeepStreaming = provider.GetStartStreamingOnShow();
    // Each provider configuration needs a page at the same tab index. Pages are appended in order,
    // so mConfigurationViews index i is tab i, and a missing or wrongly typed page throws.
    for (std::uint32_t i = 0; i < provider.GetConfigurationCount(); ++i)
    {
        RCPtr<LConfigurationView> page(dynamic_cast<LConfigurationView*>(mTabControlRCPtr->GetPage(i).Get()));
        if (!page)
            ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Cannot find configuration view",
                                            TestViewTexts::kSourcePath, kLineNoConfigurationView).c_str());
        mConfigurationViews.Append(page);
    }
    mHardwareSetupViewRCPtr = RequireChild<LHardwareSetupView>(
        *this, kHardwareSetup, kCannotFindChild, TestViewTexts::kSourcePath, kLineNoHardwareSetup);
    mHardwareSetupButtonRCPtr = RequireChild<LButton>(*this, kHardwareSetupButton, kCannotFindChild,
        TestViewTexts::kSourcePath, kLineNoHardwareSetupButton);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnHardwareSetupButtonClicked,
                                      RCPtr<LNotificationDistributor>(mHardwareSetupButtonRCPtr.Get()), NID_LEFT_CLICK,
                                      0),
                  TestViewTexts::kSourcePath, kLineBindHardwareSetupButton);
    mStartTestButtonRCPtr = RequireChild<LButton>(
        *this, kStartTestButton, kCannotFindChild, TestViewTexts::kSourcePath, kLineNoStartTestButton);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnStartTestButtonClicked,
                                      RCPtr<LNotificationDistributor>(mStartTestButtonRCPtr.Get()), NID_LEFT_CLICK, 0),
                  TestViewTexts::kSourcePath, kLineBindStartTestButton);
    // The start button stays hidden until audio is ready; PrepareAudio or ProcessIdle shows it.
    HideStartButton();
    const RCPtr<LNotificationDistributor> center = AQT2TestViewApplicationCenter();
    // The engine's run and subtest notifications and the device dialog's close notification all
    // come through the application center.
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnTestStartedNotification, center, NID_AQT2_TEST_STARTED, 0),
                  TestViewTexts::kSourcePath, TestViewTexts::kLineBindTestStarted);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnTestCompletedNotification, center, NID_AQT2_TEST_COMPLETED, 0),
                  TestViewTexts::kSourcePath, TestViewTexts::kLineBindTestCompleted);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnSubtestStartedNotification, center, NID_AQT2_SUBTEST_STARTED, 0),
                  TestViewTexts::kSourcePath, kLineBindSubtestStarted);
    ThrowIfFailed(
        handlers.AddHandler(&LTestView::OnSubtestCompletedNotification, center, NID_AQT2_SUBTEST_COMPLETED, 0),
        TestViewTexts::kSourcePath, kLineBindSubtestCompleted);
    ThrowIfFailed(handlers.AddHandler(&LTestView::OnAlternativeConfigurationDialogClosed, center,
                                      NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED, 0),
                  TestViewTexts::kSourcePath, kLineBindDeviceDialogClosed);
    // The set-up panel opens on configuration 0 with no message.
    ShowHardwareSetup(0, String());
    // While an alternative device is available but none is chosen, the page shows only the not-set
    // label. OnAlternativeConfigurationDialogClosed reverses this once a choice is stored.
    if (!DeviceChoiceSettled())
    {
        RequireChild<LLabel>(*this, kConfigurationNotSetLabel, kCannotFindChild, TestViewTexts::kSourcePath,
            TestViewTexts::kLineNoNotSetLabel)
            ->SetVisible(true);
        mTabControlRCPtr->SetVisible(false);
        HideHardwareSetup();
        mHardwareSetupButtonRCPtr->SetVisible(false);
    }
    return base;
}

bool LTestView::DeviceChoiceSettled()
{
    ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
    // The choice counts as settled when there is nothing to choose (no alternatives) or when the
    // provider already holds an alternative index.
    return provider.GetAlternativeDeviceCount() == 0 || provider.HasAlternativeConfigurationIndex();
}

bool LTestView::IsDeviceChoicePending() const
{
    return !DeviceChoiceSettled();
}

// ---------------------------------------------------------------- activation

void LTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // A null conditions parameter skips this view's handling but is still passed to the base class
    // below.
    if (conditions)
    {
        gDebugTracer.TraceLine(
            TestViewTexts::kTraceLevel, kTraceConditions, static_cast<unsigned>(conditions->mNewConditions));
        RCPtr<LControl> keep(this);
        // Gaining the focus starts the audio and idle processing, and losing it ends them.
        if (IsActivation(*conditions))
        {
            if (DeviceChoiceSettled())
            {
                PrepareAudio();
            }
            else if (!mDeviceChoiceRequested)
            {
                mDeviceChoiceRequested = true;
                if (const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter())
                    center->PostNotification(LNotification::Create(NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ));
            }
            gDebugTracer.TraceLine(TestViewTexts::kTraceLevel, "%s", kTraceRequestIdle);
            // Idle is held even while the device choice is pending, so the warm-up timer in
            // ProcessIdle runs once PrepareAudio starts it.
            HoldIdle();
        }
        else if (IsDeactivation(*conditions))
        {
            gDebugTracer.TraceLine(TestViewTexts::kTraceLevel, "%s", kTraceReleaseIdle);
            LetGoOfIdle();
            ReleaseAudio();
        }
    }
    LTabControlTestModuleView::OnConditionsChanged(conditions);
}

bool LTestView::IsActivation(const LConditionsParam& conditions)
{
    // Only bits that go from 0 to 1 count. Old kHasFocus with new kHasFocus | kContainsFocus is an
    // activation, while old and new both kContainsFocus is not.
    const std::int32_t gained = conditions.mNewConditions & ~conditions.mOldConditions;
    return (gained & (kHasFocus | kContainsFocus)) != 0;
}

bool LTestView::IsDeactivation(const LConditionsParam& conditions)
{
    // The mirror of IsActivation: a focus bit that was set and is now clear marks a deactivation.
    const std::int32_t lost = conditions.mOldConditions & ~conditions.mNewConditions;
    return (lost & (kHasFocus | kContainsFocus)) != 0;
}

void LTestView::HoldIdle()
{
    // The flag keeps idle requests balanced: at most one request is outstanding, and it is counted
    // only if RequestIdle succeeded.
    if (mIdleHeld)
        return;
    mIdleHeld = RequestIdle() >= 0;
}

void LTestView::LetGoOfIdle()
{
    if (!mIdleHeld)
        return;
    // The flag is cleared before ReleaseIdle, so each successful request is released exactly once.
    mIdleHeld = false;
    ReleaseIdle();
}

void LTestView::ProcessRootWindowAquired()
{
    LTabControlTestModuleView::ProcessRootWindowAquired();
    // A page that is not visible on the new root window starts neither idle processing nor audio.
    if (!IsVisible(true))
        return;
    RCPtr<LControl> keep(this);
    gDebugTracer.TraceLine(TestViewTexts::kTraceLevel, "%s", kTraceRootWindowIdle);
    HoldIdle();
    PrepareAudio();
}

std::uint32_t LTestView::Milliseconds() const
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    // Uses the application's counter when an application exists, otherwise the view's own.
    return app != nullptr ? app->GetMillisecondCounter() : GetMillisecondCounter();
}

void LTestView::PrepareAudio()
{
    // Shows the wait cursor with the preparing text for the length of this call.
    WaitCursor busy{String(kPreparingText)};
    RCPtr<LControl> keep(this);
    // Recordings are written for the selected tab, or configuration 0 without a tab control.
    const std::int32_t index = mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0;
    UpdateTabButtons();
    const std::int32_t warmUp = ConfigurationProvider::GetInstance().GetAudioWarmUpTimeMs();
    // A negative or zero warm-up time means no settling: 0 ms.
    mSettleTimeMs = warmUp > 0 ? static_cast<std::uint32_t>(warmUp) : 0u;
    // A warm-up time starts settling. Recordings stream straight away, the start button stays
    // hidden, and ProcessIdle shows it once the time has passed.
    if (mSettleTimeMs != 0 && !mSettling)
    {
        if (mHardwareSetupButtonRCPtr)
            mHardwareSetupButtonRCPtr->SetFocus(true);
        HideStartButton();
        mSettling = true;
        mSettleDone = false;
        // The settling start time; ProcessIdle measures the warm-up from it.
        mSettleStartMs = Milliseconds();
        if (mTestEngineRCPtr)
            mTestEngineRCPtr->WriteRecordings(index);
        return;
    }
    // Reached without a warm-up time, or when a warm-up has already begun. Recordings are written
    // only when streaming is kept, and the start button is shown.
    if (mKeepStreaming && mTestEngineRCPtr)
        mTestEngineRCPtr->WriteRecordings(index);
    ShowStartButton();
}

void LTestView::ReleaseAudio()
{
    // An unfinished warm-up is abandoned, so the next PrepareAudio starts a new one. A finished
    // warm-up leaves both flags set, and PrepareAudio then goes straight to the start button.
    if (mSettling && !mSettleDone)
    {
        mSettling = false;
        mSettleDone = false;
    }
    if (mTestEngineRCPtr)
        mTestEngineRCPtr->StopStreaming();
    HideStartButton();
}

void LTestView::ProcessIdle()
{
    // The unsigned subtraction still gives the elapsed time when the counter wraps. The warm-up
    // ends only once the time is strictly exceeded: with a start of 1000 ms and a warm-up of 500
    // ms, 1500 ms still waits and 1501 ms ends it.
    if (!mSettling || mSettleDone || Milliseconds() - mSettleStartMs <= mSettleTimeMs)
        return;
    RCPtr<LControl> keep(this);
    mSettleDone = true;
    if (mTestEngineRCPtr)
    {
        // The warm-up stream is stopped. When streaming is kept, recordings for the selected tab
        // are written again before the start button appears.
        mTestEngineRCPtr->StopStreaming();
        if (mKeepStreaming)
            mTestEngineRCPtr->WriteRecordings(mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0);
    }
    ShowStartButton();
}

void LTestView::ShowStartButton()
{
    if (!mStartTestButtonRCPtr)
        return;
    // The start button takes the focus as soon as it is shown.
    mStartTestButtonRCPtr->SetVisible(true);
    mStartTestButtonRCPtr->SetFocus(true);
}

void LTestView::HideStartButton()
{
    if (!mStartTestButtonRCPtr)
        return;
    // A hidden control hands its focus to the page, which gives it to its first tab button, and a
    // tab button taking the focus shows its page: the run would go on behind configuration 0's
    // page with no tab selected. The set-up button, beside the start button, keeps it instead.
    if (mStartTestButtonRCPtr->HasFocus() && mHardwareSetupButtonRCPtr && mHardwareSetupButtonRCPtr->IsVisible(true))
        mHardwareSetupButtonRCPtr->SetFocus(true);
    // The button is hidden only after the focus has moved to the set-up button.
    mStartTestButtonRCPtr->SetVisible(false);
}

void LTestView::ShowRunConfiguration(std::int32_t index)
{
    const RCPtr<LConfigurationView> page = ConfigurationView(index);
    if (!page || !mTabControlRCPtr)
        return;
    RCPtr<LControl> keep(this);
    // SelectTab is called only when the run's tab is not already selected.
    if (mTabControlRCPtr->GetSelectedTabIndex() != index)
        mTabControlRCPtr->SelectTab(static_cast<std::uint32_t>(index));
    // The holder is disabled while the focus is among the tab buttons; the run's page is entered.
    if (LControl* holder = page->GetParent())
        holder->SetEnabled(true);
    // Brings the tab buttons into line with the selection that was just made.
    UpdateTabButtons();
}

// ---------------------------------------------------------------- the run

QZRESULT LTestView::RunTest()
{
    RCPtr<LControl> keep(this);
    const std::int32_t index = mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0;
    // Streaming the selected configuration's recordings comes first; without an engine the run
    // fails at once with kStartFailed.
    QZRESULT result = mTestEngineRCPtr ? mTestEngineRCPtr->WriteRecordings(index) : kStartFailed;
    if (result < 0)
    {
        // Streaming that could not start is stopped and the test is not started.
        if (mTestEngineRCPtr)
            mTestEngineRCPtr->StopStreaming();
    }
    else
    {
        result = StartSelectedConfigurationTest();
    }
    // A failure in either streaming or starting shows the same error box, and the code is still
    // returned to the caller.
    if (result < 0)
        ShowErrorMessage(String(TestViewTexts::kErrorCaption), String(kErrorMessage));
    return result;
}

QZRESULT LTestView::StartSelectedConfigurationTest()
{
    // Without a tab control the run starts on configuration 0.
    return StartConfigurationTest(mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0);
}

QZRESULT LTestView::StartConfigurationTest(std::int32_t index)
{
    RCPtr<LControl> keep(this);
    HideStartButton();
    HideHardwareSetup();
    // Hints are cleared before every run, so the hardware set-up message lists only this run's
    // failures.
    mHintTexts.SetCount(0);
    const RCPtr<LConfigurationView> page = ConfigurationView(index);
    if (!page)
    {
        LogAssertion(TestViewTexts::kSourcePath, kLineNoConfiguration);
        // The start button is shown again, so the operator is not left without a way to retry.
        ShowStartButton();
        return kStartFailed;
    }
    // A new run cancels any move to the next page still waiting from the previous run.
    mAdvancePending = false;
    // The page's results are cleared before the engine starts, so only this run's rows reach the
    // page.
    page->ResetTest();
    // The engine's Start reports success as a bool; false and a missing engine both become
    // kStartFailed.
    return mTestEngineRCPtr && mTestEngineRCPtr->Start() ? 0 : kStartFailed;
}

void LTestView::OnTestStarted(const TestStartedNotificationPayload&)
{
    // Matches the HideStartButton rule: the focus moves to the set-up button before the start
    // button disappears.
    if (mHardwareSetupButtonRCPtr)
        mHardwareSetupButtonRCPtr->SetFocus(true);
    HideStartButton();
}

void LTestView::OnTestCompleted(const TestCompletedNotificationPayload& payload)
{
    RCPtr<LControl> keep(this);
    const RCPtr<LConfigurationView> page = ConfigurationView(payload.configurationIndex);
    if (page)
    {
        // The move to the next configuration waits for this page's verdict; OnChildTestResult or
        // the check below completes it.
        mAdvancePending = true;
        mAdvanceIndex = payload.configurationIndex;
        // The operator sees the figures of the run, whatever page was shown while it ran; a
        // passed one moves on from there.
        ShowRunConfiguration(payload.configurationIndex);
    }
    else
    {
        LogAssertion(TestViewTexts::kSourcePath, kLineNoConfiguration);
    }
    ShowStartButton();
    // A non-negative result means the run ended normally, even if subtests failed; only then are
    // hints shown and the move considered.
    if (payload.result >= 0)
    {
        if (mHintTexts.GetCount() != 0)
        {
            // Each hint ends with a line feed. Hints "A" and "B" give "A\nB\n", and a hint with no
            // C string adds only its line feed.
            std::string message;
            for (std::uint32_t i = 0; i < mHintTexts.GetCount(); ++i)
            {
                const char* hint = mHintTexts.GetAt(i).GetCString();
                message += hint != nullptr ? hint : "";
                message += "\n";
            }
            // Failure hints open the set-up panel on the run's configuration with those hints as
            // its message.
            ShowHardwareSetup(payload.configurationIndex, String(message.c_str()));
        }
        // The engine posts the run's end from its own thread after the last subtest, so the
        // page's verdict may already have come back from the model: no later child result
        // would then take the move on, and it is taken here.
        if (page && page->HasVerdictOfStoredSubtests())
            MoveOnFrom(*page);
        return;
    }
    // A failed run shows the error box.
    ShowErrorMessage(String(TestViewTexts::kErrorCaption), String(kErrorMessage));
    if (page)
    {
        // A blank page has no verdict to move on from.
        mAdvancePending = false;
        page->ResetTest();
    }
}

bool LTestView::NamesSubtest(const char* what, std::int32_t configurationIndex, std::int32_t subtestIndex) const
{
    const RCPtr<LConfigurationView> page = ConfigurationView(configurationIndex);
    // A subtest index counts only if it falls within the page's configuration; a configuration
    // index with no page is rejected as well.
    if (page && subtestIndex >= 0 &&
        static_cast<std::size_t>(subtestIndex) < page->GetConfiguration().subtests.size())
        return true;
    // An index the pages do not know would write a parameter no page shows: nothing is written.
    gDebugTracer.TraceLine(TestViewTexts::kTraceLevel, kTraceIgnored, what, configurationIndex, subtestIndex);
    return false;
}

void LTestView::WriteSubtestState(std::int32_t configurationIndex, std::int32_t subtestIndex, const Variant& state)
{
    // Subtest states reach the pages through the main control's value path, the same route as any
    // other parameter change.
    LMainControl* main = MainControlOf(*this);
    if (main == nullptr)
    {
        LogAssertion(TestViewTexts::kSourcePath, TestViewTexts::kLineNoMainControl);
        return;
    }
    const RCPtr<LConfigurationView> page = ConfigurationView(configurationIndex);
    // The parameter is the page's first ID plus the subtest offset, indexed by the subtest number.
    const ParamDescriptor descriptor(page->GetFirstParamID() + kAQT2TestViewSubtestOffset,
                                     Variant(static_cast<std::uint32_t>(subtestIndex)));
    main->OnValueChangedInternal(descriptor, state);
}

void LTestView::OnSubtestStarted(const SubtestStartedNotificationPayload& payload)
{
    if (!NamesSubtest(NID_AQT2_SUBTEST_STARTED, payload.configurationIndex, payload.subtestIndex))
        return;
    // A starting subtest shows value 0 with the testing look.
    WriteSubtestState(payload.configurationIndex, payload.subtestIndex,
                      SubtestState(0.0, static_cast<std::int8_t>(ITestModule::kTestResultTesting)));
}

void LTestView::OnSubtestCompleted(const SubtestCompletedNotificationPayload& payload)
{
    if (!NamesSubtest(NID_AQT2_SUBTEST_COMPLETED, payload.configurationIndex, payload.subtestIndex))
        return;
    RCPtr<LControl> keep(this);
    // The engine's pass flag selects the look, passed or failed, shown together with the measured
    // value.
    const ITestModule::TestResult verdict =
        payload.passed ? ITestModule::kTestResultPassed : ITestModule::kTestResultFailed;
    WriteSubtestState(payload.configurationIndex, payload.subtestIndex,
                      SubtestState(payload.measuredValue, static_cast<std::int8_t>(verdict)));
    if (payload.passed)
        return;
    Configuration configuration;
    // Hints are taken only for a subtest that failed, that the provider knows, and whose
    // description enables failure messages.
    if (!ConfigurationProvider::GetInstance().GetConfiguration(static_cast<std::uint32_t>(payload.configurationIndex),
                                                               configuration) ||
        static_cast<std::size_t>(payload.subtestIndex) >= configuration.subtests.size())
        return;
    const SubtestDescription& description = configuration.subtests[static_cast<std::size_t>(payload.subtestIndex)];
    if ((description.flags & kFlagFailureMessages) == 0)
        return;
    String hint;
    // The failing side selects the hint: a value below the minimum gives messageBelowMin, and a
    // value above the maximum gives messageAboveMax.
    if (payload.measuredValue < description.minValue)
        hint = description.messageBelowMin;
    else if (payload.measuredValue > description.maxValue)
        hint = description.messageAboveMax;
    // Each distinct hint is kept once, so several subtests failing with the same text show it only
    // once.
    for (std::uint32_t i = 0; i < mHintTexts.GetCount(); ++i)
        if (mHintTexts.GetAt(i) == hint)
            return;
    mHintTexts.Add(hint);
}

// ---------------------------------------------------------------- set-up panel and error box

void LTestView::ShowHardwareSetup(std::int32_t configurationIndex, const String& message)
{
    if (!mHardwareSetupViewRCPtr)
        return;
    // Both the configuration and the message are set before the panel is shown; an empty message
    // shows the configuration alone.
    mHardwareSetupViewRCPtr->SetConfiguration(configurationIndex);
    mHardwareSetupViewRCPtr->SetMessage(message);
    mHardwareSetupViewRCPtr->SetVisible(true);
    // The set-up button's text comes from its creation parameters: the hide text while the panel
    // is open, the show text while it is closed.
    if (mHardwareSetupButtonRCPtr)
        mHardwareSetupButtonRCPtr->SetText(mHardwareSetupButtonRCPtr->GetCreateParam(String(kHideSetupParam)));
}

void LTestView::HideHardwareSetup()
{
    if (mHardwareSetupViewRCPtr)
        mHardwareSetupViewRCPtr->SetVisible(false);
    if (mHardwareSetupButtonRCPtr)
        mHardwareSetupButtonRCPtr->SetText(mHardwareSetupButtonRCPtr->GetCreateParam(String(kShowSetupParam)));
}

void LTestView::ShowErrorMessage(const String& caption, const String& message)
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    if (app == nullptr)
        return;
    RCPtr<LControl> keep(this);
    RCPtr<IControl> made;
    const RCPtr<LControlFactory>& factory = app->GetControlFactory();
    // The message box is built from its named skin descriptor as a control without a parent; if
    // the descriptor is missing, nothing is made.
    const RCPtr<LControlDescriptor> descriptor =
        factory ? factory->FindControlDescriptor(String(kMessageBoxControl)) : RCPtr<LControlDescriptor>();
    if (descriptor)
        app->CreateControls(made, descriptor);
    RCPtr<LAudioQualityTestMessageDialog> dialog(dynamic_cast<LAudioQualityTestMessageDialog*>(made.Get()));
    if (dialog)
    {
        // Blocks until the operator closes the box; the tree is then released so nothing keeps the
        // parentless dialog alive.
        dialog->ShowMessage(caption, message);
        ReleaseDetachedTree(*dialog);
        return;
    }
    // A control of another class is released too, and the application's own message box is shown
    // in its place. The same happens when nothing was made at all.
    if (auto* control = dynamic_cast<LControl*>(made.Get()))
        ReleaseDetachedTree(*control);
    app->MessageBox(message, caption, kErrorBoxFlags);
}

// ---------------------------------------------------------------- the module

RCPtr<LConfigurationView> LTestView::ConfigurationView(std::int32_t index) const
{
    // Negative and out-of-range indices both give an empty pointer, so callers can pass engine
    // indices unchecked.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mConfigurationViews.GetCount())
        return RCPtr<LConfigurationView>();
    return mConfigurationViews.GetAt(static_cast<std::uint32_t>(index));
}

RCPtr<IAudioQualityTestConfiguration2> LTestView::GetConfiguration(std::uint32_t index)
{
    // Unlike ConfigurationView, an index with no page is also reported as an assertion.
    const RCPtr<LConfigurationView> page =
        index < mConfigurationViews.GetCount() ? mConfigurationViews.GetAt(index) : RCPtr<LConfigurationView>();
    if (!page)
    {
        LogAssertion(TestViewTexts::kSourcePath, kLineNoConfiguration);
        return RCPtr<IAudioQualityTestConfiguration2>();
    }
    // The configuration page itself is handed out through its configuration interface.
    return RCPtr<IAudioQualityTestConfiguration2>(page.Get());
}

RCPtr<IAudioQualityTestConfiguration2> LTestView::GetAudioQualityTestConfiguration2(std::uint32_t index)
{
    // Same as GetConfiguration.
    return GetConfiguration(index);
}

RCPtr<LTestEngine> LTestView::CreateTestEngine()
{
    // The default engine; the method is virtual, so a derived view can supply another.
    return LTestEngine::Create();
}

void LTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    // After the base reset the first tab is selected again.
    LTabControlTestModuleView::ResetTest();
    if (mTabControlRCPtr)
        mTabControlRCPtr->SelectTab(0);
    // While the device choice is pending, the set-up panel stays hidden behind the not-set label.
    if (DeviceChoiceSettled())
        ShowHardwareSetup(0, String());
}

void LTestView::OnChildTestResult(const RCPtr<ITestModule>& child)
{
    RCPtr<LControl> keep(this);
    // The base class handles the child's result first; the move logic below only runs while a
    // completed run waits for it.
    LTabControlTestModuleView::OnChildTestResult(child);
    if (!mAdvancePending)
        return;
    auto* page = dynamic_cast<LConfigurationView*>(child.Get());
    if (page == nullptr)
    {
        // A result from a child that is not a configuration page cancels the pending move and is
        // reported.
        mAdvancePending = false;
        LogAssertion(TestViewTexts::kSourcePath, kLineChildNotAPage);
        return;
    }
    // The rows of the run come back from the model after the run's end, each with a new fold of
    // the page's result: until the completed page has a verdict, its untested results are still
    // on their way and the move on waits for the verdict.
    if (page->GetInstance() == mAdvanceIndex && page->GetTestResult() == kTestResultUntested)
        return;
    MoveOnFrom(*page);
}

void LTestView::MoveOnFrom(LConfigurationView& page)
{
    // The pending flag is cleared first, so a single run moves on at most once.
    mAdvancePending = false;
    // Only a passed page moves on; a failed page stays selected so the operator can see its
    // figures.
    if (page.GetTestResult() != kTestResultPassed || !mTabControlRCPtr)
        return;
    // Searches forward for the first later page that has not passed. With pages 1 passed and 2
    // failed, moving on from page 0 skips 1 and selects 2; if every later page has passed, nothing
    // changes.
    for (std::uint32_t i = static_cast<std::uint32_t>(page.GetInstance()) + 1; i < mConfigurationViews.GetCount(); ++i)
    {
        const RCPtr<LConfigurationView> next = mConfigurationViews.GetAt(i);
        if (!next || next->GetTestResult() == kTestResultPassed)
            continue;
        // The tab button is set to 1.0 before SelectTab switches to the page.
        if (const RCPtr<LControl> button = mTabControlRCPtr->GetTabButton(i))
            button->SetValue(1.0);
        mTabControlRCPtr->SelectTab(i);
        ShowHardwareSetup(static_cast<std::int32_t>(i), String());
        return;
    }
}

// ---------------------------------------------------------------- handlers

NotificationHandlerResultCode LTestView::OnTabSelected(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>&)
{
    // The set-up panel follows the selected tab only while it is open; a closed panel stays
    // closed.
    if (mHardwareSetupViewRCPtr && mHardwareSetupViewRCPtr->IsVisible(true) && mTabControlRCPtr)
        ShowHardwareSetup(mTabControlRCPtr->GetSelectedTabIndex(), String());
    return 0;
}

NotificationHandlerResultCode LTestView::OnTabButtonClickedHere(const RCPtr<LNotificationDistributor>&,
                                                                const ConstRCPtr<LNotification>&)
{
    // A click on a tab button hands the focus to the start button, if it exists.
    if (mStartTestButtonRCPtr)
        mStartTestButtonRCPtr->SetFocus(true);
    return 0;
}

NotificationHandlerResultCode LTestView::OnTabButtonsFocusChange(const RCPtr<LNotificationDistributor>&,
                                                                 const ConstRCPtr<LNotification>& notification)
{
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (conditions == nullptr)
    {
        LogAssertion(TestViewTexts::kSourcePath, TestViewTexts::kLineNoConditions);
        return 0;
    }
    // Only the focus entering the button holder counts. Moves between buttons already inside it,
    // and the focus leaving it, do nothing.
    const bool entered =
        (conditions->mNewConditions & kContainsFocus) != 0 && (conditions->mOldConditions & kContainsFocus) == 0;
    if (!entered || !mTabControlRCPtr)
        return 0;
    // The focus stays among the tab buttons until the operator enters a page.
    const RCPtr<LControl> page = mTabControlRCPtr->GetSelectedPage();
    // The selected page's holder is disabled, so the page cannot take the focus;
    // ShowRunConfiguration enables it again.
    if (page && page->GetParent() != nullptr)
        page->GetParent()->SetEnabled(false);
    return 0;
}

NotificationHandlerResultCode LTestView::OnHardwareSetupButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                      const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // The set-up button toggles the panel: open it closes, closed it opens on the selected tab.
    if (mHardwareSetupViewRCPtr && mHardwareSetupViewRCPtr->IsVisible(true))
        HideHardwareSetup();
    else
        ShowHardwareSetup(mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0, String());
    return 1;
}

NotificationHandlerResultCode LTestView::OnStartTestButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>&)
{
    // A failed start is reported by RunTest's error box, so the result is not needed here.
    RunTest();
    return 1;
}

NotificationHandlerResultCode LTestView::OnTestStartedNotification(const RCPtr<LNotificationDistributor>&,
                                                                   const ConstRCPtr<LNotification>& notification)
{
    if (const auto* payload = EnginePayload<TestStartedNotificationPayload>(notification))
        OnTestStarted(*payload);
    return 1;
}

NotificationHandlerResultCode LTestView::OnTestCompletedNotification(const RCPtr<LNotificationDistributor>&,
                                                                     const ConstRCPtr<LNotification>& notification)
{
    // Unless streaming is kept after a run, the engine stops streaming before the run's result is
    // handled.
    if (!mKeepStreaming && mTestEngineRCPtr)
        mTestEngineRCPtr->StopStreaming();
    if (const auto* payload = EnginePayload<TestCompletedNotificationPayload>(notification))
        OnTestCompleted(*payload);
    return 1;
}

NotificationHandlerResultCode LTestView::OnSubtestStartedNotification(const RCPtr<LNotificationDistributor>&,
                                                                      const ConstRCPtr<LNotification>& notification)
{
    if (const auto* payload = EnginePayload<SubtestStartedNotificationPayload>(notification))
        OnSubtestStarted(*payload);
    return 1;
}

NotificationHandlerResultCode LTestView::OnSubtestCompletedNotification(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>& notification)
{
    if (const auto* payload = EnginePayload<SubtestCompletedNotificationPayload>(notification))
        OnSubtestCompleted(*payload);
    return 1;
}

NotificationHandlerResultCode LTestView::OnAlternativeConfigurationDialogClosed(const RCPtr<LNotificationDistributor>&,
                                                                                const ConstRCPtr<LNotification>&)
{
    gDebugTracer.TraceLine(TestViewTexts::kTraceLevel, "%s", kTraceDialogClosed);
    ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
    // Without alternatives there is nothing to reveal, since Initialize never hid the page.
    if (provider.GetAlternativeDeviceCount() == 0)
        return 1;
    RCPtr<LControl> keep(this);
    // The not-set label is required here: if it is missing, this throws even when the choice is
    // still open.
    const RCPtr<LLabel> label = RequireChild<LLabel>(*this, kConfigurationNotSetLabel, kCannotFindChild,
        TestViewTexts::kSourcePath, kLineNoNotSetLabelOnClose);
    // If the dialog closed without a stored choice, the page stays behind the not-set label.
    if (!provider.HasAlternativeConfigurationIndex())
        return 1;
    if (mTabControlRCPtr)
    {
        // The tabs are revealed on configuration 0, the label is hidden and the set-up button
        // appears, undoing what Initialize did while the choice was pending.
        mTabControlRCPtr->SetVisible(true);
        mTabControlRCPtr->SelectTab(0);
    }
    label->SetVisible(false);
    if (mHardwareSetupButtonRCPtr)
        mHardwareSetupButtonRCPtr->SetVisible(true);
    ShowHardwareSetup(mTabControlRCPtr ? mTabControlRCPtr->GetSelectedTabIndex() : 0, String());
    // Audio is prepared only on a page that is both visible and enabled; otherwise PrepareAudio
    // runs when the page is next activated.
    if (IsVisible(true) && IsEnabled(true))
        PrepareAudio();
    return 1;
}

} // namespace AQT2
} // namespace QZ
