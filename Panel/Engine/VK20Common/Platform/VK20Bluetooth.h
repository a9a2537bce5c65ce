#pragma once
// The Bluetooth service: a small view of the board's Bluetooth controller through the BlueZ daemon
// on the system bus (adapters, power, discovery, discovered devices and change notifications),
// for the Bluetooth test. LBluetooth mirrors BlueZ's object tree with one proxy per adapter and
// device, each holding a copy of its properties that only BlueZ's signals change; reads never ask
// BlueZ. Signals count only when they come from the current owner of "org.bluez".

#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace QZ {
namespace VK20 {

class LIBluetoothDevice : public virtual LRefCountedObject
{
public:
    virtual String GetAddress() const = 0;
    virtual String GetName() const = 0;
    virtual String GetAlias() const = 0;
    virtual std::uint32_t GetClass() const = 0;
    virtual String GetIcon() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsPaired() const = 0;
    virtual std::int16_t GetRSSI() const = 0;
};

class LIBluetoothListener : public virtual LRefCountedObject
{
public:
    virtual void OnAdapterChanged() = 0;
    virtual void OnDeviceChanged(const RCPtr<LIBluetoothDevice>& device) = 0;
    virtual void OnDeviceAdded(const RCPtr<LIBluetoothDevice>& device) = 0;
    virtual void OnDeviceRemoved(const RCPtr<LIBluetoothDevice>& device) = 0;
};

class LIBluetooth : public virtual LRefCountedObject
{
public:
    virtual bool IsAvailable() = 0;
    virtual bool IsPowered() = 0;
    // Writes "Powered" to every adapter; true when the copies already show the new state (they
    // change when BlueZ's signal arrives: callers wait and ask IsPowered again).
    virtual bool SetPowered(bool on) = 0;
    virtual bool IsDiscovering() = 0;
    virtual bool StartDiscovery() = 0;
    virtual void StopDiscovery() = 0;
    virtual std::vector<RCPtr<LIBluetoothDevice>> GetDevices() = 0;
    virtual RCPtr<LIBluetoothDevice> GetDevice(const String& address) = 0;
    virtual void SetListener(const RCPtr<LIBluetoothListener>& listener) = 0;
    virtual void GetListener(RCPtr<LIBluetoothListener>& listener) = 0;
};

class LBluetooth : public LIBluetooth
{
public:
    // Registers for BlueZ's object-manager signals and reads BlueZ's objects. Any thread.
    static RCPtr<LBluetooth> Create(const RCPtr<LDBusClient>& client);
    ~LBluetooth() override;

    bool IsAvailable() override;
    bool IsPowered() override;
    bool SetPowered(bool on) override;
    bool IsDiscovering() override;
    bool StartDiscovery() override;
    void StopDiscovery() override;
    std::vector<RCPtr<LIBluetoothDevice>> GetDevices() override;
    RCPtr<LIBluetoothDevice> GetDevice(const String& address) override;
    void SetListener(const RCPtr<LIBluetoothListener>& listener) override;
    void GetListener(RCPtr<LIBluetoothListener>& listener) override;

    // Proxy of one BlueZ object: path, interface and a copy of its properties. While the service
    // holds it, it follows BlueZ's property changes; once the service lets it go (the object was
    // removed, or the service ended) it is detached: a device a caller still holds keeps its last
    // properties and no longer refers to the service.
    class BluetoothObject : protected DBusSignalListener
    {
    public:
        BluetoothObject(LBluetooth* owner, const std::string& path, const char* interface);
        ~BluetoothObject() override;
        // Stops following property changes and forgets the service. Waits for a change being
        // delivered to this proxy.
        void Detach();

        bool GetProperty(const char* name, bool defaultValue) const;
        std::int16_t GetProperty(const char* name, std::int16_t defaultValue) const;
        std::uint32_t GetProperty(const char* name, std::uint32_t defaultValue) const;
        String GetProperty(const char* name, const String& defaultValue) const;
        bool HasProperty(const String& name) const;
        void SetProperty(const char* name, bool value);
        void CallMethod(const char* method);
        const std::string& GetPath() const { return mPath; }

    protected:
        void Signal(DBusMessagePtr& message) override;
        void Signal_UIThread(DBusMessagePtr& message) override;
        // The service, or null once detached. Valid during a signal delivery (detaching waits).
        LBluetooth* Owner() const;

    private:
        // The property of that name when it holds exactly that type code.
        bool Find(const char* name, std::uint32_t type, Variant& value) const;

        RCPtr<LDBusClient> mClient;
        std::string mPath;
        std::string mInterface;
        mutable std::mutex mLock; // guards the owner and the property copy
        LBluetooth* mOwner;
        bool mListening = false;
        DBusPropertyMap mProperties;
    };

    class Adapter : public BluetoothObject
    {
    public:
        Adapter(LBluetooth* owner, const std::string& path);

    protected:
        void Signal_UIThread(DBusMessagePtr& message) override;
    };

    class LDevice : public LIBluetoothDevice, public BluetoothObject
    {
    public:
        LDevice(LBluetooth* owner, const std::string& path);

        String GetAddress() const override;
        String GetName() const override;
        String GetAlias() const override;
        std::uint32_t GetClass() const override;
        String GetIcon() const override;
        bool IsConnected() const override;
        bool IsPaired() const override;
        std::int16_t GetRSSI() const override;

    protected:
        void Signal_UIThread(DBusMessagePtr& message) override;
    };

private:
    explicit LBluetooth(const RCPtr<LDBusClient>& client);
    DBusHandlerResult MessageFilter(DBusMessagePtr& message);
    DBusHandlerResult NameOwnerFilter(DBusMessagePtr& message);
    void HandleInterfacesAdded(const std::string& path, const DBusInterfaceMap& interfaces);
    void HandleInterfacesRemoved(const std::string& path, const std::vector<std::string>& names);
    // Whether a message comes from the process that owns "org.bluez" now.
    bool IsFromBlueZ(DBusMessagePtr& message);
    RCPtr<LIBluetoothListener> CurrentListener();
    // The adapters' paths in map order; each is looked up again under the lock when used.
    std::vector<std::string> AdapterPaths();
    template <class Action>
    void ForEachAdapter(Action action);

    RCPtr<LDBusClient> mClient;
    // Guards the maps, the listener and the BlueZ owner: they are written on the client's two
    // threads while the test thread reads them. Never held during a bus call or a listener call.
    mutable std::mutex mLock;
    std::unordered_map<std::string, std::shared_ptr<Adapter>> mAdapters;
    std::unordered_map<std::string, RCPtr<LDevice>> mDevices;
    RCPtr<LIBluetoothListener> mListener;
    std::string mBlueZOwner;
};

} // namespace VK20
} // namespace QZ
