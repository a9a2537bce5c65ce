// Start-up in-process on the simulated unit and board, with a private system bus: the trace and
// the commands in their order, the pauses, the control surface's messages as the simulated unit
// received them, the services in the application and in the access, and the failure rows.

#include "Panel/Main/Application.h"

#include "ApplicationFixture.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "Simulation/Board/PrivateBus.h"

#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"
#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include <juce_events/juce_events.h>
#if QZ_BOARD_TOOLKIT
#include "tests/modules/BoardEnvironment.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZSim::MidiBytes;

// Whether the texts appear in the text in this order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << part << "\" missing (or out of order) in:\n" << text;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

// MIDI 1.0's rules for one message: a system-exclusive message is F0, data bytes, F7; a channel
// voice message is a status byte and as many data bytes as its kind takes.
bool IsValidMidiMessage(const MidiBytes& message)
{
    if (message.empty() || message[0] < 0x80)
        return false;
    if (message[0] == 0xF0) {
        return message.size() >= 2 && message.back() == 0xF7
            && std::all_of(message.begin() + 1, message.end() - 1, [](unsigned char b) { return b < 0x80; });
    }
    const unsigned kind = message[0] & 0xF0u;
    const std::size_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    return message.size() == length && std::all_of(message.begin() + 1, message.end(), [](unsigned char b) { return b < 0x80; });
}

MidiBytes Bytes(std::initializer_list<unsigned char> bytes)
{
    return MidiBytes(bytes);
}

class ApplicationStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device-control library is not in the fixture's program folder: the engine runs offline.
        QZ::DeviceControlClientInterface::SetProgramFolder(mProgramFolder.Path());
    }
    void TearDown() override
    {
        mApp.reset();
        QZ::VK20::LDBusClient::ReleaseInstance();
        mUnit.reset();
        QZ::DeviceControlClientInterface::SetProgramFolder(std::string());
    }

    void SetUpUnit(const QZSim::SimulatedUnitSettings& settings = QZSim::SimulatedUnitSettings())
    {
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        mApp = std::make_unique<QZTest::ApplicationHolder>();
    }

    // Runs start-up with its trace captured.
    std::int32_t RunStartup()
    {
        QZTest::StderrCapture capture;
        const std::int32_t result = (*mApp)->RunApplicationStartup();
        mTrace = capture.Stop();
        return result;
    }

    // What the control surface received after the identity inquiries.
    std::vector<MidiBytes> ControlSurfaceMessages() const
    {
        std::vector<MidiBytes> messages;
        for (const MidiBytes& message : mUnit->Midi().Received(QZSim::kControlSurfaceName))
            if (!(message.size() >= 2 && message[0] == 0xF0 && message[1] == 0x7E))
                messages.push_back(message);
        return messages;
    }

#if QZ_BOARD_TOOLKIT
    // The board backend opens the display when the toolkit starts: here against its stand-ins.
    QZTest::BoardEnvironment mToolkit;
#else
    const juce::ScopedJuceInitialiser_GUI mToolkit;
#endif
    QZTest::FixtureDir mProgramFolder;
    QZSim::PrivateBus mBus;
    std::unique_ptr<QZSim::SimulatedBoard> mBoard = std::make_unique<QZSim::SimulatedBoard>();
    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    std::unique_ptr<QZTest::ApplicationHolder> mApp;
    std::string mTrace;
};

TEST_F(ApplicationStartupTest, StartupBringsUpTheUnitInItsOrder)
{
    SetUpUnit();
    QZTest::AssertionRecorder asserts;
    ASSERT_EQ(0, RunStartup());

    EXPECT_TRUE(InOrder(mTrace, {
        "Setting USB mux state to external", "Setting USB mux state to internal",
        "MIDI input devices found:", "MIDI output devices found:",
        "Audio device found: ",
        "Disabling soft rfkill states:\n", "    rfkill", "    rfkill",
        "Starting command: hciconfig hci0 up", "Starting command: systemctl restart bluetooth",
        "Starting command: connmanctl enable wifi", "Starting command: connmanctl scan wifi",
        "Sending INIT command to control surface: F0007E517F0B60000404010100F7\n",
        "Sending MIC ATT PAD to 0dB:\n", "  8F3800\n", "  8F3700\n", "  9F367F\n"}));
    // One line per rfkill entry, in the order the board lists them.
    const std::size_t heading = mTrace.find("Disabling soft rfkill states:\n");
    ASSERT_NE(std::string::npos, heading);
    const std::string entries = mTrace.substr(heading, 60);
    EXPECT_NE(std::string::npos, entries.find("\n    rfkill0\n")) << entries;
    EXPECT_NE(std::string::npos, entries.find("\n    rfkill1\n")) << entries;
    // The four commands and the multiplexer reached the simulated board's stand-in tools.
    EXPECT_TRUE(InOrder(mBoard->ToolLog(), {"vk20-usbmux-switch external", "vk20-usbmux-switch internal",
                                           "hciconfig hci0 up\n", "systemctl restart bluetooth\n",
                                           "connmanctl enable wifi\n", "connmanctl scan wifi\n"}))
        << mBoard->ToolLog();
    // The radios were unblocked on the board, after the multiplexer's pause.
    EXPECT_EQ("0", mBoard->ReadFile("/sys/class/rfkill/rfkill0/soft").substr(0, 1));
    EXPECT_EQ("0", mBoard->ReadFile("/sys/class/rfkill/rfkill1/soft").substr(0, 1));
    EXPECT_EQ((std::vector<std::uint32_t>{2000000, 1000000}), mApp->Sleeps());

    // The control surface received INIT, then the three pad messages, each a valid MIDI message.
    const std::vector<MidiBytes> received = ControlSurfaceMessages();
    EXPECT_EQ((std::vector<MidiBytes>{
                  Bytes({0xF0, 0x00, 0x7E, 0x51, 0x7F, 0x0B, 0x60, 0x00, 0x04, 0x04, 0x01, 0x01, 0x00, 0xF7}),
                  Bytes({0x8F, 0x38, 0x00}), Bytes({0x8F, 0x37, 0x00}), Bytes({0x9F, 0x36, 0x7F})}),
              received);
    for (const MidiBytes& message : received)
        EXPECT_TRUE(IsValidMidiMessage(message));

    // The looks are registered with the application's factory.
    QZ::ControlCreator creator = nullptr;
    EXPECT_EQ(0, (*mApp)->GetControlFactory()->FindCreator(QZ::String("TestApp.MainControl"), creator));
    EXPECT_EQ(0, (*mApp)->GetControlFactory()->FindCreator(QZ::String("TestApp.System.FanTestView"), creator));
    // Every service exists, in the application and in the access alike.
    EXPECT_TRUE(LApplication::GetRootModuleEngine());
    EXPECT_EQ(LApplication::GetRootModuleEngine().Get(), QZ::ApplicationAccess::GetRootModuleEngine().Get());
    EXPECT_TRUE(LApplication::GetMidiManager());
    EXPECT_EQ(LApplication::GetMidiManager().Get(), QZ::ApplicationAccess::GetMidiManager().Get());
    EXPECT_EQ(LApplication::GetTestFactory().Get(), QZ::ApplicationAccess::GetTestFactory().Get());
    EXPECT_EQ(LApplication::GetTestEngineFactory().Get(), QZ::ApplicationAccess::GetTestEngineFactory().Get());
    EXPECT_TRUE(LApplication::GetTestFactory()->CreateTest(QZ::String("TID_IO_USBB")));
    EXPECT_TRUE(LApplication::GetTestEngineFactory()->CreateTestEngine(QZ::String("TID_IO_USBB")));
    ASSERT_TRUE(LApplication::GetBluetooth());
    EXPECT_EQ(LApplication::GetBluetooth().Get(), QZ::VK20::GetApplicationBluetooth().Get());
    // The audio quality test reads its settings through the application.
    ASSERT_TRUE(QZ::AQT2::GetApplicationSettings());
    EXPECT_EQ((*mApp)->GetIniFile(0), QZ::AQT2::GetApplicationSettings()->GetIniFile(0));
    // The control surface's port was found by its identity.
    EXPECT_STREQ(QZSim::kControlSurfaceName, QZ::GetMidiOutputPortName(0, 0).GetCString());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());

    // At the end the access is emptied with the application.
    mApp->Release();
    EXPECT_FALSE(QZ::ApplicationAccess::GetMidiManager());
    EXPECT_FALSE(QZ::ApplicationAccess::GetTestFactory());
    EXPECT_FALSE(QZ::ApplicationAccess::GetTestEngineFactory());
    EXPECT_FALSE(QZ::VK20::GetApplicationBluetooth());
    EXPECT_FALSE(QZ::AQT2::GetApplicationSettings());
    QZTest::AssertionRecorder emptyAccess;
    EXPECT_FALSE(QZ::ApplicationAccess::GetRootModuleEngine());
}

TEST_F(ApplicationStartupTest, TheMakerIdComesFromTheApplicationSettings)
{
    // A unit whose processors answer with another (equally made-up) maker id.
    QZSim::SimulatedUnitSettings settings;
    settings.midi.manufacturerID = {0x00, 0x7E, 0x52};
    SetUpUnit(settings);
    QZ::IIniFileManager* manager = (*mApp)->GetIniFileManager();
    ASSERT_EQ(0, manager->SetString((*mApp)->GetIniFile(0), QZ::String("UnitManufacturerID"), QZ::String("007E52")));
    ASSERT_EQ(0, RunStartup());
    EXPECT_TRUE(InOrder(mTrace, {"Sending INIT command to control surface: F0007E527F0B60000404010100F7\n"}));
    const std::vector<MidiBytes> received = ControlSurfaceMessages();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(Bytes({0xF0, 0x00, 0x7E, 0x52, 0x7F, 0x0B, 0x60, 0x00, 0x04, 0x04, 0x01, 0x01, 0x00, 0xF7}), received[0]);
}

TEST_F(ApplicationStartupTest, AMakerIdThatIsNotThreeDataBytesIsNotSent)
{
    SetUpUnit();
    QZ::IIniFileManager* manager = (*mApp)->GetIniFileManager();
    ASSERT_EQ(0, manager->SetString((*mApp)->GetIniFile(0), QZ::String("UnitManufacturerID"), QZ::String("807E51")));
    ASSERT_EQ(0, RunStartup());
    EXPECT_TRUE(InOrder(mTrace, {"UnitManufacturerID is not three MIDI data bytes in hex; using 007E51",
                                 "Sending INIT command to control surface: F0007E517F0B60000404010100F7\n"}));
}

TEST_F(ApplicationStartupTest, WithoutAControlSurfaceTheProgramStartsAndSendsNoInit)
{
    QZSim::SimulatedUnitSettings settings;
    settings.midi.devices.erase(settings.midi.devices.begin());
    SetUpUnit(settings);
    ASSERT_EQ(0, RunStartup());
    EXPECT_EQ(std::string::npos, mTrace.find("Sending INIT")) << mTrace;
    EXPECT_EQ(std::string::npos, mTrace.find("Sending MIC ATT PAD")) << mTrace;
    EXPECT_TRUE(InOrder(mTrace, {"Starting command: connmanctl scan wifi"}));
    EXPECT_TRUE(LApplication::GetBluetooth());
}

TEST_F(ApplicationStartupTest, FailingCommandsAndToolsAreIgnored)
{
    SetUpUnit();
    for (const char* tool : {"hciconfig", "systemctl", "connmanctl", "vk20-usbmux-switch", "chrt"})
        mBoard->SetToolAnswer(tool, "refused\n", 1);
    ASSERT_EQ(0, RunStartup());
    EXPECT_TRUE(InOrder(mTrace, {"Starting command: hciconfig hci0 up", "Exit status: 256",
                                 "Starting command: connmanctl scan wifi", "Exit status: 256",
                                 "Sending INIT command to control surface: "}));
    EXPECT_EQ((std::vector<std::uint32_t>{2000000, 1000000}), mApp->Sleeps());
}

TEST_F(ApplicationStartupTest, AFailingFrameworkStartupRegistersAndCreatesNothing)
{
    SetUpUnit();
    // Without a default font the frame cannot load its skin: its start-up fails.
    (*mApp)->mNoDefaultFont = true;
    EXPECT_GT(0, RunStartup());
    EXPECT_EQ(1u, (*mApp)->mMessageBoxes.size());
    EXPECT_FALSE(LApplication::GetTestFactory());
    EXPECT_FALSE(LApplication::GetTestEngineFactory());
    EXPECT_FALSE(LApplication::GetMidiManager());
    EXPECT_FALSE(LApplication::GetBluetooth());
    EXPECT_FALSE(QZ::ApplicationAccess::GetTestFactory());
    EXPECT_FALSE(QZ::ApplicationAccess::GetMidiManager());
    EXPECT_EQ("", mBoard->ToolLog());
    EXPECT_TRUE(mApp->Sleeps().empty());
    EXPECT_EQ(std::string::npos, mTrace.find("Audio device found")) << mTrace;
    // No look name was registered either.
    QZ::ControlCreator creator = nullptr;
    EXPECT_EQ(1, (*mApp)->GetControlFactory()->FindCreator(QZ::String("TestApp.MainControl"), creator));
}

TEST_F(ApplicationStartupTest, OffTheBoardEveryStepThatWouldChangeTheMachineIsRefused)
{
    // A PC without the simulated board: nothing may reach its own tools, radios or mounts.
    mBoard.reset();
    SetUpUnit();
    ASSERT_EQ(0, RunStartup());
    for (const char* refused : {"hciconfig hci0 up", "systemctl restart bluetooth", "connmanctl enable wifi",
                                "connmanctl scan wifi"})
        EXPECT_NE(std::string::npos, mTrace.find(std::string("Refused off the board: ") + refused)) << refused;
    EXPECT_EQ(std::string::npos, mTrace.find("Starting command:")) << mTrace;
    EXPECT_EQ(std::string::npos, mTrace.find(">>> script start <<<")) << mTrace;
    // The rest of start-up went on.
    EXPECT_TRUE(InOrder(mTrace, {"Sending INIT command to control surface: "}));
}

} // namespace
