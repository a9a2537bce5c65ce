#pragma once
// QZ::LMultiDeviceAudioRoutingTestView: streams audio between several audio devices at once
// through the multi-device routing engine: its sources (the sine generator and device inputs, one
// per row) go to its destinations (device outputs, one per column) as the routing matrix panel
// says, with combo boxes for the sample rate, the sine frequency and the sine level. Streaming
// runs while the view is active (it has the focus or contains the focused control) and stops when
// it loses both; each activation, and each sample-rate choice while active, restarts it from
// scratch. When it cannot start, the matrix is disabled and "errorLabel" (optional) says so. The
// view gives no verdict of its own.
//
// QZ::LXQ36MultiDeviceAudioRoutingTestView: the unit's form. Around the base it prepares the unit
// when it becomes active (eleven MIDI messages to the control surface, the USB multiplexer to
// external, the USB audio gadget, whose audio device is one of the streaming devices) and undoes
// that when it is left. A focus move between the page and its own child is a new activation for
// streaming, but the unit is prepared once per active period: the gadget is enabled once and
// disabled only when this view enabled it. The gadget's texts and USB ids come from the
// application settings ("AppSettings.ini"), with made-up defaults.
//
// Handler tables (HandlerOwners.md): "NID_SELECTION_CHANGE" from the three combo boxes and
// "NID_ROUTING_MATRIX_CHANGED" from the panel; each handler returns 1.
// Creators: QZ::CreateControlT of both classes. Message thread only; audio runs in the engine.

#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingEngine.h"
#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingTestConfiguration.h"
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/Label.h"

#include <cstdint>

namespace QZ {

namespace MultiDeviceAudioRoutingTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView";
constexpr int kLineNoHandlerTable = 41;
constexpr int kLineNoSampleRateComboBox = 44;
constexpr int kLineNoFrequencyComboBox = 47;
constexpr int kLineNoLevelComboBox = 50;
constexpr int kLineNoAudioRoutingPanel = 57;
constexpr int kLineNoRoutingPanel = 60;
constexpr int kLineNoEngine = 66;
constexpr int kLineConfigurationWhileShown = 90; // SetConfiguration while the view is shown (our own line)
constexpr const char* kNoHandlerTable = "Null Pointer : Failed to create notification handler";
constexpr const char* kNoSampleRateComboBox = "Null Pointer : Failed to find sampleRateComboBox";
constexpr const char* kNoFrequencyComboBox = "Null Pointer : Failed to find sineWaveFreqComboBox";
constexpr const char* kNoLevelComboBox = "Null Pointer : Failed to find sineWaveLevelComboBox";
constexpr const char* kNoAudioRoutingPanel = "Null Pointer : Failed to find audioRoutingPanel";
constexpr const char* kNoRoutingPanel = "Null Pointer : Failed to find routingPanel";
constexpr const char* kNoEngine = "Null Pointer : Failed to create LMultiDeviceAudioRoutingEngine";
constexpr const char* kStreamingFailed = "Something went wrong, audio streaming initialization was not successful.";
constexpr const char* kTraceActivates = "LMultiDeviceAudioRoutingTestView activates";
constexpr const char* kTraceDeactivates = "LMultiDeviceAudioRoutingTestView deactivates";
constexpr const char* kTraceXQ36Activates = "LXQ36MultiDeviceAudioRoutingTestView activates";
constexpr const char* kTraceXQ36Deactivates = "LXQ36MultiDeviceAudioRoutingTestView deactivates";
constexpr double kDefaultMatchTolerance = 2.220446049250313e-15;
// The control surface's messages on activation, in order.
constexpr const char* kControlSurfaceMessages[] = {"8F2800", "8F2900", "8F2A00", "8F2B00", "8F2C00", "8F2D00",
                                                   "BF2000", "BF2100", "BF2200", "B00A00", "B10A00"};
// The gadget: settings of "AppSettings.ini" and their made-up defaults.
constexpr const char* kGadgetManufacturerKey = "UAC2GadgetManufacturer";
constexpr const char* kGadgetProductKey = "UAC2GadgetProduct";
constexpr const char* kGadgetVendorIdKey = "UAC2GadgetVendorID";
constexpr const char* kGadgetProductIdKey = "UAC2GadgetProductID";
constexpr const char* kDefaultGadgetManufacturer = "QZ Test Instruments";
constexpr const char* kDefaultGadgetProduct = "QZ Two-Deck Controller";
constexpr std::int32_t kDefaultGadgetVendorId = 0x7E51;
constexpr std::int32_t kDefaultGadgetProductId = 0x0036;
constexpr int kGadgetSampleSize = 3;
constexpr unsigned kGadgetCaptureChannels = 2;
constexpr unsigned kGadgetPlaybackChannels = 2;
constexpr int kGadgetSampleRate = 44100;
} // namespace MultiDeviceAudioRoutingTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LMultiDeviceAudioRoutingTestView : public LTestModuleView
{
public:
    LMultiDeviceAudioRoutingTestView(LControl* parent, const String& name);
    // Stops and lets go of the devices.
    ~LMultiDeviceAudioRoutingTestView() override;

    // The test view's Initialize, then the handler table, the children and the engine (each
    // missing one thrown; "errorLabel" is optional). Streaming is not started here.
    QZRESULT Initialize() override;
    // The base's, then the combo boxes filled again.
    void ProcessRootWindowAquired() override;
    // Gaining the focus or the focus inside: restart; losing one of them: stop.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMultiDeviceAudioRoutingTestView, QZ::LTestModuleView, mCreated)

    // Copies the configuration and fills the combo boxes; while the view is shown it asserts and
    // changes nothing.
    void SetConfiguration(const MultiDeviceAudioRoutingTestConfiguration& configuration);
    const MultiDeviceAudioRoutingTestConfiguration& GetConfiguration() const { return mConfiguration; }

    QZRESULT RestartStreaming();
    void StopStreaming();
    // The selected frequency (level) into the engine's generator: the engine's result.
    QZRESULT ApplySineFrequency();
    QZRESULT ApplySineLevel();
    // The panel's matrix into the engine: the engine's result.
    QZRESULT ApplyRoutingMatrix();
    // Whether the view has the focus or contains the focused control.
    bool IsActive() const;

    // --- handlers (each returns 1) ---
    NotificationHandlerResultCode OnSampleRateSelected(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSineFrequencySelected(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSineLevelSelected(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnRoutingMatrixChanged(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);

    const RCPtr<LMultiDeviceAudioRoutingEngine>& GetEngine() const { return mEngineRCPtr; }
    const RCPtr<LRoutingMatrixPanel>& GetRoutingPanel() const { return mRoutingPanelRCPtr; }

protected:
    enum class FocusChange
    {
        kNone,
        kActivation,
        kDeactivation,
    };
    // Activation is tested first: gaining either bit counts as activation.
    static FocusChange ClassifyFocusChange(const LConditionsParam& conditions);
    void FillComboBoxes();

    RCPtr<LNotificationHandler<LMultiDeviceAudioRoutingTestView>> mNotificationHandlerRCPtr;
    RCPtr<LComboBox> mSampleRateComboBoxRCPtr;
    RCPtr<LComboBox> mSineWaveFrequencyComboBoxRCPtr;
    RCPtr<LComboBox> mSineWaveLevelComboBoxRCPtr;
    RCPtr<LRoutingMatrixPanel> mRoutingPanelRCPtr;
    RCPtr<LLabel> mErrorLabelRCPtr;
    MultiDeviceAudioRoutingTestConfiguration mConfiguration;
    RCPtr<LMultiDeviceAudioRoutingEngine> mEngineRCPtr;
};

class LXQ36MultiDeviceAudioRoutingTestView : public LMultiDeviceAudioRoutingTestView
{
public:
    using LMultiDeviceAudioRoutingTestView::LMultiDeviceAudioRoutingTestView;
    ~LXQ36MultiDeviceAudioRoutingTestView() override;

    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;

    bool IsGadgetEnabled() const { return mGadgetEnabled; }

private:
    void PrepareUnit();
    void ReleaseUnit();

    bool mGadgetEnabled = false; // this view enabled the gadget and switched the multiplexer
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LMultiDeviceAudioRoutingTestView>(RCPtr<IControl>&, IControl*,
                                                                      const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LXQ36MultiDeviceAudioRoutingTestView>(RCPtr<IControl>&, IControl*,
                                                                          const RCPtr<LControlDescriptor>&);

} // namespace QZ
