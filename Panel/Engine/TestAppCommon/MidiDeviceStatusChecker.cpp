/*
 * Probes named MIDI devices by opening them through the communication service, and posts a
 * connection notification whenever a probe's answer differs from the state stored for that name.
 * Adding a name stores an immediate probe's state, a check pass walks one list and updates each
 * entry, and the idle pass runs the input list before the output list.
 */
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/NotificationIds.h"

namespace QZ {

QZRESULT PostMidiDeviceConnectionStatus(
    const char* notificationId, const StringT<char, unsigned short>& deviceName, std::int32_t status)
{
    RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    // Without an application center nothing is built or posted, and kResultFailed comes back.
    if (center.Get() == nullptr)
        return kResultFailed;
    RCPtr<LRefCountedObject> payload(new LMidiDeviceConnectionStatusChangedNotification(deviceName, status));
    return center->PostNewNotification(notificationId, payload);
}

RCPtr<LMidiDeviceStatusChecker> LMidiDeviceStatusChecker::Create(const RCPtr<LMidiCommInterface>& midiComm)
{
    return RCPtr<LMidiDeviceStatusChecker>(new LMidiDeviceStatusChecker(midiComm));
}

LMidiDeviceStatusChecker::LMidiDeviceStatusChecker(const RCPtr<LMidiCommInterface>& midiComm)
    : mMidiCommRCPtr(midiComm)
{
}

bool LMidiDeviceStatusChecker::Probe(const StringT<char, unsigned short>& name, bool input) const
{
    if (mMidiCommRCPtr.Get() == nullptr)
        return false;
    RCPtr<LRefCountedObject> port;
    // A device counts as connected only when the open succeeds and yields a port; the local port
    // reference is dropped on return. Without a service every device reads as disconnected.
    const QZRESULT result =
        input ? mMidiCommRCPtr->OpenCapturePort(name, port) : mMidiCommRCPtr->OpenRenderPort(name, port);
    return result >= 0 && port.Get() != nullptr;
}

void LMidiDeviceStatusChecker::Add(Array<DeviceInfo>& devices, const StringT<char, unsigned short>& name, bool input)
{
    DeviceInfo info;
    info.name = name;
    info.connected = Probe(name, input);
    devices.Append(info);
}

void LMidiDeviceStatusChecker::AddInputDevices(const StringArrayT<char, unsigned short>& names)
{
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        Add(mInputDevices, names.GetAt(i), true);
}

void LMidiDeviceStatusChecker::AddInputDevice(const StringT<char, unsigned short>& name)
{
    Add(mInputDevices, name, true);
}

void LMidiDeviceStatusChecker::AddOutputDevices(const StringArrayT<char, unsigned short>& names)
{
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        Add(mOutputDevices, names.GetAt(i), false);
}

void LMidiDeviceStatusChecker::AddOutputDevice(const StringT<char, unsigned short>& name)
{
    Add(mOutputDevices, name, false);
}

bool LMidiDeviceStatusChecker::Check(Array<DeviceInfo>& devices, bool input)
{
    const char* id =
        input ? NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED : NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED;
    bool allConnected = true;
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i) {
        DeviceInfo& device = devices.GetAt(i);
        const bool connected = Probe(device.name, input);
        // The stored state changes whatever the post returns, so each change is posted at most
        // once and is not retried.
        if (connected != device.connected) {
            PostMidiDeviceConnectionStatus(id, device.name,
                connected ? LMidiDeviceConnectionStatusChangedNotification::kConnected
                          : LMidiDeviceConnectionStatusChangedNotification::kDisconnected);
            device.connected = connected;
        }
        // The pass never stops early, so every change in the list is posted even after a missing
        // device has been found.
        if (!connected)
            allConnected = false;
    }
    return allConnected;
}

bool LMidiDeviceStatusChecker::CheckInputDevices()
{
    return Check(mInputDevices, true);
}

bool LMidiDeviceStatusChecker::CheckOutputDevices()
{
    return Check(mOutputDevices, false);
}

bool LMidiDeviceStatusChecker::ProcessIdle()
{
    return CheckInputDevices() && CheckOutputDevices();
}

// Explicit instantiation of the array template for DeviceInfo in this file.
template class Array<LMidiDeviceStatusChecker::DeviceInfo>;

} // namespace QZ
