/*
 * Runs each tool tip through inactive, waiting and shown states. Activate caps the tip's width at
 * the window, stamps the time, and either waits or shows at once. ProcessIdle, fed by the idle
 * ticks that Activate requests, shows a waiting tip and later dismisses a shown one. Dismiss stops
 * the ticks, records the shared dismissal time for a visible tip and removes the tip from its
 * parent. ShowFor, installed as the popup hook, creates or dismisses the owner's tip, and
 * PlaceNearPointer keeps it inside the window.
 */
#include "QZFramework/Controls/ToolTip.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ToolTipTexts;

LToolTip::LToolTip(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LToolTip::~LToolTip() = default;

std::uint32_t& LToolTip::LastDismissalTime()
{
    // One counter shared by every tip in the process; it starts at 0.
    static std::uint32_t time = 0;
    return time;
}

std::uint32_t LToolTip::Now()
{
    return WidgetMilliseconds(*this);
}

bool LToolTip::IsTransparentAt(const PointT<int>&)
{
    return false;
}

QZRESULT LToolTip::ApplyCreateParams()
{
    return SetNotFocusable(true);
}

QZRESULT LToolTip::PostInitialize()
{
    SetVisible(false);
    return 0;
}

void LToolTip::Show()
{
    mState = kShown;
    PlaceNearPointer();
    SetVisible(true);
}

QZRESULT LToolTip::Activate()
{
    RCPtr<LControl> keep(this);
    IControlHost* host = GetHost();
    if (host != nullptr)
    {
        const double windowWidth = host->GetClientSize().x;
        // The minimum width comes from the layout as it is; the maximum is replaced, e.g. a window
        // 800 wide gives 792.
        LLayoutDescriptor::LimitSpec minimum = mLayout ? mLayout->mMinSize[0] : LLayoutDescriptor::LimitSpec();
        LLayoutDescriptor::LimitSpec maximum = mLayout ? mLayout->mMaxSize[0] : LLayoutDescriptor::LimitSpec();
        maximum.mReference = LLayoutDescriptor::kLimitSelf;
        maximum.mAbs = windowWidth - kWindowMargin;
        SetAxisSizeLimits(0, minimum, maximum);
    }
    const std::uint32_t now = Now();
    mStateTime = now;
    // Unsigned differences survive the counter's wrap: a last dismissal at 4294967290 and now 10
    // differ by 16, which is within 49, so the tip shows at once.
    if (now - LastDismissalTime() > kQuickFollow)
        mState = kWaiting;
    else
        Show();
    RequestIdle();
    return 0;
}

void LToolTip::ProcessIdle()
{
    const std::uint32_t now = Now();
    // The tip shows on the first tick past 500 ms; resetting mStateTime starts the 5000 ms count
    // from that moment.
    if (mState == kWaiting && now - mStateTime > kShowDelay)
    {
        mStateTime = now;
        Show();
    }
    else if (mState == kShown && now - mStateTime > kShowTime)
    {
        Dismiss();
    }
}

QZRESULT LToolTip::Dismiss()
{
    // keep holds the tip until Dismiss returns, so it outlives its removal from the parent.
    RCPtr<LControl> keep(this);
    if (mState != kInactive)
    {
        mState = kInactive;
        ReleaseIdle();
    }
    // Only a visible tip stamps the time, so dismissing a tip that was still waiting does not make
    // the next one appear at once.
    if (IsVisible(false))
        LastDismissalTime() = Now();
    if (mParent == nullptr)
    {
        LogAssertion(ToolTipTexts::kSourcePath, ToolTipTexts::kLineNoParent);
        return 0;
    }
    mParent->RemoveChild(RCPtr<LControl>(this));
    return 0;
}

bool LToolTip::PointerInWindow(PointT<double>& pointer)
{
    LRootWindow* window = GetRootWindow();
    if (window == nullptr)
        return false;
    const PointT<int> position = window->GetMousePosition();
    pointer = PointT<double>(position.x, position.y);
    return true;
}

QZRESULT LToolTip::ShowFor(LControl& owner, bool show, const PointT<double>&)
{
    const String name("toolTip");
    if (!show)
    {
        const RCPtr<LControl> child = owner.FindChildByName(name);
        if (auto* tip = dynamic_cast<LToolTip*>(child.Get()))
            tip->Dismiss();
        return 0;
    }
    const String text = owner.GetToolTipText();
    if (text.IsEmpty() || Factory() == nullptr)
    {
        LogAssertion(ToolTipTexts::kSourcePath, kLineNoText);
        return 0;
    }
    RCPtr<IControl> made;
    Factory()->CreateControl(made, Factory()->FindControlDescriptor(name), &owner);
    const RCPtr<LToolTip> tip(dynamic_cast<LToolTip*>(made.Get()));
    if (!tip)
    {
        LogAssertion(ToolTipTexts::kSourcePath, kLineNotATip);
        return 0;
    }
    tip->SetText(text);
    tip->Activate();
    return 0;
}

void LToolTip::InstallHook()
{
    GetPopupHooks().showToolTip = &LToolTip::ShowFor;
}

void LToolTip::PlaceNearPointer()
{
    IControlHost* host = GetHost();
    PointT<double> pointer;
    if (host == nullptr || mParent == nullptr || !PointerInWindow(pointer))
    {
        LogAssertion(ToolTipTexts::kSourcePath, kLineNoWindow);
        return;
    }
    const PointT<double> window = host->GetClientSize();
    const RectT<double> parentRect = mParent->GetAbsoluteRect();
    const PointT<double> scroll = mParent->GetScrollOffset();
    // The parent's content origin in window coordinates; the window position minus this gives the
    // placement relative to the parent.
    const double origin[2] = {RoundHalfAway(parentRect.x) - RoundHalfAway(scroll.x),
                              RoundHalfAway(parentRect.y) - RoundHalfAway(scroll.y)};
    const double windowSize[2] = {window.x, window.y};
    const double tipSize[2] = {RoundHalfAway(mRect.width), RoundHalfAway(mRect.height)};
    const double wanted[2] = {RoundHalfAway(pointer.x), RoundHalfAway(pointer.y) + kBelowPointer};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        double p = wanted[axis];
        // With a window 600 high, a tip 30 high and the pointer at y 590, the wanted 610 overflows
        // and becomes 570; a tip bigger than the window ends at 0.
        if (p + tipSize[axis] > windowSize[axis])
            p = windowSize[axis] - tipSize[axis];
        if (p < 0.0)
            p = 0.0;
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        GetAxisPlacement(axis, position, size);
        position.mRel = 0.0f;
        position.mAbs = p - origin[axis];
        SetAxisPlacement(axis, position, size);
    }
}

} // namespace QZ
