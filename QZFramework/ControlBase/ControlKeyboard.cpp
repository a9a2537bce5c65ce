// QZ::LControl: keys on their way through the tree, the focus and its moves, tab order and the
// default edit commands.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace QZ {

using namespace ControlTexts;

namespace {

// Assertion lines of the keyboard code.
constexpr int kLineNoRootWindow = 1210;       // SetFocus in a tree without root window
constexpr int kLineNoFocusBranch = 1222;      // contains the focus but no child has or contains it
constexpr int kLineNoFocusTarget = 1236;      // focus targets below, but none found in tab order
constexpr int kLineCannotHold = 1244;         // has the focus but can no longer hold it
constexpr int kLineNoOtherBranch = 1262;      // marking: no other child held the focus
constexpr int kLineNotContains = 1280;        // OnFocusLost on a control without the focus
constexpr int kLineBranchFailed = 1286;       // a branch could not let the focus go
constexpr int kLineNotAChildTab = 1310;       // GetNextTabStop with a control that is not a child
constexpr int kLineNullKey = 1330;            // a key without parameter
constexpr int kLineSiblingPayload = 1352;     // the sibling-key payload is not a sibling key
constexpr int kLineOrderFailed = 1366;        // the receivers' order could not be built
constexpr int kLineOrderIndex = 1372;         // an order entry outside the registrations
constexpr int kLineOrderIncomplete = 1378;    // the order does not list every registration once
constexpr int kLineTabStepHidden = 1396;      // Tab from a control that is not visible and enabled
constexpr int kLineCanPerformEdit = 1420;     // CanPerformEdit not overridden
constexpr int kPerformEditLine = 1428;

// Compared against GetVirtualKey in IsTab, and used by OnTabKey to build the Tab key it passes one
// level out for Ctrl+Tab.
constexpr std::uint32_t kVirtualKeyTab = 9;
// Rows whose names start with this text and a dot hold the local hot keys; InitializeLocalHotKeys
// loads them with LoadHotKeys.
constexpr const char* kLocalHotKeyTable = "LHK";

bool IsTab(const KeyCode& key)
{
    // A negative code and a code without kFromVirtualKey are never Tab. The modifier bits are not
    // tested here, and OnTabKey reads kCtrl and kShift from the same code.
    return key.mCode >= 0 && (key.mCode & KeyCode::kFromVirtualKey) != 0 && key.GetVirtualKey() == kVirtualKeyTab;
}

} // namespace

// ---------------------------------------------------------------- focus tests

bool LControl::IsNotFocusableRecursive() const
{
    // Walks from this control up through its parents. Any mNotFocusable found on the way makes the
    // answer true. A control with mFocusInheritanceStop has its own flag checked and then ends the
    // walk, so its ancestors' flags do not count.
    for (const LControl* c = this; c != nullptr; c = c->mParent)
    {
        if (c->mNotFocusable)
            return true;
        if (c->mFocusInheritanceStop)
            break;
    }
    return false;
}

// A hidden, disabled or not-focusable control offers nothing. Otherwise the direct children are
// scanned from the last to the first, and the first focus target is returned. IsFocusTarget
// recurses, so a deeper focusable control makes its child qualify.
LControl* LControl::FindFocusableDescendant()
{
    if (!IsVisible(true) || !IsEnabled(true) || mNotFocusable)
        return nullptr;
    for (std::uint32_t i = mChildList.GetCount(); i-- > 0;)
    {
        LControl* child = mChildList.mChildren[i].Get();
        if (child->IsFocusTarget())
            return child;
    }
    return nullptr;
}

bool LControl::CanTakeFocus()
{
    // A control holds the focus itself only when none of its children can. A container with a
    // focusable child passes the focus down instead of keeping it.
    return IsVisible(true) && IsEnabled(true) && FindFocusableDescendant() == nullptr && !IsNotFocusableRecursive();
}

bool LControl::IsFocusTarget()
{
    // True for a control that can hold the focus itself or pass it to a child.
    return CanTakeFocus() || FindFocusableDescendant() != nullptr;
}

// Scans the children from the last to the first and returns the first one, other than skip, that
// holds or contains the focus.
LControl* LControl::FindFocusBranch(LControl* skip)
{
    for (std::uint32_t i = mChildList.GetCount(); i-- > 0;)
    {
        LControl* child = mChildList.mChildren[i].Get();
        if (child != skip && (child->mHasFocus || child->mContainsFocus))
            return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------- focus moves

QZRESULT LControl::SetFocus(bool forward)
{
    // Keeps a reference to this control for the whole call while the focus path around it is
    // rewritten.
    RCPtr<LControl> keep(this);
    // Already focused and still able to hold it: nothing changes, and 0 is returned.
    if (mHasFocus && CanTakeFocus())
        return 0;
    LRootWindow* root = FindRootWindow();
    // Before a control without the focus takes it, the focused control's ValidateInput can refuse
    // the move by returning 0. The test is repeated after validation, which may itself have moved
    // the focus here.
    if (!mHasFocus)
    {
        if (root == nullptr)
            LogAssertion(ControlTexts::kSourcePath, kLineNoRootWindow);
        else if (root->GetFocusedControl() && root->GetFocusedControl()->ValidateInput() == 0)
            return kResultFailed;
        if (mHasFocus && CanTakeFocus())
            return 0;
    }
    // Container case. If the focus is already below, the branch holding it gets the request when
    // it can still take the focus. Otherwise the children are tried in tab-stop order: from the
    // first one going forward, or from the last one going backward, until the walk returns to its
    // start or runs out.
    if (FindFocusableDescendant() != nullptr)
    {
        if (mContainsFocus)
        {
            LControl* branch = FindFocusBranch(nullptr);
            if (branch == nullptr)
            {
                LogAssertion(ControlTexts::kSourcePath, kLineNoFocusBranch);
                return kResultFailed;
            }
            if (branch->IsFocusTarget())
                return branch->SetFocus(forward);
        }
        const std::uint32_t count = mChildList.GetCount();
        // count is at least 1 here, because FindFocusableDescendant found a child, so count - 1
        // does not wrap.
        LControl* start = mChildList.GetAt(forward ? 0 : count - 1, kTabStopOrder);
        for (LControl* candidate = start; candidate != nullptr;)
        {
            if (candidate->IsFocusTarget())
                return candidate->SetFocus(forward);
            candidate = GetNextTabStop(candidate, !forward);
            if (candidate == start)
                break;
        }
        LogAssertion(ControlTexts::kSourcePath, kLineNoFocusTarget);
        return kResultFailed;
    }
    // Leaf case. A control that contained the focus takes it from its own branch. Otherwise
    // MarkAncestorFocused marks every ancestor and makes the branch that held the focus let it go.
    // The root window then records this control.
    if (CanTakeFocus())
    {
        QZRESULT result = 0;
        mHasFocus = true;
        if (mContainsFocus)
        {
            // The focus comes up from a descendant: its branch lets it go.
            mContainsFocus = false;
            LControl* branch = FindFocusBranch(nullptr);
            if (branch == nullptr)
            {
                LogAssertion(ControlTexts::kSourcePath, kLineNoFocusBranch);
                result = kResultFailed;
            }
            else
            {
                result = branch->OnFocusLost();
            }
        }
        else if (mParent != nullptr)
        {
            result = mParent->MarkAncestorFocused(this);
        }
        if (root != nullptr)
            root->SetFocusedControl(keep);
        UpdateConditions();
        return result;
    }
    if (mHasFocus)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineCannotHold);
        return kResultFailed;
    }
    // The control can neither hold nor pass the focus. The request goes to the top-level control
    // when that control holds or contains the focus; otherwise 1 is returned.
    LControl* top = GetTopLevelControl();
    if (top != this && (top->mHasFocus || top->mContainsFocus))
        return top->SetFocus(true);
    // A top-level control that contains the focus while nothing can take it has nowhere to hand
    // the request: the old focus path stays as it is, and the request ends here.
    if (top == this && mContainsFocus)
        return kResultFailed;
    return 1;
}

// Called up the parent chain when child takes the focus. On a control already on the focus path,
// the other branch that held the focus loses it, and that loss is what ends the climb. Otherwise
// the control is marked as containing the focus, drops the focus if it held it itself, or climbs
// further. 1 means success and 0 failure.
QZRESULT LControl::MarkAncestorFocused(LControl* child)
{
    if (mContainsFocus)
    {
        LControl* other = FindFocusBranch(child);
        if (other == nullptr)
        {
            LogAssertion(ControlTexts::kSourcePath, kLineNoOtherBranch);
            return 0;
        }
        if (other->OnFocusLost() != 1)
        {
            LogAssertion(ControlTexts::kSourcePath, kLineBranchFailed);
            return 0;
        }
        return 1;
    }
    RCPtr<LControl> keep(this);
    mContainsFocus = true;
    QZRESULT result = 1;
    if (mHasFocus)
        mHasFocus = false;
    else if (mParent != nullptr && mParent->MarkAncestorFocused(this) != 1)
        result = 0;
    UpdateConditions();
    return result;
}

// A control that holds the focus clears its flag and tells the root window. A control that only
// contains the focus clears its flag and passes the loss down its branch. It returns 1 on success,
// and 0 with a log when there is no branch or the branch fails.
QZRESULT LControl::OnFocusLost()
{
    RCPtr<LControl> keep(this);
    if (mHasFocus)
    {
        mHasFocus = false;
        UpdateConditions();
        if (LRootWindow* root = FindRootWindow())
            root->OnControlUnfocused(this);
        return 1;
    }
    if (!mContainsFocus)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNotContains);
        return 0;
    }
    mContainsFocus = false;
    LControl* branch = FindFocusBranch(nullptr);
    const QZRESULT result = branch != nullptr ? branch->OnFocusLost() : 0;
    UpdateConditions();
    if (result != 1)
    {
        LogAssertion(ControlTexts::kSourcePath, branch == nullptr ? kLineNoFocusBranch : kLineBranchFailed);
        return 0;
    }
    return 1;
}

// Pushes the focus down from the parent when the parent holds it and this control could hold or
// pass it.
void LControl::TakeFocusFromParent()
{
    if (mParent != nullptr && mParent->mHasFocus && IsFocusTarget())
        SetFocus(true);
}

// Climbs to the nearest control whose chain allows focus and asks it to take the focus. The
// outcome of SetFocus is not reported; the result is always 0.
QZRESULT LControl::RequestFocus(LControl*)
{
    if (!IsNotFocusableRecursive())
        SetFocus(true);
    else if (mParent != nullptr)
        mParent->RequestFocus(this);
    return 0;
}

// Without a layout only the flag is stored. With one, the sign of mTabStop carries the flag as
// well: negative means not focusable. For example, 3 becomes -3, 0 becomes -1, and -1 made
// focusable again becomes 1, not 0.
QZRESULT LControl::SetNotFocusable(bool notFocusable)
{
    if (!mLayout)
    {
        mNotFocusable = notFocusable;
        return 0;
    }
    std::int32_t& tab = mLayout->mTabStop;
    const bool signMatches = notFocusable ? tab < 0 : tab >= 0;
    if (mNotFocusable == notFocusable && signMatches)
        return 0;
    RCPtr<LControl> keep(this);
    mNotFocusable = notFocusable;
    // The stored sign keeps not focusable controls at the front of the tab-stop order.
    if (!signMatches)
        tab = tab == 0 ? -1 : -tab;
    if (mParent == nullptr)
        return 0;
    // The parent's list is marked changed so its tab-stop order is rebuilt with the new sign.
    mParent->mChildList.Touch();
    // A child that became a focus target under a focused parent takes the focus. A focused child
    // that became not focusable hands the focus back to the parent.
    if (IsFocusTarget() && mParent->mHasFocus)
        SetFocus(true);
    else if (notFocusable && mHasFocus)
        mParent->SetFocus(true);
    return 0;
}

// Steps cyclically through the parent's tab-stop order from current and returns the first visible,
// enabled child. It never returns current when there are two or more children, and returns nullptr
// when no other child qualifies. Example: with count 4, position 0 and a backward step of 1, ((0 -
// 1) % 4 + 4) % 4 = 3.
LControl* LControl::GetNextTabStop(LControl* current, bool backward)
{
    const std::int32_t position = IndexOfChild(current, kTabStopOrder);
    if (position < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNotAChildTab);
        return nullptr;
    }
    const std::int32_t count = static_cast<std::int32_t>(mChildList.GetCount());
    if (count == 1)
        return current->IsVisible(true) && current->IsEnabled(true) ? current : nullptr;
    for (std::int32_t step = 1; step < count; ++step)
    {
        const std::int32_t at = ((backward ? position - step : position + step) % count + count) % count;
        LControl* candidate = mChildList.GetAt(static_cast<std::uint32_t>(at), kTabStopOrder);
        if (candidate->IsVisible(true) && candidate->IsEnabled(true))
            return candidate;
    }
    return nullptr;
}

// ---------------------------------------------------------------- keys

QZRESULT LControl::OnKeyDown(const RCPtr<LKeyParam>& key)
{
    if (!key)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNullKey);
        return kResultInvalidArgument;
    }
    // A hidden or disabled control lets the key go on with 1 and does not pass it to its parent.
    if (!IsVisible(true) || !IsEnabled(true))
        return 1;
    RCPtr<LControl> keep(this);
    // The control's own sibling-key handler comes first: the copy is handed to the control itself
    // without a sender, so whichever class level bound a handler for it (local hot keys, a scroll
    // bar's keys) sees the key before the control's own key handling and before its siblings,
    // which skip the control as the key's sender.
    RCPtr<LSiblingKeyParam> sibling(new LSiblingKeyParam(key->mKey, RCPtr<IControl>(this)));
    ReceiveNotification(RCPtr<LNotificationDistributor>(),
                        ConstRCPtr<LNotification>(LNotification::Create(NID_SIBLING_KEY, RCPtr<LRefCountedObject>(sibling.Get()))));
    if (sibling->mResult == LSiblingKeyParam::kHandled)
        return 0;
    // The control's own key handling; any result other than 1 ends the key here as handled.
    if (ProcessKey(key) != 1)
        return 0;
    // The path's last entry is the control the key last came from. OnTabKey and the sibling-key
    // ordering use it as the source.
    key->mPath.Append(RCPtr<IControl>(this));
    LRootWindow* root = FindRootWindow();
    // Tab: a control with mWantsTab keeps it. Otherwise the parent moves the focus among its
    // children, and a top-level control hands the key to its root window.
    if (IsTab(key->mKey))
    {
        if (mWantsTab)
            return 0;
        if (mParent != nullptr)
            return mParent->OnTabKey(key);
        return root != nullptr ? root->OnTabKey(key) : 0;
    }
    // Other keys are offered to the siblings through the parent, then to the global hot keys.
    if (mParent != nullptr)
        return mParent->OnUnhandledChildKey(key);
    return ProcessGlobalKey(root, key);
}

// Uses the root window's global hot keys, or the application's when there is no root window. It
// returns 1 when neither exists.
QZRESULT LControl::ProcessGlobalKey(LRootWindow* root, const RCPtr<LKeyParam>& key)
{
    if (root != nullptr)
        return root->ProcessGlobalHotKey(key);
    IRootWindowApplication* application = LRootWindow::GetApplication();
    return application != nullptr ? application->ProcessGlobalHotKey(key) : 1;
}

QZRESULT LControl::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    if (NotifySiblingKey(key) == 0)
        return 0;
    return ProcessGlobalKey(FindRootWindow(), key);
}

// Serves both the copy OnKeyDown hands the control itself and the copies the parent distributes to
// siblings. On a match the key is marked kHandled first, and then the bound command is sent to
// this control as a notification whose payload is the same sibling-key object.
NotificationHandlerResultCode LControl::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                     const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* param =
        notification ? dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()) : nullptr;
    if (param == nullptr)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineSiblingPayload);
        return 1;
    }
    String command;
    if (IsVisible(true) && IsEnabled(true) && FindLocalHotKey(param->mKey, command))
    {
        param->mResult = LSiblingKeyParam::kHandled;
        RCPtr<LNotification> commandNotification =
            LNotification::Create(command.GetCString(), RCPtr<LRefCountedObject>(param));
        if (commandNotification)
            ReceiveNotification(RCPtr<LNotificationDistributor>(this), ConstRCPtr<LNotification>(commandNotification));
    }
    return 1;
}

// Snapshots the parent's sibling-key registrations, orders them with OrderSiblingKeyReceivers, and
// offers the key to each one in turn. The child that passed the key up is skipped. It returns 0 as
// soon as one receiver marks the key handled, and 1 when none does or nobody is registered.
QZRESULT LControl::NotifySiblingKey(const RCPtr<LKeyParam>& key)
{
    const RCPtr<LNotificationClientPool> pool = FindClientPool(InternNotificationId(NID_SIBLING_KEY));
    const std::int32_t count = pool ? pool->GetRegistrationCount() : 0;
    if (count == 0)
        return 1;
    std::vector<LNotificationClient*> receivers;
    std::vector<RCPtr<LNotificationRegisteredClientInfo>> registrations;
    for (std::int32_t i = 0; i < count; ++i)
    {
        registrations.push_back(pool->GetRegistrationAt(i));
        receivers.push_back(registrations.back() ? registrations.back()->GetClient().Get() : nullptr);
    }
    std::vector<std::uint32_t> order;
    if (OrderSiblingKeyReceivers(key, receivers, order) < 0)
        LogAssertion(ControlTexts::kSourcePath, kLineOrderFailed);
    const std::uint32_t pathCount = key->mPath.GetCount();
    const RCPtr<IControl> origin = pathCount > 0 ? key->mPath[pathCount - 1] : RCPtr<IControl>();
    RCPtr<LSiblingKeyParam> sibling(new LSiblingKeyParam(key->mKey, origin));
    RCPtr<LNotification> notification =
        LNotification::Create(NID_SIBLING_KEY, RCPtr<LRefCountedObject>(sibling.Get()));
    RCPtr<LNotificationDistributor> self(this);
    const LNotificationClient* originClient = dynamic_cast<const LNotificationClient*>(origin.Get());
    // The order is read from its end. Example: children at tab positions 0 to 3, origin at 1, none
    // flagged. The order [2, 3, 0, 1] is walked as 1 (skipped origin), 0, 3, 2, i.e. backward from
    // the origin around the tab order. Flagged leading entries come last.
    for (std::size_t k = order.size(); k-- > 0;)
    {
        const std::uint32_t index = order[k];
        if (index >= receivers.size())
        {
            LogAssertion(ControlTexts::kSourcePath, kLineOrderIndex);
            continue;
        }
        if (receivers[index] == nullptr || receivers[index] == originClient)
            continue;
        receivers[index]->ReceiveNotification(self, ConstRCPtr<LNotification>(notification));
        if (sibling->mResult == LSiblingKeyParam::kHandled)
            return 0;
    }
    return 1;
}

QZRESULT LControl::OrderSiblingKeyReceivers(const RCPtr<LKeyParam>& key, const std::vector<LNotificationClient*>& receivers,
                                            std::vector<std::uint32_t>& order)
{
    struct Entry
    {
        std::int64_t key;
        std::uint32_t index;
        bool notFocusableOrForeign;
    };
    std::vector<Entry> entries;
    // Receivers that are not this control's children get keys below any int32 tab position. The
    // keys are taken from a running counter, so stable sorting keeps them in registration order.
    std::int64_t foreign = std::numeric_limits<std::int32_t>::min();
    for (std::uint32_t i = 0; i < receivers.size(); ++i)
    {
        LControl* control = dynamic_cast<LControl*>(receivers[i]);
        // Only direct children get their tab-stop position; -1 marks anything else as foreign.
        const std::int32_t position = control != nullptr && control->mParent == this ? IndexOfChild(control, kTabStopOrder) : -1;
        if (position < 0)
            entries.push_back({foreign++ - (std::int64_t{1} << 32), i, true});
        else
            entries.push_back({position, i, control->mNotFocusable});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const std::uint32_t pathCount = key->mPath.GetCount();
    LControl* origin = pathCount > 0 ? dynamic_cast<LControl*>(key->mPath[pathCount - 1].Get()) : nullptr;
    const std::int64_t originPosition = origin != nullptr ? IndexOfChild(origin, kTabStopOrder) : -1;
    order.clear();
    std::size_t lead = 0;
    // The leading run of foreign or not-focusable entries goes first in the order. Not-focusable
    // children sort to the front of the tab-stop order because their stored tab stop is negative.
    while (lead < entries.size() && entries[lead].notFocusableOrForeign)
        order.push_back(entries[lead++].index);
    // Entries after the origin's position come next, then those at or before it. An origin that is
    // not a child has position -1, so all children fall into the first group.
    for (std::size_t i = lead; i < entries.size(); ++i)
        if (entries[i].key > originPosition)
            order.push_back(entries[i].index);
    for (std::size_t i = lead; i < entries.size(); ++i)
        if (entries[i].key <= originPosition)
            order.push_back(entries[i].index);
    // Sorted, the order must read 0, 1, ... n - 1, so each registration appears exactly once.
    std::vector<std::uint32_t> check(order);
    std::sort(check.begin(), check.end());
    for (std::uint32_t i = 0; i < check.size(); ++i)
        QZ_ASSERT(check[i] == i && check.size() == receivers.size(), ControlTexts::kSourcePath,
            kLineOrderIncomplete);
    return 0;
}

QZRESULT LControl::OnTabKey(const RCPtr<LKeyParam>& key)
{
    RCPtr<LControl> keep(this);
    LRootWindow* root = FindRootWindow();
    auto passUp = [&](const RCPtr<LKeyParam>& up) -> QZRESULT {
        if (mParent != nullptr)
            return mParent->OnTabKey(up);
        return root != nullptr ? root->OnTabKey(up) : 0;
    };
    // Ctrl+Tab builds a fresh Tab key that keeps only Shift. Its path names this control, and it
    // is passed up, so the focus moves among this control's siblings instead of its children.
    if ((key->mKey.mCode & KeyCode::kCtrl) != 0)
    {
        // Ctrl+Tab leaves this level: a Tab made here climbs one level further out.
        RCPtr<LKeyParam> up(new LKeyParam(
            KeyCode(VirtualKey(kVirtualKeyTab), (key->mKey.mCode & KeyCode::kShift) != 0 ? kModifierShift : 0), 0));
        up->mPath.Append(RCPtr<IControl>(this));
        return passUp(up);
    }
    const bool backward = (key->mKey.mCode & KeyCode::kShift) != 0;
    const std::uint32_t pathCount = key->mPath.GetCount();
    // The source must be a direct child; otherwise the key is dropped with 0.
    LControl* source = pathCount > 0 ? dynamic_cast<LControl*>(key->mPath[pathCount - 1].Get()) : nullptr;
    if (source == nullptr || source->mParent != this)
        return 0;
    const std::int32_t sourcePosition = IndexOfChild(source, kTabStopOrder);
    LControl* current = source;
    for (LControl* next = GetNextTabStop(source, backward);;)
    {
        // No other stop here. A key from outside ends with 0; any other key is passed up so the
        // focus can leave this container.
        if (next == nullptr || next == source)
        {
            if (key->mFromOutside != 0)
                return 0;
            key->mPath.Append(RCPtr<IControl>(this));
            return passUp(key);
        }
        // A key from inside also leaves the container when the step wraps past the end of the
        // order. Example: with three children and the source at index 2 going forward, next is at
        // 0, and 0 <= 2 counts as a wrap.
        if (key->mFromOutside == 0)
        {
            const std::int32_t at = IndexOfChild(next, kTabStopOrder);
            const bool wrapped = backward ? at > sourcePosition : at <= sourcePosition;
            if (wrapped)
            {
                key->mPath.Append(RCPtr<IControl>(this));
                return passUp(key);
            }
        }
        // The direction is passed on, so a container entered backward starts from its last child.
        if (next->IsFocusTarget())
        {
            next->SetFocus(!backward);
            return 0;
        }
        // After the first step, current comes from GetNextTabStop, which only returns visible,
        // enabled children. Only a hidden or disabled source can trigger this.
        if (!current->IsVisible(true) || !current->IsEnabled(true))
            LogAssertion(ControlTexts::kSourcePath, kLineTabStepHidden);
        current = next;
        next = GetNextTabStop(next, backward);
    }
}

// ---------------------------------------------------------------- local hot keys

void LControl::InitializeLocalHotKeys()
{
    // Nothing is loaded without a string table. mHasLocalHotKeys is set when some row named with
    // the table prefix maps to a key that has a non-empty command. Only then, and only with a
    // handler object, is OnSiblingKey registered: on the parent for the siblings' keys, and
    // directly for the copy from OnKeyDown.
    if (!mStringTable)
        return;
    mLocalHotKeys.LoadHotKeys(mStringTable, kLocalHotKeyTable);
    const std::string prefix = std::string(kLocalHotKeyTable) + ".";
    for (const auto& row : mStringTable->GetStrings())
        if (std::strncmp(row.first.GetCString(), prefix.c_str(), prefix.size()) == 0 &&
            *mLocalHotKeys.GetCommandForKey(KeyCodeFromText(row.second)) != '\0')
            mHasLocalHotKeys = true;
    if (!mHasLocalHotKeys || !mNotificationHandlerRCPtr)
        return;
    if (mParent != nullptr)
        mNotificationHandlerRCPtr->AddHandler(&LControl::OnSiblingKey, RCPtr<LNotificationDistributor>(mParent),
                                              NID_SIBLING_KEY);
    // The copy of each key that OnKeyDown hands the control itself.
    mNotificationHandlerRCPtr->AddDirectHandler(&LControl::OnSiblingKey, NID_SIBLING_KEY);
}

bool LControl::FindLocalHotKey(const KeyCode& key, String& command) const
{
    const char* found = mLocalHotKeys.GetCommandForKey(key);
    // A missing or empty command means the key has no local binding.
    if (found == nullptr || *found == '\0')
        return false;
    command = String(found);
    return true;
}

// ---------------------------------------------------------------- edit commands

LControl* LControl::FindEditTarget()
{
    // Returns the nearest control, starting with this one and going up through its parents, whose
    // SupportsEdit is true; nullptr when none is.
    if (SupportsEdit())
        return this;
    return mParent != nullptr ? mParent->FindEditTarget() : nullptr;
}

bool LControl::CanPerformEdit(std::int32_t)
{
    // This version logs the call and reports every edit unavailable.
    LogAssertion(ControlTexts::kSourcePath, kLineCanPerformEdit);
    return false;
}

QZRESULT LControl::PerformEdit(std::int32_t)
{
    // This version throws a logic error naming itself, so any control that reaches it without its
    // own PerformEdit stops here.
    ThrowLogicError(ExceptionText(kLogicErrorKind, "LControl::PerformEdit must be overridden",
        ControlTexts::kSourcePath, kPerformEditLine));
}

} // namespace QZ
