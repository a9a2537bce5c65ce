#pragma once
// Lists shown in a real root window on a fake OS window, so that pointer events go through the
// root window's hit testing, hover, capture and tool tips as on the unit. The skins are those of
// ListFixture with looks that are hit everywhere; rows get text looks whose text box is 5 pixels
// in from every edge, so the fixed-metrics renderer (10 pixels a character) decides what is cut
// off. A framework application object records where the pointer is moved to.

#include "ListFixture.h"

#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "../ControlBase/ControlFixture.h"
#include "../ControlBase/RootWindowFixture.h"
#include "FakeWindowOSServices.h"
#include "FixtureDir.h"
#include "RootWindowTestApplication.h"
#include "TestApplication.h"

#include <string>

namespace QZTest {

// Gives the control of the skin and its descendants looks that are hit everywhere (as many as
// they had); list rows get text looks instead.
inline void MakeHittable(QZ::LControlDescriptor& descriptor)
{
    if (descriptor.mSkinDescriptor && descriptor.mSkinDescriptor->mLookList)
    {
        const std::uint32_t count = descriptor.mSkinDescriptor->mLookList->GetCount();
        const std::string key = descriptor.mClassKey.GetCString();
        const bool row = key.find("Item") != std::string::npos;
        QZ::RCPtr<QZ::LookList> looks(new QZ::LookList());
        for (std::uint32_t i = 0; i < count; ++i)
            looks->Append(row ? TextLook(QZ::Color(1, 1, 1, 1), QZ::Color(0, 0, 0, 1), 5) : OpaqueLook());
        descriptor.mSkinDescriptor->mLookList = looks;
    }
    for (std::uint32_t i = 0; i < descriptor.mSubControls.GetCount(); ++i)
        MakeHittable(*descriptor.mSubControls[i]);
}

class ListWindowFixture : public ListFixture
{
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    ListWindowFixture()
        : mFrameworkApp(new TestApplication(mDir.Path()))
        , mWindow(kWidth, kHeight)
        , mRoot(new QZ::LRootWindow(QZ::RCPtr<QZ::LRenderer>(), &mWindow))
    {
        mFactory->RegisterCreator(QZ::String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mSavedFont = QZ::LControl::DefaultFont();
        QZ::LControl::DefaultFont() = QZ::LFont::Get(QZ::String("Test"), 0, 10.0f);
        // As the OS window does: the root window is its own queue's distributor.
        mRoot->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        mApp.mRootWindows.push_back(mRoot.Get());
    }
    ~ListWindowFixture() override
    {
        mRoot->SetRootControl(QZ::RCPtr<QZ::LControl>());
        mApp.mRootWindows.clear();
        QZ::LControl::DefaultFont() = mSavedFont;
    }

    // Shows the skin at (x, y) of a window-filling panel that is the window's root control and
    // answers the control the skin made.
    template <class T>
    QZ::RCPtr<T> Show(const QZ::RCPtr<QZ::LControlDescriptor>& skin, double x, double y)
    {
        QZ::RCPtr<QZ::LControlDescriptor> top = ListDescriptor("Framework.Panel", "top", kWidth, kHeight, 1, nullptr);
        skin->mLayoutDescriptor->mPosition[0].mAbs = x;
        skin->mLayoutDescriptor->mPosition[1].mAbs = y;
        skin->mParent = top.Get();
        top->mSubControls.Append(skin);
        MakeHittable(*top);
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, top, nullptr);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        if (!control)
            return QZ::RCPtr<T>();
        mRoot->SetRootControl(control);
        return QZ::RCPtr<T>(dynamic_cast<T*>(control->FindChildByName(skin->mName).Get()));
    }

    // Pointer events as the OS window reports them, with the pointer and buttons it then shows.
    void Move(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseMove(QZ::PointT<int>(x, y), 0, 0);
    }
    void Press(int x, int y, std::int32_t button = 1)
    {
        mWindow.mButtons |= static_cast<std::uint32_t>(button);
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, button, 0, QZ::PointT<int>(x, y), 0);
    }
    void Release(int x, int y, std::int32_t button = 1)
    {
        mWindow.mButtons &= ~static_cast<std::uint32_t>(button);
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, button, 0, QZ::PointT<int>(x, y), 0);
    }

    FixtureDir mDir;
    // Made before the root window's application, which then takes the root windows' services.
    QZ::RCPtr<TestApplication> mFrameworkApp;
    RootWindowTestApplication mApp;
    FakeWindowOSServices mWindow;
    QZ::RCPtr<QZ::LRootWindow> mRoot;
    QZ::RCPtr<QZ::LFont> mSavedFont;
};

} // namespace QZTest
