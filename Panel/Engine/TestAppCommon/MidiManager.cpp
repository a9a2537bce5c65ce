/*
 * Owns the MIDI communication interface and the table of required ports. ListPorts creates the
 * interface and traces the port names. ResolveRequiredPorts sends identity inquiries on every
 * input port that has a same-named output, and matches the replies to the built-in rows by
 * manufacturer id, product id and device id. It then publishes the rows under mMutex, where the
 * lookups, the port openers and the reconnect signals read them. The free functions reach the same
 * manager through ApplicationAccess. LMidiMatchVersion sends one request and waits for a reply
 * that starts with a given prefix.
 */
#include "Panel/Engine/TestAppCommon/MidiManager.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/MidiInquirer.h"
#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QZ {

using namespace MidiManagerSource;

namespace {

constexpr int kMidiManagerProgress = -1;

// One required function: its id and index plus the device id expected in the reply. trailingByte2
// is copied into the row unchanged.
struct BuiltInRow
{
    std::int32_t functionID;
    std::int32_t functionIndex;
    signed char deviceID;
    signed char trailingByte2;
};

// The control-surface processor and the two jog-wheel displays, asked on every channel (0x7F).
constexpr BuiltInRow kBuiltInRows[] = {
    {0, 0, 0x00, 1},
    {1, 0, 0x10, 0},
    {1, 1, 0x30, 0},
};
// The inquiry id given to every built-in row, so ResolveRequiredPorts ends up with a single
// inquiry id to send.
constexpr signed char kBuiltInInquiryDeviceID = 0x7F;

// Equal when the counts match and the bytes match. Two empty arrays are equal without memcmp
// reading their data.
bool SameBytes(const MidiByteArray& a, const MidiByteArray& b)
{
    return a.GetCount() == b.GetCount()
        && (a.GetCount() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetCount()) == 0);
}

void TraceDevices(const StringArrayT<char, unsigned short>& names, const char* countFormat, const char* deviceFormat)
{
    gDebugTracer.TraceLine(kMidiManagerProgress, countFormat, static_cast<int>(names.GetCount()));
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        gDebugTracer.TraceLine(
            kMidiManagerProgress, deviceFormat, static_cast<int>(i), names.GetAt(i).GetCString());
}

// The set flag separates an id that was never set from one that was set to an empty array.
struct StoredManufacturerID
{
    Mutex mutex;
    MidiByteArray id;
    bool set = false;
};

// Never destroyed: MIDI clients may ask while the process exits.
StoredManufacturerID& StoredUnitManufacturerID()
{
    static StoredManufacturerID* const stored = new StoredManufacturerID();
    return *stored;
}

} // namespace

// Returns a copy made under the lock. Once set, even an empty stored id is returned instead of
// kUnitManufacturerID.
MidiByteArray GetUnitManufacturerID()
{
    StoredManufacturerID& stored = StoredUnitManufacturerID();
    ScopedMutexLock lock(&stored.mutex);
    if (stored.set)
        return stored.id;
    MidiByteArray id;
    for (signed char byte : kUnitManufacturerID)
        id.Append(byte);
    return id;
}

// Must run before BuiltInRequiredPorts to affect resolution, since the rows read the id when they
// are built.
void SetUnitManufacturerID(const MidiByteArray& manufacturerID)
{
    StoredManufacturerID& stored = StoredUnitManufacturerID();
    ScopedMutexLock lock(&stored.mutex);
    stored.id.Clear();
    stored.id.AppendArray(manufacturerID);
    stored.set = true;
}

// out holds the manager even when listing fails; the caller decides from the result.
QZRESULT LMidiManager::Create(RCPtr<LMidiManager>& out)
{
    out = RCPtr<LMidiManager>(new LMidiManager());
    const QZRESULT result = out->ListPorts();
    if (result < 0)
        LogAssertion(MidiManagerSource::kPath, kLineListPortsFailed);
    return result;
}

LMidiManager::~LMidiManager() = default;

QZRESULT LMidiManager::ListPorts()
{
    // A null interface still replaces the old one, so GetMidiCommInterface and the port openers
    // fail afterwards.
    RCPtr<LMidiCommInterface> midiComm = CreateMidiCommInterface();
    RCPtr<LMidiCommInterface> previous; // released after the lock
    {
        ScopedMutexLock lock(&mMutex);
        previous = mMidiCommInterfaceRCPtr;
        mMidiCommInterfaceRCPtr = midiComm;
    }
    if (midiComm.Get() == nullptr)
        return kResultNoMemory;
    const std::shared_ptr<IMidiPortProvider> provider = GetMidiPortProvider();
    TraceDevices(provider->GetInputNames(), "MIDI input devices found:  %d", "  MIDI input device #%d:  %s");
    TraceDevices(provider->GetOutputNames(), "MIDI output devices found: %d", "  MIDI output device #%d: %s");
    return kResultOk;
}

// Builds three rows with empty port names. Each row's manufacturer id is read at call time.
Array<MidiPortProperties> LMidiManager::BuiltInRequiredPorts()
{
    Array<MidiPortProperties> rows;
    for (const BuiltInRow& builtIn : kBuiltInRows) {
        MidiPortProperties row;
        row.functionID = builtIn.functionID;
        row.functionIndex = builtIn.functionIndex;
        row.manufacturerID = GetUnitManufacturerID();
        row.productID = kUnitProductID;
        row.deviceID = builtIn.deviceID;
        row.inquiryDeviceID = kBuiltInInquiryDeviceID;
        row.trailingByte2 = builtIn.trailingByte2;
        rows.Append(row);
    }
    return rows;
}

QZRESULT LMidiManager::ResolveRequiredPorts()
{
    const std::shared_ptr<IMidiPortProvider> provider = GetMidiPortProvider();
    const StringArrayT<char, unsigned short> inputs = provider->GetInputNames();
    const StringArrayT<char, unsigned short> outputs = provider->GetOutputNames();
    Array<MidiPortProperties> rows = BuiltInRequiredPorts();

    // Collects the distinct inquiry ids and sorts them from highest to lowest. With the built-in
    // rows this leaves only 0x7F.
    std::vector<signed char> inquiryIDs;
    for (std::uint32_t i = 0; i < rows.GetCount(); ++i)
        if (std::find(inquiryIDs.begin(), inquiryIDs.end(), rows.GetAt(i).inquiryDeviceID) == inquiryIDs.end())
            inquiryIDs.push_back(rows.GetAt(i).inquiryDeviceID);
    std::sort(inquiryIDs.begin(), inquiryIDs.end(), [](signed char a, signed char b) { return a > b; });

    Array<MidiPortProperties> candidates;
    // Only inputs that also exist as outputs are asked, because one inquirer uses the same name
    // for both directions.
    for (std::uint32_t i = 0; i < inputs.GetCount(); ++i) {
        const String& device = inputs.GetAt(i);
        if (outputs.Find(device, true) < 0) {
            gDebugTracer.TraceLine(kMidiManagerProgress,
                "Skipping inquiry for input port \"%s\": no matching output port", device.GetCString());
            continue;
        }
        // Skips ports that some row already names.
        bool assigned = false;
        for (std::uint32_t r = 0; r < rows.GetCount(); ++r)
            assigned = assigned || rows.GetAt(r).inputPortName == device || rows.GetAt(r).outputPortName == device;
        if (assigned) {
            gDebugTracer.TraceLine(kMidiManagerProgress,
                "Skipping inquiry for input port \"%s\": port explicitly assigned", device.GetCString());
            continue;
        }
        // Tries each inquiry id in turn. The first accepted reply makes one candidate for this
        // port and ends the search, so each port yields at most one candidate.
        for (signed char inquiryID : inquiryIDs) {
            RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(device, device);
            MidiInquiryResult reply;
            // A send result alone is not enough; GetResult must also report an accepted reply.
            if (inquirer->Inquire(inquiryID, kInquiryAttempts, kInquiryWaitMs) >= 0 && inquirer->GetResult(reply) >= 0) {
                MidiPortProperties candidate;
                candidate.manufacturerID = reply.manufacturerID;
                candidate.productID = reply.productID;
                candidate.deviceID = reply.deviceID;
                candidate.fwVersion = reply.fwVersion;
                candidate.mfgData = reply.mfgData;
                candidate.inputPortName = device;
                candidate.outputPortName = device;
                candidates.Append(candidate);
                break;
            }
        }
    }

    // A row with no candidate sets the failure but does not stop resolving the others. All rows
    // are stored either way.
    QZRESULT result = kResultOk;
    for (std::uint32_t r = 0; r < rows.GetCount(); ++r) {
        MidiPortProperties& row = rows.GetAt(r);
        gDebugTracer.TraceLine(kMidiManagerProgress,
            "Checking required MIDI port: functionID=%d, functionIndex=%d, manufacturerID=%s, productID=0x%02X, "
            "deviceID=0x%02X, inputPortName=\"%s\", outputPortName=\"%s\"",
            row.functionID, row.functionIndex, BytesToHexString(row.manufacturerID, -1).GetCString(),
            static_cast<int>(row.productID), static_cast<int>(row.deviceID), row.inputPortName.GetCString(),
            row.outputPortName.GetCString());
        if (!row.inputPortName.IsEmpty() || !row.outputPortName.IsEmpty()) {
            gDebugTracer.TraceLine(
                kMidiManagerProgress, "  Port name explicitly specified, skipping automatic port detection");
            continue;
        }
        const MidiPortProperties* found = nullptr;
        // The first candidate in input-port order wins. For example, a reply with device id 0x10
        // and the unit's manufacturer and product ids fills function 1, index 0.
        for (std::uint32_t c = 0; c < candidates.GetCount() && found == nullptr; ++c) {
            const MidiPortProperties& candidate = candidates.GetAt(c);
            if (SameBytes(candidate.manufacturerID, row.manufacturerID) && candidate.productID == row.productID
                && candidate.deviceID == row.deviceID)
                found = &candidate;
        }
        if (found == nullptr) {
            gDebugTracer.TraceLine(kMidiManagerProgress, "  Could not find required MIDI ports");
            result = kResultFailed;
            continue;
        }
        gDebugTracer.TraceLine(kMidiManagerProgress,
            "  Found MIDI ports: inputPortName=\"%s\", outputPortName=\"%s\"",
            found->inputPortName.GetCString(), found->outputPortName.GetCString());
        // Only the names and the firmware version are copied; mfgData stays unset on the row.
        row.inputPortName = found->inputPortName;
        row.outputPortName = found->outputPortName;
        row.fwVersion = found->fwVersion;
    }

    // Published in one assignment under the lock, so readers see either the old table or the new
    // one.
    ScopedMutexLock lock(&mMutex);
    mRequiredPorts = rows;
    return result;
}

QZRESULT LMidiManager::GetMidiCommInterface(RCPtr<LMidiCommInterface>& out) const
{
    ScopedMutexLock lock(&mMutex);
    out = mMidiCommInterfaceRCPtr;
    return out.Get() != nullptr ? kResultOk : kResultFailed;
}

// Expects mMutex to be held by the caller. Returns the first row matching both ids, or -1.
std::int32_t LMidiManager::FindRow(std::int32_t functionID, std::int32_t functionIndex) const
{
    for (std::uint32_t i = 0; i < mRequiredPorts.GetCount(); ++i) {
        const MidiPortProperties& row = mRequiredPorts.GetAt(i);
        if (row.functionID == functionID && row.functionIndex == functionIndex)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

QZRESULT LMidiManager::GetPortProperties(std::int32_t functionID, std::int32_t functionIndex, MidiPortProperties& out) const
{
    ScopedMutexLock lock(&mMutex);
    const std::int32_t index = FindRow(functionID, functionIndex);
    if (index < 0)
        return kResultFailed;
    out = mRequiredPorts.GetAt(static_cast<std::uint32_t>(index));
    return kResultOk;
}

// The names are written even on failure, from a default-constructed row.
QZRESULT LMidiManager::GetPortNames(
    std::int32_t functionID, std::int32_t functionIndex, String& inputPortName, String& outputPortName) const
{
    MidiPortProperties row;
    const QZRESULT result = GetPortProperties(functionID, functionIndex, row);
    inputPortName = row.inputPortName;
    outputPortName = row.outputPortName;
    return result;
}

// The lookup result is dropped, so an unknown pair gives an empty name.
LMidiManager::String LMidiManager::GetInputPortName(std::int32_t functionID, std::int32_t functionIndex) const
{
    String input;
    String output;
    GetPortNames(functionID, functionIndex, input, output);
    return input;
}

LMidiManager::String LMidiManager::GetOutputPortName(std::int32_t functionID, std::int32_t functionIndex) const
{
    String input;
    String output;
    GetPortNames(functionID, functionIndex, input, output);
    return output;
}

QZRESULT LMidiManager::OpenCapturePort(const String& name, RCPtr<LRefCountedObject>& port)
{
    // An empty name is logged but still passed on to the interface.
    if (name.IsEmpty())
        LogAssertion(MidiManagerSource::kPath, MidiManagerSource::kLineCaptureEmptyName);
    RCPtr<LMidiCommInterface> midiComm;
    if (GetMidiCommInterface(midiComm) < 0) {
        LogAssertion(MidiManagerSource::kPath, kLineCaptureNoService);
        return kResultFailed;
    }
    return midiComm->OpenCapturePort(name, port);
}

QZRESULT LMidiManager::OpenRenderPort(const String& name, RCPtr<LRefCountedObject>& port)
{
    if (name.IsEmpty())
        LogAssertion(MidiManagerSource::kPath, MidiManagerSource::kLineRenderEmptyName);
    RCPtr<LMidiCommInterface> midiComm;
    if (GetMidiCommInterface(midiComm) < 0) {
        LogAssertion(MidiManagerSource::kPath, kLineRenderNoService);
        return kResultFailed;
    }
    return midiComm->OpenRenderPort(name, port);
}

// 1 only when the open succeeded and produced a port. The port reference is released on return.
std::int32_t LMidiManager::IsCapturePortAvailable(const String& name)
{
    RCPtr<LRefCountedObject> port;
    return OpenCapturePort(name, port) >= 0 && port.Get() != nullptr ? 1 : 0;
}

std::int32_t LMidiManager::IsRenderPortAvailable(const String& name)
{
    RCPtr<LRefCountedObject> port;
    return OpenRenderPort(name, port) >= 0 && port.Get() != nullptr ? 1 : 0;
}

// Disconnected is posted before connected, so listeners see the device drop and return.
void LMidiManager::SignalReconnect(const char* notificationId, const String& deviceName)
{
    PostMidiDeviceConnectionStatus(
        notificationId, deviceName, LMidiDeviceConnectionStatusChangedNotification::kDisconnected);
    PostMidiDeviceConnectionStatus(notificationId, deviceName, LMidiDeviceConnectionStatusChangedNotification::kConnected);
}

void LMidiManager::SignalInputDeviceReconnect(const String& deviceName)
{
    SignalReconnect(NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, deviceName);
}

void LMidiManager::SignalOutputDeviceReconnect(const String& deviceName)
{
    SignalReconnect(NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED, deviceName);
}

void LMidiManager::SignalInputPortReconnect(std::int32_t functionID, std::int32_t functionIndex)
{
    // An unresolved pair posts for an empty device name.
    SignalInputDeviceReconnect(GetInputPortName(functionID, functionIndex));
}

void LMidiManager::SignalOutputPortReconnect(std::int32_t functionID, std::int32_t functionIndex)
{
    SignalOutputDeviceReconnect(GetOutputPortName(functionID, functionIndex));
}

Array<MidiPortProperties> LMidiManager::GetRequiredPorts() const
{
    ScopedMutexLock lock(&mMutex);
    return mRequiredPorts;
}

// ---------------------------------------------------------------------------------------------
// Free functions

QZRESULT GetMidiPortProperties(std::int32_t functionID, std::int32_t functionIndex, MidiPortProperties& out)
{
    RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    return manager.Get() != nullptr ? manager->GetPortProperties(functionID, functionIndex, out) : kResultFailed;
}

QZRESULT GetMidiPortNames(std::int32_t functionID, std::int32_t functionIndex, StringT<char, unsigned short>& inputPortName,
    StringT<char, unsigned short>& outputPortName)
{
    RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    // Both names are cleared so callers never read stale values when there is no manager.
    if (manager.Get() == nullptr) {
        inputPortName.Empty();
        outputPortName.Empty();
        return kResultFailed;
    }
    return manager->GetPortNames(functionID, functionIndex, inputPortName, outputPortName);
}

StringT<char, unsigned short> GetMidiInputPortName(std::int32_t functionID, std::int32_t functionIndex)
{
    RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    return manager.Get() != nullptr ? manager->GetInputPortName(functionID, functionIndex) : StringT<char, unsigned short>();
}

StringT<char, unsigned short> GetMidiOutputPortName(std::int32_t functionID, std::int32_t functionIndex)
{
    RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    return manager.Get() != nullptr ? manager->GetOutputPortName(functionID, functionIndex) : StringT<char, unsigned short>();
}

// ---------------------------------------------------------------------------------------------
// Version matcher

QZRESULT LMidiMatchVersion::Create(RCPtr<LMidiMatchVersion>& out)
{
    out = RCPtr<LMidiMatchVersion>(new LMidiMatchVersion());
    return kResultOk;
}

// Accepts only messages longer than the prefix that begin with it. It keeps the bytes after the
// prefix except the last one. For example, a 3-byte prefix and an 8-byte message keep bytes 3 to
// 6. A later match overwrites the body and sets the event again.
void LMidiMatchVersion::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    ScopedMutexLock lock(&mMutex);
    const std::uint32_t prefixCount = mPrefix.GetCount();
    const std::uint32_t count = message.GetCount();
    if (count <= prefixCount)
        return;
    if (prefixCount > 0 && std::memcmp(message.GetData(), mPrefix.GetData(), prefixCount) != 0)
        return;
    mReplyBody.SetCount(0);
    for (std::uint32_t i = prefixCount; i + 1 < count; ++i)
        mReplyBody.Append(message[i]);
    mReplyReceived.Set();
}

// Each call opens and closes its own client with the matcher as receiver. The matcher's state is
// reset before sending, so only a reply to this request can signal.
std::int32_t LMidiMatchVersion::Match(const RCPtr<LMidiMatchVersion>& matcher,
    const StringT<char, unsigned short>& inputPortName, const StringT<char, unsigned short>& outputPortName,
    const MidiMessage& request, const Array<signed char>& prefix, Array<signed char>& reply)
{
    RCPtr<LMidiClient> client =
        LMidiClient::Create(inputPortName, outputPortName, RCPtr<LMidiClientCallbackReceiver>(matcher));
    client->Open();
    {
        ScopedMutexLock lock(&matcher->mMutex);
        matcher->mPrefix = prefix;
        matcher->mReplyBody.SetCount(0);
        matcher->mReplyReceived.Reset();
    }
    std::int32_t matched = 0;
    if (client->SendMessage(request) >= 0) {
        // Already signalled counts at once; otherwise it waits up to mReplyWaitMs. On no reply,
        // reply is left untouched and 0 is returned.
        if (matcher->mReplyReceived.IsSignalled() || matcher->mReplyReceived.Wait(matcher->mReplyWaitMs.load()) == 0) {
            ScopedMutexLock lock(&matcher->mMutex);
            reply = matcher->mReplyBody;
            matched = 1;
        }
    }
    client->Close();
    return matched;
}

template class Array<MidiPortProperties>;

} // namespace QZ
