// The multi-device routing views: streaming while active, the combo boxes and the matrix into the
// engine, and the unit's preparation around the active period.
#include "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView.h"

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBGadget.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"
#include "Panel/UI/TestAppCommon/ComboBoxNumbers.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/System/IniFileManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QZ {

using namespace MultiDeviceAudioRoutingTestViewTexts;

// The creators for both looks are instantiated here, next to the class definitions they need.
template void CreateControlT<LMultiDeviceAudioRoutingTestView>(RCPtr<IControl>&, IControl*,
                                                               const RCPtr<LControlDescriptor>&);
template void CreateControlT<LXQ36MultiDeviceAudioRoutingTestView>(RCPtr<IControl>&, IControl*,
                                                                   const RCPtr<LControlDescriptor>&);

namespace {

// Either bit counts: the view is active while it holds the focus itself or contains the focused
// control.
constexpr std::int32_t kFocusBits = LControl::kHasFocus | LControl::kContainsFocus;

template <class T>
RCPtr<T> FindChildAs(LControl& parent, const char* name)
{
    // Empty both when the child is missing and when it is not a T, so callers test once for either
    // case.
    return RCPtr<T>(dynamic_cast<T*>(parent.FindChildByName(String(name)).Get()));
}

[[noreturn]] void ThrowMissing(const char* detail, int line)
{
    // Missing children and a missing handler table end Initialize with a runtime error carrying
    // the source path and line, not with an error result.
    ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, detail, kSourcePath, line).c_str());
}

// Every value as "%g"; the item that matches the default (when given) is selected as it is added.
void FillComboBox(LComboBox& combo, const std::vector<double>& values, const double* defaultValue)
{
    // Cleared first, so a refill after a configuration change replaces the old items instead of
    // appending to them.
    combo.RemoveAllItems();
    for (double value : values)
    {
        char text[64];
        // %g gives the shortest form, e.g. 48000 as 48000 and 0.5 as 0.5.
        std::snprintf(text, sizeof text, "%g", value);
        const QZRESULT index = combo.AddItem(String(text));
        // Doubles are compared within kDefaultMatchTolerance rather than with ==; with several
        // matches the last one added stays selected, and a failed add (negative index) is never
        // selected.
        if (defaultValue != nullptr && index >= 0 && std::fabs(value - *defaultValue) < kDefaultMatchTolerance)
            combo.SetSelectedIndex(index);
    }
    // Without a default the first item is selected; with a default that matches no value this
    // function selects nothing.
    if (defaultValue == nullptr && combo.GetItemCount() > 0)
        combo.SetSelectedIndex(0);
}

} // namespace

// ---------------------------------------------------------------- the base view

LMultiDeviceAudioRoutingTestView::LMultiDeviceAudioRoutingTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LMultiDeviceAudioRoutingTestView::~LMultiDeviceAudioRoutingTestView()
{
    // The engine's streaming preparation is undone whenever an engine exists, whether or not
    // streaming was still running.
    if (mEngineRCPtr)
        mEngineRCPtr->UnprepareStreaming();
}

QZRESULT LMultiDeviceAudioRoutingTestView::Initialize()
{
    // On a negative base result the view returns it before looking up any child or creating the
    // engine.
    const QZRESULT result = LTestModuleView::Initialize();
    if (result < 0)
        return result;
    // The handler must exist before the combo boxes and the matrix are registered on it below.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LMultiDeviceAudioRoutingTestView>>(
        new LNotificationHandler<LMultiDeviceAudioRoutingTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowMissing(kNoHandlerTable, kLineNoHandlerTable);
    mSampleRateComboBoxRCPtr = FindChildAs<LComboBox>(*this, "sampleRateComboBox");
    if (!mSampleRateComboBoxRCPtr)
        ThrowMissing(kNoSampleRateComboBox, kLineNoSampleRateComboBox);
    mSineWaveFrequencyComboBoxRCPtr = FindChildAs<LComboBox>(*this, "sineWaveFrequencyComboBox");
    if (!mSineWaveFrequencyComboBoxRCPtr)
        ThrowMissing(kNoFrequencyComboBox, kLineNoFrequencyComboBox);
    mSineWaveLevelComboBoxRCPtr = FindChildAs<LComboBox>(*this, "sineWaveLevelComboBox");
    if (!mSineWaveLevelComboBoxRCPtr)
        ThrowMissing(kNoLevelComboBox, kLineNoLevelComboBox);
    // A refused registration leaves that combo box without effect; nothing else depends on it.
    mNotificationHandlerRCPtr->AddHandler(&LMultiDeviceAudioRoutingTestView::OnSampleRateSelected,
                                          RCPtr<LNotificationDistributor>(mSampleRateComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    mNotificationHandlerRCPtr->AddHandler(&LMultiDeviceAudioRoutingTestView::OnSineFrequencySelected,
                                          RCPtr<LNotificationDistributor>(mSineWaveFrequencyComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    mNotificationHandlerRCPtr->AddHandler(&LMultiDeviceAudioRoutingTestView::OnSineLevelSelected,
                                          RCPtr<LNotificationDistributor>(mSineWaveLevelComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    // The routing matrix is looked up inside the audioRoutingPanel child, not directly under the
    // view.
    const RCPtr<LControl> audioRoutingPanel = FindChildByName(String("audioRoutingPanel"));
    if (!audioRoutingPanel)
        ThrowMissing(kNoAudioRoutingPanel, kLineNoAudioRoutingPanel);
    mRoutingPanelRCPtr = FindChildAs<LRoutingMatrixPanel>(*audioRoutingPanel, "routingPanel");
    if (!mRoutingPanelRCPtr)
        ThrowMissing(kNoRoutingPanel, kLineNoRoutingPanel);
    // Matrix edits reach the engine as they happen, whether or not the view is active.
    mNotificationHandlerRCPtr->AddHandler(&LMultiDeviceAudioRoutingTestView::OnRoutingMatrixChanged,
                                          RCPtr<LNotificationDistributor>(mRoutingPanelRCPtr.Get()),
                                          NID_ROUTING_MATRIX_CHANGED, 0);
    // The error label is optional: each use checks for it, so a look without it still initializes.
    mErrorLabelRCPtr = FindChildAs<LLabel>(*this, "errorLabel");
    // Created last; a null engine after Create throws like a missing child.
    LMultiDeviceAudioRoutingEngine::Create(mEngineRCPtr);
    if (!mEngineRCPtr)
        ThrowMissing(kNoEngine, kLineNoEngine);
    // The base Initialize's own result is passed on, which may be non-negative without being zero.
    return result;
}

void LMultiDeviceAudioRoutingTestView::ProcessRootWindowAquired()
{
    LTestModuleView::ProcessRootWindowAquired();
    // The combo boxes are filled once the view has a root window, and again on each configuration
    // change.
    FillComboBoxes();
}

void LMultiDeviceAudioRoutingTestView::SetConfiguration(const MultiDeviceAudioRoutingTestConfiguration& configuration)
{
    // A configuration change while the view is visible is asserted and ignored, so a shown view
    // keeps the devices and values its streaming was started with.
    if (IsVisible(true))
    {
        LogAssertion(kSourcePath, kLineConfigurationWhileShown);
        return;
    }
    mConfiguration = configuration;
    FillComboBoxes();
}

void LMultiDeviceAudioRoutingTestView::FillComboBoxes()
{
    // Before Initialize has found all three combo boxes the call does nothing.
    if (!mSampleRateComboBoxRCPtr || !mSineWaveFrequencyComboBoxRCPtr || !mSineWaveLevelComboBoxRCPtr)
        return;
    // Keeps a reference to the view while the fills run, so it outlives whatever their selection
    // changes trigger.
    RCPtr<LControl> keep(this);
    FillComboBox(*mSampleRateComboBoxRCPtr, mConfiguration.sampleRates, nullptr);
    FillComboBox(*mSineWaveFrequencyComboBoxRCPtr, mConfiguration.sineWaveFrequencies,
                 &mConfiguration.defaultSineWaveFrequency);
    FillComboBox(*mSineWaveLevelComboBoxRCPtr, mConfiguration.sineWaveLevels, &mConfiguration.defaultSineWaveLevel);
}

bool LMultiDeviceAudioRoutingTestView::IsActive() const
{
    const RCPtr<LConditionsParam>& conditions = GetConditionsParam();
    // Focused now, or holding either focus bit in the new conditions of the change being
    // delivered; the sample-rate handler uses this to restart streaming only for an active view.
    return HasFocus() || (conditions && (conditions->mNewConditions & kFocusBits) != 0);
}

LMultiDeviceAudioRoutingTestView::FocusChange
LMultiDeviceAudioRoutingTestView::ClassifyFocusChange(const LConditionsParam& conditions)
{
    const std::int32_t before = conditions.mOldConditions & kFocusBits;
    const std::int32_t after = conditions.mNewConditions & kFocusBits;
    // Gaining any focus bit is an activation even if the other is lost in the same change; e.g.
    // old kHasFocus, new kContainsFocus activates, and RestartStreaming restarts the running
    // stream.
    if ((after & ~before) != 0)
        return FocusChange::kActivation;
    // A bit lost with none gained is a deactivation, e.g. old both bits, new kContainsFocus only;
    // streaming then stops although the view still contains the focus.
    if ((before & ~after) != 0)
        return FocusChange::kDeactivation;
    return FocusChange::kNone;
}

void LMultiDeviceAudioRoutingTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Keeps the view alive while streaming starts or stops and while the base handling runs.
    RCPtr<LControl> keep(this);
    if (conditions)
    {
        const FocusChange change = ClassifyFocusChange(*conditions);
        if (change == FocusChange::kActivation)
        {
            gDebugTracer.TraceLine(-1, "%s", kTraceActivates);
            // Restart rather than start, so any stream still running is stopped first.
            RestartStreaming();
        }
        else if (change == FocusChange::kDeactivation)
        {
            gDebugTracer.TraceLine(-1, "%s", kTraceDeactivates);
            StopStreaming();
        }
    }
    // The base handling runs after the streaming change in every case, including changes that
    // touch no focus bit.
    LTestModuleView::OnConditionsChanged(conditions);
}

QZRESULT LMultiDeviceAudioRoutingTestView::RestartStreaming()
{
    // Stopping first lets this run while a stream is already running, as on a new sample rate.
    StopStreaming();
    // Without the sample-rate combo box the rate passed to the engine is 0.0.
    const double sampleRate = mSampleRateComboBoxRCPtr ? SelectedItemNumber(mSampleRateComboBoxRCPtr.Get()) : 0.0;
    // Each later step runs only after the previous one succeeded; the first negative result is
    // kept and skips the rest, StartStreaming included.
    QZRESULT result = mEngineRCPtr ? mEngineRCPtr->PrepareStreaming(mConfiguration.devices, mConfiguration.inputs,
                                                                    mConfiguration.outputs, sampleRate)
                                   : kResultFailed;
    if (result >= 0)
        result = ApplySineFrequency();
    if (result >= 0)
        result = ApplySineLevel();
    if (result >= 0)
        result = ApplyRoutingMatrix();
    // The engine is non-null here, since a missing engine leaves kResultFailed and skips this
    // step.
    if (result >= 0)
        result = mEngineRCPtr->StartStreaming();
    // On failure the matrix is disabled and the error label shows the streaming failure; on
    // success the matrix is enabled and the label hidden, its old text left as it is.
    const bool failed = result < 0;
    if (mRoutingPanelRCPtr)
        mRoutingPanelRCPtr->SetEnabled(!failed);
    if (mErrorLabelRCPtr)
    {
        if (failed)
            mErrorLabelRCPtr->SetText(String(kStreamingFailed));
        mErrorLabelRCPtr->SetVisible(failed);
    }
    return result;
}

void LMultiDeviceAudioRoutingTestView::StopStreaming()
{
    // Also called when nothing is streaming, e.g. at the start of each RestartStreaming; the
    // result is ignored.
    if (mEngineRCPtr)
        mEngineRCPtr->StopStreaming();
}

QZRESULT LMultiDeviceAudioRoutingTestView::ApplySineFrequency()
{
    if (!mEngineRCPtr || !mSineWaveFrequencyComboBoxRCPtr)
        return kResultFailed;
    // Read-modify-write: the level and any other generator setting stay as the engine holds them,
    // and only the frequency changes.
    LMultiDeviceAudioRoutingEngine::GeneratorSettings settings = mEngineRCPtr->GetGeneratorSettings();
    settings.frequency = SelectedItemNumber(mSineWaveFrequencyComboBoxRCPtr.Get());
    return mEngineRCPtr->SetGeneratorSettings(settings);
}

QZRESULT LMultiDeviceAudioRoutingTestView::ApplySineLevel()
{
    if (!mEngineRCPtr || !mSineWaveLevelComboBoxRCPtr)
        return kResultFailed;
    // Same read-modify-write as the frequency, so the two handlers do not overwrite each other's
    // value.
    LMultiDeviceAudioRoutingEngine::GeneratorSettings settings = mEngineRCPtr->GetGeneratorSettings();
    settings.level = SelectedItemNumber(mSineWaveLevelComboBoxRCPtr.Get());
    return mEngineRCPtr->SetGeneratorSettings(settings);
}

QZRESULT LMultiDeviceAudioRoutingTestView::ApplyRoutingMatrix()
{
    if (!mEngineRCPtr || !mRoutingPanelRCPtr)
        return kResultFailed;
    // The matrix is read whole from the panel and replaced whole in the engine on every change.
    RoutingMatrix matrix;
    mRoutingPanelRCPtr->GetRoutingMatrix(matrix);
    return mEngineRCPtr->SetRoutingMatrix(matrix);
}

NotificationHandlerResultCode LMultiDeviceAudioRoutingTestView::OnSampleRateSelected(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    // A new sample rate needs a new preparation, so streaming restarts, but only while the view is
    // active; otherwise the next activation reads the rate.
    if (IsActive())
        RestartStreaming();
    // Each of these handlers returns 1.
    return 1;
}

NotificationHandlerResultCode LMultiDeviceAudioRoutingTestView::OnSineFrequencySelected(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    // Frequency, level and matrix go to the engine at once, streaming or not, and their results
    // are dropped, so a failure here shows no error.
    ApplySineFrequency();
    return 1;
}

NotificationHandlerResultCode LMultiDeviceAudioRoutingTestView::OnSineLevelSelected(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    ApplySineLevel();
    return 1;
}

NotificationHandlerResultCode LMultiDeviceAudioRoutingTestView::OnRoutingMatrixChanged(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    ApplyRoutingMatrix();
    return 1;
}

// ---------------------------------------------------------------- the unit's form

namespace {

// The application's settings file "AppSettings.ini" and its manager; false without them.
bool AppSettings(IIniFileManager*& manager, IniFileHandle& settings)
{
    // Ini file 0 of the application is taken as its settings file; a missing application, manager
    // or file gives false.
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    manager = app != nullptr ? app->GetIniFileManager() : nullptr;
    settings = manager != nullptr ? app->GetIniFile(0) : nullptr;
    return settings != nullptr;
}

// A setting, or the default without the file or the key.
String GadgetText(const char* key, const char* fallback)
{
    IIniFileManager* manager = nullptr;
    IniFileHandle settings = nullptr;
    String text(fallback);
    // A failing read puts the fallback back rather than keeping whatever the call may have left in
    // text.
    if (AppSettings(manager, settings) && manager->GetString(settings, String(key), String(fallback), text) < 0)
        text = String(fallback);
    return text;
}

std::int32_t GadgetNumber(const char* key, std::int32_t fallback)
{
    IIniFileManager* manager = nullptr;
    IniFileHandle settings = nullptr;
    std::int32_t value = fallback;
    // As for texts: a failing read returns the fallback, not what the call may have written.
    if (AppSettings(manager, settings) && manager->GetInt(settings, String(key), fallback, value) < 0)
        value = fallback;
    return value;
}

// Function 0, index 0 selects the MIDI port the setup messages are sent on.
constexpr std::int32_t kControlSurfaceFunction = 0;
constexpr std::int32_t kControlSurfaceIndex = 0;

} // namespace

// Runs before the base destructor unprepares the engine, so the unit is released first.
LXQ36MultiDeviceAudioRoutingTestView::~LXQ36MultiDeviceAudioRoutingTestView()
{
    // A page that goes while active leaves the board as it found it.
    if (mGadgetEnabled)
        ReleaseUnit();
}

void LXQ36MultiDeviceAudioRoutingTestView::PrepareUnit()
{
    // A client with no callback receiver, used only to send the setup messages and closed before
    // this method returns.
    RCPtr<LMidiClient> client =
        LMidiClient::CreateForFunction(kControlSurfaceFunction, kControlSurfaceIndex, RCPtr<LMidiClientCallbackReceiver>());
    if (client && client->Open() >= 0)
    {
        StringArrayT<char, unsigned short> messages;
        // Each message is a hex string, sent in table order.
        for (const char* message : kControlSurfaceMessages)
            messages.Add(String(message));
        client->SendHexMessages(messages);
    }
    // Failures of the messages, the multiplexer and the gadget script are not fatal: streaming
    // then fails on the missing device and the page says so.
    VK20::SetUSBMuxState(VK20::kUSBMuxExternal);
    // Enabled after the multiplexer is switched to the external side; the vendor and product names
    // and IDs come from the settings file, falling back to the compiled defaults.
    VK20::EnableUAC2Gadget(GadgetText(kGadgetManufacturerKey, kDefaultGadgetManufacturer),
                           GadgetText(kGadgetProductKey, kDefaultGadgetProduct),
                           GadgetNumber(kGadgetVendorIdKey, kDefaultGadgetVendorId),
                           GadgetNumber(kGadgetProductIdKey, kDefaultGadgetProductId), kGadgetSampleSize,
                           kGadgetCaptureChannels, kGadgetPlaybackChannels, kGadgetSampleRate, true);
    // Set whatever the messages or the gadget script did, so a later deactivation or destruction
    // still releases the unit.
    mGadgetEnabled = true;
    if (client)
        client->Close();
}

void LXQ36MultiDeviceAudioRoutingTestView::ReleaseUnit()
{
    // Reverse order of PrepareUnit: the gadget goes first, then the multiplexer returns to the
    // internal side.
    VK20::DisableUAC2Gadget();
    VK20::SetUSBMuxState(VK20::kUSBMuxInternal);
    mGadgetEnabled = false;
}

void LXQ36MultiDeviceAudioRoutingTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    RCPtr<LControl> keep(this);
    // Without conditions nothing is classified and only the base handling runs.
    const FocusChange change = conditions ? ClassifyFocusChange(*conditions) : FocusChange::kNone;
    if (change == FocusChange::kActivation)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceXQ36Activates);
        // Prepared once per active period; a repeated activation while the gadget is enabled, e.g.
        // kContainsFocus then kHasFocus, skips it.
        if (!mGadgetEnabled)
            PrepareUnit();
        // The unit is prepared before the base handling starts streaming, so the engine can find
        // the gadget's device.
        LMultiDeviceAudioRoutingTestView::OnConditionsChanged(conditions);
    }
    else if (change == FocusChange::kDeactivation)
    {
        // Streaming stops in the base handling before the unit can be released below.
        LMultiDeviceAudioRoutingTestView::OnConditionsChanged(conditions);
        gDebugTracer.TraceLine(-1, "%s", kTraceXQ36Deactivates);
        // The active period ends only when the view holds neither focus bit.
        if (mGadgetEnabled && (conditions->mNewConditions & kFocusBits) == 0)
            ReleaseUnit();
    }
    else
    {
        // Changes that touch no focus bit only reach the base handling.
        LMultiDeviceAudioRoutingTestView::OnConditionsChanged(conditions);
    }
}

} // namespace QZ
