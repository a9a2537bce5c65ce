/*
 * Checks the Bluetooth service against a BlueZ mock on a private bus: the adapter and device
 * properties it finds at creation, power and discovery changes learned from signals, notifications
 * as devices come and go, its state once the adapter is gone, and that signals from senders other
 * than BlueZ's are ignored. The fixture starts the mock, waits for it to own org.bluez, adds one
 * adapter and one device and sets a discovery filter before each test creates the service.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"

#include "Simulation/Board/PrivateBus.h"
#include "StandInBlueZ.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace QZ::VK20;
using QZ::RCPtr;
using QZ::String;
using QZTest::WaitFor;

namespace {

// Calls a method of the stand-in BlueZ with string arguments (the mock's own interface).
void Mock(LDBusClient& client, const char* path, const char* interface, const char* member,
    std::vector<std::string> arguments, int pathArgument = -1)
{
    // Forwards to QZTest::CallStandInBlueZ, which fails the test through EXPECT_TRUE when the
    // mock's call gets no reply.
    QZTest::CallStandInBlueZ(client, path, interface, member, arguments, pathArgument);
}

// A running stand-in BlueZ with one adapter (hci0) and one device, and the service over it.
class BluetoothFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.StartBlueZ();
        client = LDBusClient::GetInstance();
        // The mock starts as a separate process; calls made before it owns org.bluez would find no
        // receiver, so the fixture waits for an owner.
        ASSERT_TRUE(WaitFor([&] { return !client->GetNameOwner("org.bluez", 1000).empty(); })) << "stand-in BlueZ";
        Mock(*client, "/", "org.bluez.Mock", "AddAdapter", {"hci0", "unit"});
        Mock(*client, "/", "org.bluez.Mock", "AddDevice", {"hci0", "11:22:33:44:55:66", "Speaker"});
        // The mock's discovery methods expect a filter on hci0, so StartDiscovery in the tests
        // depends on this call.
        QZTest::SetEmptyDiscoveryFilter(*client);
    }
    void TearDown() override
    {
        // The service goes before the client it was created with, and both before ReleaseInstance
        // releases the client singleton.
        service = nullptr;
        client = nullptr;
        LDBusClient::ReleaseInstance();
    }

    // Declared first, the bus is destroyed after the capture and both pointers.
    QZSim::PrivateBus bus;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client;
    RCPtr<LBluetooth> service;
};

struct CountingListener : LIBluetoothListener
{
    std::atomic<int> adapterChanged{0}, deviceChanged{0}, added{0}, removed{0};
    std::atomic<bool> removedWhileHeld{false};
    LBluetooth* service = nullptr;
    void OnAdapterChanged() override { ++adapterChanged; }
    void OnDeviceChanged(const RCPtr<LIBluetoothDevice>&) override { ++deviceChanged; }
    void OnDeviceAdded(const RCPtr<LIBluetoothDevice>&) override { ++added; }
    void OnDeviceRemoved(const RCPtr<LIBluetoothDevice>& device) override
    {
        // Records whether the service still returns the device while the removal notification
        // runs.
        removedWhileHeld = service->GetDevice(device->GetAddress()).Get() != nullptr;
        ++removed;
    }
};

} // namespace

TEST_F(BluetoothFixture, FindsAdaptersAndDevicesWithTheirProperties)
{
    service = LBluetooth::Create(client);
    EXPECT_TRUE(service->IsAvailable());
    EXPECT_TRUE(service->IsPowered());
    EXPECT_FALSE(service->IsDiscovering());
    auto devices = service->GetDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_STREQ(devices[0]->GetAddress().GetCString(), "11:22:33:44:55:66");
    EXPECT_STREQ(devices[0]->GetAlias().GetCString(), "Speaker");
    EXPECT_EQ(devices[0]->GetRSSI(), -79);
    EXPECT_EQ(devices[0]->GetClass(), 0u);
    EXPECT_FALSE(devices[0]->IsPaired());
    EXPECT_TRUE(service->GetDevice("11:22:33:44:55:66"));
    EXPECT_FALSE(service->GetDevice("11:22:33:44:55:6f")) << "addresses compare byte for byte";
    EXPECT_NE(err.Text().find("BluetoothObject:351 found object /org/bluez/hci0\n"), std::string::npos);
}

TEST_F(BluetoothFixture, PowerAndDiscoveryFollowBlueZsSignals)
{
    service = LBluetooth::Create(client);
    service->SetPowered(false);
    ASSERT_TRUE(WaitFor([&] { return !service->IsPowered(); }));
    // SetPowered may report success at once, or the powered state may show only after BlueZ's
    // signal; either passes.
    EXPECT_TRUE(service->SetPowered(true) || WaitFor([&] { return service->IsPowered(); }));

    service->StartDiscovery();
    ASSERT_TRUE(WaitFor([&] { return service->IsDiscovering(); }));
    service->StopDiscovery();
    ASSERT_TRUE(WaitFor([&] { return !service->IsDiscovering(); }));
}

TEST_F(BluetoothFixture, DevicesComeAndGoWithNotifications)
{
    service = LBluetooth::Create(client);
    RCPtr<CountingListener> listener(new CountingListener());
    listener->service = service.Get();
    service->SetListener(RCPtr<LIBluetoothListener>(listener.Get()));
    // Setting the same listener twice must not register it twice: the single added count below
    // shows one notification per device.
    service->SetListener(RCPtr<LIBluetoothListener>(listener.Get()));

    Mock(*client, "/", "org.bluez.Mock", "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Phone"});
    ASSERT_TRUE(WaitFor([&] { return service->GetDevices().size() == 2; }));
    EXPECT_EQ(listener->added.load(), 1);

    RCPtr<LIBluetoothDevice> phone = service->GetDevice("AA:BB:CC:DD:EE:FF");
    ASSERT_TRUE(phone);
    // RemoveDevice takes the device's object path, which pathArgument 0 sends as an object path;
    // it is the address with colons turned to underscores under hci0.
    Mock(*client, "/org/bluez/hci0", "org.bluez.Adapter1", "RemoveDevice", {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF"}, 0);
    ASSERT_TRUE(WaitFor([&] { return service->GetDevices().size() == 1; }));
    EXPECT_EQ(listener->removed.load(), 1);
    EXPECT_TRUE(listener->removedWhileHeld.load()) << "the listener sees the device before the service drops it";
    // The held RCPtr keeps the removed device object alive with the alias it last had.
    EXPECT_STREQ(phone->GetAlias().GetCString(), "Phone") << "a device still held keeps its last properties";

    Mock(*client, "/", "org.bluez.Mock", "RemoveAdapter", {"hci0"});
    ASSERT_TRUE(WaitFor([&] { return !service->IsAvailable(); }));
    EXPECT_FALSE(service->IsPowered());
    // With no adapter, switching power on fails, switching it off succeeds, and discovery cannot
    // start.
    EXPECT_FALSE(service->SetPowered(true));
    EXPECT_TRUE(service->SetPowered(false));
    EXPECT_FALSE(service->StartDiscovery());
    // An empty pointer clears the listener.
    service->SetListener(RCPtr<LIBluetoothListener>());
}

// Any local process can send a signal that looks like BlueZ's: only BlueZ's own count.
TEST_F(BluetoothFixture, SignalsFromOtherSendersAreIgnored)
{
    service = LBluetooth::Create(client);
    ASSERT_TRUE(service->IsPowered());

    DBusError error;
    dbus_error_init(&error);
    // A second connection to the same bus gets a unique name of its own, so its signals carry a
    // sender other than org.bluez's owner.
    DBusConnection* forger = dbus_connection_open_private(bus.Address().c_str(), &error);
    ASSERT_TRUE(forger != nullptr && dbus_bus_register(forger, &error));
    // The forged signal has the shape of BlueZ's: the interface name, a dictionary setting Powered
    // to false, and an empty list of invalidated properties.
    DBusMessage* signal = dbus_message_new_signal("/org/bluez/hci0", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    DBusMessageIter it, dict, entry, variant;
    dbus_message_iter_init_append(signal, &it);
    const char* interface = "org.bluez.Adapter1";
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* name = "Powered";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_bool_t off = FALSE;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &off);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
    dbus_message_iter_close_container(&it, &dict);
    DBusMessageIter invalidated;
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&it, &invalidated);
    dbus_connection_send(forger, signal, nullptr);
    // A forged removal of the adapter, on the object manager.
    DBusMessage* removal = dbus_message_new_signal("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved");
    const char* path = "/org/bluez/hci0";
    const char* names[] = {"org.bluez.Adapter1"};
    const char** list = names;
    dbus_message_append_args(removal, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 1,
        DBUS_TYPE_INVALID);
    dbus_connection_send(forger, removal, nullptr);
    // Flushing sends both forged signals out before StartDiscovery below starts the real change.
    dbus_connection_flush(forger);
    dbus_message_unref(signal);
    dbus_message_unref(removal);

    // A real change after the forged ones: once it shows, the forged ones were handled.
    service->StartDiscovery();
    ASSERT_TRUE(WaitFor([&] { return service->IsDiscovering(); }));
    EXPECT_TRUE(service->IsPowered()) << "a forged property change is ignored";
    EXPECT_TRUE(service->IsAvailable()) << "a forged removal is ignored";
    dbus_connection_close(forger);
    dbus_connection_unref(forger);
    dbus_error_free(&error);
}

TEST(Bluetooth, WithoutBlueZTheServiceStartsEmpty)
{
    // No BlueZ is started on this bus, so org.bluez has no owner.
    QZSim::PrivateBus bus;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    RCPtr<LBluetooth> service = LBluetooth::Create(client);
    EXPECT_FALSE(service->IsAvailable());
    EXPECT_FALSE(service->IsPowered());
    EXPECT_TRUE(service->GetDevices().empty());
    service->StopDiscovery();
    // A method call to BlueZ fails here, and the client traces the failure.
    EXPECT_NE(err.Text().find("DBUS: method call failed: "), std::string::npos);
    service = nullptr;
    client = nullptr;
    LDBusClient::ReleaseInstance();
}
