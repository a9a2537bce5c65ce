// The pad label: the press sequence stage by stage through the model, and the operator's hits.
#include "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel.h"

#include "MidiLabelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LPadTestFsrNoAftertouchLabel;
using QZTest::LabelSkin;

class PadLabel : public QZTest::MidiLabelTest
{
protected:
    QZTest::SkinControl PadSkin(const std::string& name, int x, int y)
    {
        // Each pad label gets these two MIDIIN settings. The table's presses start with 920F and
        // its releases equal 820F00, while 92107F and 921040 match neither.
        return LabelSkin("TestApp.HardwareControl.Pad", name, x, y, {{"MIDIIN_0", "920F"}, {"MIDIIN_1", "820F00"}});
    }
};

TEST_F(PadLabel, StageTable)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> messages;
        int result;
        int stage;
    };
    // Each case gives the result and stage after its messages have been judged in order. For
    // example, soft press, release, full press, release ends at result 2, stage 3. A full-force
    // first press goes straight to result 1 and stays at stage 0.
    const Case cases[] = {
        {"soft, release, full, release", {"920F40", "820F00", "920F7F", "820F00"}, 2, 3},
        {"a softer second press only waits", {"920F40", "820F00", "920F64", "920F7F", "820F00"}, 2, 3},
        {"soft press", {"920F40"}, 3, 1},
        {"released", {"920F40", "820F00"}, 3, 2},
        {"first press full force", {"920F7F"}, 1, 0},
        {"first press velocity 0", {"920F00"}, 1, 0},
        {"two soft presses", {"920F40", "920F41"}, 1, 1},
        {"release first while untested", {"820F00"}, 0, 0},
        {"another pad while testing", {"920F40", "92107F"}, 1, 1},
        {"a two-byte press in stage 2", {"920F40", "820F00", "920F"}, 1, 2},
        {"another pad while untested", {"921040"}, 0, 0},
    };
    std::vector<QZTest::SkinControl> labels;
    // Eleven cases, one label each, laid out four to a row, 115 by 60 pixels apart.
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    for (int i = 0; i < count; ++i)
        labels.push_back(PadSkin("pad" + std::to_string(i), 10 + 115 * (i % 4), 10 + 60 * (i / 4)));
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    for (int i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto pad = Label<LPadTestFsrNoAftertouchLabel>("pad" + std::to_string(i));
        pad->SetEnableMidiInput(true);
        for (const char* message : c.messages)
            Judge(*pad, message);
        EXPECT_EQ(c.result, pad->GetTestResult());
        EXPECT_EQ(c.stage, pad->GetStage());
    }
    Picture("stages");
}

TEST_F(PadLabel, ResetStartsTheSequenceAgainAndTheOperatorHitsThePad)
{
    ASSERT_TRUE(ShowPage({PadSkin("pad", 10, 10)})) << SkinError();
    const auto pad = Label<LPadTestFsrNoAftertouchLabel>("pad");
    pad->SetEnableMidiInput(true);
    Judge(*pad, "920F40");
    Judge(*pad, "920F41");
    ASSERT_EQ(1, pad->GetTestResult());
    // The result returns to 0 only after delivery, so ResultBecomes waits for it. The stage is
    // then 0 again.
    pad->ResetTest();
    ASSERT_TRUE(ResultBecomes(*pad, 0));
    EXPECT_EQ(0, pad->GetStage());

    // The simulated unit's pad, copied. Presses and releases played on the copy reach the label
    // through the model.
    const QZSim::UnitControl* control = QZSim::FindUnitControl("player1PadGroup", "pad01", QZSim::UnitControlKind::Pad);
    ASSERT_NE(nullptr, control);
    // The operator lets the pad go after the label took the press: the result is the model's.
    QZSim::UnitControl soft = *control;
    Play(QZSim::UnitOperator::Press(soft, 48));
    ASSERT_TRUE(ResultBecomes(*pad, 3));
    Play(QZSim::UnitOperator::Release(soft));
    // DrainUntil delivers the model's messages until the release has moved the label to stage 2.
    // The presses at 90 and 127 then bring it to stage 3.
    ASSERT_TRUE(mModel->DrainUntil([&] { return pad->GetStage() == 2; }));
    Play(QZSim::UnitOperator::Press(soft, 90));
    Play(QZSim::UnitOperator::Press(soft, 127));
    ASSERT_TRUE(mModel->DrainUntil([&] { return pad->GetStage() == 3; }));
    Play(QZSim::UnitOperator::Release(soft));
    EXPECT_TRUE(ResultBecomes(*pad, 2));
    Picture("passed");
}

} // namespace
