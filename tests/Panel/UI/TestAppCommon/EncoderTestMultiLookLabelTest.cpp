// The encoder label: the decoding modes against the usual relative encodings, the two phases
// judged message by message through the model, the arrow, and the operator's turns at the unit.
#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"

#include "MidiLabelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LEncoderTestMultiLookLabel;
using QZ::RCPtr;
using QZTest::LabelSkin;

// The look name given to every label skin in this file.
constexpr const char* kEncoderLook = "TestApp.HardwareControl.Encoder";

// The usual relative encodings, computed here from their definitions.
int TwosComplement7(int v)
{
    return v < 64 ? v : v - 128;
}
// Offset around 64: 65 gives 1, 64 gives 0, 63 gives -1.
int BinaryOffset64(int v)
{
    return v - 64;
}

// DecodeStep(mode, value, step) returns true for each of the 128 values in modes 0 to 2. Mode 0 is
// two's complement except that 63 gives -65; mode 1 is offset 64; mode 2 negates mode 0, so 63
// gives +65. Modes 3 and -1 return false.
TEST(EncoderDecoding, ModesAgainstTheUsualEncodingsDifferOnlyAt63)
{
    for (int v = 0; v < 128; ++v)
    {
        SCOPED_TRACE(v);
        std::int32_t step = 0;
        ASSERT_TRUE(LEncoderTestMultiLookLabel::DecodeStep(0, static_cast<std::uint8_t>(v), step));
        EXPECT_EQ(v == 63 ? -65 : TwosComplement7(v), step) << "the boundary is 62: 63 counts as negative";
        ASSERT_TRUE(LEncoderTestMultiLookLabel::DecodeStep(1, static_cast<std::uint8_t>(v), step));
        EXPECT_EQ(BinaryOffset64(v), step);
        ASSERT_TRUE(LEncoderTestMultiLookLabel::DecodeStep(2, static_cast<std::uint8_t>(v), step));
        EXPECT_EQ(v == 63 ? 65 : -TwosComplement7(v), step) << "mode 2 follows the table: 63 gives +65";
    }
    // Spot checks at the points where each mode changes sign.
    const struct
    {
        int mode, value, step;
    } edges[] = {{0, 1, 1},  {0, 62, 62}, {0, 63, -65}, {0, 127, -1}, {1, 65, 1},
                 {1, 64, 0}, {1, 63, -1}, {2, 1, -1},   {2, 127, 1}};
    for (const auto& edge : edges)
    {
        std::int32_t step = 0;
        EXPECT_TRUE(LEncoderTestMultiLookLabel::DecodeStep(edge.mode, static_cast<std::uint8_t>(edge.value), step));
        EXPECT_EQ(edge.step, step) << "mode " << edge.mode << " value " << edge.value;
    }
    std::int32_t step = 99;
    EXPECT_FALSE(LEncoderTestMultiLookLabel::DecodeStep(3, 1, step));
    EXPECT_FALSE(LEncoderTestMultiLookLabel::DecodeStep(-1, 1, step));
}

class EncoderLabel : public QZTest::MidiLabelTest
{
protected:
    // Labels are laid out four per row, 115 px apart across and 70 px apart down; label 5 sits at
    // (125, 80). An empty pointer is returned if the page cannot be shown.
    RCPtr<LEncoderTestMultiLookLabel> ShowEncoder(int count = 1)
    {
        std::vector<QZTest::SkinControl> labels;
        for (int i = 0; i < count; ++i)
            labels.push_back(LabelSkin(kEncoderLook, "encoder" + std::to_string(i), 10 + 115 * (i % 4), 10 + 70 * (i / 4),
                                       {{"MIDIIN_0", "BF05"}}, "right, left"));
        if (!ShowPage(labels))
            return {};
        // MIDI input is enabled only after the page is shown, and on every label.
        for (int i = 0; i < count; ++i)
            Label<LEncoderTestMultiLookLabel>("encoder" + std::to_string(i))->SetEnableMidiInput(true);
        return Label<LEncoderTestMultiLookLabel>("encoder0");
    }
    // n messages of one value.
    void Steps(LEncoderTestMultiLookLabel& label, int n, int value)
    {
        for (int i = 0; i < n; ++i)
            Judge(label, {0xBF, 0x05, static_cast<unsigned char>(value)});
    }
    QZ::LControl& Arrow(LEncoderTestMultiLookLabel& label)
    {
        return *label.FindChildByName(QZ::String(QZ::MidiCommunicatingTestLabelTexts::kDirectionArrowName));
    }
};

// Going by the case names, result 2 is a pass, 1 a failure, 3 an unfinished test, and 0 nothing
// judged.
TEST_F(EncoderLabel, PhasesArrowAndVerdicts)
{
    struct Case
    {
        const char* name;
        int requiredSteps;
        int mode;
        std::vector<std::pair<int, int>> runs; // (count, value)
        int result;
    };
    // With requiredSteps 0 the cases still need 20 counted steps each way, and the first message
    // is never counted. Example: with 5 required, the message of 1 is skipped, 3 + 7 = 10 crosses
    // 5, and 123 decodes to -5, which passes.
    const Case cases[] = {
        {"first message not counted: 21 up, 20 down", 0, 0, {{21, 1}, {20, 127}}, 2},
        {"20 up are one short", 0, 0, {{20, 1}}, 3},
        {"so a turn back then fails", 0, 0, {{20, 1}, {1, 127}}, 1},
        {"one step crosses the count", 5, 0, {{1, 1}, {1, 3}, {1, 7}, {1, 123}}, 2},
        {"down before the first up is ignored", 5, 0, {{1, 1}, {3, 127}, {5, 1}, {5, 127}}, 2},
        {"down after an up fails", 5, 0, {{1, 1}, {2, 1}, {1, 127}}, 1},
        {"up inside the way back fails", 5, 0, {{6, 1}, {1, 127}, {1, 1}}, 1},
        {"mode 1: 64 is a turn the wrong way", 5, 1, {{1, 65}, {2, 65}, {1, 64}}, 1},
        {"mode 2 turns the other way", 5, 2, {{6, 127}, {5, 1}}, 2},
        {"unknown mode decodes nothing", 5, 7, {{6, 1}}, 0},
    };
    // One label per case, ten in all, so the verdicts cannot mix.
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    ASSERT_TRUE(ShowEncoder(count)) << SkinError();
    for (int i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto label = Label<LEncoderTestMultiLookLabel>("encoder" + std::to_string(i));
        label->SetRequiredSteps(c.requiredSteps);
        label->SetEncoding(c.mode);
        for (const auto& run : c.runs)
            Steps(*label, run.first, run.second);
        EXPECT_EQ(c.result, label->GetTestResult());
        // The arrow is hidden exactly when the result is a pass or a failure.
        EXPECT_EQ(c.result == 1 || c.result == 2, !Arrow(*label).IsVisible(false)) << "a verdict hides the arrow";
    }
    Picture("verdicts");
}

TEST_F(EncoderLabel, ArrowShowsTheWayAndResetStartsAgain)
{
    const auto label = ShowEncoder();
    ASSERT_TRUE(label) << SkinError();
    EXPECT_TRUE(Arrow(*label).IsVisible(false));
    EXPECT_EQ(1, Arrow(*label).GetActiveLookIndex()) << "forward first";
    Picture("untested");
    label->SetRequiredSteps(5);
    // Six ups with five required count five, since the first is skipped; the arrow then switches
    // from look 1 to look 0.
    Steps(*label, 6, 1);
    EXPECT_EQ(5u, label->GetPositiveSteps());
    EXPECT_EQ(0, Arrow(*label).GetActiveLookIndex()) << "then back";
    Picture("way back");
    Steps(*label, 2, 127);
    EXPECT_EQ(2u, label->GetNegativeSteps());
    label->ResetTest();
    ASSERT_TRUE(ResultBecomes(*label, 0));
    EXPECT_EQ(0u, label->GetPositiveSteps());
    EXPECT_EQ(0u, label->GetNegativeSteps());
    EXPECT_EQ(1, Arrow(*label).GetActiveLookIndex());
    Steps(*label, 6, 1);
    Steps(*label, 5, 127);
    EXPECT_EQ(2, label->GetTestResult());
}

TEST_F(EncoderLabel, OtherMessagesAreNoFailures)
{
    const auto label = ShowEncoder();
    ASSERT_TRUE(label) << SkinError();
    label->SetRequiredSteps(5);
    Steps(*label, 3, 1);
    ASSERT_EQ(3, label->GetTestResult());
    // These are another channel, another controller, a short message, a long message and a note
    // message. None of them changes the result or the count of 2, which is three ups minus the
    // uncounted first.
    for (const char* other : {"BE0501", "BF0601", "BF05", "BF050101", "9F057F"})
        Judge(*label, other);
    EXPECT_EQ(3, label->GetTestResult());
    EXPECT_EQ(2u, label->GetPositiveSteps());
}

TEST_F(EncoderLabel, OperatorTurnsTheEncoderAtTheUnit)
{
    const auto label = ShowEncoder(2);
    ASSERT_TRUE(label) << SkinError();
    const auto wrongWay = Label<LEncoderTestMultiLookLabel>("encoder1");
    // Only encoder0 hears the first turns: 1, then 20, then -20 gives 20 counted steps each way.
    // The roles are swapped afterwards for the failing turn.
    wrongWay->SetEnableMidiInput(false);
    const QZSim::UnitControl* encoder =
        QZSim::FindUnitControl("mixerGlobalEncoderGroup", "encoder01Global", QZSim::UnitControlKind::Encoder);
    ASSERT_NE(nullptr, encoder);
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, 1));
    ASSERT_TRUE(ResultBecomes(*label, 3));
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, 20));
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, -20));
    EXPECT_TRUE(ResultBecomes(*label, 2));

    label->SetEnableMidiInput(false);
    wrongWay->SetEnableMidiInput(true);
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, 1));
    ASSERT_TRUE(ResultBecomes(*wrongWay, 3));
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, 3));
    Play(QZSim::UnitOperator::EncoderSteps(encoder->channel, encoder->number, -1));
    EXPECT_TRUE(ResultBecomes(*wrongWay, 1)) << "turned the wrong way";
    Picture("passed and failed");
}

} // namespace
