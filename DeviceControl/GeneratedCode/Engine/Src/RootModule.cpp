#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

using namespace RootModuleTexts;
using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

namespace {

std::uint64_t RootModuleSteadyMilliseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// A sub-key as a trace shows it: its text, its number, or "none".
std::string RootModuleSubKeyText(const Variant& subKey)
{
    if (subKey.GetType() == Variant::T_NONE)
        return "none";
    if (subKey.GetType() == Variant::T_STRING)
        return subKey.GetString();
    return std::to_string(subKey.GetInt64());
}

} // namespace

struct LRootModule::Private
{
    // A value written to the unit, and when.
    struct Write
    {
        Variant mValue;
        std::uint64_t mWrittenMs;
    };
    // The writes of one parameter that wait for their report, oldest first.
    struct PendingParam
    {
        std::int32_t mID;
        Variant mSubKey;
        std::deque<Write> mWrites;
    };

    QZ::Mutex mMutex; // recursive
    // The one-entry array every change report hands to the owner.
    QZ::Array<QZ::ParamValue> mChanges;
    // Guarded by mMutex; only parameters with a write waiting are listed.
    std::vector<PendingParam> mPending;
    MillisecondClock mClock = &RootModuleSteadyMilliseconds;

    // Forgets the writes that have waited too long, and the parameters left with none.
    void ForgetExpired(std::uint64_t now)
    {
        for (PendingParam& param : mPending)
            while (!param.mWrites.empty() && now - param.mWrites.front().mWrittenMs >= kPendingWriteLifetimeMs)
                param.mWrites.pop_front();
        mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                           [](const PendingParam& param) { return param.mWrites.empty(); }),
            mPending.end());
    }
    // A new or lost link leaves no write waiting: what the unit holds is what it reports next.
    void ForgetAll() { mPending.clear(); }
    std::vector<PendingParam>::iterator Find(const ParamDescriptor& descriptor)
    {
        return std::find_if(mPending.begin(), mPending.end(), [&](const PendingParam& param) {
            return param.mID == descriptor.mID && param.mSubKey == descriptor.mSubKey;
        });
    }
};

LRootModule::LRootModule(bool offline)
    : mChangeCallback(nullptr)
    , mChangeCallbackData(nullptr)
    , mPrivate(new Private())
{
    mOffline = offline;
    mPrivate->mChanges.SetCount(1);
}

LRootModule::~LRootModule()
{
    // A root that was never attached has no interface to stop.
    if (mDeviceCommunicationRCPtr) {
        mDeviceCommunicationRCPtr->SetReceivingEnabled(false);
        mDeviceCommunicationRCPtr->DisconnectDevice();
    }
    delete mPrivate;
}

RCPtr<LRootModule> LRootModule::Create(bool offline)
{
    RCPtr<LRootModule> root(new LRootModule(offline));
    root->CreateChildModules();
    return root;
}

void LRootModule::CreateChildModules()
{
    mDeviceRCPtr = LDevice::Create();
}

std::int32_t LRootModule::AttachDeviceCommunication(ChangeCallback callback, void* userData,
    const RCPtr<LParamCache>& cache, const RCPtr<LDeviceCommunicationInterface>& device, std::int32_t firstParamID)
{
    mChangeCallback = callback;
    mChangeCallbackData = userData;
    mParamCacheRCPtr = cache;
    mDeviceCommunicationRCPtr = device;
    Init(nullptr, firstParamID, 0);
    if (mParamCacheRCPtr) {
        for (std::uint32_t i = 0; i < kParamCount; ++i) {
            const std::int32_t id = firstParamID + static_cast<std::int32_t>(i);
            const RCPtr<LParameterizedModule> module = FindModule(id);
            if (module)
                mParamCacheRCPtr->SetValue(ParamDescriptor(static_cast<std::int32_t>(i)), module->GetInitialParamValue(id),
                    false);
        }
        mParamCacheRCPtr->Reserved();
    }
    if (mDeviceCommunicationRCPtr) {
        mDeviceCommunicationRCPtr->SetReceiver(this);
        mDeviceCommunicationRCPtr->SetReceivingEnabled(true);
        mDeviceCommunicationRCPtr->Start();
    }
    return QZ::kResultOk;
}

void LRootModule::SetClock(MillisecondClock clock)
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    mPrivate->mClock = clock != nullptr ? clock : &RootModuleSteadyMilliseconds;
}

std::int32_t LRootModule::DetachDeviceCommunication()
{
    if (mDeviceCommunicationRCPtr)
        mDeviceCommunicationRCPtr->SetReceivingEnabled(false);
    return QZ::kResultOk;
}

std::int32_t LRootModule::ConnectDevice(const Variant& device)
{
    if (!mDeviceCommunicationRCPtr) {
        mOffline = true;
        return QZ::kResultFailed;
    }
    mDeviceCommunicationRCPtr->DisconnectDevice();
    const std::int32_t result = mDeviceCommunicationRCPtr->ConnectDevice(device);
    ForgetPendingWrites();
    if (result < 0) {
        mOffline = true;
        return result;
    }
    mOffline = false;
    mDeviceCommunicationRCPtr->RequestParamRanges(QZ::ParamRanges(mFirstParamID, static_cast<std::int32_t>(kParamCount)));
    mDeviceCommunicationRCPtr->RequestParamValue(ParamDescriptor(kDeviceTextID));
    return result;
}

std::int32_t LRootModule::DisconnectDevice()
{
    // The interface is disconnected without the root's mutex: its delivery thread may be waiting
    // for that mutex with a list of the link that goes.
    const std::int32_t result = mDeviceCommunicationRCPtr ? mDeviceCommunicationRCPtr->DisconnectDevice()
                                                          : static_cast<std::int32_t>(QZ::kResultFailed);
    ForgetPendingWrites();
    return result;
}

void LRootModule::ForgetPendingWrites()
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    mPrivate->ForgetAll();
}

void LRootModule::OnParamValueChanged(const ParamDescriptor& descriptor, const Variant& value)
{
    QZ::ParamValue& change = mPrivate->mChanges.GetAt(0);
    change.mID = descriptor.mID;
    change.mSubKey = descriptor.mSubKey;
    change.mValue = value;
    if (mChangeCallback != nullptr)
        mChangeCallback(mChangeCallbackData, &mPrivate->mChanges);
}

void LRootModule::ReportParamValues(const QZ::Array<QZ::ParamValue>& values)
{
    if (mChangeCallback != nullptr)
        mChangeCallback(mChangeCallbackData, &values);
}

RCPtr<LDeviceCommunicationInterface> LRootModule::GetDeviceCommunicationInterface()
{
    return mDeviceCommunicationRCPtr;
}

RCPtr<LParamCache> LRootModule::GetParamCache()
{
    return mParamCacheRCPtr;
}

RCPtr<IDevice> LRootModule::GetDevice()
{
    return RCPtr<IDevice>(mDeviceRCPtr);
}

std::int32_t LRootModule::SetDeviceParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    if (descriptor.mID == LDeviceCommunicationInterface::kEchoID) {
        // The interface answers through ReceiveParamValues on this thread, under this mutex.
        if (!mDeviceCommunicationRCPtr)
            return 1;
        return mDeviceCommunicationRCPtr->EchoConnectionState(value.GetInt64()) != 0 ? 0 : 1;
    }
    // Device-level ids and offline writes are not reported back by the unit: nothing to remember.
    const std::uint32_t index = static_cast<std::uint32_t>(descriptor.mID - mFirstParamID);
    if (mOffline || descriptor.mID < 0 || index >= kParamCount)
        return IRootModule::SetDeviceParamValue(descriptor, value);

    Variant before;
    if (mParamCacheRCPtr)
        mParamCacheRCPtr->GetValue(ParamDescriptor(static_cast<std::int32_t>(index), descriptor.mSubKey), before);
    // Remembered before the unit is written: its report may be queued at once (it is taken in
    // only once this write has let go of the mutex).
    const std::uint64_t now = mPrivate->mClock();
    mPrivate->ForgetExpired(now);
    auto param = mPrivate->Find(descriptor);
    if (param == mPrivate->mPending.end())
        param = mPrivate->mPending.insert(mPrivate->mPending.end(), Private::PendingParam{descriptor.mID, descriptor.mSubKey, {}});
    param->mWrites.push_back({value, now});

    const std::int32_t result = IRootModule::SetDeviceParamValue(descriptor, value);
    param = mPrivate->Find(descriptor);
    if (result >= 0) {
        // Only an accepted write pushes the oldest out: a refused one leaves the unit's pending
        // writes as they were.
        if (param != mPrivate->mPending.end() && param->mWrites.size() > kPendingWritesPerParam)
            param->mWrites.pop_front();
        return result;
    }
    // Refused: the unit keeps its value and reports nothing for this write.
    if (param != mPrivate->mPending.end()) {
        param->mWrites.pop_back();
        if (param->mWrites.empty())
            mPrivate->mPending.erase(param);
    }
    QZ::gDebugTracer.TraceLine(1, kTraceWriteRefused, descriptor.mID, RootModuleSubKeyText(descriptor.mSubKey).c_str(),
        static_cast<unsigned>(result));
    RestoreCachedValue(descriptor, before);
    return result;
}

void LRootModule::RestoreCachedValue(const ParamDescriptor& descriptor, const Variant& before)
{
    if (!mParamCacheRCPtr)
        return;
    // Straight into the cache: the value before may be the empty one that a write through the
    // tree would not store.
    const ParamDescriptor slot(descriptor.mID - mFirstParamID, descriptor.mSubKey);
    Variant now;
    mParamCacheRCPtr->GetValue(slot, now);
    if (now == before)
        return;
    mParamCacheRCPtr->SetValue(slot, before, true);
    OnParamValueChanged(descriptor, before);
}

bool LRootModule::TakeReport(const ParamDescriptor& descriptor, const Variant& value)
{
    mPrivate->ForgetExpired(mPrivate->mClock());
    const auto param = mPrivate->Find(descriptor);
    if (param == mPrivate->mPending.end())
        return true;
    std::deque<Private::Write>& writes = param->mWrites;
    // The oldest write with this value: reports come in the order of the writes, so an older
    // write of the same value is the one reported first.
    const auto written =
        std::find_if(writes.begin(), writes.end(), [&](const Private::Write& write) { return write.mValue == value; });
    if (written == writes.end()) {
        // The unit's own change: what was written before no longer tells anything.
        mPrivate->mPending.erase(param);
        return true;
    }
    writes.erase(writes.begin(), written + 1);
    if (!writes.empty())
        return false; // late: a newer write waits for its own report
    // The newest write confirmed: the cache holds it already (unless a module changed it since).
    mPrivate->mPending.erase(param);
    return true;
}

std::int32_t LRootModule::GetDeviceParamValue(const ParamDescriptor& descriptor, Variant& value)
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    if (descriptor.mID < 0) {
        if (!mDeviceCommunicationRCPtr) {
            value.Clear();
            return QZ::kResultFailed;
        }
        return mDeviceCommunicationRCPtr->GetParamValue(descriptor, value);
    }
    QZ_ASSERT(static_cast<std::uint32_t>(descriptor.mID - mFirstParamID) < kParamCount,
        RootModuleTexts::kSourcePath, kLineReadOutsideTree);
    return IRootModule::GetDeviceParamValue(descriptor, value);
}

std::int32_t LRootModule::WriteSpecialParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    if (!mDeviceCommunicationRCPtr)
        return QZ::kResultFailed;
    return mDeviceCommunicationRCPtr->SetParamValue(descriptor, value);
}

std::int32_t LRootModule::ForwardParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    return SetParamValueCached(descriptor, value);
}

Variant LRootModule::QueryParamValue(const ParamDescriptor& descriptor)
{
    return GetCachedParamValue(descriptor);
}

std::int32_t LRootModule::SetParamValueCached(const ParamDescriptor& descriptor, const Variant& value)
{
    const std::uint32_t index = static_cast<std::uint32_t>(descriptor.mID - mFirstParamID);
    if (index >= kParamCount) {
        QZ::LogAssertion(RootModuleTexts::kHeaderPath, kLineCachedOutsideTree);
        return -1;
    }
    const ParamDescriptor slot(static_cast<std::int32_t>(index), descriptor.mSubKey);
    Variant cached;
    if (mParamCacheRCPtr)
        mParamCacheRCPtr->GetValue(slot, cached);
    // Same type and same bytes; another type code is a change, and a NaN never equals itself.
    if (value == cached)
        return QZ::kResultOk;
    if (value.GetType() == Variant::T_NONE) {
        QZ::gDebugTracer.TraceLine(1, kTraceNoneValue, descriptor.mID);
        return QZ::kResultOk;
    }
    if (mParamCacheRCPtr)
        mParamCacheRCPtr->SetValue(slot, value, true);
    OnParamValueChanged(descriptor, value);
    return QZ::kResultOk;
}

Variant LRootModule::GetCachedParamValue(const ParamDescriptor& descriptor)
{
    Variant value;
    const ParamDescriptor slot(descriptor.mID - mFirstParamID, descriptor.mSubKey);
    if (!mParamCacheRCPtr || mParamCacheRCPtr->GetValue(slot, value) < 0) {
        QZ::LogAssertion(RootModuleTexts::kHeaderPath, kLineCacheRefused);
        return Variant();
    }
    return value;
}

std::int32_t LRootModule::ReceiveParamValues(const QZ::ParamValues& values)
{
    QZ::ScopedMutexLock lock(&mPrivate->mMutex);
    const unsigned count = values.GetType() == Variant::T_ARRAY ? values.GetListEntryCount() : 0u;
    for (unsigned i = 0; i < count; ++i) {
        Variant item;
        values.GetArrayItem(i, item);
        ParamDescriptor descriptor(-1);
        Variant value;
        if (item.GetType() == Variant::T_ARRAY && item.GetListEntryCount() == 3) {
            Variant id;
            item.GetArrayItem(0, value);
            item.GetArrayItem(1, id);
            item.GetArrayItem(2, descriptor.mSubKey);
            descriptor.mID = id.GetInt32();
        }
        RCPtr<LParameterizedModule> module;
        if (IsSpecialParamID(descriptor.mID)) {
            module = FindSpecialParamModule(descriptor.mID);
        } else if (descriptor.mID < 0) {
            if (descriptor.mID == LDeviceCommunicationInterface::kConnectedID) {
                // The library tells that the link came up or went: no write waits across it.
                mPrivate->ForgetAll();
                if (value.GetBool())
                    OnDeviceConnected();
            }
        } else {
            module = FindModule(descriptor.mID);
            QZ_ASSERT(module, RootModuleTexts::kSourcePath, kLineReceivedOutsideTree);
            if (module && !TakeReport(descriptor, value))
                continue;
        }
        if (module)
            module->SetParamValue(descriptor, value, true);
        else
            OnParamValueChanged(ParamDescriptor(descriptor.mID), value);
    }
    return QZ::kResultOk;
}

std::int32_t LRootModule::ReceiveReserved(void*)
{
    return QZ::kResultFailed;
}
