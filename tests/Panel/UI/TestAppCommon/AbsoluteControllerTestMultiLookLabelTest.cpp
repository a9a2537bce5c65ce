// The absolute-controller label: pots and faders over their range, platters round the circle
// (judged message by message through the model), the platter statistics kept as positions arrive
// against the whole computation, and the operator's sweeps and turns at the unit.
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"

#include "MidiLabelFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using QZ::LAbsoluteControllerTestMultiLookLabel;
using QZ::RCPtr;
using QZ::RotationStatistics;
using QZTest::LabelSkin;
using Texts = std::vector<std::pair<std::string, std::string>>;

// The statistics of a whole run of positions, written from the rules: wraps when the position
// jumps by half the range or more, steps by the sign of each move, forward travel reached once the
// position passes start + travel (on the next turn after a forward wrap).
RotationStatistics Reference(const std::vector<std::uint16_t>& positions, int travel)
{
    // The statistics start at zero and, with fewer than two positions, stay there, since a wrap or
    // a step needs a move between two positions.
    RotationStatistics s;
    if (positions.size() < 2)
        return s;
    // The start is the first position, and forward travel is judged against it for the whole run.
    const int start = static_cast<std::int16_t>(positions[0]);
    int previous = start;
    for (std::size_t i = 1; i < positions.size(); ++i)
    {
        const int current = static_cast<std::int16_t>(positions[i]);
        // The difference uses the raw 0 to 16383 positions, so it lies between -16383 and 16383. A
        // move of half the range or more counts as a wrap in the opposite direction, so 16383 to 0
        // (d = -16383) is one forward wrap plus a forward step.
        const int d = static_cast<std::int16_t>(current - previous);
        // A backward wrap also counts as a backward step, and a forward wrap as a forward step, so
        // the step counts include the wraps.
        if (d >= 8192)
            ++s.backwardWraps, ++s.backwardSteps;
        else if (d <= -8192)
            ++s.forwardWraps, ++s.forwardSteps;
        else if (d > 0)
            ++s.forwardSteps;
        else if (d < 0)
            ++s.backwardSteps;
        // With wraps balanced, the position must reach start + travel without wrapping. With more
        // forward wraps, it must reach the target taken modulo the range. For example, start 15000
        // and travel 3600 give (18600 % 16384) = 2216 after one forward wrap. With more backward
        // wraps, nothing counts. Once the flag is set, it stays set.
        if ((s.forwardWraps == s.backwardWraps && current >= start + travel) ||
            (s.forwardWraps > s.backwardWraps && current >= (start + travel) % 16384))
            s.forwardTravelReached = true;
        previous = current;
    }
    return s;
}

TEST(RotationStatistics, KeptAsPositionsArriveEqualsTheWholeComputationOnRandomWalks)
{
    // The fixed seed makes every run of the 40 walks the same, so a failing walk and position can
    // be repeated.
    std::mt19937 random(20261215);
    for (int walk = 0; walk < 40; ++walk)
    {
        std::uniform_int_distribution<int> startAt(0, 16383);
        // Walks with a forward bias, a backward bias and none, some with long jumps.
        std::uniform_int_distribution<int> move(walk % 3 == 0 ? -40 : -120, walk % 3 == 1 ? 40 : 120);
        std::uniform_int_distribution<int> jump(0, 50);
        QZ::RotationStatisticsAccumulator running;
        std::vector<std::uint16_t> positions;
        int position = startAt(random);
        for (int i = 0; i < 600; ++i)
        {
            // About one move in 51 is scaled by 60, up to ±7200. Such a move can cross the 0/16383
            // boundary in one step and exercise the wrap rule with large gaps.
            position += jump(random) == 0 ? move(random) * 60 : move(random);
            // The double modulo keeps negative sums in range, so -5 becomes 16379 rather than a
            // negative remainder.
            position = (position % 16384 + 16384) % 16384;
            positions.push_back(static_cast<std::uint16_t>(position));
            running.Add(static_cast<std::uint16_t>(position));
            // After every single position, the reference recomputes the whole prefix from scratch.
            // The accumulator, fed one position at a time, must match it exactly.
            ASSERT_TRUE(Reference(positions, 3600) == running.Get()) << "walk " << walk << " position " << i;
        }
    }
}

TEST(RotationStatistics, WrapExamples)
{
    struct Case
    {
        std::vector<std::uint16_t> positions;
        bool reached;
    };
    // Each case gives the positions fed and whether forward travel of 3600 from the first position
    // is reached by the end.
    const Case cases[] = {
        {{15000, 16383, 0, 2215}, false},
        {{15000, 16383, 0, 2216}, true},
        {{100, 3699}, false},
        {{100, 3700}, true},
        {{15000, 16000, 1000, 16300, 2216}, true}, // back over the wrap and forward again
        {{15000, 16000, 1000, 16300, 16383}, false}, // one wrap each way: not beyond the start
    };
    for (const Case& c : cases)
    {
        QZ::RotationStatisticsAccumulator running;
        for (std::uint16_t p : c.positions)
            running.Add(p);
        // The last position is printed, since it is what separates each pair of cases.
        EXPECT_EQ(c.reached, running.Get().forwardTravelReached) << c.positions.back();
        EXPECT_TRUE(Reference(c.positions, 3600) == running.Get());
    }
}

class AbsoluteLabel : public QZTest::MidiLabelTest
{
protected:
    // Builds the skin label with its extra parameters and shows it alone on a page. An empty
    // pointer comes back when the page fails to show, so callers assert on it and print SkinError.
    // The label is returned with MIDI input enabled.
    RCPtr<LAbsoluteControllerTestMultiLookLabel> Make(const char* look, const std::string& name, Texts texts,
                                                       std::vector<std::pair<std::string, std::string>> params = {},
                                                       const std::string& arrow = "to the top")
    {
        QZTest::SkinControl label = LabelSkin(look, name, 10, 10, std::move(texts), arrow);
        for (const auto& param : params)
            label.Param(param.first, param.second);
        if (!ShowPage({label}))
            return {};
        const auto made = Label<LAbsoluteControllerTestMultiLookLabel>(name);
        made->SetEnableMidiInput(true);
        return made;
    }
    // A platter takes its position from two inputs, coarse and fine, and is marked circular so
    // that wraps are counted.
    RCPtr<LAbsoluteControllerTestMultiLookLabel> Platter()
    {
        return Make("TestApp.HardwareControl.Platter", "platter", {{"MIDIIN_0", "B237"}, {"MIDIIN_1", "B24D"}},
                    {{"IS_CIRCULAR", "True"}}, "one circle");
    }
    // Sends the position as a coarse byte (position / 128) and a fine byte (position % 128) in one
    // judged pair. For example, 2216 goes out as 17 and 40.
    void Position(LAbsoluteControllerTestMultiLookLabel& label, int position)
    {
        Judge(label, {0xB2, 0x37, static_cast<unsigned char>(position / 128), 0xB2, 0x4D,
                      static_cast<unsigned char>(position % 128)});
    }
    // Finds the direction arrow among the label's children by its shared name, to check which look
    // it shows or whether it is hidden.
    QZ::LControl& Arrow(QZ::LControl& label)
    {
        return *label.FindChildByName(QZ::String(QZ::MidiCommunicatingTestLabelTexts::kDirectionArrowName));
    }
};

// Going by these tests, a result of 0 means not started, 3 running, 2 passed and 1 failed.
TEST_F(AbsoluteLabel, OneMessagePot)
{
    struct Case
    {
        const char* name;
        std::vector<int> values;
        int result;
    };
    // The first message starts the test; the recording begins at 127.
    const Case cases[] = {
        {"steadily down", {100, 127, 90, 90, 40, 0}, 2},
        {"rising on the way", {100, 127, 90, 91, 0}, 1},
        {"waits for the top", {100, 20, 60, 0, 126}, 3},
    };
    // Three pots sit side by side 120 apart. Each is judged on its own case below.
    std::vector<QZTest::SkinControl> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(LabelSkin("TestApp.HardwareControl.Pot", "pot" + std::to_string(i), 10 + 120 * i, 10,
                                   {{"MIDIIN_0", "B40A"}}, "to the top"));
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    for (int i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto pot = Label<LAbsoluteControllerTestMultiLookLabel>("pot" + std::to_string(i));
        pot->SetEnableMidiInput(true);
        for (int value : c.values)
            Judge(*pot, {0xB4, 0x0A, static_cast<unsigned char>(value)});
        EXPECT_EQ(c.result, pot->GetTestResult());
        // A pot still running must keep its arrow on the first look, pointing to the top.
        if (c.result == 3)
        {
            EXPECT_EQ(0, Arrow(*pot).GetActiveLookIndex()) << "still to the top";
        }
    }
    Picture("pots");
}

// Before the start, a message for another input changes nothing. Once the test is running (3), the
// same message fails it (1) and hides the arrow. After that, even a valid bottom value cannot
// change the result until a reset.
TEST_F(AbsoluteLabel, UnrelatedMessagesFailOnlyARunningTest)
{
    const auto pot = Make("TestApp.HardwareControl.Pot", "pot", {{"MIDIIN_0", "B40A"}});
    ASSERT_TRUE(pot) << SkinError();
    Judge(*pot, "B40B40");
    EXPECT_EQ(0, pot->GetTestResult()) << "ignored before the start";
    Judge(*pot, "B40A40");
    ASSERT_EQ(3, pot->GetTestResult());
    Judge(*pot, "B40B40");
    EXPECT_EQ(1, pot->GetTestResult());
    EXPECT_FALSE(Arrow(*pot).IsVisible(false));
    Judge(*pot, "B40A00");
    EXPECT_EQ(1, pot->GetTestResult()) << "final until reset";
}

TEST_F(AbsoluteLabel, TwoMessageFaderBothPolarities)
{
    struct Case
    {
        const char* name;
        bool reverse;
        std::vector<std::pair<int, int>> samples; // (coarse, fine)
        int result;
        std::vector<std::uint16_t> recorded;
    };
    // The recorded values follow coarse × 127 + fine, so (100, 3) gives 12703 and (127, 127) gives
    // 16256. The starting sample (64, 0) never appears among them.
    const Case cases[] = {
        {"normal", false, {{64, 0}, {127, 127}, {127, 126}, {100, 3}, {0, 0}}, 2, {16256, 16255, 12703}},
        {"normal, rising", false, {{64, 0}, {127, 127}, {100, 3}, {100, 4}, {0, 0}}, 1, {16256, 12703, 12704}},
        {"reverse", true, {{64, 0}, {0, 0}, {0, 5}, {1, 0}, {127, 127}}, 2, {0, 5, 127}},
        {"reverse, falling", true, {{64, 0}, {0, 0}, {1, 0}, {0, 126}, {127, 127}}, 1, {0, 127, 126}},
    };
    std::vector<QZTest::SkinControl> labels;
    for (int i = 0; i < 4; ++i)
    {
        labels.push_back(LabelSkin("TestApp.HardwareControl.Slider", "fader" + std::to_string(i), 10 + 115 * i, 10,
                                   {{"MIDIIN_0", "B21F"}, {"MIDIIN_1", "B24B"}}, "to the top"));
        // Only the reverse cases set the polarity parameter, and the test checks that the label
        // reads it back.
        if (cases[i].reverse)
            labels.back().Param("IS_REVERSE_POLARITY_TEST", "TRUE");
    }
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    for (int i = 0; i < 4; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto fader = Label<LAbsoluteControllerTestMultiLookLabel>("fader" + std::to_string(i));
        fader->SetEnableMidiInput(true);
        EXPECT_EQ(c.reverse, fader->IsReversePolarityTest());
        std::vector<std::uint16_t> recorded;
        for (const auto& sample : c.samples)
        {
            // The copy is taken before each sample is judged. After the loop, it holds the
            // positions as they stood just before the final sample.
            recorded.clear();
            const QZ::Array<std::uint16_t> values = fader->GetRecordedPositions();
            for (std::uint32_t v = 0; v < values.GetCount(); ++v)
                recorded.push_back(values.GetAt(v));
            Judge(*fader, {0xB2, 0x1F, static_cast<unsigned char>(sample.first), 0xB2, 0x4B,
                           static_cast<unsigned char>(sample.second)});
        }
        EXPECT_EQ(c.result, fader->GetTestResult());
        EXPECT_EQ(c.recorded, recorded) << "the end sample is not recorded";
    }
}

TEST_F(AbsoluteLabel, ExpectedStepCountsOtherThanOneOrTwo)
{
    // Neither label has the input count its kind expects: a pot with three inputs, and a circular
    // platter with a single one.
    ASSERT_TRUE(ShowPage({LabelSkin("TestApp.HardwareControl.Pot", "three", 10, 10,
                                    {{"MIDIIN_0", "B40A"}, {"MIDIIN_1", "B40B"}, {"MIDIIN_2", "B40C"}}),
                          LabelSkin("TestApp.HardwareControl.Platter", "one", 130, 10, {{"MIDIIN_0", "B237"}})
                              .Param("IS_CIRCULAR", "true")}))
        << SkinError();
    const auto three = Label<LAbsoluteControllerTestMultiLookLabel>("three");
    const auto circularOne = Label<LAbsoluteControllerTestMultiLookLabel>("one");
    // The processing result of each message is checked directly, and after settling neither label
    // may have started a test.
    EXPECT_EQ(static_cast<std::int32_t>(0x80000008),
              three->ProcessMidiMessage(QZ::MidiMessage::FromHexString(QZ::String("B40A7F"))));
    EXPECT_EQ(static_cast<std::int32_t>(0x80000001),
              circularOne->ProcessMidiMessage(QZ::MidiMessage::FromHexString(QZ::String("B2377F"))));
    mModel->Settle();
    EXPECT_EQ(0, three->GetTestResult());
    EXPECT_EQ(0, circularOne->GetTestResult());
}

// Start 15000: forward across the wrap passes at 2216; then the 128th decrease passes.
TEST_F(AbsoluteLabel, PlatterForwardAcrossTheWrapThenBack)
{
    const auto platter = Platter();
    ASSERT_TRUE(platter) << SkinError();
    EXPECT_TRUE(platter->IsCircular());
    // A coarse message alone does not start the test and records no position. Only a coarse and
    // fine pair does.
    Judge(*platter, "B2377F");
    EXPECT_EQ(0, platter->GetTestResult()) << "a coarse message alone starts nothing";
    EXPECT_EQ(0u, platter->GetRecordedPositions().GetCount());
    Position(*platter, 15000); // starts
    ASSERT_EQ(3, platter->GetTestResult());
    // Steps of 61 are all forward. The step that crosses 16383 gives a difference near -16323,
    // which is counted as one forward wrap.
    for (int p = 15000; p < 16384 + 2215; p += 61)
        Position(*platter, p % 16384);
    // 2215 is one short of (15000 + 3600) % 16384 = 2216, so forward travel is not yet reached.
    Position(*platter, 2215);
    EXPECT_FALSE(platter->IsForwardRotationPassed());
    Position(*platter, 2216);
    EXPECT_TRUE(platter->IsForwardRotationPassed());
    // After forward travel is reached, the arrow switches to its second look for the backward
    // phase while the result stays 3.
    EXPECT_EQ(1, Arrow(*platter).GetActiveLookIndex());
    Picture("backward phase");
    // The first position after the phase is the reference; moving forward never fails.
    Position(*platter, 5000);
    Position(*platter, 5100);
    // Each decrease is 3, so 127 decreases end at 4719 and the 128th reaches 4716, which ends the
    // test as passed.
    for (int decrease = 1; decrease <= 127; ++decrease)
        Position(*platter, 5100 - decrease * 3);
    EXPECT_EQ(3, platter->GetTestResult()) << "127 decreases are not enough";
    Position(*platter, 5100 - 128 * 3);
    EXPECT_EQ(2, platter->GetTestResult());
    EXPECT_FALSE(Arrow(*platter).IsVisible(false));
}

TEST_F(AbsoluteLabel, PlatterWithoutWrapAndATravelOfItsOwn)
{
    const auto platter = Platter();
    ASSERT_TRUE(platter) << SkinError();
    // The default full-circle travel is 3600, so from a start of 100 the target is 3700.
    EXPECT_EQ(3600, platter->GetFullCircleTravel());
    Position(*platter, 100);
    Position(*platter, 100);
    Position(*platter, 3699);
    EXPECT_FALSE(platter->IsForwardRotationPassed());
    Position(*platter, 3700);
    EXPECT_TRUE(platter->IsForwardRotationPassed());

    // The result must return to 0 before the travel is changed, so the next position starts a
    // fresh test.
    platter->ResetTest();
    ASSERT_TRUE(ResultBecomes(*platter, 0));
    platter->SetFullCircleTravel(1000);
    Position(*platter, 100);
    Position(*platter, 100);
    // With a travel of 1000, the same start of 100 reaches its target at 1100.
    Position(*platter, 1100);
    EXPECT_TRUE(platter->IsForwardRotationPassed());
}

// The operator moves each kind from the unit, message after message without waiting.
TEST_F(AbsoluteLabel, OperatorMovesPotsFadersAndPlattersAtTheUnit)
{
    ASSERT_TRUE(ShowPage({LabelSkin("TestApp.HardwareControl.Pot", "pot", 10, 10, {{"MIDIIN_0", "B004"}}, "to the top"),
                          LabelSkin("TestApp.HardwareControl.Slider", "fader", 130, 10,
                                    {{"MIDIIN_0", "B21F"}, {"MIDIIN_1", "B24B"}}, "to the top"),
                          LabelSkin("TestApp.HardwareControl.Platter", "platter", 250, 10,
                                    {{"MIDIIN_0", "B237"}, {"MIDIIN_1", "B24D"}}, "one circle")
                              .Param("IS_CIRCULAR", "true")}))
        << SkinError();
    const auto pot = Label<LAbsoluteControllerTestMultiLookLabel>("pot");
    const auto fader = Label<LAbsoluteControllerTestMultiLookLabel>("fader");
    const auto platter = Label<LAbsoluteControllerTestMultiLookLabel>("platter");
    // MIDI input is enabled on all three labels before the operator plays, because the label only
    // handles messages with its input enabled.
    for (const auto& label : {pot, fader, platter})
        label->SetEnableMidiInput(true);
    Picture("untested");

    const QZSim::UnitControl* high = QZSim::FindUnitControl("mixerChannel1PotGroup", "pot02High", QZSim::UnitControlKind::Pot);
    // Rising to the top starts the pot test. A steady fall from 126 to 0 then passes it, like the
    // "steadily down" case.
    Play(QZSim::UnitOperator::Sweep7(high->channel, high->number, 90, 127));
    ASSERT_TRUE(ResultBecomes(*pot, 3));
    Play(QZSim::UnitOperator::Sweep7(high->channel, high->number, 127, 127));
    Play(QZSim::UnitOperator::Sweep7(high->channel, high->number, 126, 0));
    EXPECT_TRUE(ResultBecomes(*pot, 2));

    const QZSim::UnitControl* pitch =
        QZSim::FindUnitControl("player1PotGroup", "pot02PitchFader", QZSim::UnitControlKind::Fader14);
    // The sweep to the top starts the fader test, and the full fall to 0 passes it.
    Play(QZSim::UnitOperator::Sweep14(pitch->channel, pitch->number, pitch->number2, 16000, 16383, 50));
    ASSERT_TRUE(ResultBecomes(*fader, 3));
    Play(QZSim::UnitOperator::Sweep14(pitch->channel, pitch->number, pitch->number2, 16383, 0, 37));
    EXPECT_TRUE(ResultBecomes(*fader, 2));

    const QZSim::UnitControl* disc = QZSim::FindUnitControl("platterA", "pot", QZSim::UnitControlKind::Platter);
    Play(QZSim::UnitOperator::Turn(disc->channel, disc->number, disc->number2, 15000, 0, 1));
    ASSERT_TRUE(ResultBecomes(*platter, 3));
    Play(QZSim::UnitOperator::Turn(disc->channel, disc->number, disc->number2, 15000, 3700, 20));
    // Reaching forward travel leaves the result at 3, so the wait is on the forward flag rather
    // than on a result. The last turn then supplies the backward movement that makes it 2.
    ASSERT_TRUE(mModel->DrainUntil([&] { return platter->IsForwardRotationPassed(); }));
    Play(QZSim::UnitOperator::Turn(disc->channel, disc->number, disc->number2, 2700, -1500, 10));
    EXPECT_TRUE(ResultBecomes(*platter, 2));
    Picture("passed");
}

} // namespace
