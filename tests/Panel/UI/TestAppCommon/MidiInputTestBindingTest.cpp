// The binding tables of the control-surface pages: row counts and order, every message against
// the MIDI 1.0 status bytes and against the control surface's own wiring (the simulated unit's
// controls, written separately), and a golden dump of all six tables.
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"

#include "Panel/UI/TestAppCommon/UIUtils.h"
#include "Simulation/Unit/UnitOperator.h"

#include "MidiBindingTablesGolden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QZ::MidiInputTestBinding;
using QZ::MidiInputTestBindings;
using QZSim::UnitControlKind;

// MIDI 1.0 channel voice status bytes (high nibble).
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kControlChange = 0xB0;

// Renders the whole message as hex text, the form used by the step lists and the golden dump.
std::string MessageHex(const QZ::MidiMessage& message)
{
    return QZ::BytesToHexString(message, -1).GetCString();
}

// Gives the message as unsigned byte values so they compare against ints built from the status
// constants; the cast matters because the data is handled as signed char, and without it 0x90
// would read as -112.
std::vector<int> MessageBytes(const QZ::MidiMessage& message)
{
    std::vector<int> bytes;
    for (std::uint32_t i = 0; i < message.GetCount(); ++i)
        bytes.push_back(static_cast<unsigned char>(message.GetData()[i]));
    return bytes;
}

// Joins the control names with "/", so {"platterA", "touch"} gives "platterA/touch" and a single
// name gives that name with no slash.
std::string Path(const MidiInputTestBinding& row)
{
    std::string path;
    for (std::uint32_t i = 0; i < row.mControlNameList.GetCount(); ++i)
        path += (i > 0 ? "/" : "") + std::string(row.mControlNameList.GetAt(i).GetCString());
    return path;
}

// Flattens each step to the hex of its first message; the check below flags any step that holds
// other than exactly one message, since extra messages would otherwise vanish from the comparisons
// and the dump.
std::vector<std::string> Steps(const MidiInputTestBinding& row)
{
    std::vector<std::string> steps;
    for (std::uint32_t i = 0; i < row.mExpectedMessageSteps.GetCount(); ++i)
    {
        EXPECT_EQ(1u, row.mExpectedMessageSteps.GetAt(i).GetCount()) << Path(row) << " step " << i;
        steps.push_back(MessageHex(row.mExpectedMessageSteps.GetAt(i).GetAt(0)));
    }
    return steps;
}

// Writes a header line "# title count" and then one line per row as "path : step step", adding " |
// ignore" and the ignore prefixes only when the row has any; the golden dump is compared against
// this exact format.
std::string Dump(const char* title, const MidiInputTestBindings& table)
{
    std::ostringstream out;
    out << "# " << title << " " << table.GetCount() << "\n";
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        const MidiInputTestBinding& row = table.GetAt(r);
        out << Path(row) << " :";
        for (const std::string& step : Steps(row))
            out << " " << step;
        if (row.mIgnorePrefixes.GetCount() > 0)
        {
            out << " | ignore";
            for (std::uint32_t i = 0; i < row.mIgnorePrefixes.GetCount(); ++i)
                out << " " << MessageHex(row.mIgnorePrefixes.GetAt(i));
        }
        out << "\n";
    }
    return out.str();
}

// Ties a table title to the builder that makes it and the row count it must have.
struct Table
{
    const char* title;
    MidiInputTestBindings (*make)();
    std::uint32_t rows;
};

// The order here fixes the order of the sections in the golden dump, and each title is looked up
// again in the kinds list of the messages test, so a renamed title must change in both places.
const Table kTables[] = {{"platters", &QZ::MakePlatterBindings, 4}, {"switches", &QZ::MakeSwitchBindings, 68},
                         {"pots", &QZ::MakePotBindings, 20},        {"touch", &QZ::MakeTouchBindings, 4},
                         {"pads", &QZ::MakePadBindings, 16},        {"encoders", &QZ::MakeEncoderBindings, 7}};

// Checks each table's size, that no two rows share a full path, and that no row sets the
// outgoing-message lists or the encoder fields.
TEST(MidiInputTestBindingTables, RowCountsPathsAndWhatNoTableFills)
{
    for (const Table& table : kTables)
    {
        SCOPED_TRACE(table.title);
        const MidiInputTestBindings rows = table.make();
        EXPECT_EQ(table.rows, rows.GetCount());
        std::set<std::string> paths;
        for (std::uint32_t r = 0; r < rows.GetCount(); ++r)
        {
            const MidiInputTestBinding& row = rows.GetAt(r);
            // set::insert reports false in .second when the path is already present, which flags a
            // duplicate.
            EXPECT_TRUE(paths.insert(Path(row)).second) << "only the full path names a label: " << Path(row);
            EXPECT_EQ(0u, row.mMidiOutMessagesWhenPassed.GetCount());
            EXPECT_EQ(0u, row.mMidiOutMessagesWhenUntested.GetCount());
            EXPECT_EQ(0, row.mEncoderRequiredSteps);
            EXPECT_EQ(0, row.mEncoderEncoding);
        }
    }
    // The order fixes the parameter ids: first and last rows of each table.
    const MidiInputTestBindings switches = QZ::MakeSwitchBindings();
    // Index 66 is the second-to-last of the 68 switch rows, and 11 and 56 fall inside the player
    // groups; these fixed positions pin the row order.
    EXPECT_EQ("topLeftButtonGroup/button01Mic1On", Path(switches.GetAt(0)));
    EXPECT_EQ((std::vector<std::string>{"9F247F", "8F2400"}), Steps(switches.GetAt(0)));
    EXPECT_EQ("frontPanelButtonGroup/switch01Channel1Thru", Path(switches.GetAt(66)));
    EXPECT_EQ((std::vector<std::string>{"900F00", "900F01", "900F02"}), Steps(switches.GetAt(66)));
    EXPECT_EQ("player1ButtonGroup/encoder01AutoLoop", Path(switches.GetAt(11)));
    EXPECT_EQ("player2ButtonGroup/button22Shift", Path(switches.GetAt(56)));
    const MidiInputTestBindings pots = QZ::MakePotBindings();
    EXPECT_EQ("pot02XFaderContour", Path(pots.GetAt(19))) << "a control without a group";
    EXPECT_EQ((std::vector<std::string>{"B21F", "B24B"}), Steps(pots.GetAt(3)));
}

// Every row's messages are what the control of the same path sends on the unit, built from the
// MIDI status bytes with the channel in the low nibble; prefixes leave out the value byte.
TEST(MidiInputTestBindingTables, MessagesAreWhatTheSurfaceSends)
{
    // Maps a table title to the control kind its rows should match on the simulated unit.
    struct Expect
    {
        const char* title;
        UnitControlKind kind;
    };
    const Expect kinds[] = {{"switches", UnitControlKind::Button}, {"pots", UnitControlKind::Pot},
                            {"touch", UnitControlKind::Touch},     {"pads", UnitControlKind::Pad},
                            {"encoders", UnitControlKind::Encoder}, {"platters", UnitControlKind::Platter}};
    for (const Table& table : kTables)
    {
        const MidiInputTestBindings rows = table.make();
        for (std::uint32_t r = 0; r < rows.GetCount(); ++r)
        {
            const MidiInputTestBinding& row = rows.GetAt(r);
            SCOPED_TRACE(std::string(table.title) + " " + Path(row));
            // Only a two-name path has a group; otherwise the group is empty, and the control name
            // is always the last entry.
            const std::string group = row.mControlNameList.GetCount() == 2 ? row.mControlNameList.GetAt(0).GetCString() : "";
            const std::string name = row.mControlNameList.GetAt(row.mControlNameList.GetCount() - 1).GetCString();
            // Stays Button if no kind's title matches the table.
            UnitControlKind kind = UnitControlKind::Button;
            for (const Expect& e : kinds)
                if (std::string(e.title) == table.title)
                    kind = e.kind;
            // Each table can also hold a neighbouring kind: switch rows may be three-position
            // switches, pot rows may be 14-bit faders, and the platter table also holds touch
            // rows.
            const QZSim::UnitControl* control = QZSim::FindUnitControl(group, name, kind);
            if (control == nullptr && kind == UnitControlKind::Button)
                control = QZSim::FindUnitControl(group, name, UnitControlKind::ThreePositionSwitch);
            if (control == nullptr && kind == UnitControlKind::Pot)
                control = QZSim::FindUnitControl(group, name, UnitControlKind::Fader14);
            if (control == nullptr && kind == UnitControlKind::Platter)
                control = QZSim::FindUnitControl(group, name, UnitControlKind::Touch);
            // ASSERT returns from the whole test, so the first missing control stops checking the
            // remaining rows and tables.
            ASSERT_NE(nullptr, control) << "the surface has no such control";
            const int c = control->channel;
            const int n = control->number;
            std::vector<std::vector<int>> steps;
            switch (control->kind)
            {
            case UnitControlKind::Button:
            case UnitControlKind::Touch:
                // A press and a release, e.g. channel 2, note 33 gives {0x92, 33, 0x7F} then
                // {0x82, 33, 0}.
                steps = {{kNoteOn + c, n, 0x7F}, {kNoteOff + c, n, 0}};
                break;
            case UnitControlKind::ThreePositionSwitch:
                // Three note-on messages on the same note, with values 0, 1 and 2, one per switch
                // position.
                steps = {{kNoteOn + c, n, 0}, {kNoteOn + c, n, 1}, {kNoteOn + c, n, 2}};
                break;
            case UnitControlKind::Pot:
            case UnitControlKind::Encoder:
                // A two-byte prefix without the value byte, so any controller value matches.
                steps = {{kControlChange + c, n}};
                break;
            case UnitControlKind::Fader14:
            case UnitControlKind::Platter:
                // Two controllers per control, number then number2, each without a value byte.
                steps = {{kControlChange + c, n}, {kControlChange + c, control->number2}};
                break;
            case UnitControlKind::Pad:
                // The note-on has no velocity byte, so any velocity matches, while the release
                // must carry 0.
                steps = {{kNoteOn + c, n}, {kNoteOff + c, n, 0}};
                break;
            }
            // A step-count mismatch ends the test before the bytes are compared, which keeps the
            // loop below from indexing past the row's steps.
            ASSERT_EQ(steps.size(), row.mExpectedMessageSteps.GetCount());
            for (std::size_t i = 0; i < steps.size(); ++i)
                EXPECT_EQ(steps[i],
                          MessageBytes(row.mExpectedMessageSteps.GetAt(static_cast<std::uint32_t>(i)).GetAt(0)))
                    << "step " << i;
        }
    }
}

TEST(MidiInputTestBindingTables, IgnoreListsKeepNeighboursAway)
{
    struct Case
    {
        MidiInputTestBindings (*make)();
        std::uint32_t row;
        std::vector<std::string> ignored;
    };
    // Each case names a table, a row index and that row's ignore prefixes in order; an empty list
    // means the row ignores nothing.
    const Case cases[] = {
        {&QZ::MakePlatterBindings, 0, {"9221", "8221"}}, // rotation ignores its own touch sensor
        {&QZ::MakePlatterBindings, 1, {"B237", "B24D"}}, // touch ignores the rotation
        {&QZ::MakePlatterBindings, 3, {"B337", "B34D"}},
        {&QZ::MakeTouchBindings, 2, {"B4", "B5"}},       // one status byte each: every controller
        {&QZ::MakePadBindings, 9, {"B2", "B3"}},
        {&QZ::MakeSwitchBindings, 0, {}},
        {&QZ::MakeEncoderBindings, 0, {}},
    };
    for (const Case& c : cases)
    {
        // Copies the row because the table returned by make() is a temporary and a reference to
        // its row would dangle.
        const MidiInputTestBinding row = c.make().GetAt(c.row);
        SCOPED_TRACE(Path(row));
        std::vector<std::string> ignored;
        for (std::uint32_t i = 0; i < row.mIgnorePrefixes.GetCount(); ++i)
            ignored.push_back(MessageHex(row.mIgnorePrefixes.GetAt(i)));
        // Vector equality also checks the order of the prefixes.
        EXPECT_EQ(c.ignored, ignored);
    }
}

TEST(MidiInputTestBindingBuilders, ATouchRowWithoutReleaseHasOneStepAndCopiesAreDeep)
{
    MidiInputTestBindings table;
    // The final false leaves out the release, so there is only the touch message: channel 2 and
    // note 33 give "92217F".
    QZ::AddPlatterTouchBinding(table, QZ::MakeControlNameList("platterA", "touch"), 2, 33, {"B237"}, false);
    ASSERT_EQ(1u, table.GetCount());
    EXPECT_EQ((std::vector<std::string>{"92217F"}), Steps(table.GetAt(0)));

    // Changes to the copy's ignore list and to its first step must leave the table's row
    // unchanged, which shows the nested lists are not shared.
    MidiInputTestBinding copy = table.GetAt(0);
    copy.mIgnorePrefixes.Append(QZ::MidiMessage(static_cast<signed char>(0xB3)));
    copy.mExpectedMessageSteps.GetAt(0).Append(QZ::MidiMessage(static_cast<signed char>(0x90)));
    EXPECT_EQ(1u, table.GetAt(0).mIgnorePrefixes.GetCount());
    EXPECT_EQ(1u, table.GetAt(0).mExpectedMessageSteps.GetAt(0).GetCount());
    // Swapping with index 1 in a one-row table must return this result code.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), table.Swap(0, 1));
}

// The six tables as text, against the dump kept beside this test (MidiBindingTablesGolden.h). A
// changed table changes the pages' parameter ids or what the operator must do: the dump is
// updated on purpose only (a mismatch writes the new dump to MidiBindingTables.new in the working
// folder).
TEST(MidiInputTestBindingTables, MatchTheGoldenDump)
{
    // Concatenates the six sections in kTables order, matching the layout of the golden text.
    std::string dump;
    for (const Table& table : kTables)
        dump += Dump(table.title, table.make());
    EXPECT_EQ(std::string(QZTest::kMidiBindingTablesGolden), dump);
    // On a mismatch the new dump is written to the working directory, so it can be inspected and
    // copied into the golden header on purpose; the temporary stream closes the file at the end of
    // the statement.
    if (dump != QZTest::kMidiBindingTablesGolden)
        std::ofstream("MidiBindingTables.new") << dump;
}

} // namespace
