/*
 * Tests the simulated unit's MIDI side through the same port provider an application would use.
 * The tests cover identity replies, device-id filtering, the loopback echo, unplugging, time
 * stamps, the message splitter, manufacturing-data writes and each fault the simulation can be set
 * to produce. Recorder collects what an input port delivers, with time stamps, into a waitable
 * list, so a test can block until enough has arrived. Ask opens a device's ports, sends one
 * request and returns the answers. ReadIdentityReply parses a reply apart from the simulation, so
 * its layout is checked rather than assumed. The fixture sets up a fresh unit before each test.
 */
#include "Simulation/Unit/SimulatedUnit.h"

#include "WaitableList.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace {

using QZ::String;
using QZSim::MidiBytes;

class Recorder : public QZ::IMidiInputReceiver
{
public:
    void OnMidiInput(const unsigned char* bytes, std::uint32_t count, double timeStampSeconds) override
    {
        // Each receiver call becomes one entry, so the counts below are calls, not bytes.
        mReceived.Add({MidiBytes(bytes, bytes + count), timeStampSeconds});
    }
    bool WaitFor(std::size_t count, int timeoutMs = 5000) { return mReceived.WaitFor(count, timeoutMs); }
    std::vector<MidiBytes> Messages() const
    {
        std::vector<MidiBytes> messages;
        for (const auto& received : mReceived.Items())
            messages.push_back(received.first);
        return messages;
    }
    std::vector<double> TimeStamps() const
    {
        std::vector<double> stamps;
        for (const auto& received : mReceived.Items())
            stamps.push_back(received.second);
        return stamps;
    }

private:
    QZTest::WaitableList<std::pair<MidiBytes, double>> mReceived;
};

// The identity record as the reply's table lays it out, read on its own: F0 7E channel 06 02,
// manufacturer id (one byte, or 00 and two more), product id, length (high, low) of what follows
// up to the last byte, firmware version (4), device id, reserved (4), manufacturing data (16),
// additional data, F7.
struct IdentityRecord
{
    bool valid = false;
    int channel = -1;
    MidiBytes manufacturer;
    int product = -1;
    MidiBytes firmware;
    int device = -1;
    MidiBytes reserved;
    MidiBytes mfgData;
    MidiBytes additional;
};

// Any header or length mismatch returns the record with valid still false.
IdentityRecord ReadIdentityReply(const MidiBytes& m)
{
    IdentityRecord r;
    if (m.size() < 7 || m[0] != 0xF0 || m[1] != 0x7E || m[3] != 0x06 || m[4] != 0x02 || m.back() != 0xF7)
        return r;
    r.channel = m[2];
    std::size_t at = 5;
    // A first id byte of zero means the three-byte form: zero and two more bytes.
    const std::size_t idLength = m[5] == 0 ? 3 : 1;
    r.manufacturer.assign(m.begin() + at, m.begin() + at + idLength);
    at += idLength;
    r.product = m[at++];
    // Two 7-bit bytes form the length; for example, 0x01 and 0x05 give 128 + 5 = 133.
    const std::size_t length = m[at] * 128u + m[at + 1];
    at += 2;
    // The length must reach exactly to the byte before F7, and must cover the fixed fields: 4 + 1
    // + 4 + 16 = 25 bytes.
    if (at + length + 1 != m.size() || length < 25)
        return r;
    r.firmware.assign(m.begin() + at, m.begin() + at + 4);
    r.device = m[at + 4];
    r.reserved.assign(m.begin() + at + 5, m.begin() + at + 9);
    r.mfgData.assign(m.begin() + at + 9, m.begin() + at + 25);
    r.additional.assign(m.begin() + at + 25, m.end() - 1);
    r.valid = true;
    return r;
}

// The universal identity request addressed to all devices (channel 0x7F).
const MidiBytes kRequestAll{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

class UnitMidiTest : public ::testing::Test
{
protected:
    void SetUp() override { mUnit = QZSim::SimulatedUnit::SetUp(); }

    QZSim::UnitMidi& Midi() { return mUnit->Midi(); }
    std::shared_ptr<QZ::IMidiPortProvider> Provider() { return QZ::GetMidiPortProvider(); }

    // Sends to the device and returns what comes back within the wait.
    std::vector<MidiBytes> Ask(const char* name, const MidiBytes& request, std::size_t expected, int timeoutMs = 2000)
    {
        Recorder recorder;
        auto input = Provider()->OpenInput(String(name), &recorder);
        auto output = Provider()->OpenOutput(String(name));
        EXPECT_TRUE(input && output) << name;
        if (!input || !output)
            return {};
        input->Start();
        output->SendNow(request.data(), static_cast<std::uint32_t>(request.size()));
        // The wait's result is not checked, so that tests expecting silence can use Ask with a
        // short timeout.
        recorder.WaitFor(expected, timeoutMs);
        EXPECT_TRUE(Midi().WaitUntilDelivered(timeoutMs));
        // The input is closed before returning, because the recorder is local and must not get
        // late replies after it is gone.
        input.reset();
        return recorder.Messages();
    }

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
};

TEST_F(UnitMidiTest, ProcessorsAnswerTheIdentityRequestWithTheUnitsRecord)
{
    struct Case
    {
        const char* name;
        int device;
        std::size_t additional;
    };
    // The control surface's reply carries one byte of additional data and the displays carry none.
    const Case cases[] = {
        {QZSim::kControlSurfaceName, 0x00, 1},
        {QZSim::kJogDisplayLeftName, 0x10, 0},
        {QZSim::kJogDisplayRightName, 0x30, 0},
    };
    for (const Case& c : cases) {
        const std::vector<MidiBytes> replies = Ask(c.name, kRequestAll, 1);
        ASSERT_EQ(replies.size(), 1u) << c.name;
        const IdentityRecord record = ReadIdentityReply(replies[0]);
        ASSERT_TRUE(record.valid) << c.name;
        EXPECT_EQ(record.channel, c.device);
        EXPECT_EQ(record.device, c.device);
        EXPECT_EQ(record.manufacturer, MidiBytes(std::begin(QZSim::kUnitManufacturerID), std::end(QZSim::kUnitManufacturerID)));
        EXPECT_EQ(record.product, QZSim::kUnitProductID);
        EXPECT_EQ(record.firmware, (MidiBytes{1, 2, 0, 3}));
        EXPECT_EQ(record.reserved, MidiBytes(4, 0));
        EXPECT_EQ(record.mfgData.size(), 16u);
        EXPECT_EQ(record.mfgData.back(), 0) << "a serial number of 15 characters and a 0";
        EXPECT_EQ(record.additional.size(), c.additional);
    }
    // The unit logs what each device received: here just the one request.
    EXPECT_EQ(Midi().Received(QZSim::kControlSurfaceName), std::vector<MidiBytes>{kRequestAll});
}

TEST_F(UnitMidiTest, ARequestIsAnsweredOnlyForTheDevicesOwnIdOrAll)
{
    const MidiBytes toLeft{0xF0, 0x7E, 0x10, 0x06, 0x01, 0xF7};
    EXPECT_EQ(Ask(QZSim::kJogDisplayLeftName, toLeft, 1).size(), 1u);
    // A request for the left display's id is not answered by the right display; the short wait
    // only limits how long the test waits for silence.
    EXPECT_TRUE(Ask(QZSim::kJogDisplayRightName, toLeft, 1, 200).empty());
    EXPECT_TRUE(Ask(QZSim::kControlSurfaceName, {0x90, 0x3C, 0x40}, 1, 200).empty());
    // the loopback echoes, as one message per receiver call
    EXPECT_EQ(Ask(QZSim::kLoopbackName, {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7}, 2),
        (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}, {0xF0, 0x01, 0xF7}}));
}

TEST_F(UnitMidiTest, RequestedMisbehaviour)
{
    Midi().SetSilent(QZSim::kControlSurfaceName, true);
    // A silent device does not answer at all, until silence is switched off again.
    EXPECT_TRUE(Ask(QZSim::kControlSurfaceName, kRequestAll, 1, 200).empty());
    Midi().SetSilent(QZSim::kControlSurfaceName, false);

    // Only the next reply is dropped; the request after it is answered.
    Midi().DropReplies(QZSim::kControlSurfaceName, 1);
    EXPECT_TRUE(Ask(QZSim::kControlSurfaceName, kRequestAll, 1, 200).empty());
    EXPECT_EQ(Ask(QZSim::kControlSurfaceName, kRequestAll, 1).size(), 1u);

    Midi().SetReplyDelayMs(QZSim::kJogDisplayLeftName, 300);
    {
        Recorder recorder;
        auto input = Provider()->OpenInput(String(QZSim::kJogDisplayLeftName), &recorder);
        auto output = Provider()->OpenOutput(String(QZSim::kJogDisplayLeftName));
        input->Start();
        output->SendNow(kRequestAll.data(), static_cast<std::uint32_t>(kRequestAll.size()));
        // 100 ms is less than the 300 ms delay, so nothing may have arrived yet.
        EXPECT_FALSE(recorder.WaitFor(1, 100)) << "not before the delay";
        EXPECT_TRUE(recorder.WaitFor(1));
    }

    Midi().SetStandardIdentityReply(QZSim::kJogDisplayRightName, 0x0123, 0x0045);
    const std::vector<MidiBytes> standard = Ask(QZSim::kJogDisplayRightName, kRequestAll, 1);
    ASSERT_EQ(standard.size(), 1u);
    // Family 0x0123 and member 0x0045 go out as 7-bit pairs with the low byte first: 23 02 and 45
    // 00. Read as the unit's own record, 02 45 gives a length of 2 * 128 + 69 = 325, which does
    // not fit the message, so the record is invalid.
    EXPECT_EQ(standard[0], (MidiBytes{0xF0, 0x7E, 0x30, 0x06, 0x02, 0x00, 0x7E, 0x51, 0x23, 0x02, 0x45, 0x00, 1, 2, 0, 3, 0xF7}));
    EXPECT_FALSE(ReadIdentityReply(standard[0]).valid);
}

TEST_F(UnitMidiTest, UnpluggedDevicesLeaveTheListsAndOldPortsStayDisconnected)
{
    Recorder recorder;
    auto input = Provider()->OpenInput(String(QZSim::kLoopbackName), &recorder);
    auto output = Provider()->OpenOutput(String(QZSim::kLoopbackName));
    input->Start();
    ASSERT_TRUE(input->IsConnected() && output->IsConnected());

    Midi().Unplug(QZSim::kLoopbackName);
    // Find returns -1 when the name is not listed.
    EXPECT_EQ(Provider()->GetInputNames().Find(String(QZSim::kLoopbackName), true), -1);
    EXPECT_EQ(Provider()->OpenInput(String(QZSim::kLoopbackName), &recorder), nullptr);
    Midi().Replug(QZSim::kLoopbackName);
    // After Replug, the loopback is listed again, at index 3.
    EXPECT_EQ(Provider()->GetOutputNames().Find(String(QZSim::kLoopbackName), true), 3);
    EXPECT_FALSE(input->IsConnected());
    EXPECT_FALSE(output->IsConnected());
    const unsigned char note[] = {0x90, 0x3C, 0x40};
    output->SendNow(note, 3);
    // Ports opened before the unplug stay disconnected, so what they send reaches nothing.
    EXPECT_TRUE(Midi().Received(QZSim::kLoopbackName).empty());

    Midi().RemoveOutput(QZSim::kControlSurfaceName);
    // Removing only the control surface's output leaves all four inputs and three outputs.
    EXPECT_EQ(Provider()->GetInputNames().GetCount(), 4u);
    EXPECT_EQ(Provider()->GetOutputNames().GetCount(), 3u);
    EXPECT_EQ(Provider()->OpenOutput(String(QZSim::kControlSurfaceName)), nullptr);
}

TEST_F(UnitMidiTest, DeviceMessagesLeaveInOrderWithTheClocksTimeStamps)
{
    // The fixture's unit goes first, so that the one set up with this clock is the only one.
    mUnit.reset();
    QZSim::SimulatedUnitSettings settings;
    double now = 7.5;
    std::mutex clockMutex;
    // Each call moves the clock on by 1 ms under the lock, so no two stamps are equal and the
    // first is above 7.5.
    settings.midi.clock = [&] {
        std::lock_guard<std::mutex> lock(clockMutex);
        now += 0.001;
        return now;
    };
    mUnit = QZSim::SimulatedUnit::SetUp(settings);
    Recorder recorder;
    auto input = Provider()->OpenInput(String(QZSim::kControlSurfaceName), &recorder);
    Midi().SendFromDevice(QZSim::kControlSurfaceName, {0xB0, 0x01, 0x01});
    ASSERT_TRUE(Midi().WaitUntilDelivered(2000));
    // A message sent before Start is not delivered, not even later.
    EXPECT_TRUE(recorder.Messages().empty()) << "nothing before Start";
    input->Start();
    Midi().SendFromDevice(QZSim::kControlSurfaceName, {0xB0, 0x01, 0x02, 0xB0, 0x01, 0x03, 0xF8});
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ(recorder.Messages(), (std::vector<MidiBytes>{{0xB0, 0x01, 0x02}, {0xB0, 0x01, 0x03}, {0xF8}}));
    const std::vector<double> stamps = recorder.TimeStamps();
    EXPECT_GT(stamps[0], 7.5);
    EXPECT_LT(stamps[0], stamps[1]);
    input->Stop();
    input.reset();
    // The clock refers to now and clockMutex, which are locals of this test, so the unit must be
    // destroyed before they are.
    mUnit.reset();
}

TEST(SplitMidiMessagesTest, SplitsByStatusAndSystemExclusiveEnd)
{
    const MidiBytes stream{0x90, 0x3C, 0x40, 0xC0, 0x05, 0xF0, 0x7E, 0x01, 0xF7, 0xF8, 0xF2, 0x01, 0x02, 0xB0};
    // 0xC0 takes one data byte and 0xF8 none. The trailing 0xB0, cut off by the end of the stream,
    // is still returned alone.
    EXPECT_EQ(QZSim::SplitMidiMessages(stream.data(), stream.size()),
        (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}, {0xC0, 0x05}, {0xF0, 0x7E, 0x01, 0xF7}, {0xF8}, {0xF2, 0x01, 0x02}, {0xB0}}));
    // A byte of 0x80 or more inside system exclusive ends it and starts the next message.
    const MidiBytes broken{0xF0, 0x41, 0x42, 0xC3, 0x44, 0x45, 0xF7};
    EXPECT_EQ(QZSim::SplitMidiMessages(broken.data(), broken.size()),
        (std::vector<MidiBytes>{{0xF0, 0x41, 0x42}, {0xC3, 0x44}, {0x45}, {0xF7}}));
}

// F0 00 7E 51 <device> 36 79 00 10 <16 bytes> F7
MidiBytes MfgDataMessage(unsigned char device, const std::string& serial)
{
    // The two bytes before the data give its length, 0x00 0x10, which is 16.
    MidiBytes message{0xF0, 0x00, 0x7E, 0x51, device, 0x36, 0x79, 0x00, 0x10};
    for (std::size_t i = 0; i < 16; ++i)
        message.push_back(i < serial.size() ? static_cast<unsigned char>(serial[i]) : 0);
    message.push_back(0xF7);
    return message;
}

std::string Text(const std::array<unsigned char, 16>& data)
{
    // Reads up to the first zero byte, so a 15-character serial plus its zero gives the 15
    // characters.
    return std::string(reinterpret_cast<const char*>(data.data()));
}

TEST_F(UnitMidiTest, ManufacturingDataWritesAreStoredIgnoredOrAltered)
{
    const std::string name = QZSim::kControlSurfaceName;
    struct Case
    {
        QZSim::ManufacturingDataWrites writes;
        MidiBytes message;
        std::string stored;
    };
    // Alter stores the text with its first character replaced by '#'. Each later case must leave
    // that text in place.
    const Case cases[] = {
        {QZSim::ManufacturingDataWrites::Store, MfgDataMessage(0x00, "ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO"},
        {QZSim::ManufacturingDataWrites::Ignore, MfgDataMessage(0x00, "ZZZZZZZZZZZZZZZ"), "ABCDEFGHIJKLMNO"},
        {QZSim::ManufacturingDataWrites::Alter, MfgDataMessage(0x00, "PQRSTUVWXYZ0123"), "#QRSTUVWXYZ0123"},
        // another device's id, and a message a high byte breaks apart: nothing is stored
        {QZSim::ManufacturingDataWrites::Store, MfgDataMessage(0x10, "000000000000000"), "#QRSTUVWXYZ0123"},
        {QZSim::ManufacturingDataWrites::Store, MfgDataMessage(0x00, "ABC\xC3\xA9" "FGHIJKLMNO"), "#QRSTUVWXYZ0123"},
    };
    auto output = Provider()->OpenOutput(String(name.c_str()));
    ASSERT_TRUE(output);
    for (const Case& c : cases) {
        Midi().SetManufacturingDataWrites(name, c.writes);
        output->SendNow(c.message.data(), static_cast<std::uint32_t>(c.message.size()));
        EXPECT_EQ(Text(Midi().ManufacturingData(name)), c.stored);
    }
    // The identity reply carries whatever manufacturing data was stored.
    const IdentityRecord reply = ReadIdentityReply(Ask(QZSim::kControlSurfaceName, kRequestAll, 1).at(0));
    EXPECT_EQ(std::string(reply.mfgData.begin(), reply.mfgData.begin() + 15), "#QRSTUVWXYZ0123");
}

TEST_F(UnitMidiTest, FaultyIdentityRepliesAndLoopbackFaults)
{
    using Fault = QZSim::IdentityReplyFault;
    ASSERT_TRUE(ReadIdentityReply(Ask(QZSim::kJogDisplayLeftName, kRequestAll, 1).at(0)).valid);
    // Each fault makes the record invalid, but every reply still ends with F7; EchoRequest sends
    // back the request unchanged.
    for (Fault fault : {Fault::EchoRequest, Fault::Truncated, Fault::WrongLength, Fault::WrongSubId}) {
        Midi().SetIdentityReplyFault(QZSim::kJogDisplayLeftName, fault);
        const std::vector<MidiBytes> replies = Ask(QZSim::kJogDisplayLeftName, kRequestAll, 1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(ReadIdentityReply(replies[0]).valid) << static_cast<int>(fault);
        EXPECT_EQ(replies[0].back(), 0xF7);
        if (fault == Fault::EchoRequest) {
            EXPECT_EQ(replies[0], kRequestAll);
        }
    }

    QZSim::LoopbackFaults faults;
    // Indexes count the messages in the stream. The second note (index 1) is dropped, and the
    // third (index 2) comes back with velocity 0x41 instead of 0x40.
    faults.dropIndex = 1;
    faults.alterIndex = 2;
    Midi().SetLoopbackFaults(QZSim::kLoopbackName, faults);
    Recorder recorder;
    auto input = Provider()->OpenInput(String(QZSim::kLoopbackName), &recorder);
    auto output = Provider()->OpenOutput(String(QZSim::kLoopbackName));
    input->Start();
    const MidiBytes notes{0x90, 0x01, 0x40, 0x90, 0x02, 0x40, 0x90, 0x03, 0x40, 0x90, 0x04, 0x40};
    output->SendNow(notes.data(), static_cast<std::uint32_t>(notes.size()));
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_TRUE(Midi().WaitUntilDelivered(2000));
    EXPECT_EQ(recorder.Messages(), (std::vector<MidiBytes>{{0x90, 0x01, 0x40}, {0x90, 0x03, 0x41}, {0x90, 0x04, 0x40}}));
}

TEST_F(UnitMidiTest, ControlSurfaceTurnsEncodersAndPressesPads)
{
    Recorder recorder;
    auto input = Provider()->OpenInput(String(QZSim::kControlSurfaceName), &recorder);
    input->Start();
    Midi().TurnEncoder(QZSim::kControlSurfaceName, 0, 2);
    Midi().TurnEncoder(QZSim::kControlSurfaceName, 3, -1);
    Midi().PressPad(QZSim::kControlSurfaceName, 5);
    ASSERT_TRUE(recorder.WaitFor(5));
    // Encoder n sends controller 0x10 + n: two steps forward give two 0x01 values, and one step
    // back gives 0x7F. Pad n sends a note-on and a note-off on note 0x40 + n.
    EXPECT_EQ(recorder.Messages(), (std::vector<MidiBytes>{{0xB0, 0x10, 0x01}, {0xB0, 0x10, 0x01}, {0xB0, 0x13, 0x7F},
                                       {0x90, 0x45, 0x7F}, {0x80, 0x45, 0x00}}));
}

} // namespace
