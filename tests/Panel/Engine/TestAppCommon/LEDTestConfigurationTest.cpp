/*
 * Checks the LED test table that the panel builds from the MIDI manager's control-surface entry,
 * in four ways: a verbatim text dump against a golden file with counts of binding kinds, the fixed
 * list and encoder messages, the single-message builder with its refused inputs, and the LED state
 * each look leaves on the simulated unit when sent through a MIDI client. The fixtures start the
 * unit's processors and resolve required ports before any test reads the table; the one test
 * without a fixture reads it with no manager at all. Every test takes the table from
 * GetLEDTestConfiguration and walks it with Items.
 */
#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"

#include "AssertionRecorder.h"
#include "LEDTestSupport.h"

#include <sstream>
#include <thread>
#include <vector>

namespace {

using QZ::LEDBinding;
using QZ::LEDTestConfiguration;
using QZTest::BytesOf;
using QZTest::MidiBytes;

// Text form of a message, used both in the dump and in failure output.
std::string Hex(const QZ::MidiMessage& message)
{
    return QZ::BytesToHexString(message, -1).GetCString();
}

// One dump line: two spaces, the look's name and index, a colon, then each of its messages as hex,
// separated by spaces.
void DumpLook(std::ostream& out, const char* what, const LEDBinding::Look& look)
{
    out << "  " << what << " " << look.mLookIndex << ":";
    for (const QZ::MidiMessage& message : QZTest::Items(look.mMessages))
        out << " " << Hex(message);
    out << "\n";
}

// Each binding is written as its two-part control path, then its off look, its on look and each
// cycle look in stored order, so any change in order, index or message bytes shows up as a
// difference from the golden text.
std::string Dump(const LEDTestConfiguration& configuration)
{
    std::ostringstream out;
    for (const LEDBinding& binding : QZTest::Items(configuration.GetLEDBindings())) {
        out << binding.mControlPath[0].GetCString() << "/" << binding.mControlPath[1].GetCString() << "\n";
        DumpLook(out, "off", binding.mOffLook);
        DumpLook(out, "on", binding.mOnLook);
        for (const LEDBinding::Look& look : QZTest::Items(binding.mCycleLooks))
            DumpLook(out, "cycle", look);
    }
    return out.str();
}

// The table is built from the MIDI manager's control-surface entry: resolve it first.
class LEDTestConfigurationTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        StartUnit(QZTest::ProcessorsOnly());
        // Only a negative result fails setup; a positive result from resolving is accepted here,
        // unlike the jog-display fixture's exact-zero check.
        ASSERT_GE(mManager->ResolveRequiredPorts(), 0);
    }
};

TEST_F(LEDTestConfigurationTest, BindingTableMatchesItsGoldenDump)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    ASSERT_EQ(configuration.GetCount(), 87u);
    static const char* const kGolden =
#include "LEDBindingsGolden.inc"
        ;
    EXPECT_EQ(Dump(configuration), kGolden);

    int kinds[4] = {}; // single colour, bi-colour, meter, RGB by cycle look count
    for (const LEDBinding& binding : QZTest::Items(configuration.GetLEDBindings())) {
        const std::uint32_t cycles = binding.mCycleLooks.GetCount();
        // The cycle look count picks the slot: 1 goes to slot 0, 2 to slot 1, 10 to slot 2, and
        // any other count, such as an RGB binding's, to slot 3.
        kinds[cycles == 1 ? 0 : cycles == 2 ? 1 : cycles == 10 ? 2 : 3]++;
    }
    // The four counts add up to 87 (56 + 3 + 4 + 24), matching the count checked above, so every
    // binding falls into exactly one kind.
    EXPECT_EQ(kinds[0], 56);
    EXPECT_EQ(kinds[1], 3);
    EXPECT_EQ(kinds[2], 4);
    EXPECT_EQ(kinds[3], 24);
}

TEST_F(LEDTestConfigurationTest, ListsEncoderMessagesAndOneObject)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    struct Case
    {
        const char* what;
        QZ::Array<QZ::MidiMessage> messages;
        MidiBytes expected;
    };
    // Each list must hold exactly one message with these three bytes; an extra message in any list
    // fails the count check before the bytes are compared.
    const Case cases[] = {
        {"all off", configuration.GetAllLEDsOffMessages(), {0x81, 0x75, 0x00}},
        {"all on", configuration.GetAllLEDsOnMessages(), {0x91, 0x75, 0x3F}},
        {"initialization", configuration.GetTestInitializationMessages(), {0x91, 0x77, 0x7F}},
        {"termination", configuration.GetTestTerminationMessages(), {0x91, 0x78, 0x7F}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.messages.GetCount(), 1u) << c.what;
        EXPECT_EQ(BytesOf(c.messages[0]), c.expected) << c.what;
    }
    // The two encoder steps are one control change that differs only in its last byte, 01 for next
    // and 7F for previous.
    EXPECT_EQ(BytesOf(configuration.GetEncoderNextMessage()), (MidiBytes{0xBF, 0x05, 0x01}));
    EXPECT_EQ(BytesOf(configuration.GetEncoderPreviousMessage()), (MidiBytes{0xBF, 0x05, 0x7F}));

    // Built once, also when threads ask first at the same time.
    std::vector<const LEDTestConfiguration*> seen(8);
    // Eight threads each record the address they get, and every address must equal the one taken
    // above, so no thread gets a second table.
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &QZ::GetLEDTestConfiguration(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const LEDTestConfiguration* other : seen)
        EXPECT_EQ(other, &configuration);
}

// Kind 0 builds a control change and kind 1 a note message on the given channel; for example kind
// 0, channel 15, number 32, value 127 gives B0 | 0F = BF, then 20 and 7F. Refused inputs give an
// empty message and fire the assertion at the recorded source line.
TEST(LEDTestConfigurationMessageTest, CreateLEDMessageAndItsRefusals)
{
    struct Case
    {
        int kind, channel, number, value;
        MidiBytes expected;
        int assertionLine; // 0: none
    };
    // With kind 1, value 0 gives a note-off status (channel 15 → 8F) and values 1 and 2 a note-on
    // (channel 2 → 92); a value of 3 or -1 is refused at one assertion, a kind of 2 or -1 at
    // another.
    const Case cases[] = {
        {0, 15, 32, 127, {0xBF, 0x20, 0x7F}, 0},
        {0, 0, 10, 0, {0xB0, 0x0A, 0x00}, 0},
        {1, 15, 36, 0, {0x8F, 0x24, 0x00}, 0},
        {1, 2, 37, 1, {0x92, 0x25, 0x01}, 0},
        {1, 3, 28, 2, {0x93, 0x1C, 0x02}, 0},
        {1, 2, 37, 3, {}, 121},
        {1, 2, 37, -1, {}, 121},
        {2, 2, 37, 0, {}, 112},
        {-1, 2, 37, 0, {}, 112},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so each case's assertion count starts at zero.
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(BytesOf(LEDTestConfiguration::CreateLEDMessage(c.kind, c.channel, c.number, c.value)), c.expected)
            << c.kind << " " << c.value;
        if (c.assertionLine == 0)
            EXPECT_EQ(asserts.Count(), 0u);
        else
            EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/LEDTestConfiguration", c.assertionLine))
                << QZTest::Describe(asserts.Records());
    }
}

// No MIDI manager, so no control-surface entry: the RGB looks are built without manufacturer id,
// each after the RGB builder's assertion; everything else is as usual.
TEST(LEDTestConfigurationWithoutEntryTest, RGBLooksLackTheManufacturerID)
{
    QZTest::AssertionRecorder asserts;
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    ASSERT_EQ(configuration.GetCount(), 87u);
    // The table's port entry is the default one, with an empty manufacturer id.
    EXPECT_EQ(configuration.GetPortProperties().manufacturerID.GetCount(), 0u);
    // 24 RGB LEDs of five looks each.
    EXPECT_EQ(asserts.Count(), 24u * 5u);
    EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/RGBLEDProtocol", 57));
    const LEDBinding& hotCue = configuration[6 + 9];
    ASSERT_STREQ(hotCue.mControlPath[1].GetCString(), "button13HotCue");
    // F0, device id FF, product id FF, 03, 00, 04 (the default entry has no channel byte), LED 11, 7F 7F 7F, F7
    EXPECT_EQ(BytesOf(hotCue.mOnLook.mMessages[0]),
        (MidiBytes{0xF0, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x0B, 0x7F, 0x7F, 0x7F, 0xF7}));
    // Non-RGB looks are unaffected: the first binding's on look is still the note-on 9F 24 02,
    // that is channel 15, note 36, value 2.
    EXPECT_EQ(BytesOf(configuration[0].mOnLook.mMessages[0]), (MidiBytes{0x9F, 0x24, 0x02}));
}

// The unit's state after every look of every binding, sent through a MIDI client as the LED test
// view sends them.
class LEDBindingsOnTheUnitTest : public LEDTestConfigurationTest
{
protected:
    void SetUp() override
    {
        LEDTestConfigurationTest::SetUp();
        // Function 0, index 0 is the control-surface entry; with a null receiver the client gets
        // an empty input port name, so it only sends.
        mClient = QZ::LMidiClient::CreateForFunction(0, 0, QZ::RCPtr<QZ::LMidiClientCallbackReceiver>());
        ASSERT_GE(mClient->Open(), 0);
        mLeds = Midi().Leds(QZSim::kControlSurfaceName);
        ASSERT_NE(mLeds, nullptr);
    }
    void TearDown() override
    {
        mClient = QZ::RCPtr<QZ::LMidiClient>();
        LEDTestConfigurationTest::TearDown();
    }

    // A failing send ends only this helper, since a fatal gtest assertion returns from the
    // function it is in; the calling test goes on.
    void Send(const QZ::Array<QZ::MidiMessage>& messages) { ASSERT_GE(mClient->SendMessages(messages), 0); }

    QZ::RCPtr<QZ::LMidiClient> mClient;
    QZSim::UnitLeds* mLeds = nullptr;
};

// What the unit shows for a binding: each LED's state as text, in binding order.
std::string Shown(const QZSim::UnitLeds& leds, const LEDBinding& binding)
{
    std::string shown;
    // The on look's messages name the LEDs to read, so every look of a binding is judged at the
    // same addresses.
    for (const QZ::MidiMessage& message : QZTest::Items(binding.mOnLook.mMessages)) {
        const MidiBytes m = BytesOf(message);
        // The low nibble of a channel message's status is its channel, for example 9F gives 15; it
        // is not used for system-exclusive messages.
        const int channel = m[0] & 0x0F;
        if (m[0] == 0xF0) {
            // F0, three id bytes, device, product, id, length (2), channel, LED, colour, F7
            const std::array<int, 3> rgb = leds.RGBState(m[9], m[10]);
            shown += "rgb " + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + ";";
        } else if ((m[0] & 0xF0) == 0xB0) {
            shown += "cc " + std::to_string(leds.ControllerState(channel, m[1])) + ";";
        } else {
            shown += "note " + std::to_string(leds.NoteState(channel, m[1])) + ";";
        }
    }
    return shown;
}

// The state each look should leave, written from the look's kind and index alone.
std::string Expected(const LEDBinding& binding, const LEDBinding::Look& look)
{
    const std::uint32_t cycles = binding.mCycleLooks.GetCount();
    const int index = look.mLookIndex;
    // Single colour: look index 0 is dark, any other index is lit at value 2.
    if (cycles == 1) // single colour
        return index == 0 ? "note 0;" : "note 2;";
    // Bi-colour bindings drive two LEDs: index 0 leaves both dark, 1 lights both, 2 only A, 3 only
    // B.
    if (cycles == 2) { // bi-colour: A, B
        const char* a = index == 1 || index == 2 ? "note 2;" : "note 0;";
        const char* b = index == 1 || index == 3 ? "note 2;" : "note 0;";
        return std::string(a) + b;
    }
    // A meter look leaves its controller at the level value listed for its index.
    if (cycles == 10) // meter
        return "cc " + std::to_string(LEDBinding::kMeterLevelValues[index]) + ";";
    // Any other cycle count is taken as RGB, whose look index picks black, white, red, green or
    // blue; the index must be below 5.
    static const char* const kColors[] = {"rgb 0,0,0;", "rgb 127,127,127;", "rgb 127,0,0;", "rgb 0,127,0;", "rgb 0,0,127;"};
    return kColors[index];
}

TEST_F(LEDBindingsOnTheUnitTest, EveryLookLeavesTheLEDsInItsState)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    for (const LEDBinding& binding : QZTest::Items(configuration.GetLEDBindings())) {
        const std::string name = std::string(binding.mControlPath[0].GetCString()) + "/" + binding.mControlPath[1].GetCString();
        // Each binding runs off, on, every cycle look, then off again, so it is dark before the
        // next binding starts; the final lit count of zero relies on that.
        std::vector<const LEDBinding::Look*> looks{&binding.mOffLook, &binding.mOnLook};
        for (std::uint32_t i = 0; i < binding.mCycleLooks.GetCount(); ++i)
            looks.push_back(&binding.mCycleLooks[i]);
        looks.push_back(&binding.mOffLook);
        for (const LEDBinding::Look* look : looks) {
            Send(look->mMessages);
            EXPECT_EQ(Shown(*mLeds, binding), Expected(binding, *look)) << name << " look " << look->mLookIndex;
        }
    }
    EXPECT_EQ(mLeds->LitCount(), 0u) << "every binding ended on its off look";
    for (const std::string& line : mLeds->Log())
        EXPECT_EQ(line.find("ignored"), std::string::npos) << line;
}

TEST_F(LEDBindingsOnTheUnitTest, AllOnAllOffAndTestMode)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    // Test mode goes on first and off last; in between, all-on and all-off are checked on a board
    // lit by every on look.
    Send(configuration.GetTestInitializationMessages());
    EXPECT_TRUE(mLeds->TestMode());
    for (const LEDBinding& binding : QZTest::Items(configuration.GetLEDBindings()))
        Send(binding.mOnLook.mMessages);
    // Sending every binding's on look must leave more lit LEDs than the 87 bindings.
    EXPECT_GT(mLeds->LitCount(), 87u);
    Send(configuration.GetAllLEDsOnMessages());
    EXPECT_TRUE(mLeds->AllLEDsOn());
    // All-off must clear both the all-on state and every LED the on looks lit.
    Send(configuration.GetAllLEDsOffMessages());
    EXPECT_FALSE(mLeds->AllLEDsOn());
    EXPECT_EQ(mLeds->LitCount(), 0u);
    Send(configuration.GetTestTerminationMessages());
    EXPECT_FALSE(mLeds->TestMode());
}

TEST_F(LEDBindingsOnTheUnitTest, WhiteForLED11OnChannel2LightsThatLEDAlone)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    // Index 6 + 9 is the same binding the test without an entry reads.
    const LEDBinding& hotCue = configuration[6 + 9];
    ASSERT_STREQ(hotCue.mControlPath[0].GetCString(), "player1LEDGroup");
    ASSERT_STREQ(hotCue.mControlPath[1].GetCString(), "button13HotCue");
    const MidiBytes white = BytesOf(hotCue.mOnLook.mMessages[0]);
    // With the entry resolved, the message carries the three-byte manufacturer id, the channel
    // byte 02 and the length 00 05 for the five bytes 02 0B 7F 7F 7F.
    EXPECT_EQ(white, (MidiBytes{0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x03, 0x00, 0x05, 0x02, 0x0B, 0x7F, 0x7F, 0x7F, 0xF7}));
    // m[1] is 00, so the id takes three bytes and the header nine; 0 * 128 + 5 = 5 equals the 15 −
    // 9 − 1 payload bytes, so the result is empty.
    EXPECT_EQ(QZTest::SysExRuleBreach(white), "");
    Send(hotCue.mOnLook.mMessages);
    EXPECT_EQ(mLeds->RGBState(2, 11), (std::array<int, 3>{127, 127, 127}));
    // A lit count of one shows that no other LED took the colour.
    EXPECT_EQ(mLeds->LitCount(), 1u);
}

TEST_F(LEDTestConfigurationTest, EveryMessageKeepsTheMidiRules)
{
    const LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    for (const LEDBinding& binding : QZTest::Items(configuration.GetLEDBindings())) {
        std::vector<const LEDBinding::Look*> looks{&binding.mOffLook, &binding.mOnLook};
        for (std::uint32_t i = 0; i < binding.mCycleLooks.GetCount(); ++i)
            looks.push_back(&binding.mCycleLooks[i]);
        for (const LEDBinding::Look* look : looks) {
            for (const QZ::MidiMessage& message : QZTest::Items(look->mMessages)) {
                const MidiBytes m = BytesOf(message);
                // System-exclusive messages go to SysExRuleBreach; every other message must be a
                // three-byte note-off, note-on or control change whose two data bytes are below
                // 80.
                if (m.front() == 0xF0) {
                    EXPECT_EQ(QZTest::SysExRuleBreach(m), "") << Hex(message);
                } else {
                    ASSERT_EQ(m.size(), 3u);
                    EXPECT_TRUE((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90 || (m[0] & 0xF0) == 0xB0) << Hex(message);
                    EXPECT_LT(m[1], 0x80) << Hex(message);
                    EXPECT_LT(m[2], 0x80) << Hex(message);
                }
            }
        }
    }
}

} // namespace
