// QZ::LControl: the control's data, its child list and orders, the tree operations, the creation
// protocol, destruction, value and text.
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QZ {

using namespace ControlTexts;

namespace {

// The two failure results used in this file: bad argument for a null or unknown child or an
// invalid range, and failed for duplicate names, missing arguments and leftover references.
constexpr QZRESULT kControlBadArgument = static_cast<QZRESULT>(0x80000003);
constexpr QZRESULT kControlFailed = static_cast<QZRESULT>(0x80000008);

// Strips only space, tab, CR and LF from both ends, so "  true\n" becomes "true".
String Trimmed(const String& text)
{
    const char* s = text.GetCString();
    const char* end = s + std::strlen(s);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (s < end && isSpace(*s))
        ++s;
    while (end > s && isSpace(end[-1]))
        --end;
    return String(std::string(s, end).c_str());
}

// Returns whether the key exists and writes value only in that case. value becomes true only when
// the trimmed text is exactly "true", so "TRUE" or "1" give false. Without a table or key, the
// caller's default stays in value.
bool IsTrueParam(const RCPtr<LStringTable>& table, const char* key, bool& value)
{
    String text;
    if (!table || !table->Lookup(key, text))
        return false;
    value = Trimmed(text) == "true";
    return true;
}

} // namespace

// ---------------------------------------------------------------- child list

LControl::ChildControlList::ChildControlList(LControl* owner)
    : mOwner(owner)
{
}

LControl::ChildControlList::~ChildControlList() = default;

// Sorts by tab stop, with a child that has no layout counting as 0; equal stops fall back to
// storage index. Stops {2, 0, 2} give the order 1, 0, 2.
bool LControl::ChildControlList::TabStopComparer::operator()(std::uint32_t a, std::uint32_t b) const
{
    const std::int32_t ta = list->mChildren[a]->mLayout ? list->mChildren[a]->mLayout->mTabStop : 0;
    const std::int32_t tb = list->mChildren[b]->mLayout ? list->mChildren[b]->mLayout->mTabStop : 0;
    return ta != tb ? ta < tb : a < b;
}

// Z-order keys in turn: clipped children come first (a child without a layout counts as clipped),
// then fewer docked axes (0 to 2), then mZOrder, then storage index. Unclipped and docked children
// therefore come later in z order.
bool LControl::ChildControlList::ZOrderComparer::operator()(std::uint32_t a, std::uint32_t b) const
{
    const LLayoutDescriptor* la = list->mChildren[a]->mLayout.Get();
    const LLayoutDescriptor* lb = list->mChildren[b]->mLayout.Get();
    const bool ca = la ? la->mClipToParent : true;
    const bool cb = lb ? lb->mClipToParent : true;
    if (ca != cb)
        return ca;
    auto docked = [](const LLayoutDescriptor* l) {
        return l ? int(l->mPosition[0].mIsDocked) + int(l->mPosition[1].mIsDocked) : 0;
    };
    if (docked(la) != docked(lb))
        return docked(la) < docked(lb);
    const std::int32_t za = la ? la->mZOrder : 0;
    const std::int32_t zb = lb ? lb->mZOrder : 0;
    return za != zb ? za < zb : a < b;
}

// The two orders are cached per generation, and Add and Remove bump the generation. A change to
// tab stops or z-order keys that does not bump the generation leaves stale orders in use.
void LControl::ChildControlList::RebuildOrders()
{
    if (mBuiltGeneration == mGeneration)
        return;
    const std::uint32_t n = mChildren.GetCount();
    mTabOrder.resize(n);
    mZOrder.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        mTabOrder[i] = mZOrder[i] = i;
    // stable_sort with an index tie-break makes both orders deterministic for equal keys.
    std::stable_sort(mTabOrder.begin(), mTabOrder.end(), TabStopComparer{this});
    std::stable_sort(mZOrder.begin(), mZOrder.end(), ZOrderComparer{this});
    mBuiltGeneration = mGeneration;
}

// An index past the end or an order outside storage to tab-stop throws. Storage order is read
// directly, without rebuilding the cached orders.
LControl* LControl::ChildControlList::GetAt(std::uint32_t index, std::int32_t order)
{
    if (index >= mChildren.GetCount() || order < kStorageOrder || order > kTabStopOrder)
        ThrowRuntimeError(ExceptionText("Runtime Error", "", ControlTexts::kSourcePath, kLineGetAt).c_str());
    if (order == kStorageOrder)
        return mChildren[index].Get();
    RebuildOrders();
    return mChildren[(order == kZOrder ? mZOrder : mTabOrder)[index]].Get();
}

// Matches by pointer, searching from the last child; returns the storage index or -1.
std::int32_t LControl::ChildControlList::IndexOf(const LControl* child) const
{
    for (std::int32_t i = static_cast<std::int32_t>(mChildren.GetCount()) - 1; i >= 0; --i)
        if (mChildren[static_cast<std::uint32_t>(i)].Get() == child)
            return i;
    return -1;
}

// Null children are rejected, and so is a name already taken by a sibling. The child's share (its
// own unclipped count, plus 1 if it is itself unclipped) is added to the owner and every ancestor.
// For example, adding an unclipped child with 2 unclipped descendants raises every ancestor by 3.
QZRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    if (!child)
        return kControlBadArgument;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
    {
        if (mChildren[i]->mName == child->mName)
        {
            LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineDuplicateName);
            return kControlFailed;
        }
    }
    const std::int32_t share = child->mUnclippedDescendants + (child->mLayout && !child->mLayout->mClipToParent ? 1 : 0);
    for (LControl* c = mOwner; c != nullptr; c = c->mParent)
        c->mUnclippedDescendants += share;
    // mParent is a plain back pointer; the reference held in mChildren is what keeps the child
    // alive.
    child->mParent = mOwner;
    mChildren.Append(child);
    ++mGeneration;
    return 0;
}

// Mirrors Add: the same share is subtracted from every ancestor and the parent is cleared. The
// list's reference moves into the local removed, and the owner hears of the removal through
// OnChildRemoved with the former storage index. The caller's child pointer keeps the control alive
// through all of this.
std::int32_t LControl::ChildControlList::Remove(const RCPtr<LControl>& child)
{
    const std::int32_t index = IndexOf(child.Get());
    if (index < 0)
        return -1;
    const std::int32_t share = child->mUnclippedDescendants + (child->mLayout && !child->mLayout->mClipToParent ? 1 : 0);
    for (LControl* c = mOwner; c != nullptr; c = c->mParent)
        c->mUnclippedDescendants -= share;
    child->mParent = nullptr;
    RCPtr<LControl> removed;
    mChildren.RemoveAt(static_cast<std::uint32_t>(index), removed);
    ++mGeneration;
    mOwner->OnChildRemoved(child.Get(), index);
    return index;
}

// Returns 1 when the name is unchanged and fails when another child already has it. After the
// rename, any position or size reference to the old name in the layouts of siblings stored after
// this child is rewritten, so those rules keep pointing at the same control.
QZRESULT LControl::ChildControlList::RenameChild(LControl* child, const String& name)
{
    const std::int32_t index = IndexOf(child);
    if (index < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNotAChild);
        return kControlBadArgument;
    }
    if (child->mName == name)
        return 1;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
    {
        if (mChildren[i]->mName == name)
        {
            LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineDuplicateName);
            return kControlFailed;
        }
    }
    const String old = child->mName;
    child->mName = name;
    for (std::uint32_t i = static_cast<std::uint32_t>(index) + 1; i < mChildren.GetCount(); ++i)
    {
        LLayoutDescriptor* layout = mChildren[i]->mLayout.Get();
        if (layout == nullptr)
            continue;
        for (int axis = 0; axis < 2; ++axis)
        {
            if (layout->mPosition[axis].mReferenceName == old)
                layout->mPosition[axis].mReferenceName = name;
            if (layout->mSize[axis].mReferenceName == old)
                layout->mSize[axis].mReferenceName = name;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- construction

LControl::LControl(LControl* parent, const String& name)
    : mName(name)
    , mConditions(new LConditionsParam(0, 0, 0.0, 0.0))
    , mChildList(this)
{
    // The tree operations hold the control while they work; during construction no caller holds
    // it yet, so the count is raised by hand around the join.
    RefCount.Increment();
    if (parent != nullptr)
        SetParent(parent);
    RefCount.Decrement();
    // The string table is looked up only after the control has joined its parent, keyed by parent
    // and name. With no factory set the control has no table, so LABEL and TOOLTIP lookups find
    // nothing.
    if (Factory() != nullptr)
        mStringTable = Factory()->GetControlStringTable(parent, name);
}

// The children point back at their parent without counting it, so that a parent held only by its
// children goes; a child that outlives its parent is left without one.
LControl::~LControl()
{
    for (std::uint32_t i = 0; i < mChildList.mChildren.GetCount(); ++i)
        if (mChildList.mChildren[i])
            mChildList.mChildren[i]->mParent = nullptr;
}

// One factory shared by every control, null until it is set through the returned reference. While
// it is null, CreateSubControls and GetOrCreateChild create nothing.
LControlFactory*& LControl::Factory()
{
    static LControlFactory* factory = nullptr;
    return factory;
}

QZRESULT LControl::RemoveContainedReferences()
{
    // Children that listen to this control (sibling keys) hold registrations here that count on
    // this control: they are asked to let go before the control checks its references.
    NotifyClientsOfShutdown();
    ReleaseMenuItemUpdater();
    return LNotificationClient::RemoveContainedReferences();
}

// The host always comes from the top-level control, so a subtree whose top has no host gets null.
IControlHost* LControl::GetHost()
{
    return GetTopLevelControl()->mHost;
}

void LControl::DeliverNow(const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // Pointer moves, hover and condition changes come at the pointer's rate and most controls
    // have no clients: nothing is made for nobody.
    if (GetRegisteredClientCount() == 0)
        return;
    // Create may return null; in that case nothing is distributed.
    RCPtr<LNotification> notification = LNotification::Create(id, payload);
    if (notification)
        DistributeNotification(notification);
}

// ---------------------------------------------------------------- creation

QZRESULT LControl::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return kControlBadArgument;
    // mCreated separates the first application during creation from a later skin change. Only the
    // skin change keeps the old visibility, enabled state and children.
    const bool skinChange = mCreated;
    bool oldVisible = true;
    bool oldEnabled = true;
    if (skinChange && mLayout)
    {
        oldVisible = mLayout->mIsVisible;
        oldEnabled = mLayout->mEnabled;
        // Clipping is switched on while the old layout is still in place. The new layout's
        // unclipped state is counted up the tree again further down.
        SetClipToParent(true);
    }
    if (!skinChange)
        QZ_ASSERT(mPendingRemovals.GetCount() == 0, ControlTexts::kSourcePath, kLinePendingRemovals);

    mDescriptor = descriptor;
    // The layout is cloned, so edits to this control's layout never touch the descriptor, which
    // may be shared. With no layout descriptor a default layout is used.
    mLayout = descriptor->mLayoutDescriptor ? descriptor->mLayoutDescriptor->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    if (mParent == nullptr && mRootWindow != nullptr)
        mLayout->mIsVisible = true;
    if (skinChange && mParent == nullptr && mRootWindow != nullptr)
    {
        // The new skin may want another window size for the same content.
        const RectT<int> window = mRootWindow->GetWindowRect();
        // The window keeps its origin and is offered the control's current size. Only an answer of
        // 1 resizes it, after rounding; for example 320.6 × 240.4 becomes 321 × 240.
        const RectT<double> offered(window.x, window.y, mRect.width, mRect.height);
        if (ShouldResizeWindow(offered) == 1)
            mRootWindow->SetWindowBounds(RectT<int>(window.x, window.y, RoundToInt(mRect.width), RoundToInt(mRect.height)));
    }

    if (skinChange)
    {
        // The enabled state survives the skin change. For visibility, the old value is put back
        // first and the new wish is then applied through SetVisible, so the change goes through
        // SetVisible's own handling.
        mLayout->mEnabled = oldEnabled;
        if (mLayout->mIsVisible != oldVisible)
        {
            const bool wanted = mLayout->mIsVisible;
            mLayout->mIsVisible = oldVisible;
            SetVisible(wanted);
        }
        // An explicit NOT_FOCUSABLE entry wins; without one, a negative tab stop makes the control
        // not focusable.
        bool notFocusable = false;
        if (!IsTrueParam(descriptor->mCreateParams, "NOT_FOCUSABLE", notFocusable))
            notFocusable = mLayout->mTabStop < 0;
        SetNotFocusable(notFocusable);
    }

    ResolveLooksFromDescriptor();
    if (const LSkinDescriptor* skin = descriptor->mSkinDescriptor.Get())
    {
        mFontInheritsFromParent = skin->mFontInheritsFromParent;
        mFontSizeRelativeFromSkin = skin->mFontSizeIsRelative;
        // No font at all (no parent font, no default) leaves the looks without one: texts are
        // then neither measured nor drawn.
        SetFont(skin->mFontName, skin->mFontStyle, skin->mFontSizeIsRelative, skin->mFontSize);
    }

    if (skinChange)
    {
        // Setting a placeholder first makes the text differ, so SetTextInternal pushes the same
        // text into the new looks and the window title.
        const String text = mText;
        mText = "~";
        SetTextInternal(text, false);
    }
    else if (mStringTable)
    {
        // On first creation the string table's LABEL, if there is one, becomes the text, with no
        // relayout.
        String label;
        if (mStringTable->Lookup("LABEL", label))
            SetTextInternal(label, false);
    }

    if (!mLayout->mClipToParent && mParent != nullptr)
        AdjustUnclippedUpwards(1);

    // The children are set aside while the control's own rectangle is computed afresh.
    std::vector<RCPtr<LControl>> setAside;
    // Children are removed last to first and each is inserted at the front, so setAside ends up in
    // storage order. Remove keeps the unclipped counts right while the children are out of the
    // list.
    while (mChildList.GetCount() > 0)
    {
        RCPtr<LControl> child(mChildList.mChildren[mChildList.GetCount() - 1]);
        mChildList.Remove(child);
        setAside.insert(setAside.begin(), child);
    }
    // The rectangle and every look size are zeroed so that RecalculateLayout computes the
    // control's own size from scratch, without children.
    mRect = RectT<double>();
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            mLooks[i]->SetSize(0, 0);
    RecalculateLayout();

    // First application: look 0 is selected, the new conditions become the old ones, fresh
    // conditions and the last pointer position are recorded, and the children go back in their
    // original order without any descriptor being applied to them.
    if (!skinChange)
    {
        SelectLook(0);
        mConditions->mOldConditions = mConditions->mNewConditions;
        mConditions->mNewConditions = ComputeConditions();
        mConditions->mX = mLastPointer.x;
        mConditions->mY = mLastPointer.y;
        for (const RCPtr<LControl>& child : setAside)
            mChildList.Add(child);
        return 0;
    }

    // On a skin change, each sub-control named in the new descriptor is matched by name with a
    // child that was set aside. AddChildControl then re-adds it in the descriptor's order and
    // applies its sub-descriptor, which carries the skin change down the tree.
    mApplyingDescriptor = true;
    for (std::uint32_t i = 0; i < descriptor->mSubControls.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor>& sub = descriptor->mSubControls[i];
        auto found = std::find_if(setAside.begin(), setAside.end(),
                                  [&](const RCPtr<LControl>& c) { return c->mName == sub->mName; });
        // A sub-control with no matching child is acceptable only if it is marked DEFER_CREATE.
        if (found == setAside.end())
        {
            // Deferred sub-controls that were never made are not an error.
            bool deferred = false;
            IsTrueParam(sub->mCreateParams, "DEFER_CREATE", deferred);
            QZ_ASSERT(deferred, ControlTexts::kSourcePath, kLineSkinChangeChild);
            continue;
        }
        RCPtr<LControl> child = *found;
        setAside.erase(found);
        AddChildControl(child, sub);
    }
    // Children the new skin no longer names are detached.
    QZ_ASSERT(setAside.empty(), ControlTexts::kSourcePath, kLineSkinChangeChild);
    for (const RCPtr<LControl>& left : setAside)
        left->Detach();
    mApplyingDescriptor = false;
    // If removals were queued while the children were re-added, the layout is computed once more.
    if (mPendingRemovals.GetCount() > 0)
        RecalculateLayout();
    RecalculateChildrenFrom(0);
    UpdateConditions();
    PostInitialize();
    mChildList.Touch();
    // Both axes get the default position and a client-relative size of 1.0, replacing whatever the
    // skin set.
    if (mParent == nullptr && mRootWindow != nullptr)
    {
        // A window's top-level control fills its client area whatever the skin placed.
        for (int axis = 0; axis < 2; ++axis)
        {
            mLayout->mPosition[axis] = LLayoutDescriptor::PositionSpec();
            mLayout->mSize[axis] = LLayoutDescriptor::SizeSpec();
            mLayout->mSize[axis].mReference = LLayoutDescriptor::kSizeClient;
            mLayout->mSize[axis].mRel = 1.0f;
        }
    }
    // Only a top-level control that has a host relayouts and repaints here.
    if (mParent == nullptr && GetHost() != nullptr)
    {
        RecalculateLayout();
        InvalidateAll();
    }
    return 0;
}

// All children are removed first, even when the descriptor is null and the call then fails. The
// factory is expected to attach each new control to this one, which is asserted; the child list
// holds the only reference kept here.
QZRESULT LControl::CreateSubControls(const RCPtr<LControlDescriptor>& descriptor)
{
    while (mChildList.GetCount() > 0)
        mChildList.Remove(RCPtr<LControl>(mChildList.mChildren[mChildList.GetCount() - 1]));
    if (!descriptor)
        return kControlBadArgument;
    for (std::uint32_t i = 0; i < descriptor->mSubControls.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor>& sub = descriptor->mSubControls[i];
        bool deferred = false;
        if (IsTrueParam(sub->mCreateParams, "DEFER_CREATE", deferred) && deferred)
            continue;
        if (Factory() == nullptr)
            continue;
        RCPtr<IControl> created;
        Factory()->CreateControl(created, sub, this);
        LControl* control = dynamic_cast<LControl*>(created.Get());
        QZ_ASSERT(
            control == nullptr || control->mParent == this, ControlTexts::kSourcePath, kLineSubControlParent);
    }
    RecalculateLayout();
    return 0;
}

// Order matters: the notification handler exists before the create parameters are applied. The
// result is always 0, and a failing ApplyCreateParams only raises an assertion.
QZRESULT LControl::Initialize()
{
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LControl>>(new LNotificationHandler<LControl>(this));
    const QZRESULT result = ApplyCreateParams();
    QZ_ASSERT(result >= 0, ControlTexts::kSourcePath, kLineCreationStep);
    if (mStringTable)
        mStringTable->Lookup("TOOLTIP", mToolTipText);
    InitializeLocalHotKeys();
    return 0;
}

// INITIAL_VALUE is parsed with strtod ("0.25" gives 0.25, unparsable text gives 0.0), and SetValue
// then keeps it within 0 to 1. A missing USE_PARENT_TOOLTIP or WANTS_TAB entry leaves the member
// unchanged.
QZRESULT LControl::ApplyCreateParams()
{
    const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
    String text;
    if (params && params->Lookup("INITIAL_VALUE", text))
        SetValue(std::strtod(text.GetCString(), nullptr));
    bool notFocusable = false;
    if (!IsTrueParam(params, "NOT_FOCUSABLE", notFocusable))
        notFocusable = mLayout && mLayout->mTabStop < 0;
    SetNotFocusable(notFocusable);
    IsTrueParam(params, "USE_PARENT_TOOLTIP", mUseParentToolTip);
    IsTrueParam(params, "WANTS_TAB", mWantsTab);
    return 0;
}

// The teardown runs in order: shutdown notices, the menu updater, the children, the handler, the
// registrations. Success requires no contained references and the caller holding the single
// remaining reference; otherwise the call logs and fails, but the teardown already done stays
// done.
QZRESULT LControl::Destroy()
{
    NotifyClientsOfShutdown();
    ReleaseMenuItemUpdater();
    while (mChildList.GetCount() > 0)
        mChildList.Remove(RCPtr<LControl>(mChildList.mChildren[mChildList.GetCount() - 1]));
    if (mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LControl>>();
    UnregisterAll();
    if (ContainedRefCount.Get() != 0 || RefCount.Get() != 1)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineDestroyReferences);
        return kControlFailed;
    }
    return 0;
}

// Made on first request and then returned on every later call.
const RCPtr<LMenuItemUpdater>& LControl::EnsureMenuItemUpdater()
{
    if (!mOwnMenuItemUpdaterRCPtr)
        mOwnMenuItemUpdaterRCPtr = RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(this));
    return mOwnMenuItemUpdaterRCPtr;
}

void LControl::ReleaseMenuItemUpdater()
{
    // Menus may still hold the updater: they find its link cleared.
    if (!mOwnMenuItemUpdaterRCPtr)
        return;
    mOwnMenuItemUpdaterRCPtr->Destroy();
    mOwnMenuItemUpdaterRCPtr = RCPtr<LMenuItemUpdater>();
}

// Reads the control's string table, not the descriptor's create parameters. A missing key logs and
// gives an empty string.
String LControl::GetCreateParam(const String& key) const
{
    String value;
    if (!mStringTable || !mStringTable->Lookup(key, value))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineCreateParam);
        return String();
    }
    return value;
}

// ---------------------------------------------------------------- tree

RCPtr<LControl> LControl::FindChildByName(const String& name) const
{
    // Add keeps sibling names unique, so at most one child matches.
    for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
    {
        const RCPtr<LControl>& child = mChildList.mChildren[static_cast<std::uint32_t>(i)];
        if (child->mName == name)
            return child;
    }
    return RCPtr<LControl>();
}

LControl* LControl::GetTopLevelControl()
{
    LControl* control = this;
    while (control->mParent != nullptr)
        control = control->mParent;
    return control;
}

LRootWindow* LControl::GetRootWindow()
{
    return GetTopLevelControl()->mRootWindow;
}

bool LControl::IsDescendantOf(const LControl* control) const
{
    for (const LControl* c = mParent; c != nullptr; c = c->mParent)
        if (c == control)
            return true;
    return false;
}

// Depth-first preorder in storage order. A with children B (which has child C) and D gives B, C,
// D.
std::int32_t LControl::CollectDescendants(std::vector<RCPtr<LControl>>& list)
{
    list.clear();
    std::function<void(LControl*)> walk = [&](LControl* control) {
        for (std::uint32_t i = 0; i < control->mChildList.GetCount(); ++i)
        {
            list.push_back(control->mChildList.mChildren[i]);
            walk(control->mChildList.mChildren[i].Get());
        }
    };
    walk(this);
    return static_cast<std::int32_t>(list.size());
}

// Children are visited last to first. Each matching child is followed by the matches beneath it,
// in reversed order.
std::int32_t LControl::FindDescendantsByName(const String& name, std::vector<RCPtr<LControl>>& list)
{
    list.clear();
    for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
    {
        const RCPtr<LControl> child = mChildList.mChildren[static_cast<std::uint32_t>(i)];
        if (child->mName == name)
            list.push_back(child);
        std::vector<RCPtr<LControl>> below;
        child->FindDescendantsByName(name, below);
        list.insert(list.end(), below.rbegin(), below.rend());
    }
    return static_cast<std::int32_t>(list.size());
}

// Tab and z orders are searched through GetAt, which rebuilds the cached orders at most once. The
// position in that order is returned, or -1.
std::int32_t LControl::IndexOfChild(const LControl* child, std::int32_t order)
{
    if (order == kStorageOrder)
        return mChildList.IndexOf(child);
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
        if (mChildList.GetAt(i, order) == child)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Returns 1 when the parent is already this one. keep holds the control so that leaving the old
// list cannot free it. The old area is invalidated while the control is still placed. A top-level
// control that moves under a parent loses its root window. The new parent flushes its pending
// removals first, so a queued child with the same name is gone before Add checks for duplicate
// names.
QZRESULT LControl::SetParent(LControl* parent)
{
    if (parent == mParent)
        return 1;
    RCPtr<LControl> keep(this);
    if (mParent != nullptr)
    {
        InvalidateAll();
        mParent->mChildList.Remove(keep);
    }
    else
    {
        mRootWindow = nullptr;
    }
    if (parent != nullptr)
    {
        parent->FlushPendingRemovals();
        parent->mChildList.Add(keep);
    }
    return 0;
}

QZRESULT LControl::AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (!child || !descriptor)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineMissingArgument);
        return kControlFailed;
    }
    // The descriptor is applied even when SetParent returns 1 because the child already belongs
    // here.
    const QZRESULT result = child->SetParent(this);
    child->ApplyDescriptor(descriptor);
    return result;
}

QZRESULT LControl::RemoveChild(const RCPtr<LControl>& child)
{
    if (!child || child->mParent != this)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNotAChild);
        return kControlBadArgument;
    }
    // The root window must not keep sending the pointer to a control that leaves the tree.
    if (child->mCapture)
        child->EndMouseCapture();
    child->SetVisible(false);
    if (mPendingRemovals.Append(child) < 0)
        return kControlBadArgument;
    if (mPendingRemovals.GetCount() == 1)
        RequestIdle();
    return 0;
}

bool LControl::IsPendingRemoval(const LControl* child) const
{
    for (std::uint32_t i = 0; i < mPendingRemovals.GetCount(); ++i)
        if (mPendingRemovals[i].Get() == child)
            return true;
    return false;
}

void LControl::FlushPendingRemovals()
{
    if (mPendingRemovals.GetCount() == 0)
        return;
    // Children are detached in queue order, and one ReleaseIdle matches the single RequestIdle
    // taken by the first queued removal.
    while (mPendingRemovals.GetCount() > 0)
    {
        RCPtr<LControl> child;
        mPendingRemovals.RemoveAt(0, child);
        child->Detach();
        QZ_ASSERT(!FindChildByName(child->mName) || FindChildByName(child->mName) != child,
            ControlTexts::kSourcePath, kLineFlushStillFound);
    }
    ReleaseIdle();
}

// keep holds the control for the whole call. A top-level control first tells its subtree that the
// root window is gone. Every idle request is released, and then the control leaves either its
// parent or its root window.
QZRESULT LControl::Detach()
{
    RCPtr<LControl> keep(this);
    if (mParent == nullptr)
        ProcessRootWindowReleased();
    if (mCapture)
        EndMouseCapture();
    SetVisible(false);
    SetClipToParent(true);
    while (mIdleRequests > 0)
        ReleaseIdle();
    if (mParent != nullptr)
        return SetParent(nullptr);
    return AttachToRootWindow(nullptr);
}

// Only top-level controls may attach. mHost is cleared only if it was the previous root window, so
// a host set some other way stays.
QZRESULT LControl::AttachToRootWindow(LRootWindow* rootWindow)
{
    if (mParent != nullptr)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineAttachWithParent);
        return kControlFailed;
    }
    // A tree under a root window is hosted by it; a tree taken away from one keeps no host.
    LRootWindow* previous = mRootWindow;
    mRootWindow = rootWindow;
    if (rootWindow != nullptr)
        mHost = rootWindow;
    else if (previous != nullptr && mHost == static_cast<IControlHost*>(previous))
        mHost = nullptr;
    if (rootWindow != nullptr)
    {
        PassTitleToWindow();
        ProcessRootWindowAquired();
    }
    return 0;
}

// Idle registration waits until a host exists. A control that asked for idle before it was
// attached registers now, and if registration fails its request count is reset to 0. The call then
// recurses into the children, last to first.
void LControl::ProcessRootWindowAquired()
{
    IControlHost* host = GetHost();
    if (mIdleRequests > 0 && host != nullptr && host->GetIdleDistributor() && mNotificationHandlerRCPtr)
    {
        if (mNotificationHandlerRCPtr->AddHandler(&LControl::OnIdle, host->GetIdleDistributor(), NID_IDLE) < 0)
        {
            LogAssertion(ControlTexts::kSourcePath, kLineIdleRegistration);
            mIdleRequests = 0;
        }
    }
    for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
        mChildList.mChildren[static_cast<std::uint32_t>(i)]->ProcessRootWindowAquired();
}

void LControl::ProcessRootWindowReleased()
{
    for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
        mChildList.mChildren[static_cast<std::uint32_t>(i)]->ProcessRootWindowReleased();
}

// Returns an existing child. Otherwise it creates one from the descriptor's sub-control of that
// name and marks it deferred, so that HideChild detaches it instead of only hiding it.
RCPtr<LControl> LControl::GetOrCreateChild(const String& name)
{
    RCPtr<LControl> child = FindChildByName(name);
    if (child || !mDescriptor || Factory() == nullptr)
        return child;
    for (std::uint32_t i = 0; i < mDescriptor->mSubControls.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor>& sub = mDescriptor->mSubControls[i];
        if (!(sub->mName == name))
            continue;
        RCPtr<IControl> created;
        Factory()->CreateControl(created, sub, this);
        LControl* control = dynamic_cast<LControl*>(created.Get());
        QZ_ASSERT(
            control != nullptr && control->mParent == this, ControlTexts::kSourcePath, kLineSubControlParent);
        if (control != nullptr)
            control->mDeferredCreate = true;
    }
    return FindChildByName(name);
}

QZRESULT LControl::ShowChild(const String& name)
{
    RCPtr<LControl> child = GetOrCreateChild(name);
    if (!child)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineChildMissing);
        return kControlFailed;
    }
    child->SetVisible(true);
    return 0;
}

// A deferred child is detached and gives 1, any other child is hidden and gives 0. A missing child
// fails without logging, unlike ShowChild.
QZRESULT LControl::HideChild(const String& name)
{
    RCPtr<LControl> child = FindChildByName(name);
    if (!child)
        return kControlFailed;
    if (child->mDeferredCreate)
    {
        child->Detach();
        return 1;
    }
    child->SetVisible(false);
    return 0;
}

// ---------------------------------------------------------------- value

QZRESULT LControl::SetValueRange(std::int32_t mapping, double minimum, double maximum)
{
    // Mapping 0 is linear. Mapping 1 is logarithmic and needs both bounds above 0; anything else
    // is refused and leaves the range unchanged.
    if (!(mapping == 0 || (mapping == 1 && minimum > 0.0 && maximum > 0.0)))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineBadMapping);
        return kControlBadArgument;
    }
    mRangeMapping = mapping;
    mRangeMinimum = minimum;
    mRangeMaximum = maximum;
    return 0;
}

// Linear with range 20 to 220 and x = 0.5 gives 120. Logarithmic with range 20 to 20000 and x =
// 0.5 gives 20 × √1000 ≈ 632.5.
double LControl::MapNormalizedToValue(double x) const
{
    QZ_ASSERT(mRangeMapping == 0 || mRangeMapping == 1, ControlTexts::kSourcePath, kLineBadMapping);
    if (mRangeMapping == 1)
        return mRangeMinimum * std::pow(mRangeMaximum / mRangeMinimum, x);
    return mRangeMinimum + (mRangeMaximum - mRangeMinimum) * x;
}

// v is first clamped between the two bounds, whichever order they are in, and a zero-width range
// gives 0. Linear 20 to 220 with v = 300 gives 1.0; logarithmic 20 to 20000 with v = 632.5 gives
// about 0.5.
double LControl::MapValueToNormalized(double v) const
{
    const double low = std::min(mRangeMinimum, mRangeMaximum);
    const double high = std::max(mRangeMinimum, mRangeMaximum);
    v = std::clamp(v, low, high);
    if (mRangeMinimum == mRangeMaximum)
        return 0.0;
    QZ_ASSERT(mRangeMapping == 0 || mRangeMapping == 1, ControlTexts::kSourcePath, kLineBadMapping);
    if (mRangeMapping == 1)
        return std::log(v / mRangeMinimum) / std::log(mRangeMaximum / mRangeMinimum);
    return (v - mRangeMinimum) / (mRangeMaximum - mRangeMinimum);
}

// A value outside 0 to 1 is logged and clamped, and NaN becomes 0. Only a real change calls
// OnValueChanged and then sends the normalized and mapped values. The stored value is returned.
double LControl::SetValue(double value)
{
    if (!(value >= 0.0 && value <= 1.0))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineValueRange);
        value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    }
    if (value != mValue)
    {
        mValue = value;
        OnValueChanged();
        DeliverNow(NID_VALUE_CHANGE, RCPtr<LRefCountedObject>(new LValueParam(mValue, MapNormalizedToValue(mValue))));
    }
    return mValue;
}

double LControl::SetMappedValue(double v)
{
    // The mapped value is normalized, and clamped into the range, before it is stored.
    SetValue(MapValueToNormalized(v));
    return GetMappedValue();
}

// ---------------------------------------------------------------- text

// A window's top-level control names the window: its text is the OS window's title.
void LControl::PassTitleToWindow()
{
    // Only a window's top-level control passes its text on as the title.
    if (mParent == nullptr && mRootWindow != nullptr && mRootWindow->GetOSWindow() != nullptr)
        mRootWindow->GetOSWindow()->SetTitle(mText);
}

QZRESULT LControl::SetText(const String& text)
{
    // SetTextInternal gives 1 for a change and 0 for the same text; this inverts it, so 0 means
    // the text changed.
    return SetTextInternal(text, true) == 1 ? 0 : 1;
}

QZRESULT LControl::SetTextInternal(const String& text, bool relayout)
{
    // The same text changes nothing: no title, no looks, no repaint.
    if (mText == text)
        return 0;
    mText = text;
    PassTitleToWindow();
    for (std::int32_t i = static_cast<std::int32_t>(mLooks.GetCount()) - 1; i >= 0; --i)
        if (mLooks[static_cast<std::uint32_t>(i)])
            mLooks[static_cast<std::uint32_t>(i)]->SetText(text);
    if (relayout && mLayout)
    {
        // A relayout happens only when a minimum size is limited by the control itself and text
        // overflow on that axis is not clipped, that is, when new text can change the control's
        // size.
        const bool growsX = mLayout->mMinSize[0].mReference == LLayoutDescriptor::kLimitSelf &&
                            mLayout->mTextOverflowXType != LLayoutDescriptor::kOverflowClip;
        const bool growsY = mLayout->mMinSize[1].mReference == LLayoutDescriptor::kLimitSelf &&
                            mLayout->mTextOverflowYType != LLayoutDescriptor::kOverflowClip;
        if (growsX || growsY)
            RecalculateLayout();
    }
    InvalidateAll();
    return 1;
}

// The counted-pointer arrays over controls (children, pending removals, scratch lists of tree
// operations), compiled whole once here.
template class ConstRCPtrArray<LControl, 1u, 0u>;
// Explicit instantiations, so other files can use these arrays without compiling them again.
template class RCPtrArray<LControl, 1u, 0u>;

} // namespace QZ
