// LApplication's start-up: the frame's part, then the program's, in a fixed order that the views
// and tests rely on (looks and registries before any view, the root-module engine before the main
// control, the MIDI manager with its ports before the control surface is addressed) and that the
// unit needs (the USB multiplexer and its pause before the devices are listed, the radios unblocked
// before Bluetooth comes up, the Bluetooth daemon restarted before the service connects to it).
//
// Everything that changes the machine (unmounting, the multiplexer, thread priorities, rfkill, the
// four commands) goes through the board services' guards: it reaches the unit's board or a
// simulated board, never a PC's own system.
#include "Panel/Main/Application.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBGadget.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"
#include "Panel/Main/LookRegistry.h"
#include "Panel/Main/StartupMessages.h"
#include "Panel/Main/TestRegistries.h"
#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using QZ::RCPtr;

namespace {

constexpr int kProgress = -1;

namespace StartupTexts {
constexpr const char* kAudioDeviceCount = "Audio device found: %d";
constexpr const char* kAudioDevice = "Audio device #%d: \"%s\"";
constexpr const char* kRfkillHeading = "Disabling soft rfkill states:";
constexpr const char* kRfkillEntry = "    %s";
constexpr const char* kSendingInit = "Sending INIT command to control surface: %s";
constexpr const char* kSendingPad = "Sending MIC ATT PAD to 0dB:";
constexpr const char* kPadMessage = "  %s";
constexpr const char* kBadManufacturerID = "AppSettings.ini: %s is not three MIDI data bytes in hex; using %s";
// Assertion lines.
constexpr int kLineRootModuleEngineInit = 318;
constexpr int kLineInitNotSent = 451;
constexpr int kLinePadNotSent = 466;
} // namespace StartupTexts

// The storage sockets unmounted before the multiplexer moves, in this order.
constexpr int kUnmountedLocations[] = {
    QZ::VK20::kBlockDeviceUSBHost0HubPort1,
    QZ::VK20::kBlockDeviceUSBHost0HubPort2,
    QZ::VK20::kBlockDeviceUSBHost0HubPort3,
    QZ::VK20::kBlockDeviceUSBHost0HubPort4,
};
constexpr std::uint32_t kAfterMuxSleepUs = 2000000;
constexpr std::uint32_t kAfterRfkillSleepUs = 1000000;

const std::vector<std::string> kBluetoothCommands[] = {
    {"hciconfig", "hci0", "up"},
    {"systemctl", "restart", "bluetooth"},
};
const std::vector<std::string> kWiFiCommands[] = {
    {"connmanctl", "enable", "wifi"},
    {"connmanctl", "scan", "wifi"},
};

// The control surface: required MIDI function 0, index 0.
constexpr std::int32_t kControlSurfaceFunction = 0;
constexpr std::int32_t kControlSurfaceIndex = 0;

struct StoredSleep
{
    QZ::Mutex mutex;
    LApplication::SleepFunction sleep;
};

StoredSleep& Sleeper()
{
    static StoredSleep* const stored = new StoredSleep();
    return *stored;
}

void Sleep(std::uint32_t microseconds)
{
    LApplication::SleepFunction sleep;
    {
        StoredSleep& stored = Sleeper();
        QZ::ScopedMutexLock lock(&stored.mutex);
        sleep = stored.sleep;
    }
    if (sleep)
        sleep(microseconds);
    else
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Runs a board command to its end with its output echoed; what it does and how it ends is only
// traced (the command's own lines). Off the board and off a simulated board it is refused.
void RunBoardCommand(const std::vector<std::string>& argv)
{
    const std::string text = QZ::VK20::JoinArgv(argv);
    if (!QZ::VK20::MayRunBoardCommand(text.c_str()))
        return;
    QZ::ExternalCommand command(argv, true);
    command.Execute();
}

// The audio quality test's view of the application: its settings manager, files and folders.
class AudioTestSettings : public QZ::AQT2::IApplicationSettings
{
public:
    explicit AudioTestSettings(LApplication& application)
        : mApplication(application)
    {
    }
    QZ::IIniFileManager* GetIniFileManager() override { return mApplication.GetIniFileManager(); }
    QZ::IniFileHandle GetIniFile(int index) override { return mApplication.GetIniFile(index); }
    QZ::StringT<char, unsigned short> GetPath(int pathId) override
    {
        QZ::String path;
        mApplication.GetPath(path, pathId);
        return path;
    }

private:
    LApplication& mApplication;
};

} // namespace

void LApplication::SetSleepFunction(SleepFunction sleep)
{
    StoredSleep& stored = Sleeper();
    QZ::ScopedMutexLock lock(&stored.mutex);
    stored.sleep = std::move(sleep);
}

std::int32_t LApplication::RunApplicationStartup()
{
    const std::int32_t result = QZ::LApplicationBase<LApplication>::RunApplicationStartup();
    if (result < 0)
        return result;
    RunProgramStartup();
    return result;
}

void LApplication::RunProgramStartup()
{
    // The audio quality test reads its configurations through the application: installed before
    // anything can ask for one.
    QZ::AQT2::SetApplicationSettings(std::make_shared<AudioTestSettings>(*this));
    RegisterLooks();
    CreateTestRegistries();
    CreateRootModuleEngine();
    PrepareUSB();
    CreateMidiManager();
    TraceAudioDevices();
    // Real-time priority for the USB controller's interrupt threads; a failure is only traced.
    QZ::VK20::SetUSBInterruptThreadPriorities();
    ClearRadioBlocks();
    for (const auto& argv : kBluetoothCommands)
        RunBoardCommand(argv);
    CreateBluetooth();
    for (const auto& argv : kWiFiCommands)
        RunBoardCommand(argv);
    InitializeControlSurface();
}

void LApplication::RegisterLooks()
{
    // Before the main control is made from the skin, so that every look name reaches its class.
    if (const RCPtr<QZ::LControlFactory>& factory = GetControlFactory())
        LookRegistry::RegisterLooks(*factory);
}

void LApplication::CreateTestRegistries()
{
    mTestEngineFactoryRCPtr = TestRegistries::CreateTestEngineRegistry();
    QZ::ApplicationAccess::SetTestEngineFactory(mTestEngineFactoryRCPtr);
    mTestFactoryRCPtr = TestRegistries::CreateTestRegistry();
    QZ::ApplicationAccess::SetTestFactory(mTestFactoryRCPtr);
}

void LApplication::CreateRootModuleEngine()
{
    mRootModuleEngineRCPtr = RCPtr<LRootModuleEngine>(new LRootModuleEngine());
    if (mRootModuleEngineRCPtr->Initialize(0) < 0)
        QZ::LogAssertion(ApplicationTexts::kSourcePath, StartupTexts::kLineRootModuleEngineInit);
    QZ::ApplicationAccess::SetRootModuleEngine(mRootModuleEngineRCPtr);
}

void LApplication::PrepareUSB()
{
    // Results are not checked: a socket without a medium has nothing to unmount, and a
    // multiplexer that did not move is found by the USB tests.
    for (int location : kUnmountedLocations)
        QZ::VK20::UnmountBlockDevice(location);
    QZ::VK20::SetUSBMuxState(QZ::VK20::kUSBMuxExternal);
    QZ::VK20::SetUSBMuxState(QZ::VK20::kUSBMuxInternal);
    Sleep(kAfterMuxSleepUs);
}

void LApplication::CreateMidiManager()
{
    QZ::SetUnitManufacturerID(ReadUnitManufacturerID());
    RCPtr<QZ::LMidiManager> manager;
    QZ::LMidiManager::Create(manager);
    mMidiManagerRCPtr = manager;
    // Stored before resolving: the identity inquiries reach their ports through the stored manager.
    QZ::ApplicationAccess::SetMidiManager(mMidiManagerRCPtr);
    // Functions without a port stay unresolved; their tests say so.
    mMidiManagerRCPtr->ResolveRequiredPorts();
}

void LApplication::TraceAudioDevices()
{
    QZ::Array<QZ::AudioDeviceID> devices;
    QZ::LAudioDevice::GetAllDeviceIds(devices);
    QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kAudioDeviceCount, static_cast<int>(devices.GetCount()));
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
        QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kAudioDevice, static_cast<int>(i),
                                   devices.GetAt(i).name.GetCString());
}

void LApplication::ClearRadioBlocks()
{
    QZ::StringArray devices;
    QZ::VK20::ListRfkillDevices(devices);
    QZ::gDebugTracer.TraceLine(kProgress, "%s", StartupTexts::kRfkillHeading);
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i) {
        // The list holds the entries' paths: the trace names the entries.
        const std::string path = devices.GetAt(i).GetCString();
        const std::string name = path.substr(path.rfind('/') + 1);
        QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kRfkillEntry, name.c_str());
    }
    QZ::VK20::SetAllRfkillSoftBlocked(false);
    Sleep(kAfterRfkillSleepUs);
}

void LApplication::CreateBluetooth()
{
    mDBusClientRCPtr = QZ::VK20::LDBusClient::GetInstance();
    mBluetoothRCPtr = QZ::VK20::LBluetooth::Create(mDBusClientRCPtr);
    QZ::VK20::SetBluetoothProvider([] { return LApplication::GetBluetooth(); });
}

void LApplication::InitializeControlSurface()
{
    RCPtr<QZ::LMidiClient> client = QZ::LMidiClient::CreateForFunction(
        kControlSurfaceFunction, kControlSurfaceIndex, RCPtr<QZ::LMidiClientCallbackReceiver>());
    if (!client || client->Open() < 0)
        return;
    const QZ::String init = StartupMessages::InitMessage(QZ::GetUnitManufacturerID());
    QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kSendingInit, init.GetCString());
    if (client->SendHexMessage(init) < 0)
        QZ::LogAssertion(ApplicationTexts::kSourcePath, StartupTexts::kLineInitNotSent);

    QZ::StringArrayT<char, unsigned short> pad;
    QZ::gDebugTracer.TraceLine(kProgress, "%s", StartupTexts::kSendingPad);
    for (const char* message : StartupMessages::kMicrophonePadMessages) {
        QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kPadMessage, message);
        pad.Add(QZ::String(message));
    }
    if (client->SendHexMessages(pad) < 0)
        QZ::LogAssertion(ApplicationTexts::kSourcePath, StartupTexts::kLinePadNotSent);
    client->Close();
}

QZ::MidiByteArray LApplication::ReadUnitManufacturerID()
{
    QZ::MidiByteArray id;
    for (signed char byte : QZ::kUnitManufacturerID)
        id.Append(byte);
    const QZ::String fallback = StartupMessages::ToHex(id);
    QZ::IIniFileManager* manager = GetIniFileManager();
    const QZ::IniFileHandle settings = GetIniFile(0);
    if (manager == nullptr || settings == nullptr)
        return id;
    QZ::String text;
    if (manager->GetString(settings, QZ::String(StartupMessages::kManufacturerIDKey), fallback, text) < 0)
        return id;
    QZ::MidiByteArray stored;
    if (!StartupMessages::ParseManufacturerID(text, stored)) {
        QZ::gDebugTracer.TraceLine(kProgress, StartupTexts::kBadManufacturerID, StartupMessages::kManufacturerIDKey,
                                   fallback.GetCString());
        return id;
    }
    return stored;
}
