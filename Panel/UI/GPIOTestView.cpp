// The GPIO diagnostic page: three buttons that flip their own checked state.
#include "Panel/UI/GPIOTestView.h"

#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <string>

namespace QZ {

using namespace GPIOTestViewTexts;

// Explicit instantiation of the creator declared extern in the header, so the factory function for
// this page is emitted in this file.
template void CreateControlT<LGPIOTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LGPIOTestView::LGPIOTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LGPIOTestView::~LGPIOTestView() = default;

QZRESULT LGPIOTestView::Initialize()
{
    // The test view's own set-up runs first, and a negative result is returned before any button
    // is looked up or bound.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    // The handler table must exist before the buttons are bound, because BindButton registers
    // every click on it through mNotificationHandlerRCPtr.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LGPIOTestView>>(new LNotificationHandler<LGPIOTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    // The buttons are bound one after another. A throw from one leaves the later fields empty,
    // while the buttons bound before it stay stored.
    mPhantomPowerButtonRCPtr = BindButton(kPhantomPowerButton, &LGPIOTestView::OnTogglePhantomPowerClick,
                                          kLineNoPhantomPower, kLineRegisterPhantomPower);
    mXLRGroundLiftButtonRCPtr = BindButton(kXLRGroundLiftButton, &LGPIOTestView::OnToggleXLRGroundLiftClick,
                                           kLineNoXLRGroundLift, kLineRegisterXLRGroundLift);
    mTRSAttenuatorButtonRCPtr = BindButton(kTRSAttenuatorButton, &LGPIOTestView::OnToggleTRSAttenuatorClick,
                                           kLineNoTRSAttenuator, kLineRegisterTRSAttenuator);
    return base;
}

// Looks the child up by name, or throws "Cannot find child <name>" with lineMissing. It then
// registers the handler for left clicks coming from that button, and a refused registration throws
// with lineRegister. The button is returned so that the caller can keep it for Toggle.
RCPtr<LButton> LGPIOTestView::BindButton(const char* name, Handler handler, int lineMissing, int lineRegister)
{
    RCPtr<LButton> button = BoardPageSupport::RequireChild<LButton>(
        this, name, (std::string("Cannot find child ") + name).c_str(), kSourcePath, lineMissing);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(handler, RCPtr<LNotificationDistributor>(button.Get()),
                                                        NID_LEFT_CLICK, 0),
                  kSourcePath, lineRegister);
    return button;
}

void LGPIOTestView::Toggle(LButton* button)
{
    if (button == nullptr)
        return;
    // A value of 0.5 or more counts as checked. For example, 1.0 is checked and becomes unchecked,
    // and 0.0 becomes checked. A button that has already changed its own value for this click is
    // therefore flipped back.
    const bool checked = button->GetValue() >= 0.5;
    button->SetChecked(!checked);
}

NotificationHandlerResultCode LGPIOTestView::OnTogglePhantomPowerClick(const RCPtr<LNotificationDistributor>&,
                                                                       const ConstRCPtr<LNotification>&)
{
    Toggle(mPhantomPowerButtonRCPtr.Get());
    // Each handler answers 1 whether or not its button was set.
    return 1;
}

NotificationHandlerResultCode LGPIOTestView::OnToggleXLRGroundLiftClick(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    Toggle(mXLRGroundLiftButtonRCPtr.Get());
    return 1;
}

NotificationHandlerResultCode LGPIOTestView::OnToggleTRSAttenuatorClick(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    Toggle(mTRSAttenuatorButtonRCPtr.Get());
    return 1;
}

} // namespace QZ
