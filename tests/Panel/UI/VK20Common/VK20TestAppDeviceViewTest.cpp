// The shutdown road: the power key's request paints the shutdown picture into the framebuffer,
// swaps the device view for the shutdown panel, and more than 6000 ms later saves the settings
// and runs "poweroff"; a second request only traces.
#include "Panel/UI/VK20Common/VK20TestAppDeviceView.h"

#include "QZFramework/ControlBase/Look.h"

#include "../DeviceViewFixture.h"
#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <linux/fb.h>

namespace {

constexpr int kLineLength = 3200;
constexpr int kLines = 1280;

class Shutdown : public QZTest::DeviceViewTest
{
protected:
    void SetUp() override
    {
        // The panel's framebuffer (800 x 1280, 32 bits), every byte 0xEE until written.
        QZSim::FakeDeviceCalls::Device& fb = mBoard.devices.AddDevice(mBoard.Host("/dev/fb0"));
        fb.memory.assign(static_cast<std::size_t>(kLineLength) * kLines, 0xEE);
        fb.ioctl = [](unsigned long request, void* argument) {
            if (request == FBIOGET_VSCREENINFO)
            {
                auto* var = static_cast<fb_var_screeninfo*>(argument);
                var->xres_virtual = 800;
                var->yres_virtual = kLines;
                var->bits_per_pixel = 32;
                return 0;
            }
            if (request == FBIOGET_FSCREENINFO)
            {
                static_cast<fb_fix_screeninfo*>(argument)->line_length = static_cast<__u32>(kLineLength);
                return 0;
            }
            return -1;
        };
        mBoard.commands.ExpectOutput("poweroff", "", 0);
        // The settings file the operator changed, not yet on disk.
        mApp->OpenIniFile(0, mSettingsDir / "AppSettings.ini");
        mApp->GetIniFileManager()->SetString(mApp->GetIniFile(0), QZ::String("Operator"), QZ::String("night shift"));
        ASSERT_TRUE(ShowMain()) << SkinError();
        mPanel = Find<QZ::LShutdownPanel>("shutdownPanel");
        UsePicture(1280, 800);
    }

    // Look 0 of the shutdown panel shows a red picture of that size from a file.
    void UsePicture(int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        image.clear(image.getBounds(), juce::Colour(0xFFFF0000u));
        juce::File file(mSettingsDir / "shutdown.png");
        file.deleteFile();
        {
            juce::FileOutputStream stream(file);
            juce::PNGImageFormat().writeImageToStream(image, stream);
        }
        const QZ::RCPtr<QZ::LVisualPartDescriptor>& part = mPanel->GetLook(0)->GetLookDescriptor()->mClientPart->mPart;
        part->mImagePath = QZ::String((mSettingsDir / "shutdown.png").c_str());
        part->mImageRect = QZ::RectT<int>(0, 0, width, height);
        part->mSize = QZ::PointT<int>(width, height);
        part->mColorizer = QZ::RCPtr<QZ::LColorizer>(); // the picture as it is, not tinted
        part->ClearVisualPart();
    }

    const std::vector<unsigned char>& FrameBuffer() { return mBoard.devices.FindDevice(mBoard.Host("/dev/fb0"))->memory; }
    std::size_t PoweroffCalls() const
    {
        std::size_t count = 0;
        for (const std::string& call : mBoard.commands.Calls())
            count += call == "poweroff" ? 1 : 0;
        return count;
    }
    bool SettingsOnDisk() const
    {
        return mSettingsDir.Exists("AppSettings.ini") &&
               mSettingsDir.ReadFile("AppSettings.ini").find("night shift") != std::string::npos;
    }

    QZTest::BoardFixture mBoard;
    QZTest::FixtureDir mSettingsDir;
    QZ::RCPtr<QZ::LShutdownPanel> mPanel;
};

TEST_F(Shutdown, ThePictureThePanelThenPoweroffAfterMoreThan6000ms)
{
    mBoard.Write("/sys/firmware/devicetree/base/compatible", "velmora,pel3");
    QZTest::StderrCapture trace;
    mApp->SetMilliseconds(0x7FFFF000u); // the delay is measured across the sign change too
    mDevice->PerformSystemShutdown();
    EXPECT_TRUE(mDevice->IsShutdownRequested());
    EXPECT_FALSE(mDevice->IsVisible(false));
    EXPECT_TRUE(mPanel->IsVisible(false));
    // The picture's red reached the framebuffer at once (red, green, blue bytes).
    EXPECT_EQ(0xFF, FrameBuffer()[0]);
    EXPECT_EQ(0x00, FrameBuffer()[2]);
    const auto picture = Picture("shutdown panel");
    EXPECT_EQ(0xFFFF0000u, Pixel(picture, 240, 160)) << "the window shows the panel's picture, not the device view";

    // A second press only traces.
    mDevice->PerformSystemShutdown();
    for (int i = 0; i < 600; ++i)
        Tick(10);
    EXPECT_EQ(0u, PoweroffCalls()) << "6000 ms are not enough";
    EXPECT_FALSE(SettingsOnDisk());
    Tick(1);
    EXPECT_EQ(1u, PoweroffCalls());
    EXPECT_TRUE(SettingsOnDisk()) << "saved before the board goes down";
    for (int i = 0; i < 100; ++i)
        Tick(10);
    EXPECT_EQ(1u, PoweroffCalls()) << "one attempt";
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos,
              text.find("LVK20TestAppDeviceView::PerformSystemShutdown: Shutdown has been already requested"));
    EXPECT_NE(std::string::npos, text.find("LVK20TestAppDeviceView::ProcessIdle: Initiating shutdown"));
}

// On the unit's own model the framebuffer copy does not know the panel: nothing is copied and
// the rest goes on; a failing poweroff is traced and the panel stays.
TEST_F(Shutdown, UnknownModelAndFailingPoweroff)
{
    mBoard.Write("/sys/firmware/devicetree/base/compatible", "velmora,xq36");
    mBoard.commands.ExpectOutput("poweroff", "poweroff: not permitted\n", 1);
    QZTest::StderrCapture trace;
    mDevice->PerformSystemShutdown();
    EXPECT_EQ(0xEE, FrameBuffer()[0]);
    for (int i = 0; i < 61; ++i)
        Tick(100);
    EXPECT_EQ(1u, PoweroffCalls());
    EXPECT_TRUE(mPanel->IsVisible(false));
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos, text.find("ERROR: Unknown VK20 device"));
    EXPECT_NE(std::string::npos, text.find("poweroff failed with status"));
}

// Without a "shutdownPanel" nothing is recorded, so a later press tries again.
TEST_F(Shutdown, WithoutThePanelNothingIsRecorded)
{
    mPanel->Detach();
    mDevice->PerformSystemShutdown();
    EXPECT_FALSE(mDevice->IsShutdownRequested());
    EXPECT_TRUE(mDevice->IsVisible(false));
}

} // namespace
