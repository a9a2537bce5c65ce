// The single-device routing view: the configuration of the device choice in the combo boxes,
// streaming while shown, the matrix into the engine.
#include "Panel/UI/TestAppCommon/AudioRoutingTestView.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "Panel/UI/TestAppCommon/ComboBoxNumbers.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cstdio>

namespace QZ {

using namespace AudioRoutingTestViewTexts;

// Explicit instantiation of this view's creator, which the header's extern template declaration
// refers other units to.
template void CreateControlT<LAudioRoutingTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// Never returns: it builds the exception text from the runtime-error kind, the detail, kSourcePath
// and the given line value, then throws it as a runtime error.
[[noreturn]] void ThrowMissing(const char* detail, int line)
{
    ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, detail, kSourcePath, line).c_str());
}

// Replaces every item with one per value, formatted with kItemFormat, so 44100.0 becomes "44100"
// and -3.0 becomes "-3". A null list, or a count of 0 or less, leaves the combo box empty.
void FillComboBox(LComboBox& combo, const double* values, int count)
{
    combo.RemoveAllItems();
    for (int i = 0; values != nullptr && i < count; ++i)
    {
        // snprintf cuts off any text longer than the 63 characters this buffer can hold.
        char text[64];
        std::snprintf(text, sizeof text, kItemFormat, values[i]);
        combo.AddItem(String(text));
    }
}

} // namespace

LAudioRoutingTestView::LAudioRoutingTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LAudioRoutingTestView::~LAudioRoutingTestView() = default;

QZRESULT LAudioRoutingTestView::Initialize()
{
    // The base view initializes first. A negative result is returned at once, and none of the
    // lookups or bindings below happen.
    const QZRESULT result = LTestModuleView::Initialize();
    if (result < 0)
        return result;
    // The handler table routes every notification bound below to this view's member functions.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LAudioRoutingTestView>>(new LNotificationHandler<LAudioRoutingTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowMissing(kNoHandlerTable, kLineNoHandlerTable);
    // Each child is looked up by name, and a missing one throws. After a successful Initialize,
    // all three combo boxes and the routing panel are therefore non-null.
    mSampleRateComboBoxRCPtr = AQT2::FindChildAs<LComboBox>(*this, "sampleRateComboBox");
    if (!mSampleRateComboBoxRCPtr)
        ThrowMissing(kNoSampleRateComboBox, kLineNoSampleRateComboBox);
    mSineWaveFrequencyComboBoxRCPtr = AQT2::FindChildAs<LComboBox>(*this, "sineWaveFrequencyComboBox");
    if (!mSineWaveFrequencyComboBoxRCPtr)
        ThrowMissing(kNoFrequencyComboBox, kLineNoFrequencyComboBox);
    mSineWaveLevelComboBoxRCPtr = AQT2::FindChildAs<LComboBox>(*this, "sineWaveLevelComboBox");
    if (!mSineWaveLevelComboBoxRCPtr)
        ThrowMissing(kNoLevelComboBox, kLineNoLevelComboBox);
    // A refused registration leaves that combo box without effect; nothing else depends on it.
    mNotificationHandlerRCPtr->AddHandler(&LAudioRoutingTestView::OnSampleRateSelected,
                                          RCPtr<LNotificationDistributor>(mSampleRateComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    // As with the sample-rate binding, the result is not checked.
    mNotificationHandlerRCPtr->AddHandler(&LAudioRoutingTestView::OnSineFrequencySelected,
                                          RCPtr<LNotificationDistributor>(mSineWaveFrequencyComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    mNotificationHandlerRCPtr->AddHandler(&LAudioRoutingTestView::OnSineLevelSelected,
                                          RCPtr<LNotificationDistributor>(mSineWaveLevelComboBoxRCPtr.Get()),
                                          NID_SELECTION_CHANGE, 0);
    // The routing panel is looked up inside "audioRoutingPanel", not directly under this view.
    const RCPtr<LControl> audioRoutingPanel = FindChildByName(String("audioRoutingPanel"));
    if (!audioRoutingPanel)
        ThrowMissing(kNoAudioRoutingPanel, kLineNoAudioRoutingPanel);
    mRoutingPanelRCPtr = AQT2::FindChildAs<LRoutingMatrixPanel>(*audioRoutingPanel, "routingPanel");
    if (!mRoutingPanelRCPtr)
        ThrowMissing(kNoRoutingPanel, kLineNoRoutingPanel);
    mNotificationHandlerRCPtr->AddHandler(&LAudioRoutingTestView::OnRoutingMatrixChanged,
                                          RCPtr<LNotificationDistributor>(mRoutingPanelRCPtr.Get()),
                                          NID_ROUTING_MATRIX_CHANGED, 0);
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    // Unlike the combo-box and panel bindings, a failed binding here throws through ThrowIfFailed.
    // Without it, a device choice made in the dialog would never reach this view.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LAudioRoutingTestView::OnExternalDeviceDialogClosed,
                                                        RCPtr<LNotificationDistributor>(center.Get()),
                                                        NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED, 0),
                  kSourcePath, kLineBindDialogClosed);
    // The engine is created only after every control it is fed from has been found.
    LAudioRoutingTestEngine::Create(mEngineRCPtr);
    if (!mEngineRCPtr)
        ThrowMissing(kNoEngine, kLineNoEngine);
    // Fills the combo boxes once the handlers are bound and the engine exists. Streaming waits
    // until the view is shown.
    UpdateControls(true);
    return result;
}

AudioRoutingTestConfiguration LAudioRoutingTestView::CurrentConfiguration()
{
    AudioRoutingTestConfiguration configuration;
    // A negative index means no device choice is stored, so the default configuration (argument 0)
    // is used. Otherwise the alternative configuration at that index is used.
    const std::int32_t index = AQT2::ConfigurationProvider::GetInstance().ReadAlternativeConfigurationIndex();
    if (index < 0)
        GetDefaultAudioRoutingTestConfiguration(configuration, 0);
    else
        GetAlternativeAudioRoutingTestConfiguration(configuration, index);
    return configuration;
}

bool LAudioRoutingTestView::IsDeviceChoiceSettled()
{
    AQT2::ConfigurationProvider& provider = AQT2::ConfigurationProvider::GetInstance();
    // Settled when there is nothing to choose between, or when a choice is already stored. For
    // example, 2 alternative devices with no stored index gives false.
    return provider.GetAlternativeDeviceCount() == 0 || provider.HasAlternativeConfigurationIndex();
}

void LAudioRoutingTestView::UpdateControls(bool refill)
{
    // Holds a reference to the view across the calls below, since the selections can run this
    // view's handlers.
    RCPtr<LControl> keep(this);
    AQT2::ConfigurationProvider& provider = AQT2::ConfigurationProvider::GetInstance();
    // The refill runs only when all three combo boxes exist. Each list is rebuilt from the
    // configuration as read now.
    if (refill && mSampleRateComboBoxRCPtr && mSineWaveFrequencyComboBoxRCPtr && mSineWaveLevelComboBoxRCPtr)
    {
        const AudioRoutingTestConfiguration configuration = CurrentConfiguration();
        FillComboBox(*mSampleRateComboBoxRCPtr, configuration.sampleRates, configuration.sampleRateCount);
        FillComboBox(*mSineWaveFrequencyComboBoxRCPtr, configuration.sineFrequencies, configuration.sineFrequencyCount);
        FillComboBox(*mSineWaveLevelComboBoxRCPtr, configuration.sineLevels, configuration.sineLevelCount);
        // Once created, each of these selections reaches its handler: restart, frequency, level.
        mSampleRateComboBoxRCPtr->SetSelectedIndex(0);
        mSineWaveFrequencyComboBoxRCPtr->SetSelectedIndex(0);
        mSineWaveLevelComboBoxRCPtr->SetSelectedIndex(0);
    }
    // With no alternative devices, the controls keep their current visibility and the not-set
    // label is never needed.
    if (provider.GetAlternativeDeviceCount() == 0)
        return;
    // Past this point the label must exist, or the view throws.
    const RCPtr<LLabel> notSet =
        AQT2::FindChildAs<LLabel>(*this, kNotSetLabel);
    if (!notSet)
        ThrowMissing(kNoNotSetLabel, kLineNoNotSetLabel);
    // With a stored choice, the combo boxes and matrix are shown and the label is hidden. Without
    // one, it is the reverse. A missing control is skipped.
    const bool stored = provider.HasAlternativeConfigurationIndex();
    for (LControl* control : {static_cast<LControl*>(mSampleRateComboBoxRCPtr.Get()),
                              static_cast<LControl*>(mSineWaveFrequencyComboBoxRCPtr.Get()),
                              static_cast<LControl*>(mSineWaveLevelComboBoxRCPtr.Get()),
                              static_cast<LControl*>(mRoutingPanelRCPtr.Get())})
        if (control != nullptr)
            control->SetVisible(stored);
    notSet->SetVisible(!stored);
}

void LAudioRoutingTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Null conditions are ignored.
    if (!conditions)
        return;
    RCPtr<LControl> keep(this);
    // Only changes of the visible bit act: hidden to shown starts, shown to hidden stops. Every
    // other change of conditions does nothing here.
    const bool was = (conditions->mOldConditions & kVisible) != 0;
    const bool is = (conditions->mNewConditions & kVisible) != 0;
    if (is && !was)
    {
        // Visibility is synced without a refill, so the selections survive the view being hidden
        // and shown again.
        UpdateControls(false);
        if (IsDeviceChoiceSettled())
        {
            RestartStreaming();
        }
        else if (!mConfigurationDialogRequested)
        {
            // The request is posted only if the application center exists, but the flag is set
            // either way. The request is therefore made at most once for this view's life.
            if (const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter())
                center->PostNotification(LNotification::Create(NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ));
            mConfigurationDialogRequested = true;
        }
    }
    else if (was && !is)
    {
        StopStreaming();
    }
}

QZRESULT LAudioRoutingTestView::RestartStreaming()
{
    RCPtr<LControl> keep(this);
    // Stopping first means Start always runs on a stopped engine, even when it was already
    // streaming at another sample rate.
    StopStreaming();
    if (!mEngineRCPtr)
        return kResultFailed;
    const AudioRoutingTestConfiguration configuration = CurrentConfiguration();
    // The sample rate is the selected item's number, or 0 with no selection. Each later step runs
    // only while the results so far are non-negative, so the caller gets the first failure.
    QZRESULT result = mEngineRCPtr->Start(configuration, SelectedItemNumber(mSampleRateComboBoxRCPtr.Get()));
    if (result >= 0)
        result = ApplySineFrequency();
    if (result >= 0)
        result = ApplySineLevel();
    if (result >= 0)
        result = ApplyRoutingMatrix();
    return result;
}

void LAudioRoutingTestView::StopStreaming()
{
    if (mEngineRCPtr)
        mEngineRCPtr->Stop();
}

QZRESULT LAudioRoutingTestView::ApplySineFrequency()
{
    // Fails without an engine. Otherwise it passes on the engine's result for the selected
    // frequency number.
    return mEngineRCPtr ? mEngineRCPtr->SetSineWaveFrequency(SelectedItemNumber(mSineWaveFrequencyComboBoxRCPtr.Get()))
                        : kResultFailed;
}

QZRESULT LAudioRoutingTestView::ApplySineLevel()
{
    return mEngineRCPtr ? mEngineRCPtr->SetSineWaveLevel(SelectedItemNumber(mSineWaveLevelComboBoxRCPtr.Get())) : kResultFailed;
}

QZRESULT LAudioRoutingTestView::ApplyRoutingMatrix()
{
    if (!mEngineRCPtr || !mRoutingPanelRCPtr)
        return kResultFailed;
    // Copies the panel's masks one per row, in row order, each widened to 64 bits. For example,
    // the default configuration's 9 rows give 9 masks.
    LRoutingMatrixPanel::RoutingMasks panelMasks;
    mRoutingPanelRCPtr->GetRoutingMasks(panelMasks);
    Array<unsigned long long> masks;
    for (std::uint32_t row = 0; row < panelMasks.GetCount(); ++row)
        masks.Append(static_cast<unsigned long long>(panelMasks.GetAt(row)));
    return mEngineRCPtr->SetInputRoutingMatrix(masks);
}

NotificationHandlerResultCode LAudioRoutingTestView::OnSampleRateSelected(const RCPtr<LNotificationDistributor>&,
                                                                          const ConstRCPtr<LNotification>&)
{
    // While the view is hidden the choice is ignored. When the view is next shown,
    // OnConditionsChanged starts streaming with whatever is selected then.
    if (IsVisible(true))
        RestartStreaming();
    return 1;
}

NotificationHandlerResultCode LAudioRoutingTestView::OnSineFrequencySelected(const RCPtr<LNotificationDistributor>&,
                                                                             const ConstRCPtr<LNotification>&)
{
    // The frequency is applied immediately; its result is dropped and 1 is returned.
    ApplySineFrequency();
    return 1;
}

NotificationHandlerResultCode LAudioRoutingTestView::OnSineLevelSelected(const RCPtr<LNotificationDistributor>&,
                                                                         const ConstRCPtr<LNotification>&)
{
    ApplySineLevel();
    return 1;
}

NotificationHandlerResultCode LAudioRoutingTestView::OnRoutingMatrixChanged(const RCPtr<LNotificationDistributor>&,
                                                                            const ConstRCPtr<LNotification>&)
{
    // Every matrix change sends the whole matrix again, not just the changed node.
    ApplyRoutingMatrix();
    return 1;
}

NotificationHandlerResultCode LAudioRoutingTestView::OnExternalDeviceDialogClosed(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LControl> keep(this);
    // The payload counts only when it is the dialog's closed-notification type. A missing or
    // different payload is treated as not confirmed.
    const auto* closed = notification ? dynamic_cast<const AQT2::LSelectExternalDeviceDialogClosedNotification*>(
                                            notification->GetPayload().Get())
                                      : nullptr;
    // A result of 1 refills the combo boxes from the newly chosen configuration. Any other result
    // only brings the controls' visibility in line with what is stored.
    UpdateControls(closed != nullptr && closed->mResult == 1);
    // Streaming is touched only while the view is shown and enabled. It restarts with the chosen
    // device, or stops when no choice is stored after the dialog.
    if (IsVisible(true) && IsEnabled(true))
    {
        if (AQT2::ConfigurationProvider::GetInstance().HasAlternativeConfigurationIndex())
            RestartStreaming();
        else
            StopStreaming();
    }
    return 1;
}

} // namespace QZ
