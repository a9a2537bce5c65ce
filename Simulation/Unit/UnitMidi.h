#pragma once
// The simulated unit's MIDI side: the USB MIDI devices of the unit's processors as the program
// sees them, behind the framework's MIDI port provider seam. Each device is an input and an output
// of one name; the control surface and the two jog-wheel displays answer the identity request
// (F0 7E id 06 01 F7, for their own id or 0x7F) with the unit's identity reply, the loopback device
// echoes every message it receives. Later parts of the unit (LEDs, calibration, displays, encoders,
// manufacturing data) answer through the same devices.
//
// What the devices send to the program leaves on the unit's own delivery thread, never inside the
// program's send call, one message per receiver call, in the order sent, with time stamps from the
// settings' clock. On request a device is unplugged and plugged in again (it leaves and rejoins the
// device lists; ports opened before lose their connection until they are opened again, and sends
// to them go nowhere), delays or drops its replies, stays silent, answers with a standard identity
// reply, or has no output. Every device records what it received.

#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QZSim {

using MidiBytes = std::vector<unsigned char>;

// Invented defaults: no real maker's or product's id.
constexpr unsigned char kUnitManufacturerID[3] = {0x00, 0x7E, 0x51};
constexpr unsigned char kUnitProductID = 0x36;
constexpr unsigned char kControlSurfaceDeviceID = 0x00;
constexpr unsigned char kJogDisplayLeftDeviceID = 0x10;
constexpr unsigned char kJogDisplayRightDeviceID = 0x30;

struct UnitMidiDeviceSettings
{
    enum class Kind
    {
        Processor, // answers identity requests
        Loopback   // echoes what it receives
    };
    std::string name;
    Kind kind = Kind::Processor;
    unsigned char deviceID = 0x00;
    // 16 bytes of manufacturing data (a serial number of 15 characters and a 0).
    std::array<unsigned char, 16> mfgData{};
    // The control surface appends its hardware revision to its identity reply.
    bool hasHardwareRevision = false;
    unsigned char hardwareRevision = 0;
};

struct UnitMidiSettings
{
    std::vector<unsigned char> manufacturerID{std::begin(kUnitManufacturerID), std::end(kUnitManufacturerID)};
    unsigned char productID = kUnitProductID;
    std::array<unsigned char, 4> firmwareVersion{{1, 2, 0, 3}};
    // The control surface, the two jog-wheel displays and the loopback pair.
    std::vector<UnitMidiDeviceSettings> devices = DefaultDevices();
    // Seconds for the time stamps of what the devices send; default: since the set-up.
    std::function<double()> clock;

    static std::vector<UnitMidiDeviceSettings> DefaultDevices();
};

// Device names of the default unit.
extern const char* const kControlSurfaceName;
extern const char* const kJogDisplayLeftName;
extern const char* const kJogDisplayRightName;
extern const char* const kLoopbackName;

class UnitMidi
{
public:
    explicit UnitMidi(const UnitMidiSettings& settings);
    // Stops the delivery thread; devices the program still holds stay silent.
    ~UnitMidi();
    UnitMidi(const UnitMidi&) = delete;
    UnitMidi& operator=(const UnitMidi&) = delete;

    // The provider to install at the seam.
    std::shared_ptr<QZ::IMidiPortProvider> GetProvider() const;

    // Run-time requests, by device name (false for an unknown name). Any thread.
    bool Unplug(const std::string& name);
    bool Replug(const std::string& name);
    bool SetReplyDelayMs(const std::string& name, int delayMs);
    // The next count identity replies are not sent.
    bool DropReplies(const std::string& name, int count);
    // A silent device answers and echoes nothing.
    bool SetSilent(const std::string& name, bool silent);
    // Answers with the MIDI standard's identity reply (family and member codes, software
    // revision) in place of the unit's own.
    bool SetStandardIdentityReply(const std::string& name, std::uint16_t family, std::uint16_t member);
    // The device keeps its input but offers no output of that name.
    bool RemoveOutput(const std::string& name);
    // The device sends the bytes to the program (split into messages), after delayMs.
    bool SendFromDevice(const std::string& name, const MidiBytes& bytes, int delayMs = 0);

    // Every message the device received, in order.
    std::vector<MidiBytes> Received(const std::string& name) const;
    void ClearReceived(const std::string& name);
    // Inputs of the device the program holds open right now.
    std::size_t OpenInputs(const std::string& name) const;
    // Messages waiting on the delivery thread.
    std::size_t PendingDeliveries() const;
    // Waits until nothing waits for delivery (at most timeoutMs); true when drained.
    bool WaitUntilDelivered(int timeoutMs) const;

    struct Core;

private:
    std::shared_ptr<Core> mCore;
    std::shared_ptr<QZ::IMidiPortProvider> mProvider;
};

// Splits a byte stream into MIDI messages (running status is not used by the program).
std::vector<MidiBytes> SplitMidiMessages(const unsigned char* bytes, std::size_t count);

} // namespace QZSim
