// The USB-B page in the window over the parameter model, running the registered USB-B port test on
// a fixture board (the multiplexer's switch script sets its state file, the hub answers on its I2C
// bus, the test's waits take no time): a good run leaves the result testing and asks for the
// verdict, a failed one fails at once; the multiplexer goes back to internal on a failure and on
// the verdict, not on a reset; the log list hides the engine's first line (and after a good run
// its last one).
#include "Panel/UI/VK20Common/USBBTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"
#include "Simulation/Board/FakeUSBHub.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"

#include "../../Engine/TestAppCommon/TestEngineSupport.h"
#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "BoardPageFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kUSBBFirstID;

constexpr const char* kUSBBTestViewSource = "Panel/UI/VK20Common/USBBTestView";
constexpr const char* kMuxState = "/sys/devices/platform/usb-mux/state";

QZTest::SkinControl USBBPage()
{
    return QZTest::Skin("TestApp.Device.USBBTestView", "usbbTest", 0, 0, 480, 320,
                        {QZTest::PlainLabel("instructionsLabel", 10, 10, 460)
                             .Text("LABEL_TEST_STAGE_1", "Connect the USB-B cable and press START")
                             .Text("LABEL_TEST_STAGE_2", "Is the drive shown on the computer?"),
                         QZTest::StatusLabel("usbbTestStatusLabel", 10, 44, 200, "USB-B: %s"),
                         QZTest::Button("startTestButton", 10, 90, 120, "START"),
                         QZTest::LogList("logListBox", 220, 44, 250, 260),
                         QZTest::VerdictPanelSkin("manualVerificationTest", 10, 140)})
        .Looks("deviceLook")
        .Text("TEST_UNTESTED_LABEL", "UNTESTED")
        .Text("TEST_FAILED_LABEL", "FAILED")
        .Text("TEST_PASSED_LABEL", "PASSED")
        .Text("TEST_TESTING_LABEL", "TESTING (100%)");
}

class USBBPageTest : public QZTest::BoardPageTest
{
protected:
    void SetUp() override
    {
        QZ::VK20::RegisterHardwareTests(*mRegistries.mTests);
        mRegistries.RegisterEngineOnly("TID_IO_USBB");
        mBoard.Write(kMuxState, "internal\n");
        mCommands.ExpectOutput("modprobe i2c-dev", "");
        // The board's switch command: moves the state file, unless the multiplexer is stuck.
        mCommands.SetScriptHandler([this](const std::string& script) {
            if (script.find("vk20-usbmux-switch") == std::string::npos)
                return 127 << 8;
            const bool external = script.find("external") != std::string::npos;
            mSwitches.push_back(external ? "external" : "internal");
            if (!mStuck)
                mBoard.Write(kMuxState, external ? "external\n" : "internal\n");
            return 0;
        });
        mHub.portStates = {0x01, 0, 0, 0, 0x01, 0, 0, 0};
        mBoard.devices.AddDevice(mBoard.Host("/dev/i2c-1")).ioctl = std::ref(mHub);
        Register<LUSBBTestView>("TestApp.Device.USBBTestView");
        ASSERT_TRUE(ShowPage(USBBPage())) << SkinError();
        mView = Find<LUSBBTestView>("viewDevice/usbbTest");
        ASSERT_TRUE(mView);
        mPanel = Find<QZ::LControl>("viewDevice/usbbTest/manualVerificationTest");
        mList = Find<QZ::LListBox>("viewDevice/usbbTest/logListBox");
        mModel->Settle();
    }

    std::string Text(const char* name) { return mView->FindChildByName(String(name))->GetText().GetCString(); }
    bool Visible(const char* name) { return mView->FindChildByName(String(name))->IsVisible(false); }
    std::vector<std::string> ListLines()
    {
        std::vector<std::string> lines;
        for (std::int32_t i = 0; i < mList->GetItemCount(); ++i)
            lines.push_back(mList->GetItemText(static_cast<std::uint32_t>(i)).GetCString());
        return lines;
    }
    std::vector<std::string> EngineLog()
    {
        std::vector<std::string> lines;
        const auto log = mView->GetTestEngine()->GetLog();
        for (std::uint32_t i = 0; i < log.GetCount(); ++i)
            lines.push_back(log.GetAt(i).GetCString());
        return lines;
    }
    // Presses start and drains until the run has completed and the page has handled it.
    void RunTest()
    {
        Click(*mView->FindChildByName(String("startTestButton")));
        ASSERT_TRUE(mModel->DrainUntil([&] {
            Tick(10);
            mModel->Settle();
            return mView->GetIdleRequests() == 0 && (Visible("manualVerificationTest") || ModelResult(kUSBBFirstID) == 1);
        }));
        mModel->Settle();
    }
    void Verdict(const char* button)
    {
        Click(*mPanel->FindChildByName(String(button)));
        mModel->Settle();
        mModel->Settle();
    }

    QZTest::StderrCapture mTraces;
    QZTest::BoardFixture mBoard;
    QZSim::ScriptedCommandLauncher mCommands;
    QZSim::FakeHardwareTestCalls mCalls;
    QZSim::FakeUSBHub mHub;
    QZTest::TestRegistries mRegistries;
    std::vector<std::string> mSwitches;
    bool mStuck = false;
    RCPtr<LUSBBTestView> mView;
    RCPtr<QZ::LControl> mPanel;
    RCPtr<QZ::LListBox> mList;
};

TEST_F(USBBPageTest, AGoodRunAsksForTheVerdictWhichBecomesTheResult)
{
    EXPECT_EQ(kUSBBFirstID, mView->GetFirstParamID());
    EXPECT_EQ(0, mView->GetTestResult());
    EXPECT_EQ("USB-B: UNTESTED", Text("usbbTestStatusLabel"));
    EXPECT_EQ("Connect the USB-B cable and press START", Text("instructionsLabel"));
    EXPECT_TRUE(Visible("startTestButton"));
    EXPECT_FALSE(Visible("manualVerificationTest"));
    Picture("stage 1");

    for (const char* verdict : {"passButton", "failButton"})
    {
        SCOPED_TRACE(verdict);
        mSwitches.clear();
        RunTest();
        EXPECT_EQ(3, ModelResult(kUSBBFirstID)) << "testing until the operator decides";
        EXPECT_EQ("USB-B: TESTING (100%)", Text("usbbTestStatusLabel"));
        EXPECT_EQ("Is the drive shown on the computer?", Text("instructionsLabel"));
        EXPECT_FALSE(Visible("startTestButton"));
        EXPECT_TRUE(Visible("manualVerificationTest"));
        EXPECT_EQ("external\n", mBoard.Read(kMuxState)) << "left external for the operator's check";
        const std::vector<std::string> log = EngineLog();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end() - 1), ListLines())
            << "without the engine's first and last lines";
        Picture(std::string("stage 2 before ") + verdict);

        Verdict(verdict);
        const int expected = std::string(verdict) == "passButton" ? 2 : 1;
        EXPECT_EQ(expected, ModelResult(kUSBBFirstID));
        EXPECT_EQ(expected, mView->GetTestResult());
        EXPECT_EQ(expected == 2 ? "USB-B: PASSED" : "USB-B: FAILED", Text("usbbTestStatusLabel"));
        EXPECT_EQ("internal\n", mBoard.Read(kMuxState));
        EXPECT_EQ("internal", mSwitches.back());
        EXPECT_TRUE(Visible("startTestButton"));
        EXPECT_FALSE(Visible("manualVerificationTest"));
        const auto picture = Picture(std::string("after ") + verdict);
        EXPECT_EQ(QZTest::kBoardResultColours[expected],
                  PixelOf(picture, *mView->FindChildByName(String("usbbTestStatusLabel")), 3, 3));
    }
}

// A failed run fails at once, puts the multiplexer back and stays in stage 1; its log shows all
// but the engine's first line.
TEST_F(USBBPageTest, AFailedRunFailsAtOnce)
{
    struct Case
    {
        const char* name;
        unsigned char port4;
        bool hubFails;
    };
    const Case cases[] = {{"port 4 on USB 2 only", 0x02, false}, {"the hub does not answer", 0x01, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mHub.portStates[4] = c.port4;
        mHub.failing = c.hubFails;
        mSwitches.clear();
        RunTest();
        EXPECT_EQ(1, ModelResult(kUSBBFirstID));
        EXPECT_EQ("USB-B: FAILED", Text("usbbTestStatusLabel"));
        EXPECT_TRUE(Visible("startTestButton"));
        EXPECT_FALSE(Visible("manualVerificationTest"));
        EXPECT_EQ("internal\n", mBoard.Read(kMuxState));
        ASSERT_FALSE(mSwitches.empty());
        EXPECT_EQ("internal", mSwitches.back());
        const std::vector<std::string> log = EngineLog();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), ListLines());
        EXPECT_EQ(0u, ListLines().back().rfind("Completed TID_IO_USBB: ", 0));
        Picture(c.name);
    }
}

// A reset after a good run returns to stage 1 and untested, and leaves the multiplexer external.
TEST_F(USBBPageTest, AResetLeavesTheMultiplexerWhereItIs)
{
    RunTest();
    ASSERT_TRUE(Visible("manualVerificationTest"));
    mSwitches.clear();
    mView->ResetTest();
    mModel->Settle();
    EXPECT_EQ(0, ModelResult(kUSBBFirstID));
    EXPECT_EQ("USB-B: UNTESTED", Text("usbbTestStatusLabel"));
    EXPECT_TRUE(Visible("startTestButton"));
    EXPECT_FALSE(Visible("manualVerificationTest"));
    EXPECT_TRUE(mSwitches.empty());
    EXPECT_EQ("external\n", mBoard.Read(kMuxState));
}

// The panel's reset at the start of a run comes back from the model in its own time: arriving
// after the run has started, it leaves the run's "testing" and stage alone.
TEST_F(USBBPageTest, ThePanelsResetArrivingLateLeavesTheRunTesting)
{
    RunTest();
    Verdict("passButton");
    ASSERT_EQ(2, ModelResult(kUSBBFirstID + 1));
    using Started = QZ::LWrapper<QZ::TestStartedPayload, QZ::LRefCountedObject>;
    RCPtr<Started> started(new Started());
    started->mTestId = String("TID_IO_USBB");
    QZ::LNotificationClient::PostNotification(QZ::NID_TEST_STARTED, RCPtr<QZ::LRefCountedObject>(started),
                                              QZ::ApplicationAccess::GetApplicationNotificationCenter());
    mModel->Settle();
    ASSERT_EQ(3, ModelResult(kUSBBFirstID));
    mModel->mEngine->SetParamValue(QZ::ParamDescriptor(kUSBBFirstID + 1), QZ::Variant(static_cast<std::int8_t>(0)));
    mModel->Settle();
    mModel->Settle();
    EXPECT_EQ(0, ModelResult(kUSBBFirstID + 1));
    EXPECT_EQ(3, ModelResult(kUSBBFirstID));
    EXPECT_EQ("USB-B: TESTING (100%)", Text("usbbTestStatusLabel"));
    EXPECT_EQ(1, mView->GetIdleRequests());
}

// Completions of another test, or without payload, change nothing (the latter asserts); a status
// of 4 from the model shows "INVALID STATUS" with the look for testing.
TEST_F(USBBPageTest, ForeignCompletionsAndInvalidStatus)
{
    using Completed = QZ::LWrapper<QZ::TestCompletedPayload, QZ::LRefCountedObject>;
    RCPtr<Completed> other(new Completed());
    other->mTestId = String("TID_IO_ETHERNET");
    other->mResult = 1;
    QZTest::AssertionRecorder asserts;
    const RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    QZ::LNotificationClient::PostNotification(QZ::NID_TEST_COMPLETED, RCPtr<QZ::LRefCountedObject>(other), center);
    QZ::LNotificationClient::PostNotification(QZ::NID_TEST_COMPLETED, RCPtr<QZ::LRefCountedObject>(), center);
    mModel->Settle();
    EXPECT_EQ(0, ModelResult(kUSBBFirstID));
    EXPECT_TRUE(mSwitches.empty());
    EXPECT_TRUE(asserts.Fired(kUSBBTestViewSource, 171));

    mModel->mEngine->SetParamValue(QZ::ParamDescriptor(kUSBBFirstID), QZ::Variant(static_cast<std::int8_t>(4)));
    mModel->Settle();
    EXPECT_EQ("USB-B: INVALID STATUS", Text("usbbTestStatusLabel"));
    const auto picture = Picture("invalid status");
    EXPECT_EQ(QZTest::kBoardResultColours[3],
              PixelOf(picture, *mView->FindChildByName(String("usbbTestStatusLabel")), 3, 3));
}

} // namespace
