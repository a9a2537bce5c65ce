// The stand-in device-control client library (see DeviceControlStandIn.h for what it does). It is
// built as a shared library from this file, the framework's Variant and the parameter containers,
// so that both sides of the entry points agree on the packed layout; only the entry points and the
// control functions are exported.

#include "DeviceControlClient/Inc/DeviceControlClientLibrary.h"
#include "DeviceControlClient/Inc/ParamContainers.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::ParamDescriptor;
using QZ::ParamValue;
using QZ::ParamValues;
using QZ::Variant;

// A null argument records no bytes; otherwise the string is sized by GetPackedSize and the packed
// item written into it in place.
std::string PackedBytes(const Variant* v)
{
    if (v == nullptr)
        return std::string();
    std::string bytes(v->GetPackedSize(), '\0');
    v->WritePacked(&bytes[0], static_cast<unsigned>(bytes.size()));
    return bytes;
}

template <typename T>
std::string RawBytes(const T& value)
{
    // Copies the object as it lies in memory, so counts and flags are logged in host byte order:
    // four bytes for a uint32 count, one for the flag byte.
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Every field is guarded by mLock. The worker thread started by Connect takes lists from mPending
// and passes each to the stored callback. The methods that answer requests or echo writes collect
// under the lock and call Deliver only after releasing it, because Deliver locks mLock itself and
// std::mutex is not recursive.
class StandIn
{
public:
    // Joins the worker before the members go away; destroying a still-joinable std::thread calls
    // std::terminate.
    ~StandIn() { StopThread(); }

    // Records the call; returns true with the forced result when the entry point is set to fail.
    bool Enter(const char* name, const std::string& bytes, std::int32_t& forced)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The call is logged before the failure lookup, so forced calls still show in the log and
        // in CountCalls.
        mCalls.push_back({name, bytes});
        const auto failure = mFailures.find(name);
        if (failure == mFailures.end())
            return false;
        forced = failure->second;
        return true;
    }

    void Reset()
    {
        // StopThread comes before the lock because it takes mLock itself; the connection, queued
        // lists and worker end with it.
        StopThread();
        std::lock_guard<std::mutex> guard(mLock);
        mTable = ParamValues();
        mFailures.clear();
        mCalls.clear();
        mRemoteDevices.Clear();
        mRemoteResult = 0;
        mAvailable = false;
        mEcho = false;
        mLastFlag = 0;
    }

    void SetParam(const ParamDescriptor& descriptor, const Variant& value)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTable.Set(descriptor, value);
    }

    std::int32_t GetParam(const ParamDescriptor& descriptor, Variant& value)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Any nonzero result from Find becomes kNotInTable, so callers see one miss value.
        return mTable.Find(descriptor, value) == 0 ? 0 : QZSim::kNotInTable;
    }

    std::int32_t WriteParam(const ParamDescriptor& descriptor, const Variant& value)
    {
        bool echo = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mTable.Set(descriptor, value);
            // The echo flag is read under the lock and the delivery made after it. A write while
            // disconnected still succeeds: Deliver's -1 is ignored and nothing is echoed.
            echo = mEcho;
        }
        if (echo) {
            ParamValues list;
            const ParamValue written(descriptor, value);
            list.Assign(&written, 1);
            Deliver(list);
        }
        return 0;
    }

    // The table's entries whose id lies in [first, first + count).
    void AnswerRange(std::int32_t first, std::int32_t count)
    {
        std::vector<ParamValue> found;
        {
            std::lock_guard<std::mutex> guard(mLock);
            for (unsigned i = 0; i < mTable.GetListEntryCount(); ++i) {
                ParamValue entry;
                // The test is done in 64 bits so first + count cannot wrap: first 2147483646 with
                // count 5 bounds at 2147483651, not at a negative number. A count of zero or less
                // matches nothing.
                if (mTable.GetEntry(i, entry) == 0 && entry.mID >= first &&
                    std::int64_t(entry.mID) < std::int64_t(first) + count)
                    found.push_back(entry);
            }
        }
        DeliverEntries(found);
    }

    void AnswerDescriptors(const QZ::ParamDescriptors& descriptors)
    {
        std::vector<ParamValue> found;
        {
            std::lock_guard<std::mutex> guard(mLock);
            for (unsigned i = 0; i < descriptors.GetListEntryCount(); ++i) {
                ParamValue entry;
                // GetDescriptor fills the descriptor part of entry and Find fills its value from
                // the table; descriptors the table lacks are skipped without error.
                if (descriptors.GetDescriptor(i, entry) == 0 && mTable.Find(entry, entry.mValue) == 0)
                    found.push_back(entry);
            }
        }
        DeliverEntries(found);
    }

    std::int32_t Connect(const Variant& device, VOMR_ParamValuesCallback callback, void* context)
    {
        // Stopping an earlier worker first keeps a second connect from assigning over a joinable
        // std::thread, which would call std::terminate.
        StopThread();
        std::lock_guard<std::mutex> guard(mLock);
        mDevice = device;
        mCallback = callback;
        mContext = context;
        mConnected = true;
        mStop = false;
        // The new thread blocks on mLock until Connect returns, so it sees all four fields set.
        mThread = std::thread([this] { Loop(); });
        return 0;
    }

    std::int32_t Disconnect()
    {
        StopThread();
        return 0;
    }

    bool IsConnected()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mConnected;
    }

    // Queues one list for the thread: -1 when not connected.
    std::int32_t Deliver(const Variant& list)
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mConnected)
            return -1;
        mPending.push_back(list);
        // notify_all because both Loop and WaitIdle wait on mWake.
        mWake.notify_all();
        return 0;
    }

    bool WaitIdle(std::uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mLock);
        // Idle means nothing queued and no callback running; without mBusy, a list already popped
        // but still inside the callback would read as done. While disconnected it is idle at once;
        // false means the timeout came first.
        return mWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mPending.empty() && !mBusy; });
    }

    std::int32_t FindRemote(Variant* devices, std::uint8_t flag)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The flag is kept even when devices is null.
        mLastFlag = flag;
        if (devices != nullptr)
            *devices = mRemoteDevices;
        return mRemoteResult;
    }

    void SetRemoteDevices(const Variant& devices, std::int32_t result)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRemoteDevices = devices;
        mRemoteResult = result;
    }

    void FillDeviceInfo(unsigned char* info)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // info must hold kDeviceInfoSize bytes; all are set to one pattern and only the
        // availability byte then follows mAvailable.
        std::memset(info, 0x5A, kDeviceInfoSize);
        info[kDeviceInfoAvailableOffset] = mAvailable ? 1 : 0;
    }

    void FailCall(const char* name, std::int32_t result)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A null name clears every forced failure; setting a name again replaces its result.
        if (name == nullptr)
            mFailures.clear();
        else
            mFailures[name] = result;
    }

    void SetAvailable(bool available)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAvailable = available;
    }

    void SetEcho(bool echo)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mEcho = echo;
    }

    std::uint32_t CallCount()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return static_cast<std::uint32_t>(mCalls.size());
    }

    // One pass under the lock: a test counting often over a long log stays cheap.
    std::uint32_t CountCalls(const char* name)
    {
        std::lock_guard<std::mutex> guard(mLock);
        std::uint32_t n = 0;
        for (const auto& call : mCalls)
            n += name != nullptr && call.first == name ? 1u : 0u;
        return n;
    }

    int GetCall(std::uint32_t index, char* name, std::uint32_t room, Variant* bytes)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // room 0 is rejected before anything is written; longer names are cut to room - 1
        // characters and always terminated.
        if (index >= mCalls.size() || room == 0)
            return -1;
        std::strncpy(name, mCalls[index].first.c_str(), room - 1);
        name[room - 1] = '\0';
        if (bytes != nullptr)
            bytes->SetData(mCalls[index].second.data(), static_cast<unsigned>(mCalls[index].second.size()));
        return 0;
    }

    bool IsThreadRunning()
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Stays true from Connect until StopThread moves the thread out.
        return mThread.joinable();
    }

    std::uint32_t LastFlag()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mLastFlag;
    }

    // Stops and joins the thread; the connection ends with it (undelivered lists are dropped).
    void StopThread()
    {
        // The thread is moved out under the lock and joined after it is released, because Loop
        // must take mLock again to see mStop; joining while holding it would never end. A second
        // call finds no thread and returns.
        std::thread thread;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mStop = true;
            mConnected = false;
            mPending.clear();
            mWake.notify_all();
            thread = std::move(mThread);
        }
        if (thread.joinable())
            thread.join();
    }

private:
    void DeliverEntries(const std::vector<ParamValue>& entries)
    {
        // A request matching no entries produces no callback.
        if (entries.empty())
            return;
        ParamValues list;
        list.Assign(entries.data(), static_cast<unsigned>(entries.size()));
        Deliver(list);
    }

    void Loop()
    {
        // The lock is held except around the callback. The list and callback are copied first, so
        // the callback may call entry points, which take mLock, without deadlock. mStop is checked
        // before the queue, so lists still queued are dropped.
        std::unique_lock<std::mutex> lock(mLock);
        for (;;) {
            mWake.wait(lock, [this] { return mStop || !mPending.empty(); });
            if (mStop)
                return;
            const Variant list = mPending.front();
            mPending.pop_front();
            const VOMR_ParamValuesCallback callback = mCallback;
            void* const context = mContext;
            mBusy = true;
            lock.unlock();
            if (callback != nullptr)
                callback(context, nullptr, &list);
            lock.lock();
            mBusy = false;
            mWake.notify_all();
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    ParamValues mTable;
    // Entry-point name to the result it is forced to return.
    std::map<std::string, std::int32_t> mFailures;
    // Name and argument bytes of each call in call order; only Reset empties it.
    std::vector<std::pair<std::string, std::string>> mCalls;
    Variant mRemoteDevices;
    std::int32_t mRemoteResult = 0;
    bool mAvailable = false;
    bool mEcho = false;
    std::uint32_t mLastFlag = 0;
    Variant mDevice;
    VOMR_ParamValuesCallback mCallback = nullptr;
    void* mContext = nullptr;
    bool mConnected = false;
    bool mStop = false;
    // True while a popped list's callback runs outside the lock.
    bool mBusy = false;
    std::deque<Variant> mPending;
    std::thread mThread;
};

StandIn& Get()
{
    // Created on the first call; every entry point and control function shares it.
    static StandIn standIn; // destroyed (thread joined) when the library is unloaded
    return standIn;
}

// Records the call and returns the forced result, if any, from the calling entry point.
#define STANDIN_ENTER(name, bytes)               \
    do {                                         \
        std::int32_t forced = 0;                 \
        if (Get().Enter((name), (bytes), forced)) \
            return forced;                       \
    } while (false)

ParamDescriptor Unpack(const Variant* packed)
{
    ParamDescriptor descriptor;
    // A null descriptor gives a default one, which is then looked up or set like any other.
    if (packed != nullptr)
        descriptor.FromPacked(*packed);
    return descriptor;
}

} // namespace

extern "C" {

std::int32_t VOMR_FindDevices(void*, void*, void*)
{
    // Only logged; its arguments are ignored.
    STANDIN_ENTER("VOMR_FindDevices", std::string());
    return 0;
}

std::int32_t VOMR_FindRemoteDevices(const GUID* guids, std::uint32_t count, Variant* devices, std::uint8_t flag)
{
    // count GUIDs are logged, then 4 count bytes and 1 flag byte: two GUIDs give 2 * sizeof(GUID)
    // + 5 bytes. With null guids only count and flag are logged.
    std::string bytes = guids != nullptr ? std::string(reinterpret_cast<const char*>(guids), count * sizeof(GUID)) : "";
    STANDIN_ENTER("VOMR_FindRemoteDevices", bytes + RawBytes(count) + RawBytes(flag));
    return Get().FindRemote(devices, flag);
}

std::int32_t VOMR_ConnectDevice(const Variant* device, VOMR_ParamValuesCallback callback, void* context)
{
    STANDIN_ENTER("VOMR_ConnectDevice", PackedBytes(device));
    // A null device connects with an empty Variant.
    return Get().Connect(device != nullptr ? *device : Variant(), callback, context);
}

std::int32_t VOMR_RequestParamRanges(const Variant* device, const Variant* ranges)
{
    STANDIN_ENTER("VOMR_RequestParamRanges", PackedBytes(device) + PackedBytes(ranges));
    // A forced result comes first; otherwise -1 while not connected.
    if (!Get().IsConnected())
        return -1;
    QZ::ParamRanges list;
    if (ranges != nullptr)
        static_cast<Variant&>(list) = *ranges;
    std::int32_t first = 0, count = 0;
    // Ranges are read until GetRange fails, each answered as its own delivery: ranges (10,3) and
    // (20,1) that both hit entries give two callbacks.
    for (unsigned i = 0; list.GetRange(i, first, count) == 0; ++i)
        Get().AnswerRange(first, count);
    return 0;
}

std::int32_t VOMR_RequestParamValues(const Variant* device, const Variant* descriptors)
{
    STANDIN_ENTER("VOMR_RequestParamValues", PackedBytes(device) + PackedBytes(descriptors));
    if (!Get().IsConnected())
        return -1;
    QZ::ParamDescriptors list;
    if (descriptors != nullptr)
        static_cast<Variant&>(list) = *descriptors;
    // All descriptors are answered together in a single delivery.
    Get().AnswerDescriptors(list);
    return 0;
}

std::int32_t VOMR_GetParamRanges(const Variant* device, void*, void*)
{
    STANDIN_ENTER("VOMR_GetParamRanges", PackedBytes(device));
    return 0;
}

std::int32_t VOMR_GetParamValues(const Variant* device, void*, void*)
{
    STANDIN_ENTER("VOMR_GetParamValues", PackedBytes(device));
    return 0;
}

std::int32_t VOMR_GetParamValue(const Variant* device, const Variant* descriptor, Variant* value)
{
    STANDIN_ENTER("VOMR_GetParamValue", PackedBytes(device) + PackedBytes(descriptor));
    Variant found;
    // value is assigned whenever non-null, even when the result is kNotInTable.
    const std::int32_t result = Get().GetParam(Unpack(descriptor), found);
    if (value != nullptr)
        *value = found;
    return result;
}

std::int32_t VOMR_SetParamValue(const Variant* device, const Variant* descriptor, const Variant* value)
{
    STANDIN_ENTER("VOMR_SetParamValue", PackedBytes(device) + PackedBytes(descriptor) + PackedBytes(value));
    // A null value stores an empty Variant.
    return Get().WriteParam(Unpack(descriptor), value != nullptr ? *value : Variant());
}

std::int32_t VOMR_SetParamValues(const Variant* device, void*)
{
    STANDIN_ENTER("VOMR_SetParamValues", PackedBytes(device));
    return 0;
}

std::int32_t VOMR_DisconnectDevice(const Variant* device)
{
    STANDIN_ENTER("VOMR_DisconnectDevice", PackedBytes(device));
    return Get().Disconnect();
}

std::int32_t VOMR_IsDeviceConnected(const Variant* device)
{
    STANDIN_ENTER("VOMR_IsDeviceConnected", PackedBytes(device));
    // 0 means connected, 1 not connected.
    return Get().IsConnected() ? 0 : 1;
}

#ifndef QZ_STANDIN_WITHOUT_DEVICE_INFO
std::int32_t VOMR_GetDeviceInfo(const Variant* device, unsigned char* info)
{
    STANDIN_ENTER("VOMR_GetDeviceInfo", PackedBytes(device));
    // A null info is logged, then rejected with -1.
    if (info == nullptr)
        return -1;
    Get().FillDeviceInfo(info);
    return 0;
}
#endif

#ifndef QZ_STANDIN_WITHOUT_RELEASE_ALL
std::int32_t VOMR_ReleaseAll()
{
    STANDIN_ENTER("VOMR_ReleaseAll", std::string());
    // Ends the connection and drops queued lists; the table and call log remain.
    Get().StopThread();
    return 0;
}
#endif

// Control functions (tests only).

void DCSim_Reset() { Get().Reset(); }

void DCSim_SetParam(const Variant* descriptor, const Variant* value)
{
    Get().SetParam(Unpack(descriptor), value != nullptr ? *value : Variant());
}

// entryPoint must match the name an entry point logs, such as "VOMR_SetParamValue"; null clears
// all.
void DCSim_FailCall(const char* entryPoint, std::int32_t result) { Get().FailCall(entryPoint, result); }

void DCSim_SetRemoteDevices(const Variant* devices, std::int32_t result)
{
    Get().SetRemoteDevices(devices != nullptr ? *devices : Variant(), result);
}

void DCSim_SetDeviceAvailable(int available) { Get().SetAvailable(available != 0); }

void DCSim_SetEchoWrites(int echo) { Get().SetEcho(echo != 0); }

// -1 when not connected; otherwise the list is queued for the worker.
std::int32_t DCSim_SendValues(const Variant* values) { return Get().Deliver(values != nullptr ? *values : Variant()); }

// 0 when idle within the timeout, -1 otherwise.
int DCSim_WaitIdle(std::uint32_t timeoutMs) { return Get().WaitIdle(timeoutMs) ? 0 : -1; }

std::uint32_t DCSim_GetCallCount() { return Get().CallCount(); }

std::uint32_t DCSim_CountCalls(const char* name) { return Get().CountCalls(name); }

int DCSim_GetCall(std::uint32_t index, char* name, std::uint32_t nameRoom, Variant* bytes)
{
    return Get().GetCall(index, name, nameRoom, bytes);
}

int DCSim_IsThreadRunning() { return Get().IsThreadRunning() ? 1 : 0; }

std::uint32_t DCSim_GetLastFlag() { return Get().LastFlag(); }

} // extern "C"
