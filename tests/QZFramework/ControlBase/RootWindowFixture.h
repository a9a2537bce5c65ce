/*
 * Builds a 200 x 100 fake OS window, a root window on it that is registered with the test
 * application, and probe controls that all write into the fixture's mLog. Make creates each probe
 * from a sized descriptor with OpaqueLook, so the pointer hits it anywhere, and then points it at
 * the log. Move, Press and Release first update the fake window's pointer or buttons as the OS
 * would, then feed the event to the root window. LogClient adds notification ids to the same log,
 * so one list shows calls and notifications in the order they happened.
 */
#pragma once
// A root window on a fake OS window with a test application, and probe controls that write what
// happens to them into one shared log, so that a test states the expected order of calls and
// notifications across the tree in one list.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/Renderer/Renderer.h"

#include "AssertionRecorder.h"
#include "ControlFixture.h"
#include "FakeWindowOSServices.h"
#include "RootWindowTestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QZTest {

using Log = std::vector<std::string>;

// The log without the pointer moves the probes saw.
inline Log WithoutMoves(const Log& log)
{
    // Keeps every other line in its original order; a line is dropped when it contains ":move ",
    // which is the form OnMouseMoved writes, e.g. "content:move 129,50".
    Log out;
    for (const std::string& line : log)
        if (line.find(":move ") == std::string::npos)
            out.push_back(line);
    return out;
}

// A look of one solid colour over the whole control (a hit everywhere).
inline QZ::RCPtr<QZ::LLookDescriptor> OpaqueLook(std::uint32_t argb = 0xFF808080u)
{
    // Both colorizer colours are the same, so the fill is solid.
    const QZ::Color colour = QZ::Color::FromARGB(argb);
    QZ::RCPtr<QZ::LColorizer> colorizer(new QZ::LColorizer(QZ::String("c"), QZ::IColorizer::kSolid, colour, colour,
                                                            QZ::PointT<float>(), QZ::PointT<float>()));
    QZ::RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
        QZ::String("p"), QZ::String(), QZ::RectT<int>(), QZ::PointT<int>(4, 4), 0, colorizer, 1.0f, QZ::String(),
        QZ::RectT<int>()));
    QZ::RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(QZ::String("solid")));
    look->mClientPart =
        QZ::RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, 0, 0, 0, 0, false, 0, false, 0));
    return look;
}

// A control that logs its input calls and hooks as "name:what".
class Probe : public QZ::LControl
{
public:
    // A probe built this way logs nothing until mLog is set, as the local hot key test does by
    // hand.
    Probe(QZ::LControl* parent, const QZ::String& name)
        : QZ::LControl(parent, name)
    {
    }

    void Note(const std::string& what) const
    {
        // With no log attached, Note does nothing, so a probe can run silently.
        if (mLog != nullptr)
            mLog->push_back(std::string(GetName().GetCString()) + ":" + what);
    }
    static std::string At(const QZ::RCPtr<QZ::LPointWithModifiersParam>& p)
    {
        // Integer coordinates joined by a comma, e.g. "129,50".
        return std::to_string(p->mX) + "," + std::to_string(p->mY);
    }

    // Each hook notes first and then calls the base, so the log line comes before anything the
    // base does.
    QZ::QZRESULT OnMouseEnter() override { Note("enter"); return QZ::LControl::OnMouseEnter(); }
    QZ::QZRESULT OnMouseLeave() override { Note("leave"); return QZ::LControl::OnMouseLeave(); }
    QZ::QZRESULT OnFocusLost() override { Note("focus lost"); return QZ::LControl::OnFocusLost(); }
    // The button hooks only note and do not call the base.
    void OnLeftButtonDown(const QZ::RCPtr<QZ::LMouseButtonParam>& p) override { Note("left down " + At(p)); }
    void OnLeftButtonUp(const QZ::RCPtr<QZ::LMouseButtonParam>& p) override
    {
        Note(std::string("left up") + (p->mDoubleClick ? " double" : ""));
    }
    void OnRightButtonDown(const QZ::RCPtr<QZ::LMouseButtonParam>&) override { Note("right down"); }
    void OnRightButtonUp(const QZ::RCPtr<QZ::LMouseButtonParam>&) override { Note("right up"); }
    void OnMouseMoved(const QZ::RCPtr<QZ::LPointWithModifiersParam>& p) override { Note("move " + At(p)); }
    void OnLeftClick(const QZ::RCPtr<QZ::LMouseButtonParam>&) override { Note("click"); }
    void OnRightClick(const QZ::RCPtr<QZ::LMouseButtonParam>&) override { Note("right click"); }
    QZ::QZRESULT ProcessKey(const QZ::RCPtr<QZ::LKeyParam>& key) override
    {
        Note("key " + std::to_string(key->mKey.GetCharacter()));
        // 0 reports the key as used; 1 lets it go on to the siblings and then to the application's
        // global hot keys, as the keyboard tests expect.
        return mUsesKeys ? 0 : 1;
    }
    QZ::QZRESULT OnMouseWheelVertical(const QZ::RCPtr<QZ::LMouseWheelParam>&) override
    {
        Note("wheel");
        return mUsesWheel ? 0 : 1;
    }
    // Drag start and end are noted and then passed to the base, which keeps its own drag handling.
    void OnDragStart() override { Note("drag start"); QZ::LControl::OnDragStart(); }
    void OnDragEnd() override { Note("drag end"); QZ::LControl::OnDragEnd(); }
    void OnDragEnter(QZ::LControl* d) override { Note(std::string("drag enter ") + d->GetName().GetCString()); }
    void OnDragOver(QZ::LControl* d, const QZ::PointT<double>&) override
    {
        Note(std::string("drag over ") + d->GetName().GetCString());
    }
    void OnDragLeave(QZ::LControl* d) override { Note(std::string("drag leave ") + d->GetName().GetCString()); }
    bool AcceptsDrop(QZ::LControl*) override { return mAcceptsDrop; }
    // The edge bits returned here decide where the target scrolls when something is dragged near
    // it; the drag test uses 4 for the right edge.
    std::int32_t AcceptsDragPlacement(QZ::LControl*) override { return mDragEdges; }
    QZ::QZRESULT OnDrop(QZ::LControl* d) override
    {
        Note(std::string("drop ") + d->GetName().GetCString());
        return 0;
    }
    QZ::QZRESULT ShowToolTip(bool show, const QZ::PointT<double>&) override
    {
        Note(show ? "tip shown" : "tip hidden");
        return 0;
    }
    QZ::QZRESULT Draw(const QZ::RCPtr<QZ::LRenderer>& renderer, const QZ::RgnLight& region,
                      std::vector<QZ::LControl*>& unclipped, bool unclippedPass) override
    {
        if (mLogDrawing)
            Note(unclippedPass ? "draw deferred" : "draw");
        // The opacity is copied into caller-owned storage only when a pointer was given and the
        // renderer has a current context.
        if (mOpacitySeen != nullptr && renderer && renderer->GetCurrentContext() != nullptr)
            *mOpacitySeen = renderer->GetCurrentContext()->mRenderState.mOpacity;
        return QZ::LControl::Draw(renderer, region, unclipped, unclippedPass);
    }

    // Offers of siblings' keys ("NID_SIBLING_KEY") are logged; a probe that uses them takes the key.
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>& from, const QZ::ConstRCPtr<QZ::LNotification>& n) override
    {
        // rfind at position 0 tests for a prefix, so every command id is logged, e.g. "command
        // CMD_HOT", and is then still passed to the base.
        if (n && std::string(n->GetId()).rfind("CMD_", 0) == 0)
            Note(std::string("command ") + n->GetId());
        // A sibling key offer is answered with 1 without reaching the base; the offer is marked
        // handled only when mUsesSiblingKeys is set, which ends the key's way there.
        if (n && mLogSiblingKeys && std::string(n->GetId()) == QZ::NID_SIBLING_KEY)
        {
            Note("sibling key");
            if (auto* param = dynamic_cast<QZ::LSiblingKeyParam*>(n->GetPayload().Get()))
                if (mUsesSiblingKeys)
                    param->mResult = QZ::LSiblingKeyParam::kHandled;
            return 1;
        }
        return QZ::LControl::ReceiveNotification(from, n);
    }

    // A drag mode chosen when the left button goes down, as scroll views and splitters do.
    void OnConditionsChanged(const QZ::RCPtr<QZ::LConditionsParam>& c) override
    {
        // Acts only when kLeftDown goes from clear to set, so a later change of conditions with
        // the button still held does not set the mode again; a mode of 0 turns this off.
        if (mPressDragMode != 0 && (c->mNewConditions & kLeftDown) != 0 && (c->mOldConditions & kLeftDown) == 0)
            SetDragMode(mPressDragMode, mPressDragFlags);
    }

    void SetToolTip(const char* text, bool useParent = false)
    {
        mToolTipText = QZ::String(text);
        mUseParentToolTip = useParent;
    }
    void SetWantsTab(bool wants) { mWantsTab = wants; }
    void SetStringTable(const QZ::RCPtr<QZ::LStringTable>& table) { mStringTable = table; }
    void SetOpacity(float opacity) { mOpacity = opacity; }

    // Not owned; Make points it at the fixture's log, which outlives the probes of a test.
    Log* mLog = nullptr;
    bool mUsesKeys = false;
    bool mUsesWheel = false;
    bool mUsesSiblingKeys = false;
    bool mLogSiblingKeys = false;
    // Read only on the press, so a test sets it before pressing; the drag tests use 1 to drag onto
    // drop targets, 2 to move, 4 to resize and 6 to scroll content.
    std::int32_t mPressDragMode = 0;
    std::int32_t mPressDragFlags = 0;
    bool mAcceptsDrop = false;
    bool mLogDrawing = false;
    float* mOpacitySeen = nullptr;
    // The edges reported by AcceptsDragPlacement.
    std::int32_t mDragEdges = 0;
};

class RootWindowTest : public ::testing::Test
{
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

    // By default the renderer is empty, so drawing has no current context.
    explicit RootWindowTest(QZ::RCPtr<QZ::LRenderer> renderer = QZ::RCPtr<QZ::LRenderer>())
        : mWindow(kWidth, kHeight)
        , mRoot(new QZ::LRootWindow(renderer, &mWindow))
    {
        // As the OS window does: the root window is its own queue's distributor.
        mRoot->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        // The application reaches its windows through this list, e.g. to move Ctrl+Tab between
        // root windows.
        mApp.mRootWindows.push_back(mRoot.Get());
    }

    ~RootWindowTest() override
    {
        // The list holds raw pointers, so it is emptied before the root window is released.
        mApp.mRootWindows.clear();
        mRoot = QZ::RCPtr<QZ::LRootWindow>();
    }

    // A probe at (x, y) of w x h in its parent, opaque, focusable unless told otherwise.
    QZ::RCPtr<Probe> Make(const char* name, QZ::LControl* parent, double x, double y, double w, double h,
                          bool focusable = true, std::int32_t tabStop = 0)
    {
        QZ::RCPtr<QZ::LControlDescriptor> descriptor = SizedDescriptor(name, w, h, {OpaqueLook()});
        descriptor->mLayoutDescriptor->mPosition[0].mAbs = x;
        descriptor->mLayoutDescriptor->mPosition[1].mAbs = y;
        descriptor->mLayoutDescriptor->mTabStop = tabStop;
        QZ::RCPtr<QZ::IControl> made;
        QZ::CreateControlT<Probe>(made, parent, descriptor);
        QZ::RCPtr<Probe> probe(dynamic_cast<Probe*>(made.Get()));
        // Set only after creation, so nothing the probe does while being created reaches the log.
        probe->mLog = &mLog;
        // Focusable is passed negated because the control stores the opposite flag.
        probe->SetNotFocusable(!focusable);
        return probe;
    }

    // The top-level probe, filling the window.
    QZ::RCPtr<Probe> MakeTop(bool focusable = true)
    {
        QZ::RCPtr<Probe> top = Make("top", nullptr, 0, 0, kWidth, kHeight, focusable);
        // Installing the root control moves the focus to the first target in tab order, as the
        // keyboard tests expect.
        mRoot->SetRootControl(top);
        return top;
    }

    // Pointer events as the OS window reports them, with the pointer and buttons it then shows.
    void Move(int x, int y)
    {
        // The fake window shows the new pointer before the root window handles the move, so
        // queries made during handling see it.
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseMove(QZ::PointT<int>(x, y), 0, 0);
    }
    void Press(int x, int y, std::int32_t button = 1, std::int32_t kind = QZ::LRootWindow::kPress)
    {
        // The button's bit is set before the event is handled, and Release clears it first, so
        // handlers see the state that goes with the event.
        mWindow.mButtons |= static_cast<std::uint32_t>(button);
        mRoot->ProcessMouseEvent(kind, button, 0, QZ::PointT<int>(x, y), 0);
        mWindow.mPointer = QZ::PointT<int>(x, y);
    }
    void Release(int x, int y, std::int32_t button = 1)
    {
        mWindow.mButtons &= ~static_cast<std::uint32_t>(button);
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, button, 0, QZ::PointT<int>(x, y), 0);
        mWindow.mPointer = QZ::PointT<int>(x, y);
    }

    // Declared before mRoot, which holds the address of mWindow, so both are built before it.
    RootWindowTestApplication mApp;
    FakeWindowOSServices mWindow;
    QZ::RCPtr<QZ::LRootWindow> mRoot;
    Log mLog;
};

// Records notification ids into the shared log as "name:ID".
class LogClient : public QZ::LNotificationClient
{
public:
    explicit LogClient(Log& log)
        : mLog(log)
    {
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>& from, const QZ::ConstRCPtr<QZ::LNotification>& n) override
    {
        // The sender is named when it is a control and "?" otherwise, e.g.
        // "content:NID_MOUSE_DOWN".
        const QZ::LControl* control = dynamic_cast<const QZ::LControl*>(from.Get());
        mLog.push_back(std::string(control ? control->GetName().GetCString() : "?") + ":" + n->GetId());
        // Returns 1 after logging.
        return 1;
    }
    void Listen(QZ::LControl* control, std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(control), id);
    }
    // A reference, so the log must outlive the client.
    Log& mLog;
};

} // namespace QZTest
