/*
 * Mirrors BlueZ's adapters and devices over D-Bus and tells a listener when they come, go or
 * change. Create installs two message filters, records the unique bus name owning org.bluez, and
 * seeds the maps from GetManagedObjects. InterfacesAdded and InterfacesRemoved then keep mAdapters
 * and mDevices in step. Each proxy caches its properties from GetAll and PropertiesChanged, and
 * writes go out as Properties.Set calls. mLock guards the owner name, maps and listener; D-Bus
 * calls and listener callbacks run outside it on copies. Messages count only from the recorded
 * owner, and Detach clears a proxy's raw owner pointer.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"

#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cstring>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kBlueZ = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kAgentManagerInterface = "org.bluez.AgentManager1";
constexpr const char* kObjectManagerRule =
    "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager'";
// BlueZ's bus name changing hands (started, restarted, gone): only the bus itself sends this.
constexpr const char* kNameOwnerRule = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                       "member='NameOwnerChanged',arg0='org.bluez'";
constexpr const char* kBusName = "org.freedesktop.DBus";

bool Holds(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsSignal(DBusMessagePtr& message, const char* interface, const char* member)
{
    return dbus_message_is_signal(message.Get(), interface, member) != 0;
}

} // namespace

// --- the service ---------------------------------------------------------------------------

RCPtr<LBluetooth> LBluetooth::Create(const RCPtr<LDBusClient>& client)
{
    // The filters are installed before the owner is read and the objects are listed, so a change
    // in between still reaches the service. They capture a raw pointer, and the destructor removes
    // them before anything else.
    RCPtr<LBluetooth> service(new LBluetooth(client));
    LBluetooth* self = service.Get();
    client->AddFilter(kNameOwnerRule, [self](DBusMessagePtr& m) { return self->NameOwnerFilter(m); });
    client->AddFilter(kObjectManagerRule, [self](DBusMessagePtr& m) { return self->MessageFilter(m); });
    const std::string owner = client->GetNameOwner(kBlueZ);
    {
        std::lock_guard<std::mutex> guard(self->mLock);
        // The owner read here is taken only if the name-owner filter has not already recorded one.
        if (self->mBlueZOwner.empty())
            self->mBlueZOwner = owner;
    }
    // Every object BlueZ already has goes through the same path as an InterfacesAdded signal.
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call(kBlueZ, "/", kObjectManager, "GetManagedObjects"));
    const DBusObjectMap objects = CallMethod<DBusObjectMap>(call, *client);
    for (const auto& entry : objects)
        self->HandleInterfacesAdded(entry.first, entry.second);
    return service;
}

LBluetooth::LBluetooth(const RCPtr<LDBusClient>& client) : mClient(client) {}

LBluetooth::~LBluetooth()
{
    // The filters go first so that no message reaches the service while its state is taken apart.
    mClient->RemoveFilter(kObjectManagerRule);
    mClient->RemoveFilter(kNameOwnerRule);
    // Let go of after the lock: the listener's last release runs its removal and delete.
    RCPtr<LIBluetoothListener> listener;
    std::unordered_map<std::string, RCPtr<LDevice>> devices;
    std::unordered_map<std::string, std::shared_ptr<Adapter>> adapters;
    {
        std::lock_guard<std::mutex> guard(mLock);
        std::swap(listener, mListener);
        std::swap(devices, mDevices);
        std::swap(adapters, mAdapters);
    }
    // A detached proxy forgets this service and stops listening, so one a caller still holds
    // ignores later signals.
    for (auto& entry : devices)
        entry.second->Detach();
    for (auto& entry : adapters)
        entry.second->Detach();
}

// Compared with BlueZ's unique bus name. If no owner is recorded (BlueZ gone or never seen), or
// the message has no sender, every message is refused.
bool LBluetooth::IsFromBlueZ(DBusMessagePtr& message)
{
    const char* sender = dbus_message_get_sender(message.Get());
    std::lock_guard<std::mutex> guard(mLock);
    return sender != nullptr && !mBlueZOwner.empty() && mBlueZOwner == sender;
}

// Only NameOwnerChanged sent by the bus itself counts. When BlueZ leaves, the new owner is empty
// and IsFromBlueZ refuses everything until BlueZ returns under a new name. The filter never claims
// the message, so others still see it.
DBusHandlerResult LBluetooth::NameOwnerFilter(DBusMessagePtr& message)
{
    if (!IsSignal(message, kBusName, "NameOwnerChanged"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* sender = dbus_message_get_sender(message.Get());
    if (sender == nullptr || std::strcmp(sender, kBusName) != 0)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    std::string name, oldOwner, newOwner;
    if (ExtractArgs(message, name, oldOwner, newOwner) && name == kBlueZ) {
        std::lock_guard<std::mutex> guard(mLock);
        mBlueZOwner = newOwner;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult LBluetooth::MessageFilter(DBusMessagePtr& message)
{
    // Each signal is handled only when the current BlueZ owner sent it and its arguments parse;
    // the message is passed on either way.
    if (IsSignal(message, kObjectManager, "InterfacesAdded")) {
        gDebugTracer.TraceLine(-1, "%s:%d received BlueZ InterfacesAdded", "MessageFilter", 212);
        std::string path;
        DBusInterfaceMap interfaces;
        if (IsFromBlueZ(message) && ExtractArgs(message, path, interfaces))
            HandleInterfacesAdded(path, interfaces);
    } else if (IsSignal(message, kObjectManager, "InterfacesRemoved")) {
        gDebugTracer.TraceLine(-1, "%s:%d received BlueZ InterfacesRemoved", "MessageFilter", 223);
        std::string path;
        std::vector<std::string> names;
        if (IsFromBlueZ(message) && ExtractArgs(message, path, names))
            HandleInterfacesRemoved(path, names);
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void LBluetooth::HandleInterfacesAdded(const std::string& path, const DBusInterfaceMap& interfaces)
{
    // One object path may carry both interfaces; each is handled on its own.
    if (interfaces.count(kAdapterInterface) != 0) {
        // Made before the key is looked at: a known path gets a proxy that goes again at once.
        auto adapter = std::make_shared<Adapter>(this, path);
        bool stored = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            // emplace keeps an existing entry; the proxy made for a repeated path is then detached
            // and goes when adapter leaves scope.
            stored = mAdapters.emplace(path, adapter).second;
        }
        if (!stored)
            adapter->Detach();
    }
    if (interfaces.count(kDeviceInterface) != 0) {
        // This proxy is also made before the look-up, and its constructor's GetAll call runs
        // outside the lock.
        RCPtr<LDevice> device(new LDevice(this, path));
        RCPtr<LDevice> held;
        {
            std::lock_guard<std::mutex> guard(mLock);
            // held is the stored proxy: the new one, or the one already there for this path.
            held = mDevices.emplace(path, device).first->second;
        }
        if (held.Get() != device.Get())
            device->Detach();
        device = nullptr;
        // The listener hears of the stored proxy, even when the path was already known, and is
        // called without the lock held.
        if (RCPtr<LIBluetoothListener> listener = CurrentListener())
            listener->OnDeviceAdded(RCPtr<LIBluetoothDevice>(held.Get()));
    }
}

void LBluetooth::HandleInterfacesRemoved(const std::string& path, const std::vector<std::string>& names)
{
    if (Holds(names, kAgentManagerInterface))
        gDebugTracer.TraceLine(-1, "%s:%d BlueZ AgentManager has gone away!?", "HandleInterfacesRemoved", 93);
    if (Holds(names, kAdapterInterface)) {
        std::shared_ptr<Adapter> adapter;
        {
            std::lock_guard<std::mutex> guard(mLock);
            auto it = mAdapters.find(path);
            if (it != mAdapters.end()) {
                adapter = it->second;
                mAdapters.erase(it);
            }
        }
        if (adapter)
            adapter->Detach();
    }
    if (Holds(names, kDeviceInterface)) {
        RCPtr<LDevice> device;
        {
            std::lock_guard<std::mutex> guard(mLock);
            auto it = mDevices.find(path);
            if (it == mDevices.end())
                return;
            device = it->second;
        }
        // The listener hears of the removal while the device is still in the map and not yet
        // detached, so it can still read its cached properties.
        if (RCPtr<LIBluetoothListener> listener = CurrentListener())
            listener->OnDeviceRemoved(RCPtr<LIBluetoothDevice>(device.Get()));
        {
            // Looked up again because between the two locks the entry may have been removed and
            // added anew; only the proxy that was announced is erased.
            std::lock_guard<std::mutex> guard(mLock);
            auto it = mDevices.find(path);
            if (it != mDevices.end() && it->second.Get() == device.Get())
                mDevices.erase(it);
        }
        device->Detach();
    }
}

RCPtr<LIBluetoothListener> LBluetooth::CurrentListener()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mListener;
}

template <class Action>
void LBluetooth::ForEachAdapter(Action action)
{
    // Adapters are copied under the lock and used outside it, so D-Bus calls never hold mLock. An
    // adapter removed meanwhile stays alive through its shared_ptr until the loop ends.
    std::vector<std::shared_ptr<Adapter>> adapters;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& entry : mAdapters)
            adapters.push_back(entry.second);
    }
    for (const auto& adapter : adapters)
        action(*adapter);
}

bool LBluetooth::IsAvailable()
{
    // True once any adapter is known.
    std::lock_guard<std::mutex> guard(mLock);
    return !mAdapters.empty();
}

bool LBluetooth::IsPowered()
{
    // True when any adapter's cached Powered is true; false with no adapters.
    bool powered = false;
    ForEachAdapter([&](Adapter& adapter) { powered = powered || adapter.GetProperty("Powered", false); });
    return powered;
}

bool LBluetooth::SetPowered(bool on)
{
    // The result comes from the cached properties, which change only as PropertiesChanged signals
    // are handled. With no adapters, SetPowered(false) returns true and SetPowered(true) returns
    // false.
    ForEachAdapter([&](Adapter& adapter) { adapter.SetProperty("Powered", on); });
    return IsPowered() == on;
}

bool LBluetooth::IsDiscovering()
{
    bool discovering = false;
    ForEachAdapter([&](Adapter& adapter) { discovering = discovering || adapter.GetProperty("Discovering", false); });
    return discovering;
}

bool LBluetooth::StartDiscovery()
{
    // Each adapter is made discoverable and pairable before discovery starts. The calls' replies
    // are not checked; the return value reads the cached Discovering.
    ForEachAdapter([](Adapter& adapter) {
        adapter.SetProperty("Discoverable", true);
        adapter.SetProperty("Pairable", true);
        adapter.CallMethod("StartDiscovery");
    });
    return IsDiscovering();
}

void LBluetooth::StopDiscovery()
{
    ForEachAdapter([](Adapter& adapter) {
        adapter.SetProperty("Discoverable", false);
        adapter.SetProperty("Pairable", false);
        adapter.CallMethod("StopDiscovery");
    });
}

std::vector<RCPtr<LIBluetoothDevice>> LBluetooth::GetDevices()
{
    // A copy taken under the lock, in the hash map's unspecified order.
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<RCPtr<LIBluetoothDevice>> devices;
    devices.reserve(mDevices.size());
    for (const auto& entry : mDevices)
        devices.emplace_back(entry.second.Get());
    return devices;
}

RCPtr<LIBluetoothDevice> LBluetooth::GetDevice(const String& address)
{
    // Linear search by cached Address over a snapshot; an empty pointer when nothing matches.
    for (const RCPtr<LIBluetoothDevice>& device : GetDevices()) {
        if (device->GetAddress() == address)
            return device;
    }
    return RCPtr<LIBluetoothDevice>();
}

void LBluetooth::SetListener(const RCPtr<LIBluetoothListener>& listener)
{
    // old is declared before the guard, so it is destroyed after the lock is released, and the
    // previous listener's last release never runs under mLock. Setting the same listener again
    // does nothing.
    RCPtr<LIBluetoothListener> old;
    std::lock_guard<std::mutex> guard(mLock);
    if (mListener.Get() == listener.Get())
        return;
    old = mListener;
    mListener = listener;
}

void LBluetooth::GetListener(RCPtr<LIBluetoothListener>& listener) { listener = CurrentListener(); }

// --- proxies ------------------------------------------------------------------------------

LBluetooth::BluetoothObject::BluetoothObject(LBluetooth* owner, const std::string& path, const char* interface)
    : mClient(owner->mClient), mPath(path), mInterface(interface), mOwner(owner)
{
    // The signal listener is registered before GetAll, and mListening records it so that Detach
    // removes it once.
    mClient->AddSignalListener(mPath.c_str(), kProperties, "PropertiesChanged", this);
    mListening = true;
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call(kBlueZ, mPath.c_str(), kProperties, "GetAll"));
    // GetAll for this proxy's interface; the answer replaces the whole cache.
    DBusPropertyMap properties = QZ::VK20::CallMethod<DBusPropertyMap>(call, *mClient, mInterface);
    {
        std::lock_guard<std::mutex> guard(mLock);
        mProperties = std::move(properties);
    }
    gDebugTracer.TraceLine(-1, "%s:%d found object %s", "BluetoothObject", 351, mPath.c_str());
}

LBluetooth::BluetoothObject::~BluetoothObject()
{
    gDebugTracer.TraceLine(-1, "%s:%d removing object %s", "~BluetoothObject", 356, mPath.c_str());
    Detach();
}

void LBluetooth::BluetoothObject::Detach()
{
    // May be called more than once: the swap gives the listening flag to one caller only, so the
    // signal listener is removed once. Clearing mOwner makes Signal_UIThread ignore later signals.
    bool listening = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mOwner = nullptr;
        std::swap(listening, mListening);
    }
    if (listening)
        mClient->RemoveSignalListener(mPath.c_str(), kProperties, "PropertiesChanged", this);
}

LBluetooth* LBluetooth::BluetoothObject::Owner() const
{
    // Read under the lock because Detach clears it.
    std::lock_guard<std::mutex> guard(mLock);
    return mOwner;
}

void LBluetooth::BluetoothObject::Signal(DBusMessagePtr& message)
{
    gDebugTracer.TraceLine(-1, "%s:%d properties changed on %s", "Signal", 400, mPath.c_str());
    // Hands the message straight on, on the calling thread.
    Signal_UIThread(message);
}

void LBluetooth::BluetoothObject::Signal_UIThread(DBusMessagePtr& message)
{
    // A detached proxy has no owner and drops the signal.
    LBluetooth* owner = Owner();
    // Only BlueZ itself may change what the service believes about its objects.
    if (owner == nullptr || !owner->IsFromBlueZ(message))
        return;
    std::string interface;
    DBusPropertyMap changed;
    std::vector<std::string> invalidated;
    if (!ExtractArgs(message, interface, changed, invalidated)) {
        gDebugTracer.TraceLine(-1, "%s:%d Failed to extract signal arguments", "Signal_UIThread", 424);
        return;
    }
    // Changed values overwrite cached ones, and invalidated names are dropped so the getters fall
    // back to their defaults.
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& entry : changed)
        mProperties[entry.first] = entry.second;
    for (const std::string& name : invalidated)
        mProperties.erase(name);
}

// A property counts only when its stored type is exactly the one asked for; otherwise the getters
// return their default.
bool LBluetooth::BluetoothObject::Find(const char* name, std::uint32_t type, Variant& value) const
{
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mProperties.find(name);
    if (it == mProperties.end() || it->second.GetType() != type)
        return false;
    value = it->second;
    return true;
}

bool LBluetooth::BluetoothObject::GetProperty(const char* name, bool defaultValue) const
{
    Variant value;
    return Find(name, Variant::T_BOOL, value) ? value.GetBool() : defaultValue;
}

std::int16_t LBluetooth::BluetoothObject::GetProperty(const char* name, std::int16_t defaultValue) const
{
    Variant value;
    return Find(name, 4, value) ? value.GetInt16() : defaultValue;
}

std::uint32_t LBluetooth::BluetoothObject::GetProperty(const char* name, std::uint32_t defaultValue) const
{
    Variant value;
    return Find(name, 7, value) ? value.GetUInt32() : defaultValue;
}

String LBluetooth::BluetoothObject::GetProperty(const char* name, const String& defaultValue) const
{
    Variant value;
    // A null string value also gives the default.
    return Find(name, Variant::T_STRING, value) && value.GetString() != nullptr ? String(value.GetString()) : defaultValue;
}

// Any type counts here, unlike in the getters.
bool LBluetooth::BluetoothObject::HasProperty(const String& name) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mProperties.count(name.GetCString()) != 0;
}

// Sends Properties.Set and ignores the reply; the cache changes only when BlueZ's
// PropertiesChanged arrives.
void LBluetooth::BluetoothObject::SetProperty(const char* name, bool value)
{
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call(kBlueZ, mPath.c_str(), kProperties, "Set"));
    if (call)
        QZ::VK20::CallMethod(call, *mClient, mInterface, std::string(name), Variant(value));
}

// Calls a method of this proxy's own interface with no arguments and ignores the reply.
void LBluetooth::BluetoothObject::CallMethod(const char* method)
{
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call(kBlueZ, mPath.c_str(), mInterface.c_str(), method));
    if (call)
        QZ::VK20::CallMethod(call, *mClient);
}

LBluetooth::Adapter::Adapter(LBluetooth* owner, const std::string& path) : BluetoothObject(owner, path, kAdapterInterface) {}

void LBluetooth::Adapter::Signal_UIThread(DBusMessagePtr& message)
{
    // The base update runs first so the listener reads the new values; the listener is told only
    // while the proxy still has an owner.
    BluetoothObject::Signal_UIThread(message);
    if (LBluetooth* owner = Owner())
        if (RCPtr<LIBluetoothListener> listener = owner->CurrentListener())
            listener->OnAdapterChanged();
}

LBluetooth::LDevice::LDevice(LBluetooth* owner, const std::string& path) : BluetoothObject(owner, path, kDeviceInterface) {}

void LBluetooth::LDevice::Signal_UIThread(DBusMessagePtr& message)
{
    // As for the adapter, but the listener is handed this device.
    BluetoothObject::Signal_UIThread(message);
    if (LBluetooth* owner = Owner())
        if (RCPtr<LIBluetoothListener> listener = owner->CurrentListener())
            listener->OnDeviceChanged(RCPtr<LIBluetoothDevice>(this));
}

// Each getter reads the cache and returns an empty string, 0 or false when the property is missing
// or has another type.
String LBluetooth::LDevice::GetAddress() const { return GetProperty("Address", String()); }
String LBluetooth::LDevice::GetName() const { return GetProperty("Name", String()); }
String LBluetooth::LDevice::GetAlias() const { return GetProperty("Alias", String()); }
std::uint32_t LBluetooth::LDevice::GetClass() const { return GetProperty("Class", std::uint32_t{0}); }
String LBluetooth::LDevice::GetIcon() const { return GetProperty("Icon", String()); }
bool LBluetooth::LDevice::IsConnected() const { return GetProperty("Connected", false); }
bool LBluetooth::LDevice::IsPaired() const { return GetProperty("Paired", false); }
std::int16_t LBluetooth::LDevice::GetRSSI() const { return GetProperty("RSSI", std::int16_t{0}); }

} // namespace VK20
} // namespace QZ
