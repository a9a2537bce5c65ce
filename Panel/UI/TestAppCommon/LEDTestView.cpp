// The LED test page: the walk through all off, all on, all off, every LED's looks and the verdict.
#include "Panel/UI/TestAppCommon/LEDTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/UIUtils.h"
#include "Panel/UI/TestAppCommon/ViewActivation.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace LEDTestViewTexts;

template void CreateControlT<LLEDTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LLEDTestView::LLEDTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LLEDTestView::~LLEDTestView() = default;

QZRESULT LLEDTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
    {
        // A failed base initialization is logged and returned. No handlers, clients or bindings
        // are set up.
        LogAssertion(kSourcePath, kLineInitialize);
        return base;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LLEDTestView>>(new LNotificationHandler<LLEDTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    // All three notifications arrive through the application notification center.
    const RCPtr<LNotificationDistributor> center(ApplicationAccess::GetApplicationNotificationCenter().Get());
    mNotificationHandlerRCPtr->AddHandler(&LLEDTestView::OnMidiInputConnectionChanged, center,
                                          NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, 0);
    mNotificationHandlerRCPtr->AddHandler(&LLEDTestView::OnGotoNextSubtest, center, NID_LED_TEST_GOTO_NEXT_SUBTEST, 0);
    mNotificationHandlerRCPtr->AddHandler(&LLEDTestView::OnGotoPreviousSubtest, center, NID_LED_TEST_GOTO_PREV_SUBTEST,
                                          0);

    // The status label is optional. A missing or non-label child leaves this null, and
    // SetStatusLabel then does nothing.
    mMidiStatusLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String(kChildStatusLabel)).Get()));

    const LEDTestConfiguration& configuration = GetLEDTestConfiguration();
    mLEDBindings = configuration.GetLEDBindings();
    // Every LED binding's control path must resolve to a descendant, or initialization throws.
    for (std::uint32_t i = 0; i < mLEDBindings.GetCount(); ++i)
        if (!FindControlByNameList(this, mLEDBindings.GetAt(i).mControlPath))
            ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Cannot find descendent control",
                                            kSourcePath, kLineNoBindingControl).c_str());

    // The encoder client reports to this view through the receiver interface.
    mEncoderMidiClientRCPtr =
        LEncoderMidiClient::CreateForFunction(0, 0, RCPtr<LEncoderMidiClientCallbackReceiver>(this));
    if (!mEncoderMidiClientRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create EncoderMidiClient",
                                        kSourcePath, kLineNoEncoderClient).c_str());
    // The client's reference to this page is counted once here. mClientHoldsPage records this for
    // LetGoOfClient, which hands it to LetGoOfReceiverReference together with the client.
    AdjustContainedRefCount(1);
    mClientHoldsPage = true;
    // The encoder's step back is its "increase" message, its step forward the "decrease" one.
    mEncoderMidiClientRCPtr->SetValueMessages(configuration.GetEncoderPreviousMessage(),
                                              configuration.GetEncoderNextMessage());

    // The LED client is created with an empty receiver, so it is used only to send.
    mMidiClientRCPtr = LMidiClient::CreateForFunction(0, 0, RCPtr<LMidiClientCallbackReceiver>());
    if (!mMidiClientRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create LEDMidiClient", kSourcePath,
                                        kLineNoLEDClient).c_str());

    // Sends all-off once at start-up, then closes again. The LEDs stay dark and MIDI stays closed
    // until the page gains focus, and the verdict panel starts hidden.
    ConnectMidi();
    SetAllLEDsOff();
    DisconnectMidi();
    ShowManualVerification(false);
    return base;
}

void LLEDTestView::LetGoOfClient()
{
    // Destroy and RemoveContainedReferences both go through here before their base, so the
    // client's hold on the page is released on either path.
    LetGoOfReceiverReference<LEncoderMidiClientCallbackReceiver>(*this, mEncoderMidiClientRCPtr, mClientHoldsPage);
}

QZRESULT LLEDTestView::Destroy()
{
    LetGoOfClient();
    return LTestModuleView::Destroy();
}

QZRESULT LLEDTestView::RemoveContainedReferences()
{
    LetGoOfClient();
    return LTestModuleView::RemoveContainedReferences();
}

void LLEDTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    RCPtr<LControl> keep(this);
    // Gaining focus opens MIDI and then resets the walk to all off. Losing focus resets the walk
    // first, so its off messages go out before the port is closed.
    const FocusMove move = GetFocusMove(conditions);
    if (move == FocusMove::Gained)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceActivates);
        ConnectMidi();
        LeaveSubtest();
    }
    else if (move == FocusMove::Lost)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceDeactivates);
        LeaveSubtest();
        DisconnectMidi();
    }
    LTestModuleView::OnConditionsChanged(conditions);
}

void LLEDTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    // The walk is reset and the verdict hidden before the base reset, and listening for the
    // encoder is restarted afterwards.
    LeaveSubtest();
    ShowManualVerification(false);
    LTestModuleView::ResetTest();
    if (mEncoderMidiClientRCPtr)
        mEncoderMidiClientRCPtr->StartListening();
}

void LLEDTestView::GetChildTestModules(RCPtrArray<ITestModule>& list)
{
    // The only child module is the verdict panel. Without it, the list is left empty.
    list.Clear();
    const RCPtr<LManualVerificationTestPanel> panel = FindManualVerificationTestPanel(this, String(kChildVerdictPanel));
    if (panel)
        list.Append(RCPtr<ITestModule>(panel.Get()));
}

std::int32_t LLEDTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice)
{
    // Values from the device for the first parameter are dropped, returning 0. Every other value
    // goes to ILEDTest.
    if (fromDevice && descriptor.mID == GetFirstParamID())
        return 0;
    return ILEDTest::SetParamValue(descriptor, value, fromDevice);
}

RCPtr<IManualVerificationTest> LLEDTestView::GetManualVerificationTest()
{
    return FindManualVerificationTest(this, String(kChildVerdictPanel));
}

void LLEDTestView::OnEncoderValueIncreased()
{
    // Posted to the application center, not called directly, so the walk moves when
    // OnGotoPreviousSubtest receives the notification.
    LNotificationClient::PostNotification(NID_LED_TEST_GOTO_PREV_SUBTEST, RCPtr<LRefCountedObject>(),
                                          ApplicationAccess::GetApplicationNotificationCenter());
}

void LLEDTestView::OnEncoderValueDecreased()
{
    LNotificationClient::PostNotification(NID_LED_TEST_GOTO_NEXT_SUBTEST, RCPtr<LRefCountedObject>(),
                                          ApplicationAccess::GetApplicationNotificationCenter());
}

NotificationHandlerResultCode LLEDTestView::OnMidiInputConnectionChanged(const RCPtr<LNotificationDistributor>&,
                                                                         const ConstRCPtr<LNotification>& notification)
{
    // Ignored while the page is hidden. A reconnect while hidden is handled by ConnectMidi when
    // focus returns.
    if (!IsVisible(false))
        return 1;
    RCPtr<LControl> keep(this);
    const auto* status = notification ? dynamic_cast<const LMidiDeviceConnectionStatusChangedNotification*>(
                                            notification->GetPayload().Get())
                                      : nullptr;
    if (status == nullptr)
    {
        LogAssertion(kSourcePath, kLineStatusPayload);
        return 1;
    }
    // Only a connect acts: LEDs go all off, then the current step of the walk is sent again. Other
    // statuses change nothing.
    if (status->mStatus == LMidiDeviceConnectionStatusChangedNotification::kConnected)
    {
        // The LED client has no input, so it does not follow the device by itself: its output
        // went with the old device and is opened again, or the LEDs would hear nothing.
        if (mMidiClientRCPtr->IsOpen())
            mMidiClientRCPtr->Connect();
        SetAllLEDsOff();
        ReapplySubtest();
    }
    return 1;
}

NotificationHandlerResultCode LLEDTestView::OnGotoNextSubtest(const RCPtr<LNotificationDistributor>&,
                                                              const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    GotoNextSubtest();
    return 1;
}

NotificationHandlerResultCode LLEDTestView::OnGotoPreviousSubtest(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    GotoPreviousSubtest();
    return 1;
}

// ---------------------------------------------------------------- the walk

void LLEDTestView::GotoNextSubtest()
{
    // The walk goes all off, all on, all off again, then each binding's cycle looks in order, then
    // the verdict. For example, with 2 bindings of 3 and 1 looks it cycles (0,0), (0,1), (0,2),
    // (1,0), then shows the verdict.
    const std::int32_t bindings = static_cast<std::int32_t>(mLEDBindings.GetCount());
    switch (mSubtest)
    {
    case kAllOff:
        SetAllLEDsOn();
        mSubtest = kAllOn;
        break;
    case kAllOn:
        SetAllLEDsOff();
        SetAllLEDsOff();
        mSubtest = kAllOffAgain;
        break;
    case kAllOffAgain:
        // With no bindings, or none of the first binding's looks, the walk stays at the second all
        // off.
        if (bindings > 0 && mLEDBindings.GetAt(0).mCycleLooks.GetCount() > 0)
            ShowCycledLook(0, 0);
        break;
    case kCycling:
    {
        const std::int32_t binding = mCurrentBinding;
        const std::int32_t look = mCurrentLook;
        // The lit LED is turned off before the next look, so only one LED is ever lit while
        // cycling.
        SetCurrentLEDOff();
        const std::int32_t looks = static_cast<std::int32_t>(mLEDBindings.GetAt(binding).mCycleLooks.GetCount());
        if (look + 1 < looks)
        {
            ShowCycledLook(binding, look + 1);
        }
        else if (binding + 1 < bindings)
        {
            ShowCycledLook(binding + 1, 0);
        }
        else
        {
            SetAllLEDsOff();
            ShowManualVerification(true);
            mSubtest = kVerdict;
        }
        break;
    }
    default:
        break;
    }
}

void LLEDTestView::GotoPreviousSubtest()
{
    // Steps back through the same walk. At all off and all on it does nothing, and from the first
    // look of the first binding it returns to the second all off.
    const std::int32_t bindings = static_cast<std::int32_t>(mLEDBindings.GetCount());
    switch (mSubtest)
    {
    case kAllOffAgain:
        SetAllLEDsOn();
        mSubtest = kAllOn;
        break;
    case kCycling:
    {
        const std::int32_t binding = mCurrentBinding;
        const std::int32_t look = mCurrentLook;
        SetCurrentLEDOff();
        if (look > 0)
        {
            ShowCycledLook(binding, look - 1);
        }
        else if (binding > 0)
        {
            const std::int32_t looks = static_cast<std::int32_t>(mLEDBindings.GetAt(binding - 1).mCycleLooks.GetCount());
            ShowCycledLook(binding - 1, looks - 1);
        }
        else
        {
            SetAllLEDsOff();
            mSubtest = kAllOffAgain;
        }
        break;
    }
    case kVerdict:
        ShowManualVerification(false);
        // From the verdict, the walk returns to the last look of the last binding.
        if (bindings > 0)
            ShowCycledLook(bindings - 1,
                           static_cast<std::int32_t>(mLEDBindings.GetAt(bindings - 1).mCycleLooks.GetCount()) - 1);
        break;
    default:
        break;
    }
}

void LLEDTestView::LeaveSubtest()
{
    // Turns off whatever the current step lit and always ends at all off, whatever the step was.
    switch (mSubtest)
    {
    case kAllOn:
        SetAllLEDsOff();
        SetAllLEDsOff();
        break;
    case kAllOffAgain:
        SetAllLEDsOff();
        break;
    case kCycling:
        SetCurrentLEDOff();
        SetAllLEDsOff();
        break;
    case kVerdict:
        ShowManualVerification(false);
        SetAllLEDsOff();
        break;
    default:
        break;
    }
    mSubtest = kAllOff;
}

void LLEDTestView::ReapplySubtest()
{
    // Sends the current step again, for example after the device reconnects. The walk's position
    // is kept.
    switch (mSubtest)
    {
    case kAllOff:
    case kAllOffAgain:
        SetAllLEDsOff();
        break;
    case kAllOn:
        SetAllLEDsOff();
        SetAllLEDsOn();
        break;
    case kCycling:
    {
        const std::int32_t binding = mCurrentBinding;
        const std::int32_t look = mCurrentLook;
        // Turns the current LED off and shows the same look again.
        SetCurrentLEDOff();
        ShowCycledLook(binding, look);
        break;
    }
    case kVerdict:
        ShowManualVerification(false);
        SetAllLEDsOff();
        ShowManualVerification(true);
        mSubtest = kVerdict;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- LEDs and controls

void LLEDTestView::ConnectMidi()
{
    // The status label follows whether a render port exists, even when opening failed. After a
    // failed open, listening and the initialization messages are skipped.
    const QZRESULT opened = mMidiClientRCPtr ? mMidiClientRCPtr->Open() : kResultFailed;
    if (opened < 0)
        gDebugTracer.TraceLine(-1, kTraceRenderFailed,
                               mMidiClientRCPtr ? mMidiClientRCPtr->GetOutputPortName().GetCString() : "");
    SetStatusLabel(mMidiClientRCPtr && mMidiClientRCPtr->HasRenderPort() ? kLabelConnected : kLabelDisconnected);
    if (opened < 0)
        return;
    // If encoder listening fails, the input port name is traced and the initialization messages
    // are not sent.
    if (mEncoderMidiClientRCPtr->StartListening() < 0)
    {
        const String input = GetMidiInputPortName(0, 0);
        gDebugTracer.TraceLine(-1, kTraceCaptureFailed, input.GetCString());
        return;
    }
    if (mMidiClientRCPtr->SendMessages(GetLEDTestConfiguration().GetTestInitializationMessages()) < 0)
        gDebugTracer.TraceLine(-1, "%s", kTraceInitFailed);
}

void LLEDTestView::DisconnectMidi()
{
    // The termination messages go out before the LED client is closed, while the port can still
    // carry them.
    if (mMidiClientRCPtr && mMidiClientRCPtr->SendMessages(GetLEDTestConfiguration().GetTestTerminationMessages()) < 0)
        gDebugTracer.TraceLine(-1, "%s", kTraceTermFailed);
    if (mMidiClientRCPtr)
        mMidiClientRCPtr->Close();
    if (mEncoderMidiClientRCPtr)
        mEncoderMidiClientRCPtr->StopListening();
    SetStatusLabel(kLabelDisconnected);
}

void LLEDTestView::SetStatusLabel(const char* key)
{
    // The label's text comes from its create parameter named by key. Without a label, nothing
    // happens.
    if (mMidiStatusLabelRCPtr)
        mMidiStatusLabelRCPtr->SetText(mMidiStatusLabelRCPtr->GetCreateParam(String(key)));
}

void LLEDTestView::SetAllLEDsOff()
{
    SetAllLEDs(false);
}

void LLEDTestView::SetAllLEDsOn()
{
    SetAllLEDs(true);
}

void LLEDTestView::SetAllLEDs(bool on)
{
    // The configuration's bulk on or off messages are used when it has any. Otherwise each
    // binding's own on or off look is sent. Every found control then shows the matching look.
    const LEDTestConfiguration& configuration = GetLEDTestConfiguration();
    const Array<MidiMessage>& messages =
        on ? configuration.GetAllLEDsOnMessages() : configuration.GetAllLEDsOffMessages();
    if (messages.GetCount() > 0)
    {
        mMidiClientRCPtr->SendMessages(messages);
    }
    else
    {
        for (std::uint32_t i = 0; i < mLEDBindings.GetCount(); ++i)
        {
            const LEDBinding& binding = mLEDBindings.GetAt(i);
            mMidiClientRCPtr->SendMessages((on ? binding.mOnLook : binding.mOffLook).mMessages);
        }
    }
    for (std::uint32_t i = 0; i < mLEDBindings.GetCount(); ++i)
    {
        const LEDBinding& binding = mLEDBindings.GetAt(i);
        if (const RCPtr<LControl> control = FindControlByNameList(this, binding.mControlPath))
            control->SelectLook((on ? binding.mOnLook : binding.mOffLook).mLookIndex);
    }
}

void LLEDTestView::ApplyLook(const LEDBinding& binding, const LEDBinding::Look& look)
{
    // The look's messages are sent even when the binding's control is missing; only the on-screen
    // look is skipped.
    const RCPtr<LControl> control = FindControlByNameList(this, binding.mControlPath);
    mMidiClientRCPtr->SendMessages(look.mMessages);
    if (control)
        control->SelectLook(look.mLookIndex);
}

void LLEDTestView::ShowCycledLook(std::int32_t binding, std::int32_t look)
{
    // Records the shown binding and look, so SetCurrentLEDOff, the two walk steps and
    // ReapplySubtest know where the walk stands.
    const LEDBinding& led = mLEDBindings.GetAt(static_cast<std::uint32_t>(binding));
    ApplyLook(led, led.mCycleLooks.GetAt(static_cast<std::uint32_t>(look)));
    mSubtest = kCycling;
    mCurrentBinding = binding;
    mCurrentLook = look;
}

void LLEDTestView::SetCurrentLEDOff()
{
    // An out-of-range current binding, such as a negative one, turns nothing off.
    if (mCurrentBinding < 0 || mCurrentBinding >= static_cast<std::int32_t>(mLEDBindings.GetCount()))
        return;
    const LEDBinding& led = mLEDBindings.GetAt(static_cast<std::uint32_t>(mCurrentBinding));
    ApplyLook(led, led.mOffLook);
}

void LLEDTestView::ShowManualVerification(bool show)
{
    // The verdict panel is found through GetManualVerificationTest and is focused whenever it is
    // shown.
    const RCPtr<LControl> panel(dynamic_cast<LControl*>(GetManualVerificationTest().Get()));
    if (!panel)
        return;
    panel->SetVisible(show);
    if (show)
        panel->SetFocus();
}

} // namespace QZ
