// The panel: sibling keys handed on to its children, unhandled keys and Tab navigation passed up.
#include "QZFramework/Controls/Panel.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace PanelTexts;

LPanel::LPanel(LControl* parent, const String& name)
    : LScrollView(parent, name)
{
}

LPanel::~LPanel() = default;

QZRESULT LPanel::Initialize()
{
    const QZRESULT base = LScrollView::Initialize();
    if (base < 0)
    {
        LogAssertion(PanelTexts::kSourcePath, PanelTexts::kLineInitialize);
        return base;
    }
    // A panel without a parent has no one whose sibling keys it can subscribe to, so it stops here
    // without a handler table.
    if (GetParent() == nullptr)
        return 0;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LPanel>>(new LNotificationHandler<LPanel>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, PanelTexts::kSourcePath, PanelTexts::kLineNoHandlerTable);
    const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
        &LPanel::OnSiblingKey, RCPtr<LNotificationDistributor>(GetParent()), NID_SIBLING_KEY, 0);
    // Any result other than 0 counts as a failure, a positive one included.
    if (bound != 0)
    {
        // The panel goes on without its siblings' keys.
        gDebugTracer.TraceLine(-1, kFailedResultFormat, ResultCodeToString(bound).c_str());
        LogAssertion(PanelTexts::kSourcePath, PanelTexts::kLineSubscription);
        return kResultFailed;
    }
    return 0;
}

NotificationHandlerResultCode LPanel::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* offered =
        dynamic_cast<LSiblingKeyParam*>(const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
    if (offered == nullptr)
        return 1;
    // The offered key is copied into a new LKeyParam for the subscribers; NotifySiblingKey returns
    // 0 when one of them took it, and that is stored as kHandled.
    RCPtr<LKeyParam> key(new LKeyParam(offered->mKey, 1));
    offered->mResult = NotifySiblingKey(key) == 0 ? LSiblingKeyParam::kHandled : 1;
    return 1;
}

QZRESULT LPanel::ProcessKey(const RCPtr<LKeyParam>& key)
{
    // Without mKeepTabInside, every key is left to others by returning 1.
    if (!mKeepTabInside || !key)
        return 1;
    const KeyCode& code = key->mKey;
    // With keep-inside on, a Tab without Ctrl is swallowed by returning 0 after a trace line,
    // while Ctrl+Tab still passes through.
    if (code.GetVirtualKey() != kTabKey || (code.mCode & KeyCode::kCtrl) != 0)
        return 1;
    gDebugTracer.TraceLine(-1, kSwallowedTabFormat, ModifierFlags(code.mCode, code.mSideBits));
    return 0;
}

QZRESULT LPanel::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    // The panel's own sibling-key subscribers get the key first; only a result of exactly 1,
    // meaning not taken, lets it go on up.
    if (NotifySiblingKey(key) != 1)
        return 0;
    if (LControl* parent = GetParent())
    {
        // The panel appends itself to the key's path before passing it up, so OnTabKey at the next
        // level reads it as the child the key came from.
        key->mPath.Append(RCPtr<IControl>(this));
        return parent->OnUnhandledChildKey(key);
    }
    // At the top of its tree a panel hands the key to the global hot keys only.
    return ProcessGlobalHotKey(key->mKey);
}

LControl* LPanel::GetNextTabStop(LControl* current, bool backward)
{
    LControl* next = LControl::GetNextTabStop(current, backward);
    // A nested panel not in keep-inside mode must not wrap around. next and current are compared
    // by their index in kTabStopOrder: going forward from index 3 back to 0 is a wrap and gives
    // nullptr, so OnTabKey passes the key up to the parent.
    if (next == nullptr || current == nullptr || GetParent() == nullptr || mKeepTabInside)
        return next;
    const std::int32_t from = IndexOfChild(current, kTabStopOrder);
    const std::int32_t to = IndexOfChild(next, kTabStopOrder);
    const bool wrapped = backward ? to >= from : to <= from;
    return wrapped ? nullptr : next;
}

QZRESULT LPanel::OnTabKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    // keep holds a reference to the panel for the rest of the call while the focus moves.
    RCPtr<LControl> keep(this);
    const std::int32_t code = key->mKey.mCode;
    const bool backward = (code & KeyCode::kShift) != 0;
    // Ctrl+Tab skips navigation here and goes straight up the tree.
    if ((code & KeyCode::kCtrl) == 0)
    {
        const std::uint32_t count = key->mPath.GetCount();
        // The last path entry is the child the Tab came through; with an empty path, current is
        // null.
        LControl* current = count > 0 ? dynamic_cast<LControl*>(key->mPath[count - 1].Get()) : nullptr;
        LControl* next = GetNextTabStop(current, backward);
        while (next != nullptr)
        {
            if (next == current)
            {
                // Reaching the start again means a full loop. Without keep-inside the key goes up.
                // With it, when that child holds the focus, the focus moves to the child's next
                // inner tab stop after its focused grandchild.
                if (!mKeepTabInside)
                    break;
                if (next->ContainsFocus())
                {
                    // Wrapped back to the child holding the focus: move on inside it.
                    LControl* focused = nullptr;
                    ChildControlList& children = next->GetChildren();
                    for (std::uint32_t i = 0; i < children.GetCount() && focused == nullptr; ++i)
                        if (children.GetAt(i)->HasFocus() || children.GetAt(i)->ContainsFocus())
                            focused = children.GetAt(i);
                    if (LControl* inner = next->GetNextTabStop(focused, backward))
                        inner->SetFocus(!backward);
                }
                return 0;
            }
            if (next->CanTakeFocus() || next->FindFocusableDescendant() != nullptr)
            {
                next->SetFocus(!backward);
                return 0;
            }
            if (current != nullptr && (!current->IsVisible(true) || !current->IsEnabled(true)))
                LogAssertion(PanelTexts::kSourcePath, kLineTabCandidate);
            // A control that cannot take focus, and has no focusable descendant, is stepped over,
            // and the search goes on from it.
            current = next;
            next = GetNextTabStop(next, backward);
        }
    }
    // Tab navigation that found nothing here, and every Ctrl+Tab, climbs to the parent with this
    // panel appended to the path.
    key->mPath.Append(RCPtr<IControl>(this));
    if (LControl* parent = GetParent())
        return parent->OnTabKey(key);
    return 1;
}

std::uint32_t LPanel::ModifierFlags(std::int32_t code, std::uint32_t side)
{
    struct Row
    {
        std::int32_t keyBit;
        std::uint32_t flag;
        std::uint32_t sideA;
        std::uint32_t flagA;
        std::uint32_t sideB;
        std::uint32_t flagB;
    };
    static constexpr Row kRows[] = {
        {KeyCode::kShift, 0x8, 0x1, 0x10, 0x2, 0x20},
        {KeyCode::kCtrl, 0x1, 0x4, 0x2, 0x8, 0x4},
        {KeyCode::kAlt, 0x40, 0x10, 0x80, 0x20, 0x100},
        {KeyCode::kCmd, 0x200, 0x40, 0x400, 0x80, 0x800},
    };
    std::uint32_t flags = 0;
    // A negative code gives no flags at all.
    if (code < 0)
        return 0;
    // Each row maps one modifier bit to its flag, and only when that modifier is set are its two
    // side bits mapped to their own flags. For example, Shift with side bit 0x2 gives 0x8 | 0x20 =
    // 0x28, and Ctrl with no side bits gives 0x1.
    for (const Row& row : kRows)
    {
        if ((code & row.keyBit) == 0)
            continue;
        flags |= row.flag;
        if ((side & row.sideA) != 0)
            flags |= row.flagA;
        if ((side & row.sideB) != 0)
            flags |= row.flagB;
    }
    if ((code & KeyCode::kFifth) != 0)
        flags |= 0x1000;
    return flags;
}

} // namespace QZ
