#pragma once
// QZ::AQT2::LHardwareSetupView: the panel of the audio quality page that tells the operator how to
// cable and set up the unit and the measuring interface for one configuration: "controlsLabel"
// shows the configuration's picture (its look number is the configuration index), "infoLabel" the
// configuration's set-up text, and "messageLabel" a free message (the hints of failed subtests).
//
// The set-up text of configuration i is the skin's creation parameter "LABEL_CONFIGURATION_<i+1>"
// of "infoLabel"; while an alternative measurement device d is chosen it is
// "LABEL_CONFIGURATION_<i+1>_DEVICE_<d+2>" (d + 2 also numbers that device's settings file).
// Showing and hiding the panel is its owner's business.
//
// Creator: QZ::CreateControlT<QZ::AQT2::LHardwareSetupView> (look
// "TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView"). Message thread only.

#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>
#include <string>

namespace QZ {
namespace AQT2 {

namespace HardwareSetupViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2HardwareSetupView";
constexpr const char* kInfoLabel = "infoLabel";
constexpr const char* kMessageLabel = "messageLabel";
constexpr const char* kControlsLabel = "controlsLabel";
constexpr int kLineNoInfoLabel = 33;
constexpr int kLineNoMessageLabel = 36;
constexpr int kLineNoControlsLabel = 39;
constexpr const char* kConfigurationKeyPrefix = "LABEL_CONFIGURATION_";
constexpr const char* kDeviceKeyPart = "_DEVICE_";
// The device number in the key is the alternative device's index plus this.
constexpr std::int32_t kDeviceNumberOffset = 2;
} // namespace HardwareSetupViewTexts

// The creation-parameter key of a configuration's set-up text (device -1: the default device).
std::string HardwareSetupTextKey(std::int32_t configurationIndex, std::int32_t alternativeDevice);

class LHardwareSetupView : public LPanel
{
public:
    LHardwareSetupView(LControl* parent, const String& name);
    ~LHardwareSetupView() override;

    // The panel's Initialize, the three labels (a missing one throws "Runtime Error : Null
    // Pointer : Cannot find child <name>"), then an empty message and configuration 0.
    QZRESULT Initialize() override;

    // The picture and set-up text of the configuration, for the device chosen now (read from the
    // settings at every call). A key the skin lacks is asserted and shows an empty text.
    void SetConfiguration(std::int32_t configurationIndex);
    // The message, shown as given (line feeds included).
    void SetMessage(const String& text);

private:
    RCPtr<LLabel> mInfoLabelRCPtr;
    RCPtr<LLabel> mMessageLabelRCPtr;
    RCPtr<LLabel> mControlsLabelRCPtr;
};

} // namespace AQT2

extern template void CreateControlT<AQT2::LHardwareSetupView>(RCPtr<IControl>&, IControl*,
                                                              const RCPtr<LControlDescriptor>&);

} // namespace QZ
