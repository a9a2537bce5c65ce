// The XQ36 page: the control surface hears its fourteen settings at every activation (before the
// audio is prepared) and nothing at deactivation; without a control surface the page still works.
#include "Panel/UI/TestAppCommon/AQT2XQ36TestView.h"

#include "AQT2PageFixture.h"
#include "Panel/Engine/XQ36AQT2TestEngine.h"

#include <gtest/gtest.h>

namespace {

using QZTest::AQT2PageTest;
using Bytes = std::vector<unsigned char>;

// The fourteen messages as bytes on the wire.
const std::vector<Bytes> kSettings = {
    {0x8F, 0x28, 0x00}, {0x8F, 0x29, 0x00}, {0x8F, 0x2A, 0x00}, {0x8F, 0x2B, 0x00}, {0x8F, 0x2C, 0x00},
    {0x8F, 0x2D, 0x00}, {0xBF, 0x20, 0x00}, {0xBF, 0x21, 0x00}, {0xBF, 0x22, 0x00}, {0xB0, 0x0A, 0x00},
    {0xB1, 0x0A, 0x00}, {0x8F, 0x38, 0x00}, {0x8F, 0x37, 0x00}, {0x9F, 0x36, 0x7F}};

class XQ36Page : public AQT2PageTest
{
protected:
    std::vector<Bytes> Received()
    {
        mUnit->Midi().WaitUntilDelivered(2000);
        std::vector<Bytes> received;
        for (const auto& message : mUnit->Midi().Received(QZSim::kControlSurfaceName))
            received.emplace_back(message.begin(), message.end());
        return received;
    }
    void Deactivate()
    {
        mPage->SetVisible(false);
        Settle();
    }
    void Activate()
    {
        mPage->SetVisible(true);
        mPage->SetFocus(true);
        Settle();
    }
};

TEST_F(XQ36Page, EveryActivationSendsTheFourteenSettingsAndDeactivationNone)
{
    Start({});
    EXPECT_NE(nullptr, dynamic_cast<QZ::AQT2::LXQ36TestEngine*>(mPage->GetTestEngine().Get()));
    // Each is a MIDI 1.0 channel message: note off (8n kk 00), control change (Bn cc vv) or note on
    // (9n kk vv), data bytes below 0x80.
    for (const Bytes& m : kSettings)
    {
        ASSERT_EQ(3u, m.size());
        EXPECT_TRUE((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90 || (m[0] & 0xF0) == 0xB0);
        EXPECT_LT(m[1], 0x80);
        EXPECT_LT(m[2], 0x80);
    }
    const std::vector<Bytes> first = Received();
    EXPECT_EQ(kSettings, first) << "the first activation, when the page was shown";
    EXPECT_TRUE(StartButton()->IsVisible(true));
    for (int round = 0; round < 2; ++round)
    {
        mUnit->Midi().ClearReceived(QZSim::kControlSurfaceName);
        Deactivate();
        EXPECT_TRUE(Received().empty()) << "nothing on deactivation";
        EXPECT_FALSE(StartButton()->IsVisible(true));
        Activate();
        EXPECT_EQ(kSettings, Received()) << round;
        EXPECT_TRUE(StartButton()->IsVisible(true));
    }
    EXPECT_EQ(0u, mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName));
}

TEST_F(XQ36Page, WithoutTheControlSurfaceThePageStillPrepares)
{
    Options options;
    options.show = false;
    Start(options);
    ASSERT_TRUE(mUnit->Midi().Unplug(QZSim::kControlSurfaceName));
    ShowPage();
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(StartButton()->IsVisible(true));
    Deactivate();
    Activate();
    EXPECT_TRUE(StartButton()->IsVisible(true));
    Picture("no control surface");
}

} // namespace
