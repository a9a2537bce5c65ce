#pragma once
// The process's one MIDI manager. It owns the framework's MIDI communication service, keeps the
// table of the unit's required ports (the control-surface processor and the two jog-wheel
// displays, each with its system-exclusive identity and its MIDI input and output names), fills
// that table at start-up by sending the MIDI identity request to every candidate port, and opens
// capture and render ports by name for the MIDI clients and the loopback test.
//
// Everyone else asks for a port by role, the pair (functionID, functionIndex): 0/0 the control
// surface, 1/0 and 1/1 the two jog-wheel displays. The application stores the manager (see
// ApplicationAccess) before it lets it resolve its ports, since the inquiries' clients reach the
// ports through the stored manager. Resolving blocks its caller (about one second for every
// candidate port that answers no inquiry); afterwards the table is only read.

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

namespace MidiManagerSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/MidiManager";
constexpr int kLineListPortsFailed = 22;
constexpr int kLineRenderEmptyName = 244;
constexpr int kLineRenderNoService = 256;
constexpr int kLineCaptureEmptyName = 276;
constexpr int kLineCaptureNoService = 290;
} // namespace MidiManagerSource

// The unit's identity as the required-port table expects it in the identity replies. The maker
// id is a made-up default (the one the simulated unit answers): the application sets the one from
// its settings at start-up, so that a line with real units needs no rebuild.
constexpr signed char kUnitManufacturerID[3] = {0x00, 0x7E, 0x51};
constexpr signed char kUnitProductID = 0x36;

// The maker id the required-port table expects: kUnitManufacturerID until set. Any thread; set it
// before the ports are resolved.
MidiByteArray GetUnitManufacturerID();
void SetUnitManufacturerID(const MidiByteArray& manufacturerID);

// One required port: its role, its identity and its device names.
struct MidiPortProperties
{
    std::int32_t functionID = -1;
    std::int32_t functionIndex = 0;
    MidiByteArray manufacturerID;
    signed char productID = static_cast<signed char>(0xFF);
    signed char deviceID = static_cast<signed char>(0xFF);
    // The device id placed in the identity request; 0x7F addresses every device.
    signed char inquiryDeviceID = static_cast<signed char>(0xFF);
    MidiByteArray fwVersion;
    MidiByteArray mfgData;
    StringT<char, unsigned short> inputPortName;
    StringT<char, unsigned short> outputPortName;
    // Carried and copied; only the control surface's row sets the second one (to 1).
    signed char trailingByte1 = static_cast<signed char>(0xFF);
    signed char trailingByte2 = 0;
    signed char trailingByte3 = 0;
};

class LMidiManager : public virtual LRefCountedObject
{
public:
    using String = StringT<char, unsigned short>;

    // The identity inquiry of every candidate port: 4 attempts of 250 ms.
    static constexpr std::uint32_t kInquiryAttempts = 4;
    static constexpr std::int32_t kInquiryWaitMs = 250;

    // A new manager with its service (ListPorts); a failing ListPorts asserts, the manager is
    // handed out all the same. Returns ListPorts' result.
    static QZRESULT Create(RCPtr<LMidiManager>& out);
    ~LMidiManager() override;

    // Makes a new service in place of the held one and traces the device lists. 0, or 0x80000002
    // when no service could be made.
    QZRESULT ListPorts();
    // Rebuilds the table from its three built-in rows and fills their port names by identity
    // inquiry. 0 when every row was found or named, else 0x80000008.
    QZRESULT ResolveRequiredPorts();

    // 0 with a new reference to the service; 0x80000008 (out null) before ListPorts.
    QZRESULT GetMidiCommInterface(RCPtr<LMidiCommInterface>& out) const;
    // 0 with a copy of the first row of that role; 0x80000008 (out unchanged) when none.
    QZRESULT GetPortProperties(std::int32_t functionID, std::int32_t functionIndex, MidiPortProperties& out) const;
    // The row's names (empty without a row); GetPortProperties' result.
    QZRESULT GetPortNames(std::int32_t functionID, std::int32_t functionIndex, String& inputPortName,
        String& outputPortName) const;
    String GetInputPortName(std::int32_t functionID, std::int32_t functionIndex) const;
    String GetOutputPortName(std::int32_t functionID, std::int32_t functionIndex) const;

    // The service's open (or the port already open under that name); 0x80000008 without a service.
    QZRESULT OpenCapturePort(const String& name, RCPtr<LRefCountedObject>& port);
    QZRESULT OpenRenderPort(const String& name, RCPtr<LRefCountedObject>& port);
    // 1 when the port opens (it is let go at once), else 0.
    std::int32_t IsCapturePortAvailable(const String& name);
    std::int32_t IsRenderPortAvailable(const String& name);

    // Post "disconnected", then "connected" for the device to the "application" center, so that
    // open clients on it reopen their ports when the notifications are delivered.
    void SignalInputDeviceReconnect(const String& deviceName);
    void SignalOutputDeviceReconnect(const String& deviceName);
    void SignalInputPortReconnect(std::int32_t functionID, std::int32_t functionIndex);
    void SignalOutputPortReconnect(std::int32_t functionID, std::int32_t functionIndex);

    // A copy of the whole table.
    Array<MidiPortProperties> GetRequiredPorts() const;
    // The three built-in rows, names empty.
    static Array<MidiPortProperties> BuiltInRequiredPorts();

private:
    LMidiManager() = default;
    // Called with mMutex held: the row's index or -1.
    std::int32_t FindRow(std::int32_t functionID, std::int32_t functionIndex) const;
    void SignalReconnect(const char* notificationId, const String& deviceName);

    // Guards the service pointer and the table; never held while a port opens or an inquiry runs.
    mutable Mutex mMutex;
    RCPtr<LMidiCommInterface> mMidiCommInterfaceRCPtr;
    Array<MidiPortProperties> mRequiredPorts;
};

// The application's manager's answers (each takes a new reference to it, calls it and lets go);
// without a stored manager they fail as for a missing row.
QZRESULT GetMidiPortProperties(std::int32_t functionID, std::int32_t functionIndex, MidiPortProperties& out);
QZRESULT GetMidiPortNames(std::int32_t functionID, std::int32_t functionIndex, StringT<char, unsigned short>& inputPortName,
    StringT<char, unsigned short>& outputPortName);
StringT<char, unsigned short> GetMidiInputPortName(std::int32_t functionID, std::int32_t functionIndex);
StringT<char, unsigned short> GetMidiOutputPortName(std::int32_t functionID, std::int32_t functionIndex);

// A receiver that waits for one reply with a known byte prefix (version queries): the reply body
// is the message after the prefix, without its last byte (the end of the system-exclusive message).
class LMidiMatchVersion : public LMidiClientCallbackReceiver
{
public:
    static constexpr std::uint32_t kDefaultReplyWaitMs = 4000;

    static QZRESULT Create(RCPtr<LMidiMatchVersion>& out);
    ~LMidiMatchVersion() override = default;

    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;

    // Opens a client on the two ports with the matcher as receiver, sends the request and waits for
    // a reply beginning with the prefix: 1 with its body in reply, else 0 (a failed send, or no
    // reply within the matcher's wait).
    static std::int32_t Match(const RCPtr<LMidiMatchVersion>& matcher, const StringT<char, unsigned short>& inputPortName,
        const StringT<char, unsigned short>& outputPortName, const MidiMessage& request, const Array<signed char>& prefix,
        Array<signed char>& reply);

    // The wait for the reply (4000 ms unless a caller or test changes it).
    void SetReplyWaitMs(std::uint32_t waitMs) { mReplyWaitMs.store(waitMs); }

private:
    LMidiMatchVersion() = default;

    TrafficLight mReplyReceived;
    // Guards the prefix and the body: the prefix is set after the client opened, while replies may
    // already arrive on the pool thread.
    Mutex mMutex;
    Array<signed char> mPrefix;
    Array<signed char> mReplyBody;
    std::atomic<std::uint32_t> mReplyWaitMs{kDefaultReplyWaitMs};
};

} // namespace QZ
