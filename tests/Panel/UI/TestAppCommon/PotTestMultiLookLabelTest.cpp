// The pot label that finds its pot by controller and channel: look 4 as the running state, the
// status byte from the channel, and the verdicts.
#include "Panel/UI/TestAppCommon/PotTestMultiLookLabel.h"

#include "MidiLabelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LPotTestMultiLookLabel;
using QZTest::LabelSkin;

class PotLabel : public QZTest::MidiLabelTest
{
protected:
    QZTest::SkinControl PotSkin(const std::string& name, int x, int y, const char* channel = "1", const char* cc = "7")
    {
        // Defaults are channel 1 and controller 7. Every label is given the text "to the top".
        return LabelSkin("Test.PotLabel", name, x, y, {{"MIDI_CHANNEL", channel}, {"CC_NUMBER", cc}}, "to the top");
    }
    QZ::LControl& Arrow(QZ::LControl& label)
    {
        return *label.FindChildByName(QZ::String(QZ::MidiCommunicatingTestLabelTexts::kDirectionArrowName));
    }
};

TEST_F(PotLabel, StatusByteIsTheChannelPlus175)
{
    // By the test's name, channel 1 gives status 1 + 175 = 176 (B0) and channel 16 gives 191 (BF).
    // So "sixteen" matches only BF with controller 20 (14 hex).
    ASSERT_TRUE(ShowPage({PotSkin("one", 10, 10), PotSkin("sixteen", 130, 10, "16", "20")})) << SkinError();
    const auto one = Label<LPotTestMultiLookLabel>("one");
    const auto sixteen = Label<LPotTestMultiLookLabel>("sixteen");
    struct Case
    {
        const char* hex;
        bool one;
        bool sixteen;
    };
    // Only three-byte messages match. "B007" is too short and "B0074000" too long, while B1 and
    // controller 08 miss on channel or controller.
    const Case cases[] = {{"B00740", true, false}, {"B10740", false, false}, {"B00840", false, false},
                          {"B007", false, false},  {"BF1440", false, true},  {"B0074000", false, false}};
    for (const Case& c : cases)
    {
        const QZ::MidiMessage message = QZ::MidiMessage::FromHexString(QZ::String(c.hex));
        EXPECT_EQ(c.one, one->IsPotMessage(message)) << c.hex;
        EXPECT_EQ(c.sixteen, sixteen->IsPotMessage(message)) << c.hex;
    }
}

TEST_F(PotLabel, LookFourRunsTheTest)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> messages;
        int result;
        int look;
    };
    // Each case gives the result and running look after its messages. The first pot message starts
    // look 4. A fall from 127 to 0 with no rise ends at result 2 and look 2, while any rise ends
    // at result 1 and look 1. Without reaching 7F, a message of 00 does not finish the test.
    const Case cases[] = {
        {"first message only starts", {"B00710"}, 0, 4},
        {"steadily down", {"B00710", "B0077F", "B00764", "B00764", "B00714", "B00700"}, 2, 2},
        {"rising on the way", {"B00710", "B0077F", "B00764", "B0076E", "B00700"}, 1, 1},
        {"waits for 127", {"B00710", "B00764", "B00700", "B00701"}, 0, 4},
        {"another control while running", {"B00710", "B00810"}, 1, 1},
        {"another control before", {"B00810", "B10710"}, 0, 0},
    };
    std::vector<QZTest::SkinControl> labels;
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    for (int i = 0; i < count; ++i)
        labels.push_back(PotSkin("pot" + std::to_string(i), 10 + 115 * (i % 4), 10 + 70 * (i / 4)));
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    for (int i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto pot = Label<LPotTestMultiLookLabel>("pot" + std::to_string(i));
        pot->SetEnableMidiInput(true);
        for (const char* message : c.messages)
            Judge(*pot, message);
        EXPECT_EQ(c.result, pot->GetTestResult());
        EXPECT_EQ(c.look, pot->GetRunningLook());
        // The look the label shows must agree with its running look once the message thread has
        // drawn it.
        EXPECT_EQ(c.look, pot->GetActiveLookIndex()) << "the look shown on the message thread";
    }
    const auto waiting = Label<LPotTestMultiLookLabel>("pot0");
    // Pot0 has not yet seen 7F, so its arrow shows look 1. Pot3 had not reached 7F, so one 7F
    // message turns its arrow to look 0. A finished pot hides the arrow.
    EXPECT_EQ(1, Arrow(*waiting).GetActiveLookIndex()) << "up first";
    const auto recording = Label<LPotTestMultiLookLabel>("pot3");
    Judge(*recording, "B0077F");
    EXPECT_EQ(0, Arrow(*recording).GetActiveLookIndex()) << "then down";
    EXPECT_FALSE(Arrow(*Label<LPotTestMultiLookLabel>("pot1")).IsVisible(false));
    Picture("pots");

    // ResetTest clears the result, and draining clears the running look. A new pot message then
    // starts look 4 again.
    recording->ResetTest();
    ASSERT_TRUE(ResultBecomes(*recording, 0));
    ASSERT_TRUE(mModel->DrainUntil([&] { return recording->GetRunningLook() == 0; }));
    Judge(*recording, "B00710");
    EXPECT_EQ(4, recording->GetRunningLook());
}

} // namespace
