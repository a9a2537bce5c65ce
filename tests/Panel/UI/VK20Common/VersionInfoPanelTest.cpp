// The version panel on the simulated unit and board: the labels the skin has are filled through
// their "LABEL" skin text (literally) in the untested or the failed look, others are not read;
// the readers run on the panel's worker, so the screen stays live while one waits (a silent control
// surface, a device software held on a latch), one refresh at a time, more than 1000 ms apart,
// also while the panel is hidden.
#include "Panel/UI/VK20Common/VersionInfoPanel.h"

#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "Simulation/Board/FakeCommandLauncher.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../TestAppCommon/UnitOnSeams.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::LVersionInfoPanel;
using QZ::RCPtr;
using QZ::String;

constexpr std::uint32_t kVersionLookColours[5] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u, 0xFF4080E0u};
constexpr int kUntestedLook = 0;
constexpr int kFailedLook = 1;

std::string DeviceSoftwareCommand()
{
    return std::string(QZ::GetVersionInfoSettings().deviceSoftwareDirectory.GetCString()) + "/XQ36 -v";
}

QZTest::SkinControl VersionLabel(const std::string& name, int y, const std::string& format)
{
    return QZTest::Skin("TestApp.MultiStateLabel.TestLabel", name, 10, y, 400, 24).Looks("versionLook").Text("LABEL", format);
}

// Counts the clicks of a button: input handled while a refresh reads.
class ClickCounter : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mClicks;
        return 0;
    }
    int mClicks = 0;
};

class VersionInfoPanelTest : public QZTest::ViewTest
{
protected:
    VersionInfoPanelTest()
    {
        Register<LVersionInfoPanel>("TestApp.VersionInfoPanel.PEL3");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        std::vector<QZTest::SolidLook> looks;
        for (std::uint32_t colour : kVersionLookColours)
            looks.push_back(QZTest::SolidLook{colour, 0, 3, 0xFF000000u, 0.0});
        const QZTest::SkinControl full =
            QZTest::Skin("TestApp.VersionInfoPanel.PEL3", "fullPanel", 0, 0, 480, 200,
                         {VersionLabel("testAppVersionLabel", 10, "App %s (%d, 100%)"),
                          VersionLabel("deviceSoftwareVersionLabel", 40, "Device software: %s"),
                          VersionLabel("controlSurfaceHardwareRevisionLabel", 70, "Surface revision: %s"),
                          // A binding's name on a control of another class: not a version label.
                          QZTest::Skin("Framework.Label", "linuxKernelVersionLabel", 10, 100, 400, 24).Looks("plainLook")})
                .Looks("panelLook");
        const QZTest::SkinControl quick =
            QZTest::Skin("TestApp.VersionInfoPanel.PEL3", "quickPanel", 0, 0, 480, 200,
                         {VersionLabel("testAppVersionLabel", 10, "App %s (%d, 100%)"),
                          VersionLabel("deviceSoftwareVersionLabel", 40, "Device software: %s")})
                .Looks("panelLook");
        const QZTest::SkinControl single =
            QZTest::Skin("TestApp.VersionInfoPanel.PEL3", "singlePanel", 0, 0, 480, 200,
                         {VersionLabel("testAppVersionLabel", 10, "App %s (%d, 100%)")})
                .Looks("panelLook");
        auto window = [](const std::string& name, const QZTest::SkinControl& panel) {
            return QZTest::Skin("Framework.Panel", name, 0, 0, 480, 320,
                                {panel, QZTest::Skin("Framework.Button", "ping", 10, 250, 100, 40).Looks("plainLook")})
                .Looks("panelLook");
        };
        // The labels' texts are keyed by the panel's class and the label's name: one format for
        // each name in every panel.
        mSkinRead = ReadSkin({window("fullWindow", full), window("quickWindow", quick), window("singleWindow", single)},
                             QZTest::SolidLookList("versionLook", looks) +
                                 QZTest::SolidLookList("panelLook", {QZTest::SolidLook{0xFF182028u}}) +
                                 QZTest::SolidLookList("plainLook", std::vector<QZTest::SolidLook>(
                                                                        14, QZTest::SolidLook{0xFF303848u, 0, 3, 0xFFE0E0E0u})));
    }
    ~VersionInfoPanelTest() override
    {
        if (mHold)
            mHold->store(false);
        if (mPanel)
            mPanel->WaitForRefresh();
    }

    RCPtr<LVersionInfoPanel> ShowWindow(const char* window, const char* panel)
    {
        Show(window);
        mPanel = Find<LVersionInfoPanel>(panel);
        return mPanel;
    }
    QZ::LControl& Label(const char* name) { return *mPanel->FindChildByName(String(name)); }
    std::string Text(const char* name) { return Label(name).GetText().GetCString(); }
    int Look(const char* name) { return Label(name).GetActiveLookIndex(); }
    std::size_t DeviceSoftwareRuns()
    {
        std::size_t runs = 0;
        for (const std::string& call : mLauncher.Calls())
            runs += call == DeviceSoftwareCommand() ? 1 : 0;
        return runs;
    }
    // Lets the refresh under way end and shows it.
    void Finish()
    {
        mPanel->WaitForRefresh();
        Tick(10);
    }
    void StartClockAt(std::uint32_t now)
    {
        mApp->SetMilliseconds(now);
        mRootApp.mNow = now;
    }

    QZTest::UnitOnSeams mUnit;
    QZSim::SimulatedBoard mBoard;
    QZSim::FakeCommandLauncher mLauncher;
    std::shared_ptr<std::atomic<bool>> mHold;
    bool mSkinRead = false;
    RCPtr<LVersionInfoPanel> mPanel;
};

TEST_F(VersionInfoPanelTest, OnlyTheLabelsTheSkinHasAreReadAndFilled)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowWindow("singleWindow", "singlePanel"));
    Finish();
    EXPECT_EQ("App 1.0.24 (%d, 100%)", Text("testAppVersionLabel")) << "the value put in literally";
    EXPECT_EQ(kUntestedLook, Look("testAppVersionLabel"));
    EXPECT_TRUE(mLauncher.Calls().empty()) << "no other reader ran";
    Picture("single label");
}

// A reader that waits holds neither the idle ticks nor the input: the labels keep their values
// until the refresh has ended, no second refresh starts meanwhile, and the texts arrive after it.
TEST_F(VersionInfoPanelTest, AWaitingReaderHoldsNeitherTheTicksNorTheInput)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    mUnit.mUnit->Midi().SetSilent(QZSim::kControlSurfaceName, true);
    mHold = std::make_shared<std::atomic<bool>>(true);
    QZSim::FakeCommandLauncher::Answer held;
    held.pieces = {"4.5.6\n"};
    held.holdAfterFirstPiece = mHold;
    mLauncher.Expect(DeviceSoftwareCommand(), held);
    ASSERT_TRUE(ShowWindow("fullWindow", "fullPanel"));
    ASSERT_TRUE(mPanel->IsRefreshing());
    const std::string before = Text("deviceSoftwareVersionLabel");
    RCPtr<ClickCounter> clicks(new ClickCounter());
    clicks->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(Find<QZ::LControl>("ping").Get()),
                                    QZ::NID_LEFT_CLICK);

    // Ticks go on while the worker waits for the silent control surface and reaches the device
    // software, which then holds it.
    for (int i = 0; i < 2000 && DeviceSoftwareRuns() == 0; ++i)
    {
        Tick(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(1u, DeviceSoftwareRuns());
    // Three more seconds of idle ticks and a few clicks while the device software does not answer.
    for (int i = 0; i < 300; ++i)
    {
        Tick(10);
        if (i % 100 == 50)
            Click(*Find<QZ::LControl>("ping"));
    }
    EXPECT_EQ(3, clicks->mClicks);
    EXPECT_TRUE(mPanel->IsRefreshing());
    EXPECT_EQ(before, Text("deviceSoftwareVersionLabel"));
    EXPECT_EQ("App %s (%d, 100%)", Text("testAppVersionLabel")) << "the first refresh's texts come all at once";
    EXPECT_EQ(1u, DeviceSoftwareRuns()) << "no second refresh while the first reads";
    Picture("while reading");

    mHold->store(false);
    Finish();
    EXPECT_EQ("App 1.0.24 (%d, 100%)", Text("testAppVersionLabel"));
    EXPECT_EQ(kUntestedLook, Look("testAppVersionLabel"));
    EXPECT_EQ("Device software: 4.5.6", Text("deviceSoftwareVersionLabel"));
    EXPECT_EQ(kUntestedLook, Look("deviceSoftwareVersionLabel"));
    EXPECT_EQ(kFailedLook, Look("controlSurfaceHardwareRevisionLabel")) << "the silent control surface";
    EXPECT_EQ("", Text("linuxKernelVersionLabel")) << "a plain label of a binding's name is not filled";
    const auto picture = Picture("after reading");
    EXPECT_EQ(kVersionLookColours[kFailedLook],
              PixelOf(picture, Label("controlSurfaceHardwareRevisionLabel"), 395, 12));
    // The refresh was due long ago: the next one began as soon as this one was shown.
    mPanel->WaitForRefresh();
    EXPECT_EQ(2u, DeviceSoftwareRuns());
}

// Refreshes begin more than 1000 ms apart, shown or hidden, across the wrap of the counter, and a
// reader that fails shows the failed look until it reads again.
TEST_F(VersionInfoPanelTest, RefreshesMoreThanASecondApartAlsoWhileHidden)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    const std::uint32_t start = 0xFFFFF000u;
    StartClockAt(start);
    ASSERT_TRUE(ShowWindow("quickWindow", "quickPanel"));
    const std::int32_t shownRequests = mPanel->GetIdleRequests();
    EXPECT_GE(shownRequests, 1);
    std::vector<std::uint32_t> begins{0};
    std::uint32_t now = 0;
    std::uint32_t started = mPanel->GetRefreshesStarted();
    EXPECT_EQ(1u, started) << "Initialize's";
    for (int tick = 0; tick < 600; ++tick)
    {
        mPanel->WaitForRefresh(); // the fake readers end at once: each refresh ends before the next tick
        if (tick == 150)
        {
            mPanel->SetVisible(false);
            EXPECT_EQ(shownRequests - 1, mPanel->GetIdleRequests());
            EXPECT_GE(mPanel->GetIdleRequests(), 1) << "Initialize's request stays";
        }
        if (tick == 300)
            mLauncher.ExpectOutput(DeviceSoftwareCommand(), "4.5.6\n");
        if (tick == 450)
        {
            mPanel->SetVisible(true);
            EXPECT_EQ(shownRequests, mPanel->GetIdleRequests());
        }
        Tick(10);
        now += 10;
        if (mPanel->GetRefreshesStarted() != started)
        {
            EXPECT_EQ(started + 1, mPanel->GetRefreshesStarted()) << "one at a time";
            started = mPanel->GetRefreshesStarted();
            begins.push_back(now);
        }
    }
    ASSERT_GE(begins.size(), 5u);
    for (std::size_t i = 1; i < begins.size(); ++i)
    {
        EXPECT_GT(begins[i] - begins[i - 1], 1000u) << i;
        EXPECT_LE(begins[i] - begins[i - 1], 1010u) << i;
    }
    Finish();
    EXPECT_EQ("Device software: 4.5.6", Text("deviceSoftwareVersionLabel"));
    EXPECT_EQ(kUntestedLook, Look("deviceSoftwareVersionLabel"));

    // The device software goes: the failed look, and back once it answers again.
    mLauncher.ExpectOutput(DeviceSoftwareCommand(), "", 127);
    Tick(1001);
    Finish();
    EXPECT_EQ(kFailedLook, Look("deviceSoftwareVersionLabel"));
    Picture("device software missing");
    mLauncher.ExpectOutput(DeviceSoftwareCommand(), "4.5.7\n");
    Tick(1001);
    Finish();
    EXPECT_EQ("Device software: 4.5.7", Text("deviceSoftwareVersionLabel"));
    EXPECT_EQ(kUntestedLook, Look("deviceSoftwareVersionLabel"));
}

} // namespace
