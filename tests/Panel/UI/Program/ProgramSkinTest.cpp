// The program's own skin drawn offscreen: the shutdown panel shows the shutdown picture, whose
// look 0 gives the framebuffer a bitmap of exactly 1280 x 800.

#include "Panel/UI/VK20Common/VK20TestAppDeviceView.h"
#include "QZFramework/ControlBase/Look.h"
#include "QZFramework/ControlBase/LookDescriptor.h"
#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"

#include "AssertionRecorder.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

// A control of the main control's tree by its name, as the skin describes it.
RCPtr<QZ::LControlDescriptor> MainControlChild(const char* name)
{
    const RCPtr<QZ::LControlDescriptor> main = QZ::LControl::Factory()->FindControlDescriptor(String("mainControl"));
    if (!main)
        return RCPtr<QZ::LControlDescriptor>();
    for (std::uint32_t i = 0; i < main->mSubControls.GetCount(); ++i)
        if (main->mSubControls.GetAt(i)->mName == String(name))
            return main->mSubControls.GetAt(i);
    return RCPtr<QZ::LControlDescriptor>();
}

class ProgramSkinTest : public QZTest::ViewTest
{
protected:
    ProgramSkinTest()
        : QZTest::ViewTest(1280, 800)
    {
        Register<QZ::LShutdownPanel>("TestApp.ShutdownPanel");
        mLoaded = QZ::LControl::Factory()->LoadResources(String(QZ_PROGRAM_RESOURCES), 9);
    }

    // Creates a child of the main control's tree on its own and shows it as the window's control.
    RCPtr<QZ::LControl> ShowAlone(const char* name)
    {
        RCPtr<QZ::IControl> made;
        QZ::LControl::Factory()->CreateControl(made, MainControlChild(name), nullptr);
        RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        if (control) {
            mMade.push_back(control);
            Show(control);
            control->SetVisible(true);
        }
        return control;
    }

    ~ProgramSkinTest() override
    {
        for (const RCPtr<QZ::LControl>& control : mMade)
            control->NotifyClientsOfShutdown();
    }

    std::int32_t mLoaded = -1;
    std::vector<RCPtr<QZ::LControl>> mMade;
};

TEST_F(ProgramSkinTest, TheShutdownPanelShowsTheShutdownPictureOfTheFramebuffersSize)
{
    ASSERT_EQ(0, mLoaded);
    QZTest::AssertionRecorder recorder;
    const RCPtr<QZ::LControl> panel = ShowAlone("shutdownPanel");
    ASSERT_TRUE(dynamic_cast<QZ::LShutdownPanel*>(panel.Get()));

    // What the device view hands the framebuffer: look 0's client part as a bitmap.
    const RCPtr<QZ::LLook> look = panel->GetLook(0);
    ASSERT_TRUE(look);
    const RCPtr<QZ::LLookDescriptor> descriptor = look->GetLookDescriptor();
    ASSERT_TRUE(descriptor && descriptor->mClientPart && descriptor->mClientPart->mPart);
    const RCPtr<QZ::LVisualPart> part = descriptor->mClientPart->mPart->CreateVisualPart();
    ASSERT_TRUE(part && part->GetBitmap());
    EXPECT_EQ(1280, part->GetBitmap()->GetRootImage().getWidth());
    EXPECT_EQ(800, part->GetBitmap()->GetRootImage().getHeight());

    const auto picture = Picture("shutdown");
    EXPECT_EQ(0xFF101418u, Pixel(picture, 10, 10)) << "the picture's background";
    EXPECT_EQ(0xFF101418u, Pixel(picture, 1270, 790));
    // The title's letters are drawn light in the middle of the panel.
    int light = 0;
    for (int x = 440; x < 840; ++x)
        light += (Pixel(picture, x, 340) & 0xFFu) > 0xC0u ? 1 : 0;
    EXPECT_GT(light, 20);
    EXPECT_EQ(0u, recorder.Count());
}

} // namespace
