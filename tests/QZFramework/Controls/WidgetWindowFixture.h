#pragma once
// The widgets in a real root window on a fake OS window: the tree is made by the widget factory
// from the fixture notation and becomes the window's root control, pointer and key input go
// through the root window as the OS window delivers them, and Tick moves both clocks (the
// application's, which the widgets time themselves with, and the root window's) and pumps the
// window once with its idle pass.

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/RootWindow.h"

#include "FakeWindowOSServices.h"
#include "RootWindowTestApplication.h"
#include "WidgetFixture.h"

#include <cstdint>
#include <vector>

namespace QZTest {

// Every look of the tree in one solid colour where none is given, so that each control is hit
// wherever it lies.
inline Node Solid(Node node, std::uint32_t argb = 0xFF808080u)
{
    if (node.looks > 0 && node.colours.empty())
        node.Colours(std::vector<std::uint32_t>(static_cast<std::size_t>(node.looks), argb));
    for (Node& child : node.children)
        child = Solid(child, argb);
    return node;
}

// The world of WidgetWorld with the window; WidgetWindowTest below for most tests.
class WidgetWindow : public WidgetWorld
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    WidgetWindow()
        : mWindow(kWidth, kHeight)
        , mRoot(new QZ::LRootWindow(QZ::RCPtr<QZ::LRenderer>(), &mWindow))
    {
        // As the OS window does: the root window is its own queue's distributor.
        mRoot->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        mRootApp.mRootWindows.push_back(mRoot.Get());
    }

    ~WidgetWindow() override
    {
        mRoot->SetRootControl(QZ::RCPtr<QZ::LControl>());
        mRootApp.mRootWindows.clear();
    }

    // Makes the tree (its looks solid) and shows it as the window's root control, which fills
    // the window.
    template <class T = QZ::LControl>
    QZ::RCPtr<T> Show(const Node& node)
    {
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, BuildDescriptor(Solid(node), nullptr), nullptr);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        EXPECT_TRUE(control);
        if (!control)
            return QZ::RCPtr<T>();
        mTops.push_back(control);
        mRoot->SetRootControl(control);
        return QZ::RCPtr<T>(dynamic_cast<T*>(control.Get()));
    }

    // Pointer events as the OS window reports them, with the pointer and buttons it then shows.
    void Move(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseMove(QZ::PointT<int>(x, y), 0, 0);
    }
    void Press(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mWindow.mButtons |= 1u;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(x, y), 0);
    }
    void Release(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mWindow.mButtons &= ~1u;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, QZ::PointT<int>(x, y), 0);
    }
    // A press and release at one point, far enough in time from any earlier one to be no double
    // click.
    void Click(int x, int y)
    {
        Tick(1000);
        Press(x, y);
        Release(x, y);
        Tick(10);
    }
    // A key as the OS window delivers it to the focused control.
    void Key(std::uint32_t virtualKey, std::int32_t modifiers = 0)
    {
        mRoot->DeliverKey(QZ::RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(virtualKey), modifiers), 1)));
    }

    // Moves both clocks on and pumps the window once with its idle pass.
    void Tick(std::uint32_t milliseconds)
    {
        mApp->AdvanceMilliseconds(milliseconds);
        mRootApp.Advance(milliseconds);
        mRoot->ProcessNotifications(true);
    }

    RootWindowTestApplication mRootApp;
    FakeWindowOSServices mWindow;
    QZ::RCPtr<QZ::LRootWindow> mRoot;
};

class WidgetWindowTest : public ::testing::Test, public WidgetWindow
{
};

} // namespace QZTest
