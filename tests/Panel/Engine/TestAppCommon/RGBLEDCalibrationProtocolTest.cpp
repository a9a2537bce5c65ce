/*
 * Checks the calibration protocol's four message builders, its reply parser and the entry's colour
 * arithmetic against hand-built bytes, then runs the whole exchange against a simulated unit over
 * MIDI. Header and Framed build each expected SysEx from the port variant, the message id and the
 * payload, so every expectation reads as a header plus a payload. On the unit, a client sends the
 * start and request messages. Its CalibrationReceiver parses every incoming message on the
 * delivery thread. Read and Write keep the page's order: start, request, wait for the reply; then
 * set followed by store. The unit's LED model is read directly to see what it actually kept.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol.h"

#include "AssertionRecorder.h"
#include "LEDTestSupport.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using QZ::MidiDeviceAddress;
using QZ::RGBLEDCalibrationEntries;
using QZ::RGBLEDCalibrationEntry;
using QZ::RGBLEDCalibrationProtocol;
using QZTest::BytesOf;
using QZTest::MidiBytes;
using QZTest::PortVariant;

// Every refusal from the parser in these tests is this one result, so the cases name it once.
constexpr QZ::QZRESULT kRefused = QZ::kResultInvalidArgument;

// Builds the protocol address from the simulated control-surface port entry of the variant, so the
// protocol and the expected bytes follow the same form.
MidiDeviceAddress AddressOf(PortVariant variant)
{
    return MidiDeviceAddress::FromPortProperties(QZTest::ControlSurfaceEntry(variant));
}

// Each value is narrowed to signed char, as the entry stores it; 0xFF, for example, becomes -1,
// which is how the default LED number compares equal further down.
RGBLEDCalibrationEntry Entry(int channel, int led, int red, int green, int blue)
{
    RGBLEDCalibrationEntry entry;
    entry.mChannel = static_cast<signed char>(channel);
    entry.mLEDNumber = static_cast<signed char>(led);
    entry.SetColor(static_cast<signed char>(red), static_cast<signed char>(green), static_cast<signed char>(blue));
    return entry;
}

// Expected header: 0xF0, the one-byte or three-byte manufacturer id, device id 0x00, product id
// 0x36, the message id, then the payload length split into two 7-bit bytes, high byte first. A
// length of 10 gives 0x00 0x0A; a length of 130 gives 130 >> 7 = 0x01 and 130 & 0x7F = 0x02.
MidiBytes Header(PortVariant variant, unsigned char messageID, std::size_t length)
{
    MidiBytes bytes{0xF0};
    if (variant == PortVariant::OneByteID)
        bytes.push_back(0x7D);
    else
        bytes.insert(bytes.end(), {0x00, 0x7E, 0x51});
    bytes.insert(bytes.end(), {0x00, 0x36, messageID, static_cast<unsigned char>(length >> 7),
                                  static_cast<unsigned char>(length & 0x7F)});
    return bytes;
}

// The header is taken by value and extended with the payload and the closing 0xF7, so the caller's
// copy is left as it was.
MidiBytes Framed(MidiBytes header, const MidiBytes& payload)
{
    header.insert(header.end(), payload.begin(), payload.end());
    header.push_back(0xF7);
    return header;
}

// The forms differ only where the table says. NoChannel drops the channel byte from each entry,
// giving 8 bytes for two entries instead of 10. SD52 requests with a copy of the start message (id
// 0x7A with the level byte) and sets with id 0x03.
TEST(RGBLEDCalibrationProtocolTest, EveryMessageInBothForms)
{
    // Two entries give a 10-byte payload in the channel form: channel, LED, red, green, blue for
    // each.
    const RGBLEDCalibrationEntries entries{Entry(2, 11, 1, 2, 3), Entry(3, 22, 127, 0, 64)};
    struct Case
    {
        PortVariant variant;
        MidiBytes request;
        MidiBytes set;
    };
    const Case cases[] = {
        {PortVariant::Default, Framed(Header(PortVariant::Default, 0x7B, 0), {}),
            Framed(Header(PortVariant::Default, 0x7B, 10), {2, 11, 1, 2, 3, 3, 22, 127, 0, 64})},
        {PortVariant::NoChannel, Framed(Header(PortVariant::NoChannel, 0x7B, 0), {}),
            Framed(Header(PortVariant::NoChannel, 0x7B, 8), {11, 1, 2, 3, 22, 127, 0, 64})},
        {PortVariant::SD52, Framed(Header(PortVariant::SD52, 0x7A, 1), {75}),
            Framed(Header(PortVariant::SD52, 0x03, 10), {2, 11, 1, 2, 3, 3, 22, 127, 0, 64})},
        {PortVariant::OneByteID, Framed(Header(PortVariant::OneByteID, 0x7B, 0), {}),
            Framed(Header(PortVariant::OneByteID, 0x7B, 10), {2, 11, 1, 2, 3, 3, 22, 127, 0, 64})},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each variant, so an assertion raised by one variant's builders is
        // not counted against another.
        QZTest::AssertionRecorder asserts;
        RGBLEDCalibrationProtocol protocol(AddressOf(c.variant));
        // A level of 0.75 becomes the percent byte 75 in every form.
        const MidiBytes start = BytesOf(protocol.CreateStartCalibrationMessage(0.75));
        const MidiBytes messages[] = {start, BytesOf(protocol.CreateRequestCalibrationDataMessage()),
            BytesOf(protocol.CreateSetCalibrationDataMessage(entries)), BytesOf(protocol.CreateStoreCalibrationDataMessage())};
        EXPECT_EQ(messages[0], Framed(Header(c.variant, 0x7A, 1), {75})) << Name(c.variant);
        EXPECT_EQ(messages[1], c.request) << Name(c.variant);
        EXPECT_EQ(messages[2], c.set) << Name(c.variant);
        EXPECT_EQ(messages[3], Framed(Header(c.variant, 0x7C, 0), {})) << Name(c.variant);
        // Every built message is also checked against the support helper's SysEx rules.
        for (const MidiBytes& m : messages)
            EXPECT_EQ(QZTest::SysExRuleBreach(m), "") << Name(c.variant);
        EXPECT_EQ(asserts.Count(), 0u);
    }

    // The unit's 24 LEDs with the channel byte: a payload of 120 bytes, length 00 78.
    RGBLEDCalibrationProtocol protocol(AddressOf(PortVariant::Default));
    RGBLEDCalibrationEntries unit;
    // i / 12 spreads the 24 LEDs over channels 2 and 3, and i % 12 numbers them 11 to 22 on each
    // channel; i = 13, for example, gives channel 3, LED 12.
    for (int i = 0; i < 24; ++i)
        unit.push_back(Entry(2 + i / 12, 11 + i % 12, 127, 127, 127));
    const MidiBytes full = BytesOf(protocol.CreateSetCalibrationDataMessage(unit));
    // The size is 1 start byte, 3 manufacturer bytes, 5 bytes for device, product, message id and
    // length, 120 payload bytes and the end byte: 130 in all.
    ASSERT_EQ(full.size(), 1 + 3 + 5 + 120 + 1u);
    EXPECT_EQ(full[7], 0x00);
    EXPECT_EQ(full[8], 0x78);
    EXPECT_EQ(QZTest::SysExRuleBreach(full), "");

    // Without a manufacturer id every builder asserts at its own line and builds all the same.
    QZTest::AssertionRecorder asserts;
    // A default-constructed protocol has no manufacturer id.
    RGBLEDCalibrationProtocol bare;
    // A level of 0.5 gives the level byte 50. With no id bytes the start message is eight bytes
    // long, with zero in the two bytes before the message id.
    EXPECT_EQ(BytesOf(bare.CreateStartCalibrationMessage(0.5)), (MidiBytes{0xF0, 0x00, 0x00, 0x7A, 0x00, 0x01, 50, 0xF7}));
    bare.CreateRequestCalibrationDataMessage();
    bare.CreateSetCalibrationDataMessage(entries);
    bare.CreateStoreCalibrationDataMessage();
    // One recorded assertion position for each of the four builders in the protocol source.
    for (int line : {332, 344, 365, 390})
        EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol", line)) << line;
}

// The percent byte is the level times 100, truncated and clamped to 0..100: 0.999 gives 99, not
// 100, and 1.5 gives 100. GetLastLevel still returns the level unclamped, such as 1.5 or -0.2.
TEST(RGBLEDCalibrationProtocolTest, LevelIsClampedAndTruncatedButKeptAsGiven)
{
    struct Case
    {
        double level;
        int percent;
    };
    const Case cases[] = {{0.25, 25}, {0.5, 50}, {0.75, 75}, {1.0, 100}, {0.999, 99}, {0.0, 0}, {1.5, 100}, {-0.2, 0}};
    for (PortVariant variant : {PortVariant::Default, PortVariant::SD52}) {
        RGBLEDCalibrationProtocol protocol(AddressOf(variant));
        for (const Case& c : cases) {
            const MidiBytes start = BytesOf(protocol.CreateStartCalibrationMessage(c.level));
            // In both the plain and the SD52 form, the percent is the last byte before 0xF7.
            EXPECT_EQ(start[start.size() - 2], c.percent) << c.level;
            EXPECT_EQ(protocol.GetLastLevel(), c.level);
            if (variant == PortVariant::SD52) {
                // In the SD52 form the request is the start message again, carrying the same
                // level.
                EXPECT_EQ(BytesOf(protocol.CreateRequestCalibrationDataMessage()), start) << c.level;
            }
        }
    }
}

// The parser checks in a fixed order, and the output vector shows how far it got. A failure up to
// and including the product id leaves the caller's vector untouched; any later failure leaves it
// emptied. The device id byte and the final byte are never checked.
TEST(RGBLEDCalibrationProtocolTest, ParserStepsInOrder)
{
    // The output is preloaded, so a case that returns without touching the vector can be told
    // apart from one that clears it.
    const RGBLEDCalibrationEntries earlier{Entry(9, 9, 9, 9, 9)};
    // The second entry's colour bytes 0x85 and 0x80 lie outside 0..127 and are expected to parse
    // as 0, while 0x7F parses as 127.
    const MidiBytes payload{2, 11, 10, 20, 30, 3, 22, 0x85, 0x7F, 0x80};
    enum Output
    {
        Kept,
        Emptied,
        Parsed
    };
    struct Case
    {
        const char* what;
        PortVariant variant;
        MidiBytes message;
        QZ::QZRESULT result;
        Output output;
    };
    // In the three-byte form, index 3 is the last manufacturer byte, 4 the device id and 5 the
    // product id.
    MidiBytes otherDevice = Framed(Header(PortVariant::Default, 0x7B, 10), payload);
    otherDevice[4] = 0x55;
    MidiBytes otherProduct = otherDevice;
    otherProduct[5] = 0x37;
    MidiBytes otherID = otherDevice;
    otherID[3] = 0x52;
    MidiBytes unterminated = Framed(Header(PortVariant::Default, 0x7B, 10), payload);
    unterminated.back() = 0x00; // the last byte is not examined
    const Case cases[] = {
        {"empty", PortVariant::Default, {}, kRefused, Kept},
        {"one byte", PortVariant::Default, {0xF0}, kRefused, Kept},
        {"no sysex", PortVariant::Default, {0x92, 0x0B, 0x7F}, kRefused, Kept},
        {"encoder step", PortVariant::Default, {0xBF, 0x05, 0x01}, kRefused, Kept},
        {"no manufacturer id", PortVariant::Default, {0xF0, 0xF7}, kRefused, Kept},
        {"id too short", PortVariant::Default, {0xF0, 0x00, 0x7E, 0xF7}, kRefused, Kept},
        {"no device id", PortVariant::Default, {0xF0, 0x00, 0x7E, 0x51, 0xF7}, kRefused, Kept},
        {"no product id", PortVariant::Default, {0xF0, 0x00, 0x7E, 0x51, 0x00, 0xF7}, kRefused, Kept},
        {"other manufacturer", PortVariant::Default, otherID, kRefused, Kept},
        {"one-byte id for a three-byte address", PortVariant::Default, Framed(Header(PortVariant::OneByteID, 0x7B, 10), payload), kRefused, Kept},
        {"other product", PortVariant::Default, otherProduct, kRefused, Kept},
        {"no message id", PortVariant::Default, {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0xF7}, kRefused, Emptied},
        {"plain reply in SD52 form", PortVariant::SD52, Framed(Header(PortVariant::SD52, 0x7B, 10), payload), kRefused, Emptied},
        {"start id in plain form", PortVariant::Default, Framed(Header(PortVariant::Default, 0x7A, 10), payload), kRefused, Emptied},
        {"no length", PortVariant::Default, {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x7B, 0x00, 0xF7}, kRefused, Emptied},
        {"length mismatch", PortVariant::Default, Framed(Header(PortVariant::Default, 0x7B, 9), payload), kRefused, Emptied},
        {"not a multiple of 5", PortVariant::Default, Framed(Header(PortVariant::Default, 0x7B, 8), {2, 11, 1, 2, 3, 3, 22, 4}), kRefused, Emptied},
        {"not a multiple of 4", PortVariant::NoChannel, Framed(Header(PortVariant::NoChannel, 0x7B, 10), payload), kRefused, Emptied},
        {"no entries", PortVariant::Default, Framed(Header(PortVariant::Default, 0x7B, 0), {}), QZ::kResultOk, Emptied},
        {"any device id", PortVariant::Default, otherDevice, QZ::kResultOk, Parsed},
        {"last byte not examined", PortVariant::Default, unterminated, QZ::kResultOk, Parsed},
        {"SD52 reply", PortVariant::SD52, Framed(Header(PortVariant::SD52, 0x7A, 10), payload), QZ::kResultOk, Parsed},
        {"one-byte id", PortVariant::OneByteID, Framed(Header(PortVariant::OneByteID, 0x7B, 10), payload), QZ::kResultOk, Parsed},
    };
    // The expected parse of payload: the second entry's colour {0x85, 0x7F, 0x80} becomes {0, 127,
    // 0}.
    const RGBLEDCalibrationEntries parsed{Entry(2, 11, 10, 20, 30), Entry(3, 22, 0, 127, 0)};
    for (const Case& c : cases) {
        const RGBLEDCalibrationProtocol protocol(AddressOf(c.variant));
        RGBLEDCalibrationEntries out = earlier;
        // Each case builds its own protocol for the case's variant and parses into a fresh copy of
        // earlier.
        EXPECT_EQ(protocol.ParseCalibrationDataMessage(QZTest::MessageOf(c.message), out), c.result) << c.what;
        switch (c.output) {
        case Kept:
            EXPECT_EQ(out, earlier) << c.what;
            break;
        case Emptied:
            EXPECT_TRUE(out.empty()) << c.what;
            break;
        case Parsed:
            EXPECT_EQ(out, parsed) << c.what;
            break;
        }
    }

    // Without the channel byte: 4-byte entries, the channel left at its default.
    const RGBLEDCalibrationProtocol noChannel(AddressOf(PortVariant::NoChannel));
    RGBLEDCalibrationEntries out;
    ASSERT_EQ(noChannel.ParseCalibrationDataMessage(
                  QZTest::MessageOf(Framed(Header(PortVariant::NoChannel, 0x7B, 8), {11, 1, 2, 3, 0x90, 4, 5, 6})), out),
        QZ::kResultOk);
    // The LED byte 0x90 is kept as given, unlike colour bytes of 0x80 or more, and every channel
    // stays at the default 0.
    EXPECT_EQ(out, (RGBLEDCalibrationEntries{Entry(0, 11, 1, 2, 3), Entry(0, 0x90, 4, 5, 6)}));
}

// AdjustComponent adds the step and clamps the result to 0..127. In the balanced form, a raise
// moves the component up as far as 127 allows and takes what is left over from each of the other
// two, never below 0. For example, {120, 60, 30} raised by 10 goes to 127 and takes the remaining
// 3 from each of the others, giving {127, 57, 27}.
TEST(RGBLEDCalibrationEntryTest, ColourArithmetic)
{
    struct Case
    {
        const char* what;
        bool balanced;
        int start[3];
        int index;
        int step;
        int expected[3];
    };
    const Case cases[] = {
        {"raise within room", false, {10, 20, 30}, 1, 5, {10, 25, 30}},
        {"raise saturates", false, {10, 120, 30}, 1, 50, {10, 127, 30}},
        {"lower saturates", false, {10, 20, 30}, 0, -11, {0, 20, 30}},
        {"no step", false, {10, 20, 30}, 2, 0, {10, 20, 30}},
        {"balanced raise to the top", true, {120, 60, 30}, 0, 10, {127, 57, 27}},
        {"balanced raise with room", true, {100, 60, 30}, 0, 10, {110, 60, 30}},
        {"balanced raise from the top", true, {127, 60, 2}, 0, 5, {127, 55, 0}},
        {"balanced lower", true, {120, 125, 30}, 0, -10, {112, 127, 32}},
        {"balanced lower with room", true, {120, 60, 30}, 0, -10, {120, 70, 40}},
        {"balanced lower, others full", true, {120, 127, 127}, 0, -10, {110, 127, 127}},
        {"balanced lower to 0", true, {5, 127, 0}, 0, -10, {0, 127, 0}},
        {"balanced wraps round", true, {30, 60, 120}, 2, 10, {27, 57, 127}},
        {"balanced no step", true, {1, 2, 3}, 1, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        QZTest::AssertionRecorder asserts;
        // LED 1 on channel 0; only the colour matters here.
        RGBLEDCalibrationEntry entry = Entry(0, 1, c.start[0], c.start[1], c.start[2]);
        // A balanced lowering first raises the other two by as much as the one with less room
        // allows, then lowers the component by the rest. {120, 125, 30} lowered by 10 raises the
        // others by 2 and drops the component by 8, to 112. With an other already at 127, the
        // component takes the whole step.
        if (c.balanced)
            entry.AdjustComponentBalanced(c.index, c.step);
        else
            entry.AdjustComponent(c.index, c.step);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(entry.GetComponent(i), c.expected[i]) << c.what << " component " << i;
        // None of these steps, the saturating ones included, may trigger an assertion.
        EXPECT_EQ(asserts.Count(), 0u) << c.what;
    }

    // A default entry is channel 0, LED -1 (0xFF as signed char) and full white at 127, 127, 127.
    RGBLEDCalibrationEntry entry;
    EXPECT_EQ(entry.mLEDNumber, -1);
    EXPECT_EQ(entry, Entry(0, 0xFF, 127, 127, 127));
    // SetColor stores negative values as 0: 0x80 read as signed char is -128, and it and -1 both
    // become 0, while 5 stays.
    entry.SetColor(static_cast<signed char>(0x80), 5, -1);
    signed char rgb[3];
    entry.GetColor(rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(MidiBytes(rgb, rgb + 3), (MidiBytes{0, 5, 0}));

    // A component written directly out of range makes each adjuster assert, each at its own place
    // in the protocol source.
    QZTest::AssertionRecorder asserts;
    // The component is set to -3 again before the second call, since the first adjustment may have
    // changed it.
    entry.mColor[1] = -3;
    entry.AdjustComponent(1, 1);
    entry.mColor[1] = -3;
    entry.AdjustComponentBalanced(0, 1);
    const char* path = "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol";
    EXPECT_TRUE(asserts.Fired(path, 235));
    EXPECT_TRUE(asserts.Fired(path, 251));
}

// The calibration page's side of the exchange: a receiver that parses every captured message on
// the delivery thread and wakes the waiting test when a reply parsed.
class CalibrationReceiver : public QZ::LMidiClientCallbackReceiver
{
public:
    // The protocol is held by reference and must outlive the receiver; the fixture keeps it in
    // mProtocol.
    explicit CalibrationReceiver(const RGBLEDCalibrationProtocol& protocol) : mProtocol(protocol) {}
    void OnMidiMessageReceived(const QZ::MidiMessage& message, std::uint32_t) override
    {
        RGBLEDCalibrationEntries entries;
        // Parsing runs before the lock is taken, so only the shared lists are touched under it.
        const QZ::QZRESULT result = mProtocol.ParseCalibrationDataMessage(message, entries);
        std::lock_guard<std::mutex> lock(mMutex);
        mResults.push_back(result);
        // Only successful parses count as replies. mRaw is added to last, so once WaitForRaw sees
        // a message, its result and any reply from it are already recorded.
        if (result >= 0)
            mReplies.Add(entries);
        mRaw.Add(BytesOf(message));
    }
    // Waits up to 5 s for the total number of captured messages, counted from the start rather
    // than from some mark.
    bool WaitForRaw(std::size_t count) { return mRaw.WaitFor(count, 5000); }
    std::vector<MidiBytes> Raw() const { return mRaw.Items(); }
    // The next reply within waitMs, or false.
    bool Next(RGBLEDCalibrationEntries& out, int waitMs)
    {
        if (!mReplies.WaitFor(mTaken + 1, waitMs))
            return false;
        // mTaken is the index of the next reply to hand out and is used only from the test thread.
        out = mReplies.Items()[mTaken++];
        return true;
    }
    // Passes over replies that came after the one taken (in the SD52 form the start message and
    // the request each get one).
    void SkipTaken() { mTaken = mReplies.Items().size(); }
    // Waits until the given number of replies beyond the ones taken have come (or the time ran out).
    void WaitForMore(std::size_t count, int waitMs) { mReplies.WaitFor(mTaken + count, waitMs); }
    // Copied under the lock, since the delivery thread may be appending at the same time.
    std::vector<QZ::QZRESULT> Results()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mResults;
    }

private:
    const RGBLEDCalibrationProtocol& mProtocol;
    QZTest::WaitableList<RGBLEDCalibrationEntries> mReplies;
    QZTest::WaitableList<MidiBytes> mRaw;
    std::size_t mTaken = 0;
    std::mutex mMutex;
    std::vector<QZ::QZRESULT> mResults;
};

// How long the page waits for a reply; the late-reply case delays its reply 300 ms past this.
constexpr int kReplyWaitMs = 500;

class RGBLEDCalibrationOnTheUnitTest : public QZTest::MidiUnitFixture
{
protected:
    // Keeps the base set-up from running; Start brings up the unit for whichever variant the test
    // chooses.
    void SetUp() override {}
    void Start(PortVariant variant)
    {
        StartUnit(QZTest::UnitFor(variant));
        // The protocol is created before the receiver, which keeps a reference to it.
        mProtocol = std::make_unique<RGBLEDCalibrationProtocol>(AddressOf(variant));
        mReceiver = QZ::RCPtr<CalibrationReceiver>(new CalibrationReceiver(*mProtocol));
        mClient = QZ::LMidiClient::Create(QZSim::kControlSurfaceName, QZSim::kControlSurfaceName, mReceiver);
        ASSERT_GE(mClient->Open(), 0);
        // The unit's LED model, used to read its calibration level and stored entries directly.
        mLeds = Midi().Leds(QZSim::kControlSurfaceName);
        // Only the SD52 form replies to both the start and the request message.
        mTwoReplies = variant == PortVariant::SD52;
    }
    void TearDown() override
    {
        // The client is dropped before the receiver it delivers to.
        mClient = QZ::RCPtr<QZ::LMidiClient>();
        mReceiver = QZ::RCPtr<CalibrationReceiver>();
        QZTest::MidiUnitFixture::TearDown();
    }

    // Start at the level, request, and wait for the reply as the page does.
    bool Read(RGBLEDCalibrationEntries& out, double level = 0.5)
    {
        mClient->SendMessage(mProtocol->CreateStartCalibrationMessage(level));
        mClient->SendMessage(mProtocol->CreateRequestCalibrationDataMessage());
        // Takes the first reply after those already taken.
        const bool replied = mReceiver->Next(out, kReplyWaitMs);
        Midi().WaitUntilDelivered(2000);
        // The SD52 form answers the start message too: its second reply may still be on its way
        // back, and must not be taken as the answer to the next request.
        if (replied && mTwoReplies)
            mReceiver->WaitForMore(1, kReplyWaitMs);
        // Runs whether or not a reply came, so anything that has arrived is passed over and not
        // handed out by the next Read.
        mReceiver->SkipTaken();
        return replied;
    }
    // Set then store: the unit keeps the data only after the store message, as
    // DataWithoutStoreIsNotKept shows.
    void Write(const RGBLEDCalibrationEntries& entries)
    {
        ASSERT_GE(mClient->SendMessage(mProtocol->CreateSetCalibrationDataMessage(entries)), 0);
        ASSERT_GE(mClient->SendMessage(mProtocol->CreateStoreCalibrationDataMessage()), 0);
    }

    std::unique_ptr<RGBLEDCalibrationProtocol> mProtocol;
    QZ::RCPtr<CalibrationReceiver> mReceiver;
    QZ::RCPtr<QZ::LMidiClient> mClient;
    QZSim::UnitLeds* mLeds = nullptr;
    bool mTwoReplies = false;
};

// Builds the entries a parse should give from the unit's own state. Without the channel byte the
// parse leaves every channel at 0, so the channel is zeroed here as well.
RGBLEDCalibrationEntries Expected(const std::vector<QZSim::CalibrationEntryState>& states, bool hasChannel)
{
    RGBLEDCalibrationEntries entries;
    for (const QZSim::CalibrationEntryState& s : states)
        entries.push_back(Entry(hasChannel ? s.channel : 0, s.ledNumber, s.color[0], s.color[1], s.color[2]));
    return entries;
}

// For each form: read the factory data at 75 percent, write an edit and read it back, then write
// all white and check that the unit stored it. Index 23 is the last of the unit's 24 LEDs.
TEST_F(RGBLEDCalibrationOnTheUnitTest, RoundTripInEveryForm)
{
    for (PortVariant variant : {PortVariant::Default, PortVariant::NoChannel, PortVariant::SD52, PortVariant::OneByteID}) {
        Start(variant);
        const bool hasChannel = variant != PortVariant::NoChannel;
        RGBLEDCalibrationEntries stored;
        ASSERT_TRUE(Read(stored, 0.75)) << Name(variant);
        EXPECT_EQ(mLeds->CalibrationLevel(), 75);
        EXPECT_EQ(stored, Expected(QZSim::UnitLeds::FactoryCalibration(), hasChannel)) << Name(variant);

        RGBLEDCalibrationEntries edited = stored;
        edited[0].AdjustComponentBalanced(0, 9);
        edited[23].AdjustComponent(2, -30);
        Write(edited);
        RGBLEDCalibrationEntries readBack;
        ASSERT_TRUE(Read(readBack)) << Name(variant);
        EXPECT_EQ(readBack, edited) << Name(variant);

        RGBLEDCalibrationEntries cleared = stored;
        for (RGBLEDCalibrationEntry& entry : cleared)
            entry.SetColor(127, 127, 127);
        Write(cleared);
        ASSERT_TRUE(Read(readBack)) << Name(variant);
        EXPECT_EQ(readBack, cleared) << Name(variant);
        // The unit stores what it was sent on its own MIDI thread: wait for it there.
        for (int i = 0; i < 500 && Expected(mLeds->StoredCalibration(), hasChannel) != cleared; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Checked only after polling up to 500 times at 10 ms, 5 s in all.
        EXPECT_EQ(Expected(mLeds->StoredCalibration(), hasChannel), cleared) << Name(variant);
        for (const MidiBytes& sent : Midi().Received(QZSim::kControlSurfaceName))
            EXPECT_EQ(QZTest::SysExRuleBreach(sent), "") << Name(variant);
        // Every message the receiver saw in this form must have parsed, the SD52 replies to start
        // messages included.
        for (QZ::QZRESULT result : mReceiver->Results())
            EXPECT_EQ(result, QZ::kResultOk) << Name(variant);
        // Closes this variant's client before Start opens the next; the fixture's own TearDown
        // still runs once more at the end.
        TearDown();
    }
}

// A set without a store, followed by a new start: the read returns the stored entries, not the
// edit.
TEST_F(RGBLEDCalibrationOnTheUnitTest, DataWithoutStoreIsNotKept)
{
    Start(PortVariant::Default);
    RGBLEDCalibrationEntries stored;
    ASSERT_TRUE(Read(stored));
    RGBLEDCalibrationEntries edited = stored;
    // Any LED will do; the edit only has to differ from the stored data.
    edited[5].SetColor(1, 2, 3);
    ASSERT_GE(mClient->SendMessage(mProtocol->CreateSetCalibrationDataMessage(edited)), 0);
    RGBLEDCalibrationEntries readBack;
    ASSERT_TRUE(Read(readBack)) << "a new start reloads the stored data";
    EXPECT_EQ(readBack, stored);
}

// Each damaged reply is parsed twice: once by the receiver as it arrives, and again here into a
// vector that holds earlier, to see whether that vector was kept, emptied or cleaned.
TEST_F(RGBLEDCalibrationOnTheUnitTest, DamagedLateAndMissingReplies)
{
    enum Output
    {
        Kept,
        Emptied,
        Cleaned
    };
    struct Case
    {
        QZSim::CalibrationReplyFault fault;
        QZ::QZRESULT result;
        Output output;
    };
    const Case cases[] = {
        {QZSim::CalibrationReplyFault::OtherManufacturer, kRefused, Kept},
        {QZSim::CalibrationReplyFault::OtherProduct, kRefused, Kept},
        {QZSim::CalibrationReplyFault::WrongLength, kRefused, Emptied},
        {QZSim::CalibrationReplyFault::NotEntryMultiple, kRefused, Emptied},
        {QZSim::CalibrationReplyFault::HighColorBytes, QZ::kResultOk, Cleaned},
    };
    Start(PortVariant::Default);
    const RGBLEDCalibrationEntries earlier{Entry(9, 9, 9, 9, 9)};
    for (const Case& c : cases) {
        // The count before the request, so the wait is for this request's own reply.
        const std::size_t before = mReceiver->Raw().size();
        mLeds->SetCalibrationReplyFault(c.fault);
        // A request alone, with no start message, gets a reply here.
        mClient->SendMessage(mProtocol->CreateRequestCalibrationDataMessage());
        ASSERT_TRUE(mReceiver->WaitForRaw(before + 1)) << static_cast<int>(c.fault);
        // The result is recorded before mRaw grows, so the last result belongs to this reply.
        EXPECT_EQ(mReceiver->Results().back(), c.result) << static_cast<int>(c.fault);
        // The same reply parsed into a vector that held entries before.
        RGBLEDCalibrationEntries out = earlier;
        EXPECT_EQ(mProtocol->ParseCalibrationDataMessage(QZTest::MessageOf(mReceiver->Raw().back()), out), c.result);
        if (c.output == Kept)
            EXPECT_EQ(out, earlier) << static_cast<int>(c.fault);
        else if (c.output == Emptied)
            EXPECT_TRUE(out.empty()) << static_cast<int>(c.fault);
        else {
            // The damaged reply still has all 24 entries, and each entry's red component reads 0.
            ASSERT_EQ(out.size(), 24u);
            for (const RGBLEDCalibrationEntry& entry : out)
                EXPECT_EQ(entry.GetComponent(0), 0) << "a colour byte of 0x80 or more becomes 0";
            EXPECT_EQ(out[0].mLEDNumber, 11);
            RGBLEDCalibrationEntries taken;
            // A cleaned reply parses, so the receiver already holds it and Next needs no wait.
            EXPECT_TRUE(mReceiver->Next(taken, 0));
        }
    }

    // No reply, and a reply past the page's wait: nothing is taken.
    mLeds->SetCalibrationReplyFault(QZSim::CalibrationReplyFault::Silent);
    RGBLEDCalibrationEntries out;
    // With the unit silent, no reply comes within kReplyWaitMs.
    EXPECT_FALSE(Read(out));
    mLeds->SetCalibrationReplyFault(QZSim::CalibrationReplyFault::None);
    // A delay of 800 ms, 300 past the wait, so Read gives up before the reply arrives.
    mLeds->SetCalibrationReplyDelayMs(kReplyWaitMs + 300);
    EXPECT_FALSE(Read(out));
}

} // namespace
