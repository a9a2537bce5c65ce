// The outside control of the program on a PC: the operator's movements reach the program as the
// unit sends them, each entry of the fault table breaks its part so that the matching hardware
// test fails and heals it again, an unplugged device's USB entry goes and comes back with it,
// malformed commands change nothing, and the local socket answers one line per command and goes
// with the simulated PC.

#include "Simulation/PC/SimulationControl.h"

#include "FixtureDir.h"
#include "StderrCapture.h"
#include "WaitableList.h"
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/PC/ControlSocket.h"
#include "Simulation/PC/SimulatedPC.h"
#include "tests/Simulation/PC/BoardHardwareTestRun.h"

#include <gtest/gtest.h>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/rtc.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using QZSim::MidiBytes;

// Keeps what the control surface sends to the program.
class SurfaceRecorder : public QZ::IMidiInputReceiver
{
public:
    void OnMidiInput(const unsigned char* bytes, std::uint32_t count, double) override
    {
        mReceived.Add(MidiBytes(bytes, bytes + count));
    }
    QZTest::WaitableList<MidiBytes> mReceived;
};

// Records the message-thread actions in place of the program's window.
class RecordedActions : public QZSim::IMessageThreadActions
{
public:
    explicit RecordedActions(std::vector<std::string>& log)
        : mLog(log)
    {
    }
    bool SendPointer(Pointer kind, unsigned source, int x, int y, std::string&) override
    {
        mLog.push_back(std::to_string(static_cast<int>(kind)) + " " + std::to_string(source) + " " + std::to_string(x)
                       + " " + std::to_string(y));
        return true;
    }
    bool PressPowerKey(std::string&) override
    {
        mLog.push_back("power");
        return true;
    }
    bool CloseMainWindow(std::string&) override
    {
        mLog.push_back("close");
        return true;
    }
    std::vector<std::string>& mLog;
};

// One simulated PC for the suite (its bus and unit take a while to come up), in a fixture folder.
class SimulationControlFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sDir = new QZTest::FixtureDir();
        setenv("TMPDIR", sDir->MakeDir("tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", sDir->MakeDir("config").c_str(), 1);
        setenv(QZSim::SimulatedPC::kCommonDataVariable, (*sDir / "common").c_str(), 1);
        QZTest::StderrCapture quiet;
        sPC = QZSim::SimulatedPC::SetUp().release();
    }
    static void TearDownTestSuite()
    {
        delete sPC;
        sPC = nullptr;
        unsetenv("TMPDIR");
        unsetenv(QZSim::SimulatedPC::kCommonDataVariable);
        delete sDir;
    }
    void SetUp() override { ASSERT_NE(nullptr, sPC); }

    QZSim::SimulatedPC& PC() { return *sPC; }
    QZSim::SimulationControl::Reply Run(const std::string& line) { return sPC->Control().Run(line); }

    static QZTest::FixtureDir* sDir;
    static QZSim::SimulatedPC* sPC;
};
QZTest::FixtureDir* SimulationControlFixture::sDir = nullptr;
QZSim::SimulatedPC* SimulationControlFixture::sPC = nullptr;

TEST_F(SimulationControlFixture, OperatorMovementsReachTheProgramAsTheSurfaceSendsThem)
{
    SurfaceRecorder recorder;
    auto input = PC().Unit()->Midi().GetProvider()->OpenInput(QZ::String(QZSim::kControlSurfaceName), &recorder);
    ASSERT_NE(nullptr, input);
    input->Start();
    const struct
    {
        const char* command;
        std::vector<MidiBytes> sent;
    } cases[] = {
        {"control button player1ButtonGroup button12PlayPause press", {{0x92, 10, 0x7F}}},
        {"control button player1ButtonGroup button12PlayPause release", {{0x82, 10, 0}}},
        {"control pot - notAControl sweep", {}}, // refused, nothing sent
        {"midi control-surface 90 24 7f", {{0x90, 0x24, 0x7F}}},
        {"encoder control-surface 1 -2", {{0xB0, 0x11, 0x7F}, {0xB0, 0x11, 0x7F}}},
        {"pad control-surface 3", {{0x90, 0x43, 0x7F}, {0x80, 0x43, 0x00}}},
        {"step-encoder control-surface 1", {{0xBF, 0x05, 0x01}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t before = recorder.mReceived.Items().size();
        EXPECT_EQ(!c.sent.empty(), Run(c.command).ok);
        ASSERT_TRUE(PC().Unit()->Midi().WaitUntilDelivered(5000));
        const auto all = recorder.mReceived.Items();
        EXPECT_EQ(c.sent, std::vector<MidiBytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
    }

    // Every pad hit twice, softly and with full force: two presses and two releases each.
    const std::size_t beforePads = recorder.mReceived.Items().size();
    const QZSim::SimulationControl::Reply pads = Run("operate-all pad");
    ASSERT_TRUE(pads.ok) << pads.Line();
    ASSERT_TRUE(PC().Unit()->Midi().WaitUntilDelivered(5000));
    const long padCount = std::strtol(pads.text.c_str(), nullptr, 10);
    EXPECT_GT(padCount, 0);
    EXPECT_EQ(beforePads + 4 * static_cast<std::size_t>(padCount), recorder.mReceived.Items().size());
    EXPECT_FALSE(Run("operate-all lever").ok);

    // A dead control reports nothing; a stuck one its first movement and then nothing more, until
    // healed.
    const std::string press = "control button player1ButtonGroup button11Cue press";
    const std::string release = "control button player1ButtonGroup button11Cue release";
    const std::size_t before = recorder.mReceived.Items().size();
    ASSERT_TRUE(Run("fault control-dead button player1ButtonGroup button11Cue").ok);
    EXPECT_EQ("ok nothing sent (the control is dead)", Run(press).Line());
    ASSERT_TRUE(Run("heal control-dead button player1ButtonGroup button11Cue").ok);
    ASSERT_TRUE(Run("fault control-stuck button player1ButtonGroup button11Cue").ok);
    EXPECT_TRUE(Run(press).ok);
    EXPECT_EQ("ok nothing sent (the control is stuck)", Run(release).Line());
    ASSERT_TRUE(Run("heal control-stuck button player1ButtonGroup button11Cue").ok);
    EXPECT_TRUE(Run(release).ok);
    ASSERT_TRUE(PC().Unit()->Midi().WaitUntilDelivered(5000));
    const auto all = recorder.mReceived.Items();
    EXPECT_EQ((std::vector<MidiBytes>{{0x92, 9, 0x7F}, {0x82, 9, 0}}),
        std::vector<MidiBytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
    input->Stop();
}

TEST_F(SimulationControlFixture, MalformedCommandsAreRefusedAndChangeNothing)
{
    const std::string toolLog = PC().Board().ToolLog();
    const std::string adc = PC().Board().ReadFile("/sys/bus/iio/devices/iio:device0/in_voltage0_raw");
    for (const char* line : {"", "nonsense", "hello there", "control button player1ButtonGroup button11Cue hit",
             "control pot - noSuchPot sweep", "control fader - - sweep 0 99999", "control encoder - - turn 1",
             "midi control-surface 9g", "midi control-surface 190", "midi nobody 90 01 7f", "encoder control-surface 1 x",
             "pointer down 10 5 5", "pointer tap 0 5 5", "pointer down 0 5", "external-power maybe", "usb-b in",
             "recable -1", "fault", "fault no-such-fault", "fault route-dead 999", "fault device-silent nobody",
             "fault medium-fails-to-mount /dev/../etc/passwd", "fault medium-fails-to-mount /dev/sda1 extra",
             "fault fan-stuck now", "fault control-dead button - button11Cue"}) {
        SCOPED_TRACE(line);
        const QZSim::SimulationControl::Reply reply = Run(line);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(0u, reply.Line().rfind("error ", 0)) << reply.Line();
    }
    EXPECT_EQ(toolLog, PC().Board().ToolLog());
    EXPECT_EQ(adc, PC().Board().ReadFile("/sys/bus/iio/devices/iio:device0/in_voltage0_raw"));
    EXPECT_EQ(0x01, PC().Devices().HubPort(0));
}

// Each fault of the table fails the hardware test of its part, through the test's engine on the
// simulated board; healing puts the healthy part back.
TEST_F(SimulationControlFixture, EachBoardFaultFailsItsHardwareTestAndHeals)
{
    QZTest::BoardBluetoothScope bluetooth;
    QZTest::TestRegistries registries;
    QZTest::RecorderScope recorder;
    QZ::VK20::RegisterHardwareTests(*registries.mTests);
    const struct
    {
        const char* fault;
        const char* testId;
    } cases[] = {
        {"fan-stuck", "TID_FAN_FULL_SPEED"},
        {"usb-b-no-connection", "TID_IO_USBB"},
        {"usb-hub-silent", "TID_IO_USBB"},
        {"ethernet-no-route", "TID_IO_ETHERNET"},
        {"medium-fails-to-mount /dev/sdb1", "TID_MEDIA_USB_BACK_2"},
        {"medium-corrupts-writes /dev/sdb1", "TID_MEDIA_USB_BACK_2"},
        {"bluetooth-missing", "TID_IO_BLUETOOTH"},
    };
    std::set<std::string> registered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        if (registered.insert(c.testId).second)
            registries.RegisterEngineOnly(c.testId);
        ASSERT_TRUE(Run(std::string("fault ") + c.fault).ok);
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, QZTest::RunHardwareEngine(registries, recorder, c.testId).first);
        EXPECT_TRUE(Run(std::string("heal ") + c.fault).ok);
    }
    // Healed, the USB-B test passes again.
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, QZTest::RunHardwareEngine(registries, recorder, "TID_IO_USBB").first);
}

// The faults whose part the program reaches through a device or a library: what the seam answers.
TEST_F(SimulationControlFixture, DeviceAndUnitFaultsChangeWhatTheirSeamAnswers)
{
    QZSim::FakeDeviceCalls& calls = PC().Devices().Calls();
    const auto readClock = [&] {
        const int fd = calls.Open(PC().Board().Path("/dev/rtc"), 0);
        rtc_time time{};
        const int result = calls.Ioctl(fd, RTC_RD_TIME, &time);
        calls.Close(fd);
        return result;
    };
    ASSERT_TRUE(Run("fault clock-unreadable").ok);
    EXPECT_EQ(-1, readClock());
    ASSERT_TRUE(Run("heal clock-unreadable").ok);
    EXPECT_EQ(0, readClock());

    ASSERT_TRUE(Run("fault fw-setenv-fails").ok);
    EXPECT_NE(0, std::system("fw_setenv serial# X >/dev/null 2>&1"));
    ASSERT_TRUE(Run("heal fw-setenv-fails").ok);
    EXPECT_EQ(0, std::system("fw_setenv serial# X >/dev/null 2>&1"));
    EXPECT_NE(std::string::npos, PC().Board().ReadFile("/var/fw_env").find("serial#=X"));

    // The audio bench: a dead or noisy route stays broken when the operator re-cables.
    ASSERT_TRUE(Run("fault route-dead 1").ok);
    ASSERT_TRUE(Run("fault route-noisy 0 -30").ok);
    ASSERT_TRUE(Run("recable 9").ok);
    std::vector<QZSim::SimulatedAudioRoute> routes = PC().Unit()->Audio()->GetRoutes();
    EXPECT_TRUE(routes.at(1).dead);
    EXPECT_EQ(-30.0, routes.at(0).noiseDbfs);
    ASSERT_TRUE(Run("heal route-dead 1").ok);
    ASSERT_TRUE(Run("heal route-noisy 0").ok);
    EXPECT_EQ(QZSim::OperatorCabling::CablingFor(9).at(1).noiseDbfs, PC().Unit()->Audio()->GetRoutes().at(0).noiseDbfs);
    EXPECT_FALSE(PC().Unit()->Audio()->GetRoutes().at(1).dead);
    ASSERT_TRUE(Run("recable 0").ok);

    // The sound card that refuses to open takes no arguments.
    EXPECT_FALSE(Run("fault audio-card-busy 1").ok);
    ASSERT_TRUE(Run("fault audio-card-busy").ok);
    ASSERT_TRUE(Run("heal audio-card-busy").ok);

    // An unplugged device leaves the program's device lists; a silent one stays in them.
    const auto listed = [&](const char* name) {
        const auto names = PC().Unit()->Midi().GetProvider()->GetInputNames();
        for (std::uint32_t i = 0; i < names.GetCount(); ++i)
            if (std::string(names[i].GetCString()) == name)
                return true;
        return false;
    };
    ASSERT_TRUE(Run("fault device-unplugged jog-left").ok);
    EXPECT_FALSE(listed(QZSim::kJogDisplayLeftName));
    ASSERT_TRUE(Run("heal device-unplugged jog-left").ok);
    EXPECT_TRUE(listed(QZSim::kJogDisplayLeftName));
    EXPECT_TRUE(Run("fault device-silent control-surface").ok);
    EXPECT_TRUE(listed(QZSim::kControlSurfaceName));
    EXPECT_TRUE(Run("heal device-silent control-surface").ok);

    // The operator's power, cable and key.
    ASSERT_TRUE(Run("external-power off").ok);
    EXPECT_EQ("180\n", PC().Board().ReadFile("/sys/bus/iio/devices/iio:device0/in_voltage0_raw"));
    ASSERT_TRUE(Run("external-power on").ok);
    EXPECT_EQ("612\n", PC().Board().ReadFile("/sys/bus/iio/devices/iio:device0/in_voltage0_raw"));
    ASSERT_TRUE(Run("usb-b unplug").ok);
    EXPECT_EQ(0, PC().Devices().HubPort(0));
    ASSERT_TRUE(Run("usb-b plug").ok);
    EXPECT_EQ(1, PC().Devices().HubPort(0));
    EXPECT_TRUE(Run("fault device-control-not-connecting").ok);
    EXPECT_TRUE(Run("heal device-control-not-connecting").ok);
    // Without the program's window the message thread's actions say so.
    EXPECT_FALSE(Run("power-key").ok);
}

// An unplugged device takes its USB entry on the board with it, whoever unplugs it (the control's
// fault or the unit itself), so its firmware row on the versions page no longer reads; plugged in
// again, the entry comes back with the same bytes. The other devices' entries stay as they were.
TEST_F(SimulationControlFixture, AnUnpluggedDeviceTakesItsUSBEntryAlongAndBringsItBack)
{
    const struct
    {
        const char* alias;
        const char* device;
        const char* node;
        int (*firmware)(QZ::String&);
    } devices[] = {
        {"control-surface", QZSim::kControlSurfaceName, "/dev/bus/usb/001/002", QZ::GetControlSurfaceFirmwareVersion},
        {"jog-left", QZSim::kJogDisplayLeftName, "/dev/bus/usb/001/003", QZ::GetLeftWheelDisplayFirmwareVersion},
        {"jog-right", QZSim::kJogDisplayRightName, "/dev/bus/usb/001/004", QZ::GetRightWheelDisplayFirmwareVersion},
    };
    // Each node's bytes, "" for a node that is not there.
    const auto entries = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& d : devices)
            bytes[d.node] = fs::exists(PC().Board().Path(d.node)) ? PC().Board().ReadFile(d.node) : "";
        return bytes;
    };
    const std::map<std::string, std::string> healthy = entries();
    for (const auto& d : devices) {
        ASSERT_EQ(18u, healthy.at(d.node).size()) << d.node;
        QZ::String text;
        EXPECT_EQ(1, d.firmware(text)) << d.alias;
    }
    const auto unplugs = [&](const std::string& how, const char* node) {
        std::map<std::string, std::string> expected = healthy;
        expected[node] = "";
        EXPECT_EQ(expected, entries()) << how;
    };

    for (const auto& d : devices) {
        SCOPED_TRACE(d.alias);
        ASSERT_TRUE(Run(std::string("fault device-unplugged ") + d.alias).ok);
        unplugs("the control's fault", d.node);
        QZ::String text;
        EXPECT_EQ(0, d.firmware(text));
        EXPECT_STREQ("UNKNOWN", text.GetCString());
        ASSERT_TRUE(Run(std::string("heal device-unplugged ") + d.alias).ok);
        EXPECT_EQ(healthy, entries());
        EXPECT_EQ(1, d.firmware(text));

        ASSERT_TRUE(PC().Unit()->Midi().Unplug(d.device));
        unplugs("the unit's unplug", d.node);
        ASSERT_TRUE(PC().Unit()->Midi().Replug(d.device));
        EXPECT_EQ(healthy, entries());
    }
    // The loopback has no entry of its own, and a silent device is still plugged in.
    ASSERT_TRUE(Run("fault device-unplugged loopback").ok);
    ASSERT_TRUE(Run("fault device-silent jog-left").ok);
    EXPECT_EQ(healthy, entries());
    ASSERT_TRUE(Run("heal device-silent jog-left").ok);
    ASSERT_TRUE(Run("heal device-unplugged loopback").ok);
}

TEST_F(SimulationControlFixture, FingersAndThePowerKeyGoToTheMessageThreadActions)
{
    std::vector<std::string> log;
    QZSim::SimulationControl control(PC(), std::make_unique<RecordedActions>(log));
    EXPECT_TRUE(control.Run("pointer down 0 10 20").ok);
    EXPECT_TRUE(control.Run("pointer down 9 30 40").ok);
    EXPECT_TRUE(control.Run("pointer move 9 35 45").ok);
    EXPECT_TRUE(control.Run("pointer up 0 10 20").ok);
    EXPECT_TRUE(control.Run("power-key").ok);
    EXPECT_TRUE(control.Run("close-window").ok);
    EXPECT_EQ((std::vector<std::string>{"0 0 10 20", "0 9 30 40", "1 9 35 45", "2 0 10 20", "power", "close"}), log);
}

// The socket: a line in, a line out, several clients one after another; escaped multi-line texts.
TEST_F(SimulationControlFixture, TheSocketAnswersEachLineAndGoesWithThePC)
{
    const std::string path = PC().ControlSocketPath();
    ASSERT_TRUE(fs::exists(path));
    // Two lines in the tools' log, sent back as one line.
    ASSERT_EQ(0, std::system("fw_printenv ethaddr >/dev/null && fw_printenv ethaddr >/dev/null"));
    EXPECT_EQ(fs::perms::none, fs::status(fs::path(path).parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all));
    for (int client = 0; client < 2; ++client) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        const std::string sent = "hello\nnonsense\r\ntool-log\n";
        ASSERT_EQ(static_cast<ssize_t>(sent.size()), ::write(fd, sent.data(), sent.size()));
        std::string received;
        char buffer[4096];
        while (std::count(received.begin(), received.end(), '\n') < 3) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            ASSERT_GT(n, 0);
            received.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        const std::size_t first = received.find('\n');
        const std::size_t second = received.find('\n', first + 1);
        EXPECT_EQ("ok", received.substr(0, first));
        EXPECT_EQ("error unknown command or wrong arguments: nonsense", received.substr(first + 1, second - first - 1));
        const std::string log = received.substr(second + 1, received.size() - second - 2);
        ASSERT_EQ(0u, log.rfind("ok ", 0)) << log;
        EXPECT_EQ(PC().Board().ToolLog(), QZSim::SimulationControl::Unescape(log.substr(3)));
    }
    EXPECT_EQ("a\\\\b\\nc", QZSim::SimulationControl::Escape("a\\b\nc"));
    EXPECT_EQ("a\\b\nc", QZSim::SimulationControl::Unescape("a\\\\b\\nc"));
}

// Another user of the machine gets no command through, even where the socket's folder is open.
TEST_F(SimulationControlFixture, AnotherUserIsTurnedAway)
{
    const std::string folder = sDir->MakeDir("open");
    fs::permissions(folder, fs::perms::all);
    const std::string path = folder + "/control";
    QZSim::ControlSocket socket(path, PC().Control());
    const pid_t child = ::fork();
    if (child == 0) {
        // As "nobody": connect and ask; exit 0 only when the command was run.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(1);
        const char line[] = "hello\n";
        char reply[3] = {};
        ::write(fd, line, sizeof(line) - 1);
        ::read(fd, reply, 2);
        ::_exit(std::string(reply) == "ok" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
}

// Commands given for the whole run are run before the program starts; a refused one fails the
// set-up, which then leaves nothing behind.
TEST_F(SimulationControlFixture, StartCommandsRunAtSetUpAndARefusedOneFailsIt)
{
    delete sPC;
    sPC = nullptr;
    QZTest::StderrCapture err;
    QZSim::SimulatedPCSettings settings;
    settings.controlSocket = *sDir / "given.socket";
    settings.controlCommands = {"fault usb-b-no-connection", "no such command"};
    EXPECT_EQ(nullptr, QZSim::SimulatedPC::SetUp(settings));
    EXPECT_NE(std::string::npos, err.Text().find("the outside control refused \"no such command\"")) << err.Text();
    EXPECT_FALSE(fs::exists(*sDir / "given.socket"));
    settings.controlCommands.pop_back();
    sPC = QZSim::SimulatedPC::SetUp(settings).release();
    ASSERT_NE(nullptr, sPC);
    EXPECT_EQ(0, sPC->Devices().HubPort(0));
    EXPECT_EQ(*sDir / "given.socket", sPC->ControlSocketPath());
    EXPECT_NE(std::string::npos, err.Stop().find("The simulation's outside control listens at " + (*sDir / "given.socket")));
}

} // namespace
