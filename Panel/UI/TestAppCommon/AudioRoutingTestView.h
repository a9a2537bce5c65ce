#pragma once
// QZ::LAudioRoutingTestView: listening tests through one audio device. While the view is shown the
// single-device routing engine streams: each matrix row (the sine generator or an input channel)
// goes to the outputs whose nodes the routing matrix panel has on. Three combo boxes choose the
// sample rate (a choice restarts streaming), the sine frequency and the sine level (a choice
// changes only that setting). The view gives no verdict of its own: its result is its children's.
//
// The configuration comes from the stored device choice of the audio quality configurations: none
// stored, the engine's default one (the routing interface, 9 rows x 4 columns); an alternative
// device, the alternative configuration, which is empty. Where alternative measurement devices
// exist and none has been chosen, the view hides its controls, shows "configurationNotSetLabel"
// and asks, once in its life, for the device-choice dialog ("NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ"
// on the "application" center); the dialog's closing notification refills the combo boxes (on
// OK) and restarts or stops streaming when the view is shown.
//
// Streaming follows visibility: it starts when the view is shown, stops when it is hidden. A
// sample-rate choice restarts it only while the view is shown, so that a refill while hidden (a
// device chosen on another page) does not take the device.
//
// Handler table (HandlerOwners.md): "NID_SELECTION_CHANGE" of the three combo boxes,
// "NID_ROUTING_MATRIX_CHANGED" of the panel, "NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED" of the
// "application" center; each handler returns 1. Creator: QZ::CreateControlT<QZ::LAudioRoutingTestView>.
// Message thread only; audio runs on the device's threads inside the engine.

#include "Panel/Engine/TestAppCommon/AudioRoutingTest.h"
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/ComboBox.h"

namespace QZ {

namespace AudioRoutingTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AudioRoutingTestView";
constexpr int kLineNoHandlerTable = 33;
constexpr int kLineNoSampleRateComboBox = 36;
constexpr int kLineNoFrequencyComboBox = 39;
constexpr int kLineNoLevelComboBox = 42;
constexpr int kLineNoAudioRoutingPanel = 49;
constexpr int kLineNoRoutingPanel = 52;
constexpr int kLineBindDialogClosed = 55;
constexpr int kLineNoEngine = 58;
constexpr int kLineNoNotSetLabel = 251;
constexpr const char* kNoHandlerTable = "Null Pointer : Failed to create notification handler";
constexpr const char* kNoSampleRateComboBox = "Null Pointer : Failed to find sampleRateComboBox";
constexpr const char* kNoFrequencyComboBox = "Null Pointer : Failed to find sineWaveFreqComboBox";
constexpr const char* kNoLevelComboBox = "Null Pointer : Failed to find sineWaveLevelComboBox";
constexpr const char* kNoAudioRoutingPanel = "Null Pointer : Failed to find audioRoutingPanel";
constexpr const char* kNoRoutingPanel = "Null Pointer : Failed to find routingPanel";
constexpr const char* kNoEngine = "Null Pointer : Failed to create LAudioRoutingTestEngine";
constexpr const char* kNoNotSetLabel = "Null Pointer : Cannot find child configurationNotSetLabel";
constexpr const char* kNotSetLabel = "configurationNotSetLabel";
constexpr const char* kItemFormat = "%g";
} // namespace AudioRoutingTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LAudioRoutingTestView : public LTestModuleView
{
public:
    LAudioRoutingTestView(LControl* parent, const String& name);
    // Lets go of the engine, which ends a running test.
    ~LAudioRoutingTestView() override;

    // The test view's Initialize, the handler table, the children and the engine (each missing
    // one thrown), then the combo boxes filled. Streaming does not start here.
    QZRESULT Initialize() override;
    // Shown: streaming (or the device-choice request); hidden: streaming stops. Nothing else.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LAudioRoutingTestView, QZ::LTestModuleView, mCreated)

    // The configuration of the stored device choice; refill puts its lists into the combo boxes
    // (item 0 selected in each). Where alternative devices exist, the controls or the notice are
    // shown by whether a choice is stored.
    virtual void UpdateControls(bool refill);
    // The panel's masks into the engine: the engine's result.
    virtual QZRESULT ApplyRoutingMatrix();

    // Stops, starts at the selected sample rate, then applies frequency, level and routing; the
    // first negative result, or the last.
    QZRESULT RestartStreaming();
    void StopStreaming();
    QZRESULT ApplySineFrequency();
    QZRESULT ApplySineLevel();

    // --- handlers (each returns 1) ---
    NotificationHandlerResultCode OnSampleRateSelected(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSineFrequencySelected(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSineLevelSelected(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnRoutingMatrixChanged(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnExternalDeviceDialogClosed(const RCPtr<LNotificationDistributor>& from,
                                                               const ConstRCPtr<LNotification>& notification);

    const RCPtr<LAudioRoutingTestEngine>& GetEngine() const { return mEngineRCPtr; }
    const RCPtr<LRoutingMatrixPanel>& GetRoutingPanel() const { return mRoutingPanelRCPtr; }
    bool IsConfigurationDialogRequested() const { return mConfigurationDialogRequested; }

private:
    // The routing configuration of the stored device choice.
    static AudioRoutingTestConfiguration CurrentConfiguration();
    // Whether streaming may start: no alternative device, or a device choice stored.
    static bool IsDeviceChoiceSettled();

    RCPtr<LNotificationHandler<LAudioRoutingTestView>> mNotificationHandlerRCPtr;
    RCPtr<LComboBox> mSampleRateComboBoxRCPtr;
    RCPtr<LComboBox> mSineWaveFrequencyComboBoxRCPtr;
    RCPtr<LComboBox> mSineWaveLevelComboBoxRCPtr;
    RCPtr<LRoutingMatrixPanel> mRoutingPanelRCPtr;
    RCPtr<LAudioRoutingTestEngine> mEngineRCPtr;
    bool mConfigurationDialogRequested = false;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LAudioRoutingTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
