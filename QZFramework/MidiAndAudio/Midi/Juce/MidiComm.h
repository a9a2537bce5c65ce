#pragma once
// The MIDI communication service: the framework's one access point to MIDI devices. It opens
// capture ports (MIDI inputs) and render ports (MIDI outputs) by device name through the installed
// MIDI port provider (MidiPortProvider.h), shares each open port among all its users, sends bytes on render
// ports, and hands every captured message to the registered MIDI clients whose filters accept it.
//
// Captured messages leave the provider's input thread at once: the capture callback only copies
// the bytes into the service's ring (CapturedMidiRing.h), with no lock, counted reference or
// allocation, and queues a pool job when none is pending. The service's own one-thread pool takes
// them out in capture order, makes each one a pooled payload and distributes it, so receivers
// never run on the input thread and run one message at a time; a burst costs one hand-over
// between threads rather than one per message. A message that finds the ring full is lost, as a
// full input buffer would lose it (GetLostCaptureCount). Clients register with the service itself
// for "NID_MIDI_DATA_CAPTURED"; the notification is made once per message, on the first client
// that accepts it, and delivered synchronously, last registered client first.
//
// Port handles are counted pointers to the ports' counted part; callers treat them as opaque and
// pass them back. A port is reused by every opening whose name is contained in its name (the last
// opened first), and closes when its last handle outside the service's lists goes.
//
// Locks: the port-list mutex guards both port lists and is held for a whole opening (the device
// open included) and for a port's removal; the filter-table mutex guards the filter entries and is
// held while a filter decides. Neither is held while a receiver runs, so a receiver may open ports,
// send, install filters and unregister. Sending takes no lock of the service. The port-name mutex
// guards the capture ports' names, which the pool thread looks up by port id (taken after the
// port-list mutex when a port closes); the capture callback takes no lock at all.

#include "QZFramework/MidiAndAudio/Midi/Juce/CapturedMidiRing.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"
#include "QZFramework/Utilities/Threading/Thread.h"
#include "QZFramework/Utilities/Threading/ThreadPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace QZ {

namespace MidiCommSource {
constexpr const char* kPath = "QZFramework/MidiAndAudio/Midi/Juce/MidiComm";
constexpr int kLineCapturePortNotInList = 171;
constexpr int kLineRenderPortNotInList = 184;
constexpr int kLineCaptureEmptyName = 209;
constexpr int kLineRenderEmptyName = 331;
} // namespace MidiCommSource

class LMidiComm;

// The payload of "NID_MIDI_DATA_CAPTURED": one captured message. Objects come from a process-wide
// block pool, so the pool thread takes no trip to the heap once the pool has warmed up.
class LMidiCaptureNotificationData : public virtual LRefCountedObject
{
public:
    LMidiCaptureNotificationData() = default;
    ~LMidiCaptureNotificationData() override = default;
    static void* operator new(std::size_t size);
    static void operator delete(void* block);
    // Blocks ever made and free (diagnostics and the allocation benchmark).
    static std::uint32_t GetPoolBlockCount();
    static std::uint32_t GetPoolFreeCount();

    // The id of the port that captured the message (GetCapturePortID of its handle).
    std::uint32_t mCapturePortID = 0;
    MidiMessage mMessage;
    StringT<char, unsigned short> mPortName;
    // Milliseconds of the provider's clock, truncated.
    std::uint32_t mTimeStamp = 0;
};

class LMidiCommInterface : public LNotificationDistributor
{
public:
    // A client's installed filter: the service's private copy (never null while the entry exists).
    struct MidiFilterEntry
    {
        LNotificationClient* client = nullptr; // identity only, no reference
        RCPtr<LIMidiFilter> filter;
    };

    ~LMidiCommInterface() override;

    // 0 with the port in out; 0x80000008 when the name is empty or no device of exactly that name
    // opens (out unchanged), or when the port reused under that name lost its device and cannot
    // reopen it (out set all the same). An open port of that name is shared, unless its last user
    // is letting go of it at that moment: then the caller gets a newly opened one.
    virtual QZRESULT OpenCapturePort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port) = 0;
    virtual QZRESULT OpenRenderPort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port) = 0;
    // 0 when sent; 0x80000003 for a null or non-render handle or no bytes; 0x80000008 when the port
    // has no open device. Any thread.
    virtual QZRESULT SendMidiMessage(const RCPtr<LRefCountedObject>& port, const IArray<signed char>& bytes) = 0;
    virtual QZRESULT SendMidiBuffer(const RCPtr<LRefCountedObject>& port, const RCPtr<LIBuffer>& buffer) = 0;

    // The id carried by the payloads of a capture port; 0 for anything else.
    virtual std::uint32_t GetCapturePortID(const RCPtr<LRefCountedObject>& port);
    // A copy of the client's installed filter, or null.
    virtual RCPtr<LIMidiFilter> GetMidiFilter(const RCPtr<LNotificationClient>& client);
    // Installs a copy of the filter for the client (null removes its entry). Returns 0.
    virtual QZRESULT SetMidiFilter(const RCPtr<LNotificationClient>& client, const RCPtr<LIMidiFilter>& filter);
    // Installed filters (diagnostics and tests).
    std::uint32_t GetFilterEntryCount();
    // Removes the client's entry by identity alone (a client in its destructor can no longer be
    // held by a counted pointer).
    void RemoveMidiFilterOf(const LNotificationClient* client);
    // Delivers the payload to every registered client whose filter accepts it. 1 when no client is
    // registered for "NID_MIDI_DATA_CAPTURED", else 0.
    virtual QZRESULT DistributeCapturedData(const RCPtr<LMidiCaptureNotificationData>& data);

private:
    // Called with the filter-table mutex held: the entry's index, or -1.
    std::int32_t FindFilterEntry(const LNotificationClient* client) const;
    bool IsAcceptedBy(const LNotificationClient* client, const MidiMessage& message);

    Array<MidiFilterEntry> mFilters;
    Mutex mFilterMutex;
};

// An open MIDI input, shared by everyone who opened it.
class LMidiCapturePort : public virtual LRefCountedObject, private IMidiInputReceiver
{
public:
    LMidiCapturePort(const StringT<char, unsigned short>& name, LMidiComm* service);
    // Stops and closes the device, tells the service that no message of this port follows, then
    // lets go of the service.
    ~LMidiCapturePort() override;
    // Leaves the service's list (the last handle outside it went).
    QZRESULT RemoveContainedReferences() override;

    const StringT<char, unsigned short>& GetName() const { return mName; }
    std::uint32_t GetPortID() const { return mPortID; }
    // Called with the port-list mutex held.
    bool IsConnected() const;
    bool OpenDevice();
    void CloseDevice();

private:
    // The provider's input thread: the bytes into the service's ring, no wait, no lock.
    void OnMidiInput(const unsigned char* bytes, std::uint32_t count, double timeStampSeconds) override;

    StringT<char, unsigned short> mName;
    RCPtr<LMidiComm> mServiceRCPtr;
    std::unique_ptr<IMidiInputDevice> mInput;
    // Distinct among open ports; the address of the port does not fit 32 bits on every machine.
    std::uint32_t mPortID;
};

// An open MIDI output, shared by everyone who opened it.
class LMidiRenderPort : public virtual LRefCountedObject
{
public:
    LMidiRenderPort(const StringT<char, unsigned short>& name, LMidiComm* service);
    ~LMidiRenderPort() override;
    QZRESULT RemoveContainedReferences() override;

    const StringT<char, unsigned short>& GetName() const { return mName; }
    bool IsConnected() const;
    bool OpenDevice();
    void CloseDevice();
    // 0 sent; 0x80000008 without an open device.
    QZRESULT Send(const void* bytes, std::uint32_t count);

private:
    StringT<char, unsigned short> mName;
    RCPtr<LMidiComm> mServiceRCPtr;
    // Senders on any thread meet a reopening on the opener's thread here.
    mutable std::mutex mOutputMutex;
    std::unique_ptr<IMidiOutputDevice> mOutput;
};

class LMidiComm : public LMidiCommInterface, public LThreadWorker
{
public:
    static RCPtr<LMidiComm> Create();
    LMidiComm();
    // Stops the pool (queued payloads are dropped, a running delivery is waited for).
    ~LMidiComm() override;

    QZRESULT OpenCapturePort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port) override;
    QZRESULT OpenRenderPort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port) override;
    QZRESULT SendMidiMessage(const RCPtr<LRefCountedObject>& port, const IArray<signed char>& bytes) override;
    QZRESULT SendMidiBuffer(const RCPtr<LRefCountedObject>& port, const RCPtr<LIBuffer>& buffer) override;
    // "LMidiComm": the pool names its worker thread after it at every hand-over, so the text is made
    // once and shared rather than formatted anew on the input thread.
    StringT<char, unsigned short> ToString() const override;
    // The pool thread: distributes the payload given, or (without one) every captured message
    // waiting in the ring, in capture order.
    int Run(const RCPtr<LRefCountedObject>& param) override;

    Mutex& GetPortListMutex() { return mPortListMutex; }
    // The capture ports' input threads: copies the message into the ring and queues a pool job to
    // distribute it unless one is pending. No lock, counted reference or allocation, except for
    // the job of a burst's first message.
    void CaptureMessage(std::uint32_t portID, std::uint32_t timeStamp, const unsigned char* bytes, std::uint32_t count);
    // A capture port's name, which the payloads of its id carry, from its creation until every
    // message it captured before RetireCapturePortName has been distributed.
    void AddCapturePortName(std::uint32_t portID, const StringT<char, unsigned short>& name);
    void RetireCapturePortName(std::uint32_t portID);
    // Messages lost because the ring was full, and the port names kept (diagnostics and tests).
    std::uint64_t GetLostCaptureCount() const { return mLostCaptures.load(std::memory_order_relaxed); }
    std::uint32_t GetCapturePortNameCount();
    // Removal of a port whose last outside handle went: 0, or 0x80000008 (asserted) when the port
    // is not in its list.
    QZRESULT RemoveCapturePort(LMidiCapturePort* port);
    QZRESULT RemoveRenderPort(LMidiRenderPort* port);
    std::uint32_t GetOpenCapturePortCount();
    std::uint32_t GetOpenRenderPortCount();

private:
    template <class Port>
    QZRESULT OpenPort(RCPtrArray<Port, 1u, 0u>& ports, const StringT<char, unsigned short>& name,
        RCPtr<LRefCountedObject>& out, int emptyNameLine);
    template <class Port>
    QZRESULT RemovePort(RCPtrArray<Port, 1u, 0u>& ports, Port* port, int notInListLine);
    QZRESULT SendBytes(const RCPtr<LRefCountedObject>& port, const void* bytes, std::uint32_t count);
    // The pool thread: distributes what the ring holds until it is empty and no job is pending.
    void DistributeCaptured();
    const StringT<char, unsigned short>& CapturePortName(std::uint32_t portID);
    void ForgetRetiredPortNames();

    RCPtrArray<LMidiCapturePort, 1u, 0u> mCapturePorts;
    RCPtrArray<LMidiRenderPort, 1u, 0u> mRenderPorts;
    RCPtr<LThreadPool> mThreadPoolRCPtr;
    Mutex mPortListMutex;
    // Captured messages waiting for the pool thread, and whether a job to distribute them is
    // queued or running.
    CapturedMidiRing mCaptured;
    std::atomic<bool> mDrainQueued{false};
    std::atomic<std::uint64_t> mLostCaptures{0};
    // The capture ports' names by id; a retired entry goes once the ring's read position has
    // passed the position claimed when its port closed.
    struct CapturePortNameEntry
    {
        std::uint32_t portID;
        StringT<char, unsigned short> name;
        bool retired;
        std::uint64_t retiredAt;
    };
    Mutex mPortNameMutex;
    std::vector<CapturePortNameEntry> mPortNames;
    std::atomic<std::uint32_t> mRetiredPortNames{0};
    // The pool thread's last name lookup.
    std::uint32_t mLastPortID = 0;
    StringT<char, unsigned short> mLastPortName;
};

// A new service, as its interface (the MIDI manager makes one).
RCPtr<LMidiCommInterface> CreateMidiCommInterface();

} // namespace QZ
