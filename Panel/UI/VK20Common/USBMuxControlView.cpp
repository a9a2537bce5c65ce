// The USB mux page: the position read from the board, switched by hand.
#include "Panel/UI/VK20Common/USBMuxControlView.h"

#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {

using namespace USBMuxControlViewTexts;
using namespace BoardPageSupport;

// Shows and switches the board's USB multiplexer from a diagnostic page. Initialize finds the
// toggle button and the state label, binds the button's click to OnToggleUSBMuxButtonClicked and
// shows the current position. The click handler switches the position and reads it again, and
// OnConditionsChanged reads it again when the page gains focus. The position is read back from the
// board each time rather than kept in a field.
template void CreateControlT<LUSBMuxControlView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LUSBMuxControlView::LUSBMuxControlView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LUSBMuxControlView::~LUSBMuxControlView() = default;

QZRESULT LUSBMuxControlView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LUSBMuxControlView>>(new LNotificationHandler<LUSBMuxControlView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                USBMuxControlViewTexts::kSourcePath, USBMuxControlViewTexts::kLineNoHandlerTable)
                .c_str());
    mToggleButtonRCPtr = RequireChild<LButton>(this, "toggleUSBMuxButton", "Cannot find child toggleUSBMuxButton",
                                               USBMuxControlViewTexts::kSourcePath, kLineNoToggleButton);
    // A failed registration throws with the toggle's line tag.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LUSBMuxControlView::OnToggleUSBMuxButtonClicked,
                                                        RCPtr<LNotificationDistributor>(mToggleButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  USBMuxControlViewTexts::kSourcePath, kLineRegisterToggle);
    mStateLabelRCPtr = RequireChild<LLabel>(this, "usbMuxStateLabel", "Cannot find child usbMuxStateLabel",
                                            USBMuxControlViewTexts::kSourcePath, kLineNoStateLabel);
    UpdateStateLabel();
    // Returns the base's result, which here is non-negative.
    return base;
}

NotificationHandlerResultCode LUSBMuxControlView::OnToggleUSBMuxButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                              const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // -1 stands for a position not read; only internal and external are switched.
    int state = -1;
    // A position that cannot be read is not known: there is no "other" one to switch to.
    if (VK20::GetUSBMuxState(state) && (state == VK20::kUSBMuxInternal || state == VK20::kUSBMuxExternal))
        VK20::SetUSBMuxState(state == VK20::kUSBMuxInternal ? VK20::kUSBMuxExternal : VK20::kUSBMuxInternal);
    // The label shows whatever the board reports afterwards, whether or not the switch took.
    UpdateStateLabel();
    return 1;
}

void LUSBMuxControlView::UpdateStateLabel()
{
    // A failed read leaves -1, which is converted to text as it stands.
    int state = -1;
    VK20::GetUSBMuxState(state);
    String text;
    VK20::USBMuxStateToString(state, text);
    ShowInLabel(mStateLabelRCPtr.Get(), text);
}

void LUSBMuxControlView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions)
    {
        const std::int32_t active = kHasFocus | kContainsFocus;
        // Bits set in the new conditions and not the old ones, within the two focus flags: old 0
        // and new kHasFocus give gained equal to kHasFocus.
        const std::int32_t gained = conditions->mNewConditions & ~conditions->mOldConditions & active;
        const std::int32_t lost = conditions->mOldConditions & ~conditions->mNewConditions & active;
        // When a gain and a loss happen together, for example one focus flag set and the other
        // cleared, only the activation is traced and the label refreshed.
        if (gained != 0)
        {
            gDebugTracer.TraceLine(-1, USBMuxControlViewTexts::kTraceActivates);
            UpdateStateLabel();
        }
        else if (lost != 0)
        {
            gDebugTracer.TraceLine(-1, USBMuxControlViewTexts::kTraceDeactivates);
        }
    }
    // The base sees every change, whether focus-related or not.
    LTestModuleView::OnConditionsChanged(conditions);
}

} // namespace QZ
