#pragma once
// The simulated unit's MIDI side: the USB MIDI devices of the unit's processors as the program
// sees them, behind the framework's MIDI port provider seam. Each device is an input and an output
// of one name; the control surface and the two jog-wheel displays answer the identity request
// (F0 7E id 06 01 F7, for their own id or 0x7F) with the unit's identity reply, the loopback device
// echoes every message it receives. Later parts of the unit (LEDs, calibration, displays, encoders,
// manufacturing data) answer through the same devices. The two jog-wheel displays (UnitJogDisplay)
// keep their elements, colours, brightness and uploaded pictures, echo the decode command (after
// the device's reply delay) and show an image that tests read.
//
// What the devices send to the program leaves on the unit's own delivery thread, never inside the
// program's send call, one message per receiver call, in the order sent, with time stamps from the
// settings' clock. On request a device is unplugged and plugged in again (it leaves and rejoins the
// device lists; ports opened before lose their connection until they are opened again, and sends
// to them go nowhere), delays or drops its replies, stays silent, answers with a standard identity
// reply or a faulty one, or has no output. Every device records what it received.
//
// The processors keep their 16 bytes of manufacturing data: a manufacturing-data message (F0, the
// unit's manufacturer id, the device's id, the product id, 79 00 10, 16 bytes, F7) replaces what
// the next identity reply carries, unless the device is told to ignore or alter writes. What the
// program sends is split into messages as a MIDI input does: any byte of 0x80 or more ends a
// system-exclusive message and starts the next one. The control surface turns its encoders and
// presses its pads on request; a loopback device can drop or alter one of the messages it echoes.

#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"
#include "Simulation/Unit/UnitJogDisplay.h"
#include "Simulation/Unit/UnitLeds.h"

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

// What the control surface sends for one step of encoder e (0 based) and for pad p pressed and
// released: B0 10+e 01 (up), B0 10+e 7F (down); 90 40+p 7F, then 80 40+p 00.
constexpr unsigned char kEncoderStatus = 0xB0;
constexpr unsigned char kEncoderFirstController = 0x10;
constexpr unsigned char kEncoderStepUp = 0x01;
constexpr unsigned char kEncoderStepDown = 0x7F;
constexpr unsigned char kPadFirstNote = 0x40;
MidiBytes EncoderStepMessage(int encoder, bool up);
// The control surface's encoder that the display test steps with: control change 5 on channel 16,
// BF 05 01 forward, BF 05 7F back.
constexpr unsigned char kStepEncoderStatus = 0xBF;
constexpr unsigned char kStepEncoderController = 0x05;
MidiBytes StepEncoderMessage(bool forward);

// How a processor treats manufacturing-data writes.
enum class ManufacturingDataWrites
{
    Store,  // keeps the 16 bytes
    Ignore, // keeps what it had
    Alter   // keeps them with the first byte changed (a unit that stores a corrupted copy)
};

// Identity replies that no inquirer may accept.
enum class IdentityReplyFault
{
    None,
    EchoRequest,     // the request itself comes back
    Truncated,       // the reply ends (F7) after its reserved bytes, length field unchanged
    WrongLength,     // the length field one below the record's length
    WrongSubId       // byte 4 is 03 in place of 02
};

// Faults of a loopback device, counted over the messages it receives after they are set.
struct LoopbackFaults
{
    int dropIndex = -1;  // that message is not echoed
    int alterIndex = -1; // that message is echoed with one byte changed
    std::size_t alterOffset = 2;
    unsigned char alterXor = 0x01;
};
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
    // The control surface's LEDs and RGB LED calibration (see UnitLeds).
    bool hasLeds = false;
    UnitLedSettings leds;
    // A jog-wheel display (see UnitJogDisplay).
    bool hasJogDisplay = false;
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
    // Told of every unplug and replug (the device's name, whether it is plugged in now) on the
    // thread that asked, before Unplug or Replug returns, in the order the changes happen; it must
    // not call back into this object. What lays out the devices' USB entries keeps them in step
    // through it. One observer at a time; an empty function removes it.
    using PlugObserver = std::function<void(const std::string& name, bool plugged)>;
    void SetPlugObserver(PlugObserver observer);
    bool SetReplyDelayMs(const std::string& name, int delayMs);
    // The next count identity replies are not sent.
    bool DropReplies(const std::string& name, int count);
    // A silent device answers and echoes nothing.
    bool SetSilent(const std::string& name, bool silent);
    // Answers with the MIDI standard's identity reply (family and member codes, software
    // revision) in place of the unit's own.
    bool SetStandardIdentityReply(const std::string& name, std::uint16_t family, std::uint16_t member);
    // A reply the parser must refuse in place of the unit's own (None: the unit's own again).
    bool SetIdentityReplyFault(const std::string& name, IdentityReplyFault fault);
    bool SetManufacturingDataWrites(const std::string& name, ManufacturingDataWrites writes);
    // The 16 bytes the device's next identity reply carries.
    std::array<unsigned char, 16> ManufacturingData(const std::string& name) const;
    bool SetLoopbackFaults(const std::string& name, const LoopbackFaults& faults);
    // The control surface's input: steps of encoder e (positive up, negative down), pad presses.
    bool TurnEncoder(const std::string& name, int encoder, int steps, int delayMs = 0);
    bool PressPad(const std::string& name, int pad, int delayMs = 0);
    // Steps of the display test's encoder (positive forward, negative back), one message each.
    bool TurnStepEncoder(const std::string& name, int steps, int delayMs = 0);
    // The device keeps its input but offers no output of that name.
    bool RemoveOutput(const std::string& name);
    // The device sends the bytes to the program (split into messages), after delayMs.
    bool SendFromDevice(const std::string& name, const MidiBytes& bytes, int delayMs = 0);

    // The device's LEDs and calibration store; null for a device without LEDs or an unknown name.
    UnitLeds* Leds(const std::string& name) const;
    // The device's jog-wheel display; null for a device without one or an unknown name.
    UnitJogDisplay* JogDisplay(const std::string& name) const;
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

// Splits a byte stream into MIDI messages as a MIDI input does (running status is not used by the
// program): a system-exclusive message ends with F7 or, unterminated, before any other byte of 0x80
// or more, which starts the next message.
std::vector<MidiBytes> SplitMidiMessages(const unsigned char* bytes, std::size_t count);

} // namespace QZSim
