#pragma once
// Watches MIDI devices coming and going. The checker keeps two lists of device names, MIDI inputs
// and MIDI outputs, with the state the last probe found; the device view asks it once a second to
// probe them again, and every change is posted once to the "application" center as
// "NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED" or "NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED".
// Open MIDI clients follow the input notifications; outputs are probed only once every input is
// back, so an output change is reported in the first pass after that.
//
// Probing opens the device through the communication service and lets go at once: a device that no
// client holds is opened and closed by every probe, one that a client holds is checked for its
// connection (and reopened when it came back). The checker runs on the message thread.

#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

// The payload of both connection notifications.
class LMidiDeviceConnectionStatusChangedNotification : public virtual LRefCountedObject
{
public:
    static constexpr std::int32_t kConnected = 0;
    static constexpr std::int32_t kDisconnected = 1;

    LMidiDeviceConnectionStatusChangedNotification(const StringT<char, unsigned short>& deviceName, std::int32_t status)
        : mDeviceName(deviceName)
        , mStatus(status)
    {
    }
    ~LMidiDeviceConnectionStatusChangedNotification() override = default;

    const StringT<char, unsigned short> mDeviceName;
    const std::int32_t mStatus;
};

// Posts a new connection notification of that id to the "application" center; the post's result.
QZRESULT PostMidiDeviceConnectionStatus(
    const char* notificationId, const StringT<char, unsigned short>& deviceName, std::int32_t status);

class LMidiDeviceStatusChecker : public virtual LRefCountedObject
{
public:
    struct DeviceInfo
    {
        StringT<char, unsigned short> name;
        bool connected = false;
    };

    static RCPtr<LMidiDeviceStatusChecker> Create(const RCPtr<LMidiCommInterface>& midiComm);
    ~LMidiDeviceStatusChecker() override = default;

    // Each name gets an entry with the state of an immediate probe; nothing is posted for it.
    // Duplicates get entries of their own.
    void AddInputDevices(const StringArrayT<char, unsigned short>& names);
    void AddInputDevice(const StringT<char, unsigned short>& name);
    void AddOutputDevices(const StringArrayT<char, unsigned short>& names);
    void AddOutputDevice(const StringT<char, unsigned short>& name);

    // One pass over one list, posting each change; true when every device is connected after it.
    bool CheckInputDevices();
    bool CheckOutputDevices();
    // The input pass, then the output pass only when every input is connected.
    bool ProcessIdle();

    RCPtr<LMidiCommInterface> GetMidiCommInterface() const { return mMidiCommRCPtr; }
    const Array<DeviceInfo>& GetInputDevices() const { return mInputDevices; }
    const Array<DeviceInfo>& GetOutputDevices() const { return mOutputDevices; }

private:
    explicit LMidiDeviceStatusChecker(const RCPtr<LMidiCommInterface>& midiComm);
    bool Probe(const StringT<char, unsigned short>& name, bool input) const;
    void Add(Array<DeviceInfo>& devices, const StringT<char, unsigned short>& name, bool input);
    bool Check(Array<DeviceInfo>& devices, bool input);

    RCPtr<LMidiCommInterface> mMidiCommRCPtr;
    Array<DeviceInfo> mInputDevices;
    Array<DeviceInfo> mOutputDevices;
};

} // namespace QZ
