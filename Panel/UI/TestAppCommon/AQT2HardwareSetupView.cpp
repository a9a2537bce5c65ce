// The set-up panel of the audio quality page.
#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"

namespace QZ {

template void CreateControlT<AQT2::LHardwareSetupView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace HardwareSetupViewTexts;

std::string HardwareSetupTextKey(std::int32_t configurationIndex, std::int32_t alternativeDevice)
{
    // The index is counted from 1 and widened so that the +1 cannot overflow. For example,
    // configuration 0 with device -1 gives "LABEL_CONFIGURATION_1", and configuration 2 with
    // device 1 gives "LABEL_CONFIGURATION_3_DEVICE_3".
    std::string key = kConfigurationKeyPrefix + std::to_string(static_cast<long long>(configurationIndex) + 1);
    if (alternativeDevice >= 0)
        key += kDeviceKeyPart + std::to_string(static_cast<long long>(alternativeDevice) + kDeviceNumberOffset);
    return key;
}

LHardwareSetupView::LHardwareSetupView(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LHardwareSetupView::~LHardwareSetupView() = default;

QZRESULT LHardwareSetupView::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    mInfoLabelRCPtr = RequireChild<LLabel>(*this, kInfoLabel, kCannotFindChild, kSourcePath, kLineNoInfoLabel);
    mMessageLabelRCPtr =
        RequireChild<LLabel>(*this, kMessageLabel, kCannotFindChild, kSourcePath, kLineNoMessageLabel);
    mControlsLabelRCPtr =
        RequireChild<LLabel>(*this, kControlsLabel, kCannotFindChild, kSourcePath, kLineNoControlsLabel);
    // The panel starts with no message and shows configuration 0.
    SetMessage(String());
    SetConfiguration(0);
    return base;
}

void LHardwareSetupView::SetConfiguration(std::int32_t configurationIndex)
{
    // Without the info or controls label nothing changes.
    if (!mInfoLabelRCPtr || !mControlsLabelRCPtr)
        return;
    RCPtr<LControl> keep(this);
    // The picture's look number is the configuration index itself.
    mControlsLabelRCPtr->SelectLook(configurationIndex);
    // The device is read from the provider at each call. A negative index leaves the device part
    // out of the key.
    const std::int32_t device = ConfigurationProvider::GetInstance().ReadAlternativeConfigurationIndex();
    const std::string key = HardwareSetupTextKey(configurationIndex, device);
    mInfoLabelRCPtr->SetText(mInfoLabelRCPtr->GetCreateParam(String(key.c_str())));
}

void LHardwareSetupView::SetMessage(const String& text)
{
    if (mMessageLabelRCPtr)
        mMessageLabelRCPtr->SetText(text);
}

} // namespace AQT2
} // namespace QZ
