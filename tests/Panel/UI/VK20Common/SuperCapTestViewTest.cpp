// The super-capacitor page in the window over the parameter model, reading the converter file of
// a fixture board: every 20 ms while shown, 469 and above is external power, the bar is full from
// 670 on, power going away writes testing and coming back writes passed, nothing else writes.
#include "Panel/UI/VK20Common/SuperCapTestView.h"

#include "QZFramework/Controls/ProgressBar.h"

#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "BoardPageFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kSuperCapFirstID;

constexpr const char* kADC = "/sys/bus/iio/devices/iio:device0/in_voltage0_raw";

QZTest::SkinControl SuperCapPage()
{
    return QZTest::Skin("TestApp.System.SupercapTestView", "superCapTest", 10, 10, 460, 300,
                        {QZTest::StatusLabel("testStatusLabel", 10, 10, 300, "")
                             .Text("LABEL_UNTESTED", "UNTESTED")
                             .Text("LABEL_FAILED", "FAILED")
                             .Text("LABEL_PASSED", "PASSED")
                             .Text("LABEL_TESTING", "TESTING 100%"),
                         QZTest::PlainLabel("instructionsLabel", 10, 50, 440)
                             .Text("LABEL_DISCONNECT_POWER_SUPPLY", "Disconnect the power supply")
                             .Text("LABEL_CONNECT_POWER_SUPPLY", "Connect the power supply"),
                         QZTest::PlainLabel("externalPowerStateLabel", 10, 90, 300)
                             .Text("LABEL_EXTERNAL_POWER_UNKNOWN", "Power: unknown")
                             .Text("LABEL_EXTERNAL_POWER_CONNECTED", "Power: connected")
                             .Text("LABEL_EXTERNAL_POWER_DISCONNECTED", "Power: disconnected"),
                         QZTest::Skin("Framework.ProgressBar", "supercapLifeProgressBar", 10, 130, 400, 30,
                                      {QZTest::Skin("Framework.Panel", "activeOverlay", 0, 0, 400, 30).Looks("overlay")})
                             .Looks("barLook")})
        .Looks("deviceLook");
}

class SuperCapPageTest : public QZTest::BoardPageTest
{
protected:
    void SetUp() override
    {
        mBoard.Write(kADC, "670\n");
        Register<LSuperCapTestView>("TestApp.System.SupercapTestView");
        ASSERT_TRUE(ShowPage(SuperCapPage())) << SkinError();
        mView = Find<LSuperCapTestView>("viewDevice/superCapTest");
        ASSERT_TRUE(mView);
        mBar = Find<QZ::LProgressBar>("viewDevice/superCapTest/supercapLifeProgressBar");
        mModel->Settle();
    }
    std::string Text(const char* name) { return mView->FindChildByName(String(name))->GetText().GetCString(); }
    // The next reading, 20 ms on, with the converter showing `raw` (-1: the file is gone).
    void Read(int raw)
    {
        if (raw < 0)
            std::remove(mBoard.Host(kADC).c_str());
        else
            mBoard.Write(kADC, std::to_string(raw) + "\n");
        Run(1, 20);
    }

    QZTest::StderrCapture mTraces;
    QZTest::BoardFixture mBoard;
    RCPtr<LSuperCapTestView> mView;
    RCPtr<QZ::LProgressBar> mBar;
};

TEST_F(SuperCapPageTest, PowerGoingAwayAndComingBackGivesTestingThenPassed)
{
    EXPECT_EQ(kSuperCapFirstID, mView->GetFirstParamID());
    EXPECT_EQ("Disconnect the power supply", Text("instructionsLabel"));
    struct Step
    {
        int raw;
        double bar;
        const char* power;
        int result;      // the model's result after the reading
        bool written;    // whether the reading wrote one
        const char* instruction;
    };
    const Step steps[] = {
        {670, 1.0, "Power: connected", 0, false, "Disconnect the power supply"},
        {400, 400.0 / 670.0, "Power: disconnected", 3, true, "Connect the power supply"},
        {300, 300.0 / 670.0, "Power: disconnected", 3, false, "Connect the power supply"},
        {670, 1.0, "Power: connected", 2, true, "Disconnect the power supply"},
        {700, 1.0, "Power: connected", 2, false, "Disconnect the power supply"},
        {468, 468.0 / 670.0, "Power: disconnected", 3, true, "Connect the power supply"},
        {469, 469.0 / 670.0, "Power: connected", 2, true, "Disconnect the power supply"},
        {-1, 0.0, "Power: unknown", 2, false, "Disconnect the power supply"},
        {469, 469.0 / 670.0, "Power: connected", 2, false, "Disconnect the power supply"},
    };
    const RCPtr<QZ::LControl> overlay = mBar->FindChildByName(String("activeOverlay"));
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.raw);
        const std::uint32_t writes = mModel->Writes();
        Read(step.raw);
        EXPECT_DOUBLE_EQ(step.bar, mBar->GetValue());
        EXPECT_EQ(step.power, Text("externalPowerStateLabel"));
        EXPECT_EQ(step.instruction, Text("instructionsLabel"));
        EXPECT_EQ(step.result, ModelResult(kSuperCapFirstID));
        EXPECT_EQ(writes + (step.written ? 1u : 0u), mModel->Writes());
        if (step.raw >= 0)
        {
            EXPECT_EQ(step.raw >= 469 ? 1 : 0, overlay->GetActiveLookIndex());
        }
        if (step.raw == 400)
            Picture("testing");
    }
    EXPECT_EQ("PASSED", Text("testStatusLabel"));
    const auto picture = Picture("passed");
    EXPECT_EQ(QZTest::kBoardResultColours[2],
              PixelOf(picture, *mView->FindChildByName(String("testStatusLabel")), 3, 3));
}

// A reset writes untested and keeps the power state: the test runs again only after the next
// disconnection.
TEST_F(SuperCapPageTest, AResetKeepsThePowerState)
{
    Read(400);
    Read(670);
    ASSERT_EQ(2, ModelResult(kSuperCapFirstID));
    mView->ResetTest();
    mModel->Settle();
    EXPECT_EQ(0, ModelResult(kSuperCapFirstID));
    EXPECT_EQ("UNTESTED", Text("testStatusLabel"));
    Read(670);
    EXPECT_EQ(0, ModelResult(kSuperCapFirstID));
    Read(400);
    EXPECT_EQ(3, ModelResult(kSuperCapFirstID));
    EXPECT_EQ("TESTING 100%", Text("testStatusLabel")) << "the skin text is shown as it is";
}

// Hidden, the page holds no idle request and reads nothing; shown again it reads on. However
// often it is attached and shown, it holds one request, so hiding always stops the readings.
TEST_F(SuperCapPageTest, HidingStopsTheReadingsWhateverCameBefore)
{
    EXPECT_EQ(1, mView->GetIdleRequests());
    for (int round = 0; round < 3; ++round)
    {
        mView->SetVisible(false);
        EXPECT_EQ(0, mView->GetIdleRequests());
        mView->SetVisible(true);
        mView->ProcessRootWindowAquired();
        EXPECT_EQ(1, mView->GetIdleRequests());
    }
    Read(400);
    EXPECT_EQ(3, ModelResult(kSuperCapFirstID));
    mView->SetVisible(false);
    Read(670);
    Read(670);
    EXPECT_EQ(3, ModelResult(kSuperCapFirstID)) << "no reading while hidden";
    EXPECT_EQ("Power: disconnected", Text("externalPowerStateLabel"));
    mView->SetVisible(true);
    Read(670);
    EXPECT_EQ(2, ModelResult(kSuperCapFirstID));
}

// Readings go on every 20 ms across the counter's sign change and its wrap.
TEST_F(SuperCapPageTest, ReadingsGoOnAcrossTheCountersSignAndWrap)
{
    for (std::uint32_t start : {0x7FFFFFC0u, 0xFFFFFFC0u})
    {
        SCOPED_TRACE(start);
        StartClockAt(start);
        Read(670);
        const std::uint32_t writes = mModel->Writes();
        for (int i = 0; i < 4; ++i)
        {
            Read(400);
            Read(670);
        }
        EXPECT_EQ(writes + 8u, mModel->Writes());
        EXPECT_EQ(2, ModelResult(kSuperCapFirstID));
    }
}

} // namespace
