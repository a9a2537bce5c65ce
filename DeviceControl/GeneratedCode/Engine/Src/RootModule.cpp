#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

using namespace RootModuleTexts;
using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

struct LRootModule::Private
{
    QZ::Mutex mMutex; // recursive
    // The one-entry array every change report hands to the owner.
    QZ::Array<QZ::ParamValue> mChanges;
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
    if (result < 0) {
        mOffline = true;
        return result;
    }
    mOffline = false;
    mDeviceCommunicationRCPtr->RequestParamRanges(QZ::ParamRanges(mFirstParamID, static_cast<std::int32_t>(kParamCount)));
    mDeviceCommunicationRCPtr->RequestParamValue(ParamDescriptor(kDeviceTextID));
    return result;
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
    return IRootModule::SetDeviceParamValue(descriptor, value);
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
            if (descriptor.mID == LDeviceCommunicationInterface::kConnectedID && value.GetBool())
                OnDeviceConnected();
        } else {
            module = FindModule(descriptor.mID);
            QZ_ASSERT(module, RootModuleTexts::kSourcePath, kLineReceivedOutsideTree);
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
