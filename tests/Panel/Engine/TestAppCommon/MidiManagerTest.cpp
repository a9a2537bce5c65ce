/*
 * Tests how LMidiManager resolves the required port rows, each named by a function id and an
 * index. ResolveRequiredPorts lists the devices and asks each input that has a matching output
 * port for its identity. It fills a row's input and output names from the first device, in input
 * order, whose reply matches that row's manufacturer, product and device id. The free functions
 * GetMidiPortProperties and the port-name getters read the same rows. Resolve returns the captured
 * stderr trace of one resolution, and Names joins a row's two names with a bar, so an unfilled row
 * reads as "|".
 */
#include "Panel/Engine/TestAppCommon/MidiManager.h"

#include "MidiTestSupport.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <algorithm>

namespace {

using QZ::LMidiManager;
using QZ::MidiPortProperties;
using QZ::RCPtr;
using QZ::String;
using QZTest::BytesOf;
using QZTest::MidiBytes;
using Record = QZTest::ConnectionNotificationRecorder::Record;

bool Contains(const std::string& text, const std::string& line)
{
    // The added newline makes the text match only where a line ends right after it.
    return text.find(line + "\n") != std::string::npos;
}

class MidiManagerTest : public QZTest::MidiUnitFixture
{
protected:
    // Uses the processors-only settings, which leave out the loopback found in the default
    // settings.
    void SetUp() override { StartUnit(QZTest::ProcessorsOnly()); }

    std::string Resolve(QZ::QZRESULT expected)
    {
        QZTest::StderrCapture capture;
        EXPECT_EQ(mManager->ResolveRequiredPorts(), expected);
        return capture.Stop();
    }
    std::string Names(std::int32_t functionID, std::int32_t functionIndex)
    {
        String input;
        String output;
        mManager->GetPortNames(functionID, functionIndex, input, output);
        return std::string(input.GetCString()) + "|" + output.GetCString();
    }
};

TEST_F(MidiManagerTest, TheThreeRowsAreFoundWhateverTheListOrder)
{
    std::vector<QZSim::UnitMidiDeviceSettings> devices = QZTest::ProcessorsOnly().midi.devices;
    // next_permutation walks the orders upward from the sorted one, so sorting first makes the
    // loop visit every order, six for three devices.
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    do {
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices = devices;
        StartUnit(settings);
        const std::string trace = Resolve(QZ::kResultOk);
        EXPECT_EQ(Names(0, 0), std::string(QZSim::kControlSurfaceName) + "|" + QZSim::kControlSurfaceName);
        EXPECT_EQ(Names(1, 0), std::string(QZSim::kJogDisplayLeftName) + "|" + QZSim::kJogDisplayLeftName);
        EXPECT_EQ(Names(1, 1), std::string(QZSim::kJogDisplayRightName) + "|" + QZSim::kJogDisplayRightName);
        // A row is checked by its manufacturer, product and device id, and its port names are
        // still empty when the check starts.
        EXPECT_TRUE(Contains(trace,
            "Checking required MIDI port: functionID=1, functionIndex=0, manufacturerID=007E51, productID=0x36, "
            "deviceID=0x10, inputPortName=\"\", outputPortName=\"\""));
        EXPECT_TRUE(Contains(trace, "  Found MIDI ports: inputPortName=\"XQ36 Jog Display L\", outputPortName=\"XQ36 Jog Display L\""));
    } while (std::next_permutation(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.name < b.name; }));

    MidiPortProperties row;
    // The free function reads row 0,0 from the table that the resolution filled.
    ASSERT_EQ(QZ::GetMidiPortProperties(0, 0, row), QZ::kResultOk);
    EXPECT_EQ(BytesOf(row.fwVersion), (MidiBytes{1, 2, 0, 3}));
    EXPECT_EQ(row.mfgData.GetCount(), 0u) << "the row keeps no manufacturing data";
    EXPECT_EQ(row.inquiryDeviceID, 0x7F);
    EXPECT_EQ(row.trailingByte2, 1);
    EXPECT_EQ(BytesOf(row.manufacturerID), MidiBytes(std::begin(QZSim::kUnitManufacturerID), std::end(QZSim::kUnitManufacturerID)))
        << "the built-in table and the simulated unit agree on the maker";
    EXPECT_EQ(row.productID, QZSim::kUnitProductID);
}

TEST_F(MidiManagerTest, NoDevicesAtAll)
{
    QZSim::SimulatedUnitSettings settings;
    settings.midi.devices.clear();
    QZTest::StderrCapture capture;
    StartUnit(settings);
    const std::string listing = capture.Stop();
    // With no devices the listing still prints both counts as 0.
    EXPECT_TRUE(Contains(listing, "MIDI input devices found:  0"));
    EXPECT_TRUE(Contains(listing, "MIDI output devices found: 0"));

    const std::string trace = Resolve(QZ::kResultFailed);
    std::size_t notFound = 0;
    // Searching again from at + 1 finds each occurrence once; a count of three means every row
    // failed.
    for (std::size_t at = trace.find("  Could not find required MIDI ports\n"); at != std::string::npos;
         at = trace.find("  Could not find required MIDI ports\n", at + 1))
        ++notFound;
    EXPECT_EQ(notFound, 3u);
    // With no device to ask, no inquiry starts.
    EXPECT_EQ(trace.find("Starting MIDI inquiry"), std::string::npos);
    EXPECT_TRUE(QZ::GetMidiInputPortName(0, 0).IsEmpty());
    EXPECT_TRUE(QZ::GetMidiOutputPortName(1, 1).IsEmpty());
}

TEST_F(MidiManagerTest, ListsTheDevicesInTheProvidersOrder)
{
    QZTest::StderrCapture capture;
    mManager->ListPorts();
    const std::string trace = capture.Stop();
    EXPECT_TRUE(Contains(trace, "MIDI input devices found:  3"));
    EXPECT_TRUE(Contains(trace, "  MIDI input device #0:  XQ36 Control Surface"));
    EXPECT_TRUE(Contains(trace, "  MIDI output device #2: XQ36 Jog Display R"));
}

TEST_F(MidiManagerTest, DevicesThatCannotMatchFillNoRow)
{
    QZSim::SimulatedUnitSettings settings = QZTest::ProcessorsOnly();
    settings.midi.devices[1].deviceID = 0x20; // right maker and product, another device id
    StartUnit(settings);
    // Jog R keeps its input but loses its output, so there is no output to send its inquiry
    // through.
    Midi().RemoveOutput(QZSim::kJogDisplayRightName);
    const std::string trace = Resolve(QZ::kResultFailed);
    EXPECT_EQ(Names(0, 0), std::string(QZSim::kControlSurfaceName) + "|" + QZSim::kControlSurfaceName);
    // Row 1,0 stays empty because its device now answers with another device id, and row 1,1 stays
    // empty because its device was skipped.
    EXPECT_EQ(Names(1, 0), "|");
    EXPECT_EQ(Names(1, 1), "|");
    EXPECT_TRUE(Contains(trace, "Skipping inquiry for input port \"XQ36 Jog Display R\": no matching output port"));
    EXPECT_TRUE(Midi().Received(QZSim::kJogDisplayRightName).empty()) << "never asked";

    MidiPortProperties untouched;
    untouched.functionID = 42;
    // Index 2 is past the two rows of function 1; the failed lookup leaves the caller's struct as
    // it was, with functionID still 42.
    EXPECT_EQ(QZ::GetMidiPortProperties(1, 2, untouched), QZ::kResultFailed);
    EXPECT_EQ(untouched.functionID, 42);
}

TEST_F(MidiManagerTest, StandardRepliesAndTwinsResolveAsTheyShould)
{
    QZSim::SimulatedUnitSettings settings = QZTest::ProcessorsOnly();
    QZSim::UnitMidiDeviceSettings twin = settings.midi.devices[0];
    twin.name = "XQ36 Control Surface Twin";
    // The twin copies the control surface's settings under another name and comes first in the
    // device list.
    settings.midi.devices.insert(settings.midi.devices.begin(), twin);
    StartUnit(settings);
    // Jog L answers with the standard identity reply, which is refused, so its row stays empty and
    // the resolution fails.
    Midi().SetStandardIdentityReply(QZSim::kJogDisplayLeftName, 0x0001, 0x0002);
    Resolve(QZ::kResultFailed);
    EXPECT_EQ(Names(0, 0), "XQ36 Control Surface Twin|XQ36 Control Surface Twin") << "the first in input order";
    EXPECT_EQ(Names(1, 0), "|");
    EXPECT_EQ(Names(1, 1), std::string(QZSim::kJogDisplayRightName) + "|" + QZSim::kJogDisplayRightName);
}

TEST_F(MidiManagerTest, ResolvingAgainRepeatsEveryInquiry)
{
    Resolve(QZ::kResultOk);
    const QZ::Array<MidiPortProperties> first = mManager->GetRequiredPorts();
    Resolve(QZ::kResultOk);
    const QZ::Array<MidiPortProperties> second = mManager->GetRequiredPorts();
    ASSERT_EQ(second.GetCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(first.GetAt(i).inputPortName == second.GetAt(i).inputPortName);
    // Each resolution asks again: two resolutions send two requests to the control surface.
    EXPECT_EQ(Midi().Received(QZSim::kControlSurfaceName).size(), 2u);
}

TEST_F(MidiManagerTest, AnUnansweredPortIsAskedFourTimes)
{
    // The default settings add the loopback, which echoes the request back; an echoed request is
    // refused, so the loopback too is asked on every attempt.
    StartUnit(QZSim::SimulatedUnitSettings()); // with the loopback, which only echoes
    Midi().SetSilent(QZSim::kJogDisplayRightName, true);
    const std::string trace = Resolve(QZ::kResultFailed);
    EXPECT_EQ(Midi().Received(QZSim::kJogDisplayRightName).size(), LMidiManager::kInquiryAttempts);
    EXPECT_EQ(Midi().Received(QZSim::kLoopbackName).size(), LMidiManager::kInquiryAttempts);
    EXPECT_TRUE(Contains(trace, "  Inquiry attempt : 4"));
    EXPECT_EQ(Names(1, 1), "|");
}

TEST_F(MidiManagerTest, PortsAndReconnectSignals)
{
    // Availability checks open the port and drop it at once, so no input is left open.
    EXPECT_EQ(mManager->IsCapturePortAvailable(String(QZSim::kControlSurfaceName)), 1);
    EXPECT_EQ(mManager->IsRenderPortAvailable(String("No Such Port")), 0);
    EXPECT_EQ(Midi().OpenInputs(QZSim::kControlSurfaceName), 0u) << "dropped at once";
    {
        QZTest::AssertionRecorder asserts;
        RCPtr<QZ::LRefCountedObject> port;
        // An empty port name fails, and the manager fires its assertion for that case.
        EXPECT_EQ(mManager->OpenCapturePort(String(), port), QZ::kResultFailed);
        EXPECT_EQ(mManager->OpenRenderPort(String(), port), QZ::kResultFailed);
        EXPECT_TRUE(asserts.Fired(QZ::MidiManagerSource::kPath, QZ::MidiManagerSource::kLineCaptureEmptyName));
        EXPECT_TRUE(asserts.Fired(QZ::MidiManagerSource::kPath, QZ::MidiManagerSource::kLineRenderEmptyName));
    }

    // Resolution fills row 1,0, whose input name the input reconnect signal uses.
    Resolve(QZ::kResultOk);
    RCPtr<QZTest::ConnectionNotificationRecorder> recorder(new QZTest::ConnectionNotificationRecorder());
    const RCPtr<QZ::LNotificationDistributor> center(Center());
    recorder->RegisterForNotification(center, QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED);
    recorder->RegisterForNotification(center, QZ::NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED);
    // Each reconnect signal posts a loss (status 1) and then a return (status 0): the input signal
    // for the device in row 1,0, the output signal for the name it is given.
    mManager->SignalInputPortReconnect(1, 0);
    mManager->SignalOutputDeviceReconnect(String("Out"));
    DrainCenter();
    EXPECT_EQ(recorder->mRecords, (std::vector<Record>{{true, QZSim::kJogDisplayLeftName, 1},
                                      {true, QZSim::kJogDisplayLeftName, 0}, {false, "Out", 1}, {false, "Out", 0}}));
    recorder->UnregisterAll();
}

TEST_F(MidiManagerTest, TheVersionMatcherTakesTheBodyAfterItsPrefix)
{
    RCPtr<QZ::LMidiMatchVersion> matcher;
    // Create fills the pointer passed to it.
    QZ::LMidiMatchVersion::Create(matcher);
    QZ::Array<signed char> prefix;
    prefix.Append(static_cast<signed char>(0xF0));
    prefix.Append(0x7E);
    QZ::Array<signed char> reply;
    // The request is framed by F0 and F7; the prefix F0 7E is what a reply has to start with.
    const QZ::MidiMessage request = QZTest::MessageOf({0xF0, 0x7E, 0x01, 0x02, 0xF7});
    // the loopback sends the request back: it is its own reply
    EXPECT_EQ(QZ::LMidiMatchVersion::Match(matcher, String(QZSim::kLoopbackName), String(QZSim::kLoopbackName),
                  request, prefix, reply),
        0) << "no loopback in this unit: the send fails";

    StartUnit(QZSim::SimulatedUnitSettings());
    EXPECT_EQ(QZ::LMidiMatchVersion::Match(
                  matcher, String(QZSim::kLoopbackName), String(QZSim::kLoopbackName), request, prefix, reply),
        1);
    // The reply is the echoed request without the prefix and without the closing F7.
    EXPECT_EQ(QZTest::BytesOf(reply), (MidiBytes{0x01, 0x02}));

    // A 50 ms wait keeps the silent case short.
    matcher->SetReplyWaitMs(50);
    Midi().SetSilent(QZSim::kLoopbackName, true);
    EXPECT_EQ(QZ::LMidiMatchVersion::Match(
                  matcher, String(QZSim::kLoopbackName), String(QZSim::kLoopbackName), request, prefix, reply),
        0);

    // a message exactly as long as the prefix is ignored
    matcher->OnMidiMessageReceived(QZTest::MessageOf({0xF0, 0x7E}), 0);
    // These messages are handed in directly, with no Match under way.
    matcher->OnMidiMessageReceived(QZTest::MessageOf({0xF0, 0x7D, 0x05, 0xF7}), 0);
    // Each Match closed the port it had opened on the loopback.
    EXPECT_EQ(Midi().OpenInputs(QZSim::kLoopbackName), 0u);
}

} // namespace
