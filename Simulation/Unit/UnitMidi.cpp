/*
 * Simulates the unit's MIDI ports for tests as a set of named devices: the program opens them
 * through UnitProvider, sends through SimOutput and hears through SimInput. Bytes sent go to
 * Core::Receive, which splits them into messages, records each, and hands it to one responder:
 * loopback echo, identity reply, manufacturing data store, LEDs or jog display. Replies and
 * test-injected messages wait in a queue ordered by due time, and one delivery thread hands them
 * to the started inputs of that device. stateMutex guards devices, queue and inputs; deliveryMutex
 * is held around receiver calls; plugMutex orders plug changes and their observer calls. A
 * per-device generation number raised on each unplug keeps ports opened earlier disconnected even
 * after a replug.
 */
#include "Simulation/Unit/UnitMidi.h"

#include "Simulation/HealthyVersions.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace QZSim {

const char* const kControlSurfaceName = "XQ36 Control Surface";
const char* const kJogDisplayLeftName = "XQ36 Jog Display L";
const char* const kJogDisplayRightName = "XQ36 Jog Display R";
const char* const kLoopbackName = "XQ36 MIDI Loopback";

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kUnitMidiSysExStart = 0xF0;
constexpr unsigned char kUnitMidiSysExEnd = 0xF7;
constexpr unsigned char kUniversalNonRealTime = 0x7E;
constexpr unsigned char kGeneralInformation = 0x06;
constexpr unsigned char kIdentityRequest = 0x01;
constexpr unsigned char kIdentityReply = 0x02;
constexpr unsigned char kAllDevices = 0x7F;
constexpr unsigned char kReservedByte = 0x00;
constexpr std::size_t kReservedCount = 4;
constexpr unsigned char kSetManufacturingData = 0x79;
constexpr std::size_t kMfgDataCount = 16;
// With ManufacturingDataWrites::Alter this byte overwrites the first stored byte, so tests can see
// stored data that differs from what was sent.
constexpr unsigned char kAlteredMfgByte = '#';

// Copies at most 15 characters, so byte 15 always stays 0, and a shorter serial leaves every byte
// after it 0.
std::array<unsigned char, 16> SerialData(const char* serial)
{
    std::array<unsigned char, 16> data{};
    std::memcpy(data.data(), serial, std::min<std::size_t>(std::strlen(serial), data.size() - 1));
    return data;
}

// The data bytes that follow a status byte (sysex aside).
std::size_t DataLength(unsigned char status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
        }
    default:
        return 2;
    }
}

} // namespace

MidiBytes EncoderStepMessage(int encoder, bool up)
{
    return {kEncoderStatus, static_cast<unsigned char>((kEncoderFirstController + encoder) & 0x7F),
        up ? kEncoderStepUp : kEncoderStepDown};
}

MidiBytes StepEncoderMessage(bool forward)
{
    return {kStepEncoderStatus, kStepEncoderController, forward ? kEncoderStepUp : kEncoderStepDown};
}

std::vector<UnitMidiDeviceSettings> UnitMidiSettings::DefaultDevices()
{
    using Kind = UnitMidiDeviceSettings::Kind;
    // Four devices: the control surface, with LEDs and a hardware revision byte; two jog displays;
    // and a loopback port.
    std::vector<UnitMidiDeviceSettings> devices(4);
    devices[0].name = kControlSurfaceName;
    devices[0].deviceID = kControlSurfaceDeviceID;
    devices[0].mfgData = SerialData("XQ36SIM00000001");
    devices[0].hasHardwareRevision = true;
    devices[0].hardwareRevision = HealthyVersions::kControlSurfaceHardwareRevision;
    devices[0].hasLeds = true;
    devices[1].name = kJogDisplayLeftName;
    devices[1].deviceID = kJogDisplayLeftDeviceID;
    devices[1].mfgData = SerialData("XQ36SIM00000002");
    devices[1].hasJogDisplay = true;
    devices[2].name = kJogDisplayRightName;
    devices[2].deviceID = kJogDisplayRightDeviceID;
    devices[2].mfgData = SerialData("XQ36SIM00000003");
    devices[2].hasJogDisplay = true;
    devices[3].name = kLoopbackName;
    devices[3].kind = Kind::Loopback;
    devices[3].deviceID = 0x7E;
    return devices;
}

// Splits a stream at status bytes. A sysex runs over data bytes and includes its F7 if one
// follows; a sysex without one ends before the next status byte, or at the end. Any other status
// takes DataLength following bytes, capped at count. Each stray data byte becomes a one-byte
// message: B0 10 01 11 02 gives [B0 10 01], [11], [02].
std::vector<MidiBytes> SplitMidiMessages(const unsigned char* bytes, std::size_t count)
{
    std::vector<MidiBytes> messages;
    std::size_t i = 0;
    while (i < count) {
        const std::size_t start = i;
        if (bytes[i] == kUnitMidiSysExStart) {
            ++i;
            while (i < count && bytes[i] < 0x80)
                ++i;
            if (i < count && bytes[i] == kUnitMidiSysExEnd)
                ++i;
        } else {
            // The following bytes are taken without checking their bit 7; a message cut short by
            // the end of the buffer keeps only the bytes present.
            i = std::min(i + 1 + ((bytes[i] & 0x80) != 0 ? DataLength(bytes[i]) : 0), count);
        }
        messages.emplace_back(bytes + start, bytes + i);
    }
    return messages;
}

class SimInput;

struct UnitMidi::Core
{
    struct Device
    {
        UnitMidiDeviceSettings settings;
        // Cleared by Unplug, set by Replug. An unplugged device is missing from the port lists,
        // ignores sends, and gets no deliveries.
        bool plugged = true;
        bool hasOutput = true;
        // Raised by every unplug: ports opened before it are no longer connected.
        std::uint32_t generation = 0;
        // Delay for identity and jog display replies; LED replies carry the delay kept by
        // UnitLeds.
        int replyDelayMs = 0;
        // Identity requests still to be left unanswered; each ignored request lowers it by one.
        int dropReplies = 0;
        // Records received messages but answers none of them.
        bool silent = false;
        // Switches the identity reply to the universal layout with family and member codes.
        bool standardReply = false;
        std::uint16_t family = 0;
        std::uint16_t member = 0;
        IdentityReplyFault replyFault = IdentityReplyFault::None;
        ManufacturingDataWrites mfgWrites = ManufacturingDataWrites::Store;
        LoopbackFaults loopbackFaults;
        // Loopback messages counted since the faults were last set; dropIndex and alterIndex are
        // positions in this count.
        int loopbackCount = 0;
        std::shared_ptr<UnitLeds> leds;
        std::shared_ptr<UnitJogDisplay> jogDisplay;
        // Every message the program sent while the device was plugged, had an output and was
        // reached through a current port, silent or not; SendFromDevice injections are not
        // included.
        std::vector<MidiBytes> received;
    };
    struct Pending
    {
        std::size_t device;
        MidiBytes bytes;
    };

    explicit Core(const UnitMidiSettings& unitSettings)
        : settings(unitSettings)
        , start(Clock::now())
    {
        for (const UnitMidiDeviceSettings& device : settings.devices) {
            devices.emplace_back();
            devices.back().settings = device;
            if (device.hasLeds)
                devices.back().leds = std::make_shared<UnitLeds>(
                    settings.manufacturerID, settings.productID, device.deviceID, device.leds);
            if (device.hasJogDisplay)
                devices.back().jogDisplay =
                    std::make_shared<UnitJogDisplay>(settings.manufacturerID, settings.productID, device.deviceID);
        }
        // Without a clock in the settings, time stamps are seconds since the Core was built.
        if (!settings.clock)
            settings.clock = [origin = start] { return std::chrono::duration<double>(Clock::now() - origin).count(); };
        // The thread starts last, so devices and clock are in place before DeliveryLoop reads
        // them. Stop must join it before the Core is destroyed, and UnitMidi's destructor does
        // this.
        thread = std::thread([this] { DeliveryLoop(); });
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            // stopping is set under the mutex, so the loop cannot miss the notify between its
            // check of stopping and its wait.
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Called with stateMutex held.
    Device* Find(const std::string& name)
    {
        for (Device& device : devices)
            if (device.settings.name == name)
                return &device;
        return nullptr;
    }
    // Valid only for pointers into devices. devices is filled only in the constructor, so pointers
    // and indexes into it stay valid.
    std::size_t IndexOf(const Device* device) const { return static_cast<std::size_t>(device - devices.data()); }

    // Called with stateMutex held.
    void Enqueue(std::size_t device, MidiBytes bytes, int delayMs)
    {
        // Negative delays count as 0. The key pairs due time with a running sequence number, so
        // messages due at the same time keep their enqueue order and never collide in the map.
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
        queue.emplace(std::make_pair(due, nextSequence++), Pending{device, std::move(bytes)});
        wake.notify_all();
    }

    MidiBytes IdentityReply(const Device& device, const MidiBytes& request) const
    {
        MidiBytes reply = UnitIdentityReply(device);
        switch (device.replyFault) {
        case IdentityReplyFault::None:
            break;
        case IdentityReplyFault::EchoRequest:
            return request;
        case IdentityReplyFault::Truncated: {
            // header, id, product id, length (2), version (4), device id, reserved (4)
            const std::size_t keep = 5 + settings.manufacturerID.size() + 1 + 2 + 4 + 1 + 4;
            reply.resize(std::min(keep, reply.size() - 1));
            reply.push_back(kUnitMidiSysExEnd);
            break;
        }
        case IdentityReplyFault::WrongLength: {
            const std::size_t at = 5 + settings.manufacturerID.size() + 1;
            // Lowers the two-byte length field by one and splits it again; for example 00 22
            // becomes 00 21.
            const unsigned length = reply[at] * 128u + reply[at + 1] - 1u;
            reply[at] = static_cast<unsigned char>((length >> 7) & 0x7F);
            reply[at + 1] = static_cast<unsigned char>(length & 0x7F);
            break;
        }
        case IdentityReplyFault::WrongSubId:
            // Replaces the identity-reply sub-id at byte 4, so the message no longer reads as an
            // identity reply.
            reply[4] = 0x03;
            break;
        }
        return reply;
    }

    // F0, the unit's manufacturer id, the device's id, the product id, 79 00 10, 16 bytes, F7.
    bool IsManufacturingDataFor(const MidiBytes& message, const Device& device) const
    {
        const std::size_t idLength = settings.manufacturerID.size();
        // The size must be exact: a 3-byte manufacturer id needs 1 + 3 + 5 + 16 + 1 = 26 bytes.
        if (message.size() != 1 + idLength + 5 + kMfgDataCount + 1 || message.front() != kUnitMidiSysExStart
            || message.back() != kUnitMidiSysExEnd)
            return false;
        const MidiBytes header(message.begin() + 1, message.begin() + 1 + idLength + 5);
        MidiBytes expected(settings.manufacturerID);
        expected.insert(expected.end(), {device.settings.deviceID, settings.productID, kSetManufacturingData, 0x00,
                                            static_cast<unsigned char>(kMfgDataCount)});
        return header == expected;
    }

    static void StoreManufacturingData(Device& device, const MidiBytes& message)
    {
        if (device.mfgWrites == ManufacturingDataWrites::Ignore)
            return;
        // The 16 bytes just before F7. Alter stores them and then overwrites byte 0; Ignore leaves
        // the old data.
        const std::size_t at = message.size() - 1 - kMfgDataCount;
        std::copy(message.begin() + at, message.begin() + at + kMfgDataCount, device.settings.mfgData.begin());
        if (device.mfgWrites == ManufacturingDataWrites::Alter)
            device.settings.mfgData[0] = kAlteredMfgByte;
    }

    // Called with stateMutex held: the echo of one message, or nothing when a fault drops it.
    static bool LoopbackEcho(Device& device, MidiBytes& message)
    {
        // Counts every loopback message, dropped or not: dropIndex 2 drops the third message since
        // SetLoopbackFaults. An alterOffset past the message's end leaves it unchanged.
        const int index = device.loopbackCount++;
        const LoopbackFaults& faults = device.loopbackFaults;
        if (index == faults.dropIndex)
            return false;
        if (index == faults.alterIndex && faults.alterOffset < message.size())
            message[faults.alterOffset] ^= faults.alterXor;
        return true;
    }

    MidiBytes UnitIdentityReply(const Device& device) const
    {
        MidiBytes reply { kUnitMidiSysExStart, kUniversalNonRealTime, device.settings.deviceID,
            kGeneralInformation, kIdentityReply };
        reply.insert(reply.end(), settings.manufacturerID.begin(), settings.manufacturerID.end());
        // The universal layout has no product id or length field. Each code is split into two
        // 7-bit bytes, low first, so family 300 gives 2C 02.
        if (device.standardReply) {
            // family and member codes, least significant byte first, then a software revision
            const std::uint16_t codes[2] = {device.family, device.member};
            for (std::uint16_t code : codes) {
                reply.push_back(static_cast<unsigned char>(code & 0x7F));
                reply.push_back(static_cast<unsigned char>((code >> 7) & 0x7F));
            }
            reply.insert(reply.end(), settings.firmwareVersion.begin(), settings.firmwareVersion.end());
            reply.push_back(kUnitMidiSysExEnd);
            return reply;
        }
        // The body is firmware version, device id, four zero bytes, the 16 manufacturing data
        // bytes and an optional hardware revision. A 4-byte version with a revision gives 26
        // bytes, sent as 00 1A.
        MidiBytes body(settings.firmwareVersion.begin(), settings.firmwareVersion.end());
        body.push_back(device.settings.deviceID);
        body.insert(body.end(), kReservedCount, kReservedByte);
        body.insert(body.end(), device.settings.mfgData.begin(), device.settings.mfgData.end());
        if (device.settings.hasHardwareRevision)
            body.push_back(device.settings.hardwareRevision);
        reply.push_back(settings.productID);
        reply.push_back(static_cast<unsigned char>((body.size() >> 7) & 0x7F));
        reply.push_back(static_cast<unsigned char>(body.size() & 0x7F));
        reply.insert(reply.end(), body.begin(), body.end());
        reply.push_back(kUnitMidiSysExEnd);
        return reply;
    }

    static bool IsIdentityRequestFor(const MidiBytes& message, unsigned char deviceID)
    {
        // Exactly six bytes, addressed either to this device's id or to 7F, meaning all devices.
        return message.size() == 6 && message[0] == kUnitMidiSysExStart && message[1] == kUniversalNonRealTime
            && (message[2] == deviceID || message[2] == kAllDevices) && message[3] == kGeneralInformation
            && message[4] == kIdentityRequest && message[5] == kUnitMidiSysExEnd;
    }

    // The program sent bytes to the device's output (the program's send call: only queues).
    void Receive(std::size_t index, std::uint32_t portGeneration, const unsigned char* bytes, std::uint32_t count)
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        Device& device = devices[index];
        // Bytes are dropped unrecorded for an unplugged device, a device without an output, or a
        // port opened before the latest unplug.
        if (!device.plugged || !device.hasOutput || portGeneration != device.generation)
            return;
        // The responders are tried in order: loopback, identity request, manufacturing data, then
        // LEDs or jog display. A message taken by an earlier one never reaches a later one, and a
        // device with both LEDs and a jog display only feeds the LEDs.
        for (MidiBytes& message : SplitMidiMessages(bytes, count)) {
            device.received.push_back(message);
            if (device.silent)
                continue;
            if (device.settings.kind == UnitMidiDeviceSettings::Kind::Loopback) {
                if (LoopbackEcho(device, message))
                    Enqueue(index, std::move(message), 0);
            } else if (IsIdentityRequestFor(message, device.settings.deviceID)) {
                if (device.dropReplies > 0) {
                    --device.dropReplies;
                    continue;
                }
                Enqueue(index, IdentityReply(device, message), device.replyDelayMs);
            } else if (IsManufacturingDataFor(message, device)) {
                StoreManufacturingData(device, message);
            } else if (device.leds) {
                // UnitLeds and UnitJogDisplay take their own mutexes here, inside stateMutex.
                // Empty LED replies, from the Silent fault, are not queued.
                for (UnitLeds::Reply& reply : device.leds->Receive(message))
                    if (!reply.bytes.empty())
                        Enqueue(index, std::move(reply.bytes), reply.delayMs);
            } else if (device.jogDisplay) {
                for (MidiBytes& reply : device.jogDisplay->Receive(message))
                    Enqueue(index, std::move(reply), device.replyDelayMs);
            }
        }
    }

    bool IsConnected(std::size_t index, std::uint32_t portGeneration, bool output)
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        const Device& device = devices[index];
        // Inputs need no output; outputs also need hasOutput, so RemoveOutput disconnects open
        // outputs but leaves inputs connected.
        return device.plugged && portGeneration == device.generation && (!output || device.hasOutput);
    }

    void DeliveryLoop();

    UnitMidiSettings settings;
    Clock::time_point start;
    // Guards everything below but the receivers' calls.
    mutable std::mutex stateMutex;
    // Held around every receiver call; Stop of an input takes it, so no call runs after Stop.
    std::recursive_mutex deliveryMutex;
    std::vector<Device> devices;
    std::vector<SimInput*> inputs;
    std::map<std::pair<Clock::time_point, std::uint64_t>, Pending> queue;
    std::uint64_t nextSequence = 0;
    // True from when a message leaves the queue until its receivers return; PendingDeliveries and
    // WaitUntilDelivered count it as pending.
    bool delivering = false;
    bool stopping = false;
    std::condition_variable wake;
    // Notified after each delivery and on stop; WaitUntilDelivered waits on it.
    mutable std::condition_variable drained;
    std::thread thread;
    // Held around each unplug or replug and its word to the observer, so that the observer hears
    // the changes in their order; apart from stateMutex, so the delivery thread never waits on it.
    std::mutex plugMutex;
    UnitMidi::PlugObserver plugObserver; // guarded by plugMutex
};

class SimInput : public QZ::IMidiInputDevice
{
public:
    SimInput(std::shared_ptr<UnitMidi::Core> core, std::size_t device, std::uint32_t generation,
        QZ::IMidiInputReceiver* receiver)
        : mCore(std::move(core))
        , mDevice(device)
        , mGeneration(generation)
        , mReceiver(receiver)
    {
        mCore->inputs.push_back(this); // the provider holds stateMutex
    }
    ~SimInput() override
    {
        // Takes deliveryMutex before stateMutex, the same order as DeliveryLoop, so destruction
        // waits for any receiver call in progress. The recursive mutex lets a receiver stop or
        // destroy its input from inside its own callback on the delivery thread.
        std::lock_guard<std::recursive_mutex> delivery(mCore->deliveryMutex);
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        auto& inputs = mCore->inputs;
        inputs.erase(std::remove(inputs.begin(), inputs.end(), this), inputs.end());
    }
    void Start() override
    {
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        // Only started inputs hear messages; nothing delivered before Start is kept for it.
        mStarted = true;
    }
    void Stop() override
    {
        std::lock_guard<std::recursive_mutex> delivery(mCore->deliveryMutex);
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        mStarted = false;
    }
    bool IsConnected() const override { return mCore->IsConnected(mDevice, mGeneration, false); }

    // Called with stateMutex held.
    bool Hears(std::size_t device, std::uint32_t generation) const
    {
        // A port opened before an unplug keeps the old generation, so it hears nothing even after
        // a replug.
        return mStarted && device == mDevice && generation == mGeneration;
    }
    QZ::IMidiInputReceiver* GetReceiver() const { return mReceiver; }
    std::size_t GetDevice() const { return mDevice; }

private:
    std::shared_ptr<UnitMidi::Core> mCore;
    std::size_t mDevice;
    std::uint32_t mGeneration;
    QZ::IMidiInputReceiver* mReceiver;
    bool mStarted = false;
};

class SimOutput : public QZ::IMidiOutputDevice
{
public:
    SimOutput(std::shared_ptr<UnitMidi::Core> core, std::size_t device, std::uint32_t generation)
        : mCore(std::move(core))
        , mDevice(device)
        , mGeneration(generation)
    {
    }
    void SendNow(const unsigned char* bytes, std::uint32_t count) override
    {
        // Only queues replies; receivers hear them later on the delivery thread, never inside this
        // call.
        mCore->Receive(mDevice, mGeneration, bytes, count);
    }
    bool IsConnected() const override { return mCore->IsConnected(mDevice, mGeneration, true); }

private:
    std::shared_ptr<UnitMidi::Core> mCore;
    std::size_t mDevice;
    std::uint32_t mGeneration;
};

void UnitMidi::Core::DeliveryLoop()
{
    // Waits for the earliest due message and takes it out under stateMutex. It then releases
    // stateMutex and, holding deliveryMutex, collects the receivers and calls them with one shared
    // time stamp. Callbacks run without stateMutex, so a receiver may send, which enqueues, or
    // query the unit.
    std::unique_lock<std::mutex> lock(stateMutex);
    std::vector<QZ::IMidiInputReceiver*> receivers;
    while (!stopping) {
        if (queue.empty()) {
            // A spurious wakeup just loops back to the checks.
            wake.wait(lock);
            continue;
        }
        const Clock::time_point due = queue.begin()->first.first;
        if (due > Clock::now()) {
            // A message enqueued meanwhile with an earlier due time wakes this wait, and the loop
            // reads the new head.
            wake.wait_until(lock, due);
            continue;
        }
        Pending pending = std::move(queue.begin()->second);
        queue.erase(queue.begin());
        delivering = true;
        lock.unlock();
        {
            std::lock_guard<std::recursive_mutex> delivery(deliveryMutex);
            receivers.clear();
            {
                std::lock_guard<std::mutex> state(stateMutex);
                const Device& device = devices[pending.device];
                // A message for an unplugged device is consumed and reaches no one.
                if (device.plugged)
                    for (SimInput* input : inputs)
                        if (input->Hears(pending.device, device.generation))
                            receivers.push_back(input->GetReceiver());
            }
            const double timeStamp = settings.clock();
            for (QZ::IMidiInputReceiver* receiver : receivers)
                receiver->OnMidiInput(pending.bytes.data(), static_cast<std::uint32_t>(pending.bytes.size()), timeStamp);
        }
        lock.lock();
        // delivering clears only after the receivers return, so WaitUntilDelivered also waits for
        // the callbacks.
        delivering = false;
        drained.notify_all();
    }
    // On stop, messages still queued are never delivered.
    delivering = false;
    drained.notify_all();
}

namespace {

class UnitProvider : public QZ::IMidiPortProvider
{
public:
    explicit UnitProvider(std::shared_ptr<UnitMidi::Core> core)
        : mCore(std::move(core))
    {
    }

    QZ::StringArrayT<char, unsigned short> GetInputNames() override { return Names(false); }
    QZ::StringArrayT<char, unsigned short> GetOutputNames() override { return Names(true); }

    std::unique_ptr<QZ::IMidiInputDevice> OpenInput(
        const QZ::StringT<char, unsigned short>& name, QZ::IMidiInputReceiver* receiver) override
    {
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        UnitMidi::Core::Device* device = FindPlugged(name, false);
        // Returns no port for a null receiver or for a name that is unknown or unplugged.
        if (device == nullptr || receiver == nullptr)
            return nullptr;
        // The port keeps the device's current generation; a later unplug raises it, which
        // disconnects this port for good.
        return std::make_unique<SimInput>(mCore, mCore->IndexOf(device), device->generation, receiver);
    }

    std::unique_ptr<QZ::IMidiOutputDevice> OpenOutput(const QZ::StringT<char, unsigned short>& name) override
    {
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        UnitMidi::Core::Device* device = FindPlugged(name, true);
        if (device == nullptr)
            return nullptr;
        return std::make_unique<SimOutput>(mCore, mCore->IndexOf(device), device->generation);
    }

private:
    QZ::StringArrayT<char, unsigned short> Names(bool outputs)
    {
        QZ::StringArrayT<char, unsigned short> names;
        std::lock_guard<std::mutex> lock(mCore->stateMutex);
        for (const UnitMidi::Core::Device& device : mCore->devices)
            if (device.plugged && (!outputs || device.hasOutput))
                names.Append(QZ::StringT<char, unsigned short>(device.settings.name.c_str()));
        return names;
    }

    // Called with stateMutex held.
    UnitMidi::Core::Device* FindPlugged(const QZ::StringT<char, unsigned short>& name, bool output)
    {
        for (UnitMidi::Core::Device& device : mCore->devices)
            if (device.plugged && (!output || device.hasOutput) && name == device.settings.name.c_str())
                return &device;
        return nullptr;
    }

    std::shared_ptr<UnitMidi::Core> mCore;
};

} // namespace

UnitMidi::UnitMidi(const UnitMidiSettings& settings)
    : mCore(std::make_shared<Core>(settings))
    , mProvider(std::make_shared<UnitProvider>(mCore))
{
}

UnitMidi::~UnitMidi()
{
    mCore->Stop();
}

std::shared_ptr<QZ::IMidiPortProvider> UnitMidi::GetProvider() const
{
    return mProvider;
}

namespace {

// Runs change on the named device under stateMutex and returns false when no device has that name.
// The getters below also read through it.
template <class Change>
bool ChangeDevice(UnitMidi::Core& core, const std::string& name, Change&& change)
{
    std::lock_guard<std::mutex> lock(core.stateMutex);
    UnitMidi::Core::Device* device = core.Find(name);
    if (device == nullptr)
        return false;
    change(*device);
    return true;
}

bool ChangePlug(UnitMidi::Core& core, const std::string& name, bool plugged)
{
    // plugMutex is held across both the change and the observer call, so the observer hears
    // changes in the order they were made. The observer runs without stateMutex, and an unknown
    // name notifies no one. Replug does not touch the generation; every unplug raises it, even of
    // a device already unplugged.
    std::lock_guard<std::mutex> lock(core.plugMutex);
    const bool known = ChangeDevice(core, name, [plugged](UnitMidi::Core::Device& device) {
        device.plugged = plugged;
        // Ports opened before an unplug stay disconnected.
        if (!plugged)
            ++device.generation;
    });
    if (known && core.plugObserver)
        core.plugObserver(name, plugged);
    return known;
}

} // namespace

bool UnitMidi::Unplug(const std::string& name)
{
    return ChangePlug(*mCore, name, false);
}

bool UnitMidi::Replug(const std::string& name)
{
    return ChangePlug(*mCore, name, true);
}

void UnitMidi::SetPlugObserver(PlugObserver observer)
{
    std::lock_guard<std::mutex> lock(mCore->plugMutex);
    mCore->plugObserver = std::move(observer);
}

bool UnitMidi::SetReplyDelayMs(const std::string& name, int delayMs)
{
    return ChangeDevice(*mCore, name, [delayMs](Core::Device& device) { device.replyDelayMs = delayMs; });
}

bool UnitMidi::DropReplies(const std::string& name, int count)
{
    return ChangeDevice(*mCore, name, [count](Core::Device& device) { device.dropReplies = count; });
}

bool UnitMidi::SetSilent(const std::string& name, bool silent)
{
    return ChangeDevice(*mCore, name, [silent](Core::Device& device) { device.silent = silent; });
}

bool UnitMidi::SetStandardIdentityReply(const std::string& name, std::uint16_t family, std::uint16_t member)
{
    return ChangeDevice(*mCore, name, [family, member](Core::Device& device) {
        device.standardReply = true;
        device.family = family;
        device.member = member;
    });
}

bool UnitMidi::SetIdentityReplyFault(const std::string& name, IdentityReplyFault fault)
{
    return ChangeDevice(*mCore, name, [fault](Core::Device& device) { device.replyFault = fault; });
}

bool UnitMidi::SetManufacturingDataWrites(const std::string& name, ManufacturingDataWrites writes)
{
    return ChangeDevice(*mCore, name, [writes](Core::Device& device) { device.mfgWrites = writes; });
}

std::array<unsigned char, 16> UnitMidi::ManufacturingData(const std::string& name) const
{
    // All zero when no device has the name.
    std::array<unsigned char, 16> data{};
    ChangeDevice(*mCore, name, [&data](Core::Device& device) { data = device.settings.mfgData; });
    return data;
}

bool UnitMidi::SetLoopbackFaults(const std::string& name, const LoopbackFaults& faults)
{
    return ChangeDevice(*mCore, name, [&faults](Core::Device& device) {
        device.loopbackFaults = faults;
        // Resets the count, so fault indexes count from the next loopback message.
        device.loopbackCount = 0;
    });
}

namespace {

// The message times over, back to back.
MidiBytes Repeated(const MidiBytes& message, int times)
{
    MidiBytes bytes;
    // A count of 0 or less gives no bytes.
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

} // namespace

bool UnitMidi::TurnEncoder(const std::string& name, int encoder, int steps, int delayMs)
{
    // Positive steps turn up, while zero and negative steps turn down: -3 sends three step-down
    // messages, and 0 sends nothing yet still returns true for a known device.
    return SendFromDevice(name, Repeated(EncoderStepMessage(encoder, steps > 0), std::abs(steps)), delayMs);
}

bool UnitMidi::PressPad(const std::string& name, int pad, int delayMs)
{
    const unsigned char note = static_cast<unsigned char>((kPadFirstNote + pad) & 0x7F);
    // Note on at velocity 127, then its note off, on channel nibble 0; the split in SendFromDevice
    // makes them two deliveries.
    return SendFromDevice(name, {0x90, note, 0x7F, 0x80, note, 0x00}, delayMs);
}

bool UnitMidi::TurnStepEncoder(const std::string& name, int steps, int delayMs)
{
    return SendFromDevice(name, Repeated(StepEncoderMessage(steps > 0), std::abs(steps)), delayMs);
}

bool UnitMidi::RemoveOutput(const std::string& name)
{
    return ChangeDevice(*mCore, name, [](Core::Device& device) { device.hasOutput = false; });
}

bool UnitMidi::SendFromDevice(const std::string& name, const MidiBytes& bytes, int delayMs)
{
    Core& core = *mCore;
    // Messages are injected as if the device sent them, each as its own delivery, in order, with
    // one shared delay. They pass no responder and are not added to received. An unplugged
    // device's messages are still queued but reach no one at delivery.
    return ChangeDevice(core, name, [&core, &bytes, delayMs](Core::Device& device) {
        for (MidiBytes& message : SplitMidiMessages(bytes.data(), bytes.size()))
            core.Enqueue(core.IndexOf(&device), std::move(message), delayMs);
    });
}

UnitLeds* UnitMidi::Leds(const std::string& name) const
{
    // The Core owns the object behind the pointer. The pointer is null for an unknown name or a
    // device without LEDs.
    UnitLeds* leds = nullptr;
    ChangeDevice(*mCore, name, [&leds](Core::Device& device) { leds = device.leds.get(); });
    return leds;
}

UnitJogDisplay* UnitMidi::JogDisplay(const std::string& name) const
{
    UnitJogDisplay* display = nullptr;
    ChangeDevice(*mCore, name, [&display](Core::Device& device) { display = device.jogDisplay.get(); });
    return display;
}

std::vector<MidiBytes> UnitMidi::Received(const std::string& name) const
{
    std::vector<MidiBytes> received;
    ChangeDevice(*mCore, name, [&received](Core::Device& device) { received = device.received; });
    return received;
}

void UnitMidi::ClearReceived(const std::string& name)
{
    ChangeDevice(*mCore, name, [](Core::Device& device) { device.received.clear(); });
}

std::size_t UnitMidi::OpenInputs(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mCore->stateMutex);
    const Core::Device* device = mCore->Find(name);
    if (device == nullptr)
        return 0;
    const std::size_t index = mCore->IndexOf(device);
    // Counts every input not yet destroyed, whether started or not, and including ports from
    // before an unplug.
    return static_cast<std::size_t>(std::count_if(mCore->inputs.begin(), mCore->inputs.end(),
        [index](const SimInput* input) { return input->GetDevice() == index; }));
}

std::size_t UnitMidi::PendingDeliveries() const
{
    std::lock_guard<std::mutex> lock(mCore->stateMutex);
    // A message being delivered counts as one more.
    return mCore->queue.size() + (mCore->delivering ? 1 : 0);
}

bool UnitMidi::WaitUntilDelivered(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mCore->stateMutex);
    // Waits until the queue is empty and no delivery is running, and returns false on timeout.
    // Messages due later count as pending, so a long reply delay needs an equally long timeout.
    return mCore->drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [this] { return mCore->queue.empty() && !mCore->delivering; });
}

} // namespace QZSim
