// QZ::LControl: keys, the focus and its moves, tab order and the default edit commands.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace ControlTexts;

QZRESULT LControl::SetFocus(bool)
{
    LControl* top = GetTopLevelControl();
    std::vector<RCPtr<LControl>> all;
    top->CollectDescendants(all);
    all.push_back(RCPtr<LControl>(top));
    for (const RCPtr<LControl>& c : all)
    {
        const bool has = c.Get() == this;
        const bool contains = IsDescendantOf(c.Get());
        if (c->mHasFocus != has || c->mContainsFocus != contains)
        {
            c->mHasFocus = has;
            c->mContainsFocus = contains;
            c->UpdateConditions();
        }
    }
    return 0;
}

QZRESULT LControl::SetNotFocusable(bool notFocusable)
{
    mNotFocusable = notFocusable;
    return 0;
}

QZRESULT LControl::OnKeyDown(const RCPtr<LKeyParam>&) { return 0; }
QZRESULT LControl::OnFocusLost() { return 1; }
LControl* LControl::FindFocusableDescendant() { return nullptr; }
QZRESULT LControl::RequestFocus(LControl*) { return 0; }
LControl* LControl::GetNextTabStop(LControl*, bool) { return nullptr; }
QZRESULT LControl::NotifySiblingKey(const RCPtr<LKeyParam>&) { return 1; }
QZRESULT LControl::OnUnhandledChildKey(const RCPtr<LKeyParam>&) { return 1; }
QZRESULT LControl::OnTabKey(const RCPtr<LKeyParam>&) { return 1; }
QZRESULT LControl::OrderSiblingKeyReceivers(const RCPtr<LKeyParam>&, const std::vector<LNotificationClient*>&,
                                            std::vector<std::uint32_t>&)
{
    return 0;
}
bool LControl::CanTakeFocus() { return false; }
bool LControl::IsFocusTarget() { return false; }
bool LControl::IsNotFocusableRecursive() const { return mNotFocusable; }
LControl* LControl::FindEditTarget() { return nullptr; }
bool LControl::CanPerformEdit(std::int32_t) { return false; }
QZRESULT LControl::PerformEdit(std::int32_t) { return kResultFailed; }
QZRESULT LControl::MarkAncestorFocused(LControl*) { return 1; }
LControl* LControl::FindFocusBranch(LControl*) { return nullptr; }
NotificationHandlerResultCode LControl::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                     const ConstRCPtr<LNotification>&)
{
    return static_cast<NotificationHandlerResultCode>(1);
}

} // namespace QZ
