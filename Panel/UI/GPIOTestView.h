#pragma once
// QZ::LGPIOTestView: a diagnostic page with three toggle buttons named after three audio switches
// of the unit: phantom power, XLR ground lift and TRS attenuator ("TestApp.Diagnostic.GPIOTestView",
// CreateControlT<QZ::LGPIOTestView>). A tap flips the tapped button's checked state, taken from
// its value when the click is handled, so a button that sets its own value on a click is flipped
// back. The states live in the buttons only: nothing reads them and nothing switches hardware from
// them. The buttons are no test modules, so the page's result stays untested. Message thread only.

#include "Panel/UI/TestAppCommon/TestModuleView.h"

namespace QZ {

class LButton;

namespace GPIOTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/GPIOTestView";
constexpr int kLineNoHandlerTable = 25;
constexpr int kLineNoPhantomPower = 28;
constexpr int kLineRegisterPhantomPower = 29;
constexpr int kLineNoXLRGroundLift = 32;
constexpr int kLineRegisterXLRGroundLift = 33;
constexpr int kLineNoTRSAttenuator = 36;
constexpr int kLineRegisterTRSAttenuator = 37;
constexpr const char* kPhantomPowerButton = "togglePhantomPowerButton";
constexpr const char* kXLRGroundLiftButton = "toggleXLRGroundLiftButton";
constexpr const char* kTRSAttenuatorButton = "toggleTRSAttenuatorButton";
} // namespace GPIOTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LGPIOTestView : public LTestModuleView
{
public:
    LGPIOTestView(LControl* parent, const String& name);
    ~LGPIOTestView() override;

    // The test view's Initialize, the handler table, then each button looked up and bound in turn;
    // a missing button or a refused binding throws.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LGPIOTestView, QZ::LTestModuleView, mCreated)

    // --- handlers: each flips its own button; 1 ---
    NotificationHandlerResultCode OnTogglePhantomPowerClick(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnToggleXLRGroundLiftClick(const RCPtr<LNotificationDistributor>& from,
                                                             const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnToggleTRSAttenuatorClick(const RCPtr<LNotificationDistributor>& from,
                                                             const ConstRCPtr<LNotification>& notification);

private:
    using Handler = NotificationHandlerResultCode (LGPIOTestView::*)(const RCPtr<LNotificationDistributor>&,
                                                                     const ConstRCPtr<LNotification>&);
    RCPtr<LButton> BindButton(const char* name, Handler handler, int lineMissing, int lineRegister);
    static void Toggle(LButton* button);

    RCPtr<LNotificationHandler<LGPIOTestView>> mNotificationHandlerRCPtr;
    RCPtr<LButton> mPhantomPowerButtonRCPtr;
    RCPtr<LButton> mXLRGroundLiftButtonRCPtr;
    RCPtr<LButton> mTRSAttenuatorButtonRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LGPIOTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
