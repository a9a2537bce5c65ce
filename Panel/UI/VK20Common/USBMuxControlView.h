#pragma once
// QZ::LUSBMuxControlView: the diagnostic page that shows the position of the board's USB
// multiplexer ("internal", "external", or "unknown" when the state cannot be read) and switches it
// by hand ("TestApp.Diagnostic.USBMuxControlView", CreateControlT<QZ::LUSBMuxControlView>). It runs
// no test and keeps no state: the position is read from the board at Initialize, after every press
// of the button and whenever the focus enters the page. A press switches only a known position.
// Message thread only; the switch runs synchronously in the click handler.

#include "Panel/UI/TestAppCommon/TestModuleView.h"

namespace QZ {

class LButton;
class LLabel;

namespace USBMuxControlViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/USBMuxControlView";
constexpr int kLineNoHandlerTable = 23;
constexpr int kLineNoToggleButton = 26;
constexpr int kLineRegisterToggle = 27;
constexpr int kLineNoStateLabel = 30;
constexpr const char* kTraceActivates = "USB MUX CONTROL page activates";
constexpr const char* kTraceDeactivates = "USB MUX CONTROL page deactivates";
} // namespace USBMuxControlViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LUSBMuxControlView : public LTestModuleView
{
public:
    LUSBMuxControlView(LControl* parent, const String& name);
    ~LUSBMuxControlView() override;

    // The focus entering the page refreshes the label; both ways are traced.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The test view's Initialize, the handler table, the button and the label (a missing one
    // throws), then the label shows the position.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LUSBMuxControlView, QZ::LTestModuleView, mCreated)

    // Switches a known position to the other one, then shows the position read back. 1.
    NotificationHandlerResultCode OnToggleUSBMuxButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                              const ConstRCPtr<LNotification>& notification);
    void UpdateStateLabel();

private:
    RCPtr<LNotificationHandler<LUSBMuxControlView>> mNotificationHandlerRCPtr;
    RCPtr<LButton> mToggleButtonRCPtr;
    RCPtr<LLabel> mStateLabelRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LUSBMuxControlView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
