/*
 * Tests turning a 15-character serial number into manufacturing data (the 15 bytes plus a final
 * 0), turning that data back, and framing it as a system exclusive message for a device address.
 * The programmer tests run against a simulated unit that has only its processors. Ports are
 * resolved through the MIDI manager stored in the application access, and the programmer is given
 * the first port's properties. Each programming is checked by reading the serial back through a
 * fresh identity inquiry. The simulated unit's write mode decides what that read-back shows.
 */
#include "Panel/Engine/TestAppCommon/MidiManufacturingData.h"

#include "Panel/Engine/TestAppCommon/MidiInquirer.h"

#include "MidiTestSupport.h"

#include <string>

namespace {

using QZ::MidiByteArray;
using QZ::MidiDeviceAddress;
using QZ::MidiManufacturingDataProgrammer;
using QZ::MidiManufacturingDataProtocol;
using QZTest::BytesOf;
using QZTest::MidiBytes;

// Copies each char unchanged as one signed byte and adds no terminator, so a test that needs the
// final 0 appends it itself, as the first check below does.
MidiByteArray MidiBytesOf(const std::string& text)
{
    MidiByteArray bytes;
    for (char c : text)
        bytes.Append(static_cast<signed char>(c));
    return bytes;
}

// Device 0x05 and product 0x36 are fixed, so the expected messages can place them right after the
// manufacturer bytes.
MidiDeviceAddress Address(const MidiBytes& manufacturer)
{
    MidiDeviceAddress address;
    for (unsigned char b : manufacturer)
        address.manufacturerID.Append(static_cast<signed char>(b));
    address.deviceID = 0x05;
    address.productID = 0x36;
    return address;
}

// Valid data is exactly 16 bytes. Serials of 14, 16 or 0 characters give empty data, and data
// without the final 0 gives an empty serial. An empty serial renders as "N/A" and one of the wrong
// shape as "UNKNOWN FORMAT".
TEST(MidiManufacturingDataProtocolTest, ConversionsBetweenSerialNumberAndData)
{
    const MidiManufacturingDataProtocol protocol;
    const MidiByteArray data = protocol.SerialNumberToManufacturingData(MidiBytesOf("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(BytesOf(data), BytesOf(MidiBytesOf(std::string("ABCDEFGHIJKLMNO") + '\0')));
    EXPECT_EQ(BytesOf(protocol.ManufacturingDataToSerialNumber(data)), BytesOf(MidiBytesOf("ABCDEFGHIJKLMNO")));
    EXPECT_STREQ(protocol.SerialNumberToString(protocol.ManufacturingDataToSerialNumber(data)).GetCString(), "ABCDEFGHIJKLMNO");

    for (const char* wrong : {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNOP", ""})
        EXPECT_EQ(protocol.SerialNumberToManufacturingData(MidiBytesOf(wrong)).GetCount(), 0u) << wrong;
    EXPECT_EQ(protocol.ManufacturingDataToSerialNumber(MidiBytesOf("ABCDEFGHIJKLMNO")).GetCount(), 0u);
    EXPECT_STREQ(protocol.SerialNumberToString(MidiByteArray()).GetCString(), "N/A");
    EXPECT_STREQ(protocol.SerialNumberToString(MidiBytesOf("ABC")).GetCString(), "UNKNOWN FORMAT");
    EXPECT_EQ(protocol.CreateSetManufacturingDataMessage(MidiByteArray()).GetCount(), 0u);
}

TEST(MidiManufacturingDataProtocolTest, MessageIsASystemExclusiveMessageOfDataBytes)
{
    const MidiByteArray data = MidiManufacturingDataProtocol().SerialNumberToManufacturingData(MidiBytesOf("ABCDEFGHIJKLMNO"));
    struct Case
    {
        MidiBytes manufacturer;
        std::size_t length;
    };
    // Lengths traced: F0, the manufacturer bytes (3 or 1), 05 36 79 00 10, the 16 data bytes and
    // F7 give 1+3+5+16+1 = 26 and 1+1+5+16+1 = 24. The pair 00 10 equals the 16-byte payload
    // written as two seven-bit bytes.
    for (const Case& c : {Case{{0x00, 0x7E, 0x51}, 26}, Case{{0x41}, 24}}) {
        MidiManufacturingDataProtocol protocol;
        protocol.SetDeviceAddress(Address(c.manufacturer));
        const MidiBytes message = BytesOf(protocol.CreateSetManufacturingDataMessage(data));
        ASSERT_EQ(message.size(), c.length);
        MidiBytes expected{0xF0};
        expected.insert(expected.end(), c.manufacturer.begin(), c.manufacturer.end());
        expected.insert(expected.end(), {0x05, 0x36, 0x79, 0x00, 0x10});
        const MidiBytes payload = BytesOf(data);
        expected.insert(expected.end(), payload.begin(), payload.end());
        expected.push_back(0xF7);
        EXPECT_EQ(message, expected);
        // Between F0 and F7 every byte is a data byte.
        for (std::size_t i = 1; i + 1 < message.size(); ++i)
            EXPECT_LT(message[i], 0x80) << i;
    }

    // A byte of 0x80 or more would end the message on the unit's input: no message at all.
    MidiManufacturingDataProtocol protocol;
    protocol.SetDeviceAddress(Address({0x00, 0x7E, 0x51}));
    MidiByteArray high = data;
    high[3] = static_cast<signed char>(0xC3);
    EXPECT_EQ(protocol.CreateSetManufacturingDataMessage(high).GetCount(), 0u);
    // A product ID of 0xFF is not a data byte either, so this address also yields an empty
    // message.
    MidiDeviceAddress unresolved = Address({0x00, 0x7E, 0x51});
    unresolved.productID = static_cast<signed char>(0xFF);
    protocol.SetDeviceAddress(unresolved);
    EXPECT_EQ(protocol.CreateSetManufacturingDataMessage(data).GetCount(), 0u);
}

// Fills an address from the first built-in required-port row and checks that IDs, LED settings and
// calibration are taken over as the tests expect.
TEST(MidiDeviceAddressTest, FilledFromTheControlSurfacesEntry)
{
    const QZ::Array<QZ::MidiPortProperties> rows = QZ::LMidiManager::BuiltInRequiredPorts();
    const MidiDeviceAddress address = MidiDeviceAddress::FromPortProperties(rows[0]);
    EXPECT_EQ(BytesOf(address.manufacturerID), BytesOf(rows[0].manufacturerID));
    EXPECT_EQ(address.deviceID, rows[0].deviceID);
    EXPECT_EQ(address.productID, rows[0].productID);
    EXPECT_EQ(address.rgbLEDMessageID, -1) << "the entry's 255 selects the default message id";
    EXPECT_EQ(address.rgbLEDHasChannel, 1);
    EXPECT_EQ(address.sd52Calibration, 0);
}

class MidiManufacturingDataProgrammerTest : public QZTest::MidiUnitFixture
{
protected:
    // Order matters: the ports must be resolved before port 0's properties can be read, and the
    // control surface's record is cleared last so each test sees only its own sends.
    void SetUp() override
    {
        StartUnit(QZTest::ProcessorsOnly());
        ASSERT_GE(mManager->ResolveRequiredPorts(), 0);
        ASSERT_GE(QZ::GetMidiPortProperties(0, 0, mPort), 0);
        mProgrammer.SetPortProperties(mPort);
        Midi().ClearReceived(QZSim::kControlSurfaceName);
    }

    // The serial number the unit reports now, through a fresh identity inquiry on the same ports.
    std::string ReadBack()
    {
        // Any failure of the inquiry or of its result yields a marker that no expected serial
        // equals.
        QZ::RCPtr<QZ::LMidiInquirer> inquirer = QZ::LMidiInquirer::Create(mPort.inputPortName, mPort.outputPortName);
        QZ::MidiInquiryResult result;
        if (inquirer->Inquire(mPort.inquiryDeviceID, 1, 1000) < 0 || inquirer->GetResult(result) < 0)
            return "<no reply>";
        return MidiManufacturingDataProtocol().SerialNumberToString(mProgrammer.GetSerialNumber(result.mfgData)).GetCString();
    }

    QZ::MidiPortProperties mPort;
    MidiManufacturingDataProgrammer mProgrammer;
};

TEST_F(MidiManufacturingDataProgrammerTest, ProgramThenReadBack)
{
    struct Case
    {
        QZSim::ManufacturingDataWrites writes;
        const char* serial;
        const char* readBack;
    };
    // The cases run in order on one unit. Store keeps the serial. Ignore drops the write, so the
    // first serial is still read back. Alter keeps a changed copy whose first character reads back
    // as '#'.
    const Case cases[] = {
        {QZSim::ManufacturingDataWrites::Store, "XQ36-0042 A\"'/B", "XQ36-0042 A\"'/B"},
        {QZSim::ManufacturingDataWrites::Ignore, "ZZZZZZZZZZZZZZZ", "XQ36-0042 A\"'/B"},
        {QZSim::ManufacturingDataWrites::Alter, "PQRSTUVWXYZ0123", "#QRSTUVWXYZ0123"},
    };
    for (const Case& c : cases) {
        Midi().SetManufacturingDataWrites(QZSim::kControlSurfaceName, c.writes);
        // Program reports the send, not what the unit kept: only the read-back tells.
        EXPECT_EQ(mProgrammer.Program(mProgrammer.GetManufacturingData(MidiBytesOf(c.serial))), QZ::kResultOk) << c.serial;
        EXPECT_EQ(ReadBack(), c.readBack) << c.serial;
    }
}

TEST_F(MidiManufacturingDataProgrammerTest, RefusedSerialNumbersNeverReachTheUnit)
{
    const std::string utf8 = "XQ36\xC3\xA9" "00000000";         // 15 bytes with one accented letter
    const std::string quotes = "\xE2\x80\x9C" "XQ36-000001" "\x22"; // typographic quote, 15 bytes
    const std::string control = std::string("XQ36\x7F") + "0000000000";
    struct Case
    {
        const char* what;
        MidiByteArray data;
    };
    MidiByteArray unterminated = MidiBytesOf("ABCDEFGHIJKLMNOP");
    // Every case must be refused before sending. The check afterwards confirms that nothing
    // reached the control surface and that the unit still reports the serial it started with.
    const Case cases[] = {
        {"UTF-8", mProgrammer.GetManufacturingData(MidiBytesOf(utf8))},
        {"typographic quotes", mProgrammer.GetManufacturingData(MidiBytesOf(quotes))},
        {"delete character", mProgrammer.GetManufacturingData(MidiBytesOf(control))},
        {"a high byte", mProgrammer.GetManufacturingData(MidiBytesOf("ABCDEFG\xF7" "IJKLMNO"))},
        {"no final 0", unterminated},
        {"wrong length", MidiBytesOf("ABC")},
        {"empty", MidiByteArray()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mProgrammer.Program(c.data), QZ::kResultInvalidArgument) << c.what;
    }
    EXPECT_TRUE(Midi().Received(QZSim::kControlSurfaceName).empty());
    EXPECT_EQ(ReadBack(), "XQ36SIM00000001");
}

// Three failure paths in turn: the control surface's output is removed, the ports are renamed to
// ones that do not exist, and the stored MIDI manager is cleared. Each must give a negative
// result.
TEST_F(MidiManufacturingDataProgrammerTest, FailuresAreNegative)
{
    const MidiByteArray data = mProgrammer.GetManufacturingData(MidiBytesOf("ABCDEFGHIJKLMNO"));
    Midi().RemoveOutput(QZSim::kControlSurfaceName);
    EXPECT_LT(mProgrammer.Program(data), 0) << "no render port";

    QZ::MidiPortProperties nowhere = mPort;
    nowhere.inputPortName = "No Such Port";
    nowhere.outputPortName = "No Such Port";
    mProgrammer.SetPortProperties(nowhere);
    EXPECT_LT(mProgrammer.Program(data), 0) << "ports do not open";

    QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
    // Restoring the real ports leaves the missing manager as the only cause of the last failure.
    mProgrammer.SetPortProperties(mPort);
    EXPECT_LT(mProgrammer.Program(data), 0) << "no MIDI manager";
}

} // namespace
