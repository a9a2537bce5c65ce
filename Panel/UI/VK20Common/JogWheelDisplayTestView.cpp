// The jog-wheel display page: the engine switched with the page's visibility, its changes shown.
#include "Panel/UI/VK20Common/JogWheelDisplayTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZ {

using namespace JogWheelDisplayTestViewTexts;
using EngineChange = LWrapper<JogWheelDisplayTestEngineChangedNotificationPayload>;

// Explicit instantiation paired with the extern declaration in the header, so this control's
// factory function is instantiated here.
template void CreateControlT<LJogWheelDisplayTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

// A function-local static set on first use. Assigning through the returned reference replaces the
// factory for every page whose Initialize runs afterwards.
LJogWheelDisplayTestView::EngineCreator& LJogWheelDisplayTestView::Creator()
{
    static EngineCreator creator = &LJogWheelDisplayTestEngine::Create;
    return creator;
}

LJogWheelDisplayTestView::LJogWheelDisplayTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LJogWheelDisplayTestView::~LJogWheelDisplayTestView() = default;

QZRESULT LJogWheelDisplayTestView::Initialize()
{
    // The order is: base, handler table, waiting label, engine notification bound, panel hidden,
    // then the engine made and configured. Because the binding comes before the engine exists,
    // anything the engine posts already has a handler.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LJogWheelDisplayTestView>>(new LNotificationHandler<LJogWheelDisplayTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    mWaitingForDisplaysLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String(kWaitingLabel)).Get()));
    if (!mWaitingForDisplaysLabelRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind,
                                        "Null Pointer : Failed to find child control waitingForDisplaysLabel",
                                        kSourcePath, kLineNoWaitingLabel).c_str());
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    // Without an application center no binding is tried, and kResultInvalidArgument goes to
    // ThrowIfFailed with kLineBindEngine, the same path as a refused binding.
    ThrowIfFailed(center ? mNotificationHandlerRCPtr->AddHandler(&LJogWheelDisplayTestView::OnEngineChanged,
                                                                 RCPtr<LNotificationDistributor>(center.Get()),
                                                                 NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED, 0)
                         : kResultInvalidArgument,
                  kSourcePath, kLineBindEngine);
    // The panel starts hidden. Only a verification change posted by the engine shows it again.
    SetVerificationPanelVisible(false);
    mTestEngineRCPtr = Creator()();
    if (!mTestEngineRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create LJogWheelDisplayTestEngine",
                                        kSourcePath, kLineNoEngine).c_str());
    // Only the display-identification switch and the step encoder's two messages are set. Both
    // messages share status and controller, and only the data byte tells back from forward.
    JogWheelDisplayTestEngineParams params;
    params.displayIdSubtestEnabled = true;
    params.previousSubtestMessages.Append(MidiMessage(kStepStatus, kStepController, kStepBack));
    params.nextSubtestMessages.Append(MidiMessage(kStepStatus, kStepController, kStepForward));
    // An engine that refuses (it was configured before) keeps what it has: nothing to report here.
    mTestEngineRCPtr->Initialize(params);
    return base;
}

void LJogWheelDisplayTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Only the edges of the visible bit switch the engine, so repeated shown or hidden conditions
    // do nothing. Without an engine, only the scroll view's handler runs.
    if (conditions && mTestEngineRCPtr)
    {
        const bool wasVisible = (conditions->mOldConditions & kVisible) != 0;
        const bool isVisible = (conditions->mNewConditions & kVisible) != 0;
        if (isVisible && !wasVisible)
        {
            Trace(String(kActivating));
            mTestEngineRCPtr->Activate();
        }
        else if (wasVisible && !isVisible)
        {
            Trace(String(kDeactivating));
            mTestEngineRCPtr->Deactivate();
        }
    }
    LScrollView::OnConditionsChanged(conditions);
}

NotificationHandlerResultCode LJogWheelDisplayTestView::OnEngineChanged(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>& notification)
{
    const auto* change = notification ? dynamic_cast<const EngineChange*>(notification->GetPayload().Get()) : nullptr;
    // A notification without a payload of this type is answered 1, like a handled one, and changes
    // nothing.
    if (change == nullptr)
        return 1;
    RCPtr<LControl> keep(this);
    if (change->type == JogWheelDisplayTestEngineChangedNotificationPayload::kStateChanged)
        SetWaitingForDisplays(change->state != LJogWheelDisplayTestEngine::Initialized);
    else if (change->type == JogWheelDisplayTestEngineChangedNotificationPayload::kVerificationChanged)
        SetVerificationPanelVisible(change->verificationEnabled);
    return 1;
}

void LJogWheelDisplayTestView::SetWaitingForDisplays(bool waiting)
{
    // The flag is traced as 1 or 0 before the label is touched, and the trace is written even when
    // there is no label.
    Trace(String::Format(kWaitingFormat, waiting ? 1 : 0));
    if (mWaitingForDisplaysLabelRCPtr)
        mWaitingForDisplaysLabelRCPtr->SetVisible(waiting);
}

void LJogWheelDisplayTestView::SetVerificationPanelVisible(bool visible)
{
    Trace(String::Format(kPanelFormat, visible ? 1 : 0));
    // FindManualVerificationTestPanel asserts when there is none; then nothing is shown or hidden.
    if (const RCPtr<LManualVerificationTestPanel> panel = FindManualVerificationTestPanel(this, String(kVerdictPanel)))
        panel->SetVisible(visible);
}

void LJogWheelDisplayTestView::Trace(const String& text) const
{
    // Every trace of the page goes through here at level -1 with the kTraceFormat prefix.
    gDebugTracer.TraceLine(-1, kTraceFormat, text.GetCString());
}

void LJogWheelDisplayTestView::ResetTest()
{
    // keep holds the view through both resets. The base reset runs first, then the engine goes
    // back to its first subtest.
    RCPtr<LControl> keep(this);
    LTestModuleView::ResetTest();
    if (mTestEngineRCPtr)
        mTestEngineRCPtr->ResetSubtest();
}

RCPtr<IManualVerificationTest> LJogWheelDisplayTestView::GetManualVerificationTest()
{
    // Looked up by the same child name the panel is shown and hidden through, kVerdictPanel.
    return FindManualVerificationTest(this, String(kVerdictPanel));
}

} // namespace QZ
