/*
 * Tests the identity inquiry in two layers. MidiInquiryProtocol builds the request, parses a reply
 * into MidiInquiryResult and formats its fields as text. LMidiInquirer opens a client on the named
 * ports, sends the request for up to a given number of attempts, waits a given time on each
 * attempt and keeps the parsed result. Reply builds replies byte by byte, so the protocol cases
 * can change one length or field at a time. The inquirer tests run against the simulated unit,
 * whose devices can stay silent, delay replies or send faulty ones, and they read the inquirer's
 * progress lines from captured stderr.
 */
#include "Panel/Engine/TestAppCommon/MidiInquirer.h"

#include "MidiTestSupport.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

namespace {

using QZ::LMidiInquirer;
using QZ::MidiInquiryResult;
using QZ::RCPtr;
using QZ::String;
using QZTest::BytesOf;
using QZTest::MessageOf;
using QZTest::MidiBytes;

// A reply: header, manufacturer id, product id, the length field, then body bytes, then F7.
MidiBytes Reply(const MidiBytes& manufacturer, int lengthField, std::size_t bodyBytes)
{
    // Appended byte by byte into reserved room: GCC 12's bounds checker misreads an insert of a
    // range into a vector made from a list and warns on the ARM build.
    MidiBytes reply;
    // Five header bytes, the product byte, two length bytes and the closing F7 make the 9 fixed
    // bytes; a three-byte id with 25 body bytes gives 37.
    reply.reserve(9 + manufacturer.size() + bodyBytes);
    // F0 opens a system exclusive message and the F7 pushed last closes it; the third byte, 05, is
    // what the cases below expect back as sysExChannel.
    for (const unsigned char byte : {0xF0, 0x7E, 0x05, 0x06, 0x02})
        reply.push_back(byte);
    for (const unsigned char byte : manufacturer)
        reply.push_back(byte);
    reply.push_back(0x36);
    // The length field goes out as two 7-bit bytes, high part first: 25 gives 00 19, and 200 would
    // give 01 48.
    reply.push_back(static_cast<unsigned char>(lengthField >> 7));
    reply.push_back(static_cast<unsigned char>(lengthField & 0x7F));
    // Body bytes run 1, 2, 3 and so on, so no body byte is zero.
    for (std::size_t i = 0; i < bodyBytes; ++i)
        reply.push_back(static_cast<unsigned char>(i + 1));
    reply.push_back(0xF7);
    return reply;
}

TEST(MidiInquiryProtocolTest, RequestAndReplyParse)
{
    const QZ::MidiInquiryProtocol protocol;
    // The asked device id goes in the third byte of the request, here 0x7F.
    EXPECT_EQ(BytesOf(protocol.CreateRequestMessage(0x7F)), (MidiBytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));

    const MidiBytes three{0x00, 0x7E, 0x51};
    struct Case
    {
        const char* what;
        MidiBytes message;
        bool accepted;
        std::size_t fwVersion; // bytes written
        int channel;           // -1: not written
        std::size_t additional;
    };
    // A 25-byte body with a matching length field fills the fixed fields and leaves no additional
    // data, and a 26th byte lands in additionalData. A rejected reply can still leave fields it
    // wrote before it was refused, such as the version. The channel is written for the echoed
    // request but not for a non-universal or too short message.
    const Case cases[] = {
        {"three-byte id, n = 28", Reply(three, 25, 25), true, 4, 5, 0},
        {"one more byte of additional data", Reply(three, 26, 26), true, 4, 5, 1},
        {"one-byte id", Reply({0x41}, 25, 25), true, 4, 5, 0},
        {"length field one short", Reply(three, 24, 25), false, 0, 5, 0},
        {"n = 10 and length 7: rejected after the version", Reply({0x41}, 7, 7), false, 4, 5, 0},
        {"n = 7 and length 4: rejected before the version", Reply({0x41}, 4, 4), false, 0, 5, 0},
        {"an echoed request", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false, 0, 0x7F, 0},
        {"not universal", {0xF0, 0x7D, 0x7F, 0x06, 0x02, 0xF7}, false, 0, -1, 0},
        {"too short", {0xF0, 0x7E, 0x7F, 0x06, 0x02}, false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        MidiInquiryResult result;
        // -1 marks the channel as unwritten, so the check below shows which cases got as far as
        // the channel byte.
        result.sysExChannel = -1;
        // Any non-negative return counts as acceptance.
        EXPECT_EQ(protocol.ParseResponseMessage(MessageOf(c.message), result) >= 0, c.accepted) << c.what;
        EXPECT_EQ(result.sysExChannel, static_cast<signed char>(c.channel)) << c.what;
        EXPECT_EQ(result.fwVersion.GetCount(), c.fwVersion) << c.what;
        EXPECT_EQ(result.additionalData.GetCount(), c.additional) << c.what;
        if (c.accepted) {
            // In each accepted case the 16 manufacturing bytes and the 4 reserved bytes are
            // filled.
            EXPECT_EQ(result.mfgData.GetCount(), 16u);
            EXPECT_EQ(result.reserved.GetCount(), 4u);
            EXPECT_EQ(result.deviceID, 5);
        }
    }
}

TEST(MidiInquiryProtocolTest, TextForms)
{
    const QZ::MidiInquiryProtocol protocol;
    QZ::MidiByteArray version;
    // An empty version prints as N/A.
    EXPECT_STREQ(protocol.FormatVersionPacked(version).GetCString(), "N/A");
    for (signed char b : {0, 1, 0, 5})
        version.Append(b);
    // In the packed form the first two bytes make the major part and the last two the minor, each
    // written as digits: {0,1,0,5} gives 01.05, and the control surface's {1,2,0,3} gives 12.03.
    EXPECT_STREQ(protocol.FormatVersionPacked(version).GetCString(), "01.05");
    EXPECT_STREQ(protocol.FormatVersionDotted(version).GetCString(), "0.1.0.5");
    EXPECT_STREQ(protocol.FormatHexText(version).GetCString(), "00010005");
    // Four bytes of additional data are a format the text form does not know; one byte prints as
    // its value.
    EXPECT_STREQ(protocol.FormatAdditionalData(version).GetCString(), "UNKNOWN FORMAT");
    version.SetCount(1);
    EXPECT_STREQ(protocol.FormatAdditionalData(version).GetCString(), "0");
}

// Uses the MIDI unit fixture unchanged; its simulated unit supplies the devices that the inquirer
// asks.
class MidiInquirerTest : public QZTest::MidiUnitFixture
{
};

TEST_F(MidiInquirerTest, AsksTheControlSurface)
{
    RCPtr<LMidiInquirer> inquirer =
        LMidiInquirer::Create(String(QZSim::kControlSurfaceName), String(QZSim::kControlSurfaceName));
    // Capture starts before Inquire, so the trace check below sees every progress line.
    QZTest::StderrCapture capture;
    // The device id asked for, at most 4 attempts, and 1000 ms of waiting on each attempt.
    EXPECT_EQ(inquirer->Inquire(0x7F, 4, 1000), QZ::kResultOk);
    const std::string trace = capture.Stop();
    MidiInquiryResult result;
    ASSERT_EQ(inquirer->GetResult(result), QZ::kResultOk);
    EXPECT_EQ(BytesOf(result.manufacturerID), (MidiBytes{0x00, 0x7E, 0x51}));
    EXPECT_EQ(result.productID, 0x36);
    EXPECT_EQ(result.deviceID, 0x00);
    EXPECT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "12.03");
    // Format 1 switches to the dotted form of the same four version bytes.
    inquirer->SetVersionFormat(1);
    EXPECT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "1.2.0.3");
    EXPECT_STREQ(inquirer->GetAdditionalDataText().GetCString(), "3");
    // The first attempt was answered, so only one request reached the device.
    EXPECT_EQ(Midi().Received(QZSim::kControlSurfaceName).size(), 1u);
    for (const char* line : {"\nStarting MIDI inquiry\n", "  Inquiry output  : XQ36 Control Surface\n",
             "  Inquiry attempt : 1\n", "  Inquiry request : F07E7F0601F7\n", "    ProductID     : 36\n",
             "    AdditionalData: 03\n", "Finished MIDI inquiry\n\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    EXPECT_EQ(Midi().OpenInputs(QZSim::kControlSurfaceName), 0u) << "the client is closed again";
}

TEST_F(MidiInquirerTest, FailuresAndZeroAttempts)
{
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(String(QZSim::kJogDisplayLeftName), String(QZSim::kJogDisplayLeftName));
    // Zero attempts send nothing and still return kResultOk, yet they leave no result to read.
    EXPECT_EQ(inquirer->Inquire(0x7F, 0, 1000), QZ::kResultOk);
    MidiInquiryResult result;
    EXPECT_EQ(inquirer->GetResult(result), QZ::kResultNotAllowed);
    EXPECT_TRUE(Midi().Received(QZSim::kJogDisplayLeftName).empty());

    Midi().SetSilent(QZSim::kJogDisplayLeftName, true);
    QZTest::StderrCapture capture;
    // A silent device gets one request per attempt, two here, and then the inquiry fails.
    EXPECT_EQ(inquirer->Inquire(0x7F, 2, 50), QZ::kResultFailed);
    EXPECT_NE(capture.Stop().find("  Inquiry error   : no valid response\n"), std::string::npos);
    EXPECT_EQ(Midi().Received(QZSim::kJogDisplayLeftName).size(), 2u);
    // A failed inquiry leaves no result, just like one that sent nothing.
    EXPECT_EQ(inquirer->GetResult(result), QZ::kResultNotAllowed);

    // Ports that do not exist fail when they are opened, before any request is sent.
    RCPtr<LMidiInquirer> nowhere = LMidiInquirer::Create(String("No Such Port"), String("No Such Port"));
    QZTest::StderrCapture openCapture;
    EXPECT_EQ(nowhere->Inquire(0x7F, 1, 50), QZ::kResultFailed);
    EXPECT_NE(openCapture.Stop().find("  Inquiry error   : failed to open MIDI ports\n"), std::string::npos);
}

TEST_F(MidiInquirerTest, ALateReplyToAnEarlierAttemptIsTaken)
{
    // Each reply comes 350 ms after its request; each attempt waits 250 ms: the first reply
    // arrives while the second attempt waits.
    Midi().SetReplyDelayMs(QZSim::kJogDisplayRightName, 350);
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(String(QZSim::kJogDisplayRightName), String(QZSim::kJogDisplayRightName));
    // Request 1 goes out at 0 ms and its reply arrives at 350 ms, during attempt 2 (250 to 500
    // ms). The reply is taken, so no third request is sent and the device sees two.
    EXPECT_EQ(inquirer->Inquire(0x7F, 4, 250), QZ::kResultOk);
    EXPECT_EQ(Midi().Received(QZSim::kJogDisplayRightName).size(), 2u);
    MidiInquiryResult result;
    ASSERT_EQ(inquirer->GetResult(result), QZ::kResultOk);
    EXPECT_EQ(result.deviceID, 0x30);
    EXPECT_STREQ(inquirer->GetAdditionalDataText().GetCString(), "N/A") << "the displays send no revision";
}

TEST_F(MidiInquirerTest, RefusedRepliesLeaveNoResultAndNoTexts)
{
    using Fault = QZSim::IdentityReplyFault;
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(String(QZSim::kControlSurfaceName), String(QZSim::kControlSurfaceName));
    // A good inquiry comes first, so each case shows a refused reply clearing an earlier result
    // and texts rather than finding them already empty.
    ASSERT_EQ(inquirer->Inquire(0x7F, 1, 1000), QZ::kResultOk);
    ASSERT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "12.03");

    struct Case
    {
        const char* what;
        Fault fault;
        bool standard;
    };
    const Case cases[] = {
        {"echoed request", Fault::EchoRequest, false},
        {"truncated after the reserved bytes (version written)", Fault::Truncated, false},
        {"length field one short", Fault::WrongLength, false},
        {"wrong sub-id", Fault::WrongSubId, false},
        {"the MIDI standard's identity reply", Fault::None, true},
    };
    for (const Case& c : cases) {
        Midi().SetIdentityReplyFault(QZSim::kControlSurfaceName, c.fault);
        // Even a standard identity reply is refused by this inquirer.
        if (c.standard)
            Midi().SetStandardIdentityReply(QZSim::kControlSurfaceName, 0x0123, 0x0045);
        EXPECT_EQ(inquirer->Inquire(0x7F, 1, 200), QZ::kResultFailed) << c.what;
        MidiInquiryResult result;
        EXPECT_EQ(inquirer->GetResult(result), QZ::kResultNotAllowed) << c.what;
        // A refused reply's fields belong to no unit: neither text shows them.
        EXPECT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "N/A") << c.what;
        EXPECT_STREQ(inquirer->GetAdditionalDataText().GetCString(), "N/A") << c.what;
    }
}

TEST_F(MidiInquirerTest, RepliesOutsideAnInquiryAreNotParsed)
{
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(String(QZSim::kControlSurfaceName), String(QZSim::kControlSurfaceName));
    // The good inquiry leaves deviceID 0x00 and version 12.03, while an accepted Reply carries 5.
    // Unchanged values after the two deliveries below show that neither was parsed.
    ASSERT_EQ(inquirer->Inquire(0x7F, 1, 1000), QZ::kResultOk);
    // The client is closed between inquiries; even a reply handed to the inquirer directly is
    // not parsed while no attempt waits.
    MidiBytes other = Reply({0x00, 0x7E, 0x51}, 25, 25);
    inquirer->OnMidiMessageReceived(MessageOf(other), 0);
    // The same reply also comes from the device itself while the inquirer's client is closed.
    Midi().SendFromDevice(QZSim::kControlSurfaceName, other);
    // Waiting for delivery makes sure the device's message has gone through before the result is
    // read.
    EXPECT_TRUE(Midi().WaitUntilDelivered(2000));
    MidiInquiryResult result;
    ASSERT_EQ(inquirer->GetResult(result), QZ::kResultOk);
    EXPECT_EQ(result.deviceID, 0x00);
    EXPECT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "12.03");
}

TEST_F(MidiInquirerTest, AnUnknownVersionFormatAssertsAndGivesThePackedForm)
{
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(String(QZSim::kControlSurfaceName), String(QZSim::kControlSurfaceName));
    ASSERT_EQ(inquirer->Inquire(0x7F, 1, 1000), QZ::kResultOk);
    // Catches the assertion fired for the unknown format, so the test can check it fired and keep
    // running.
    QZTest::AssertionRecorder assertions;
    // 2 is neither the packed form nor the dotted form 1: the text falls back to the packed form,
    // and an assertion fires at the unknown-format line.
    inquirer->SetVersionFormat(2);
    EXPECT_STREQ(inquirer->GetFirmwareVersionText().GetCString(), "12.03");
    EXPECT_TRUE(assertions.Fired(QZ::MidiInquirerSource::kPath, QZ::MidiInquirerSource::kLineUnknownVersionFormat));
}

} // namespace
