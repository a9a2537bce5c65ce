#pragma once
// Calls that set up the stand-in BlueZ of a private bus (QZSim::PrivateBus) through the program's
// own client: its own methods (adapters, devices) and the discovery filter BlueZ's clients set
// before a scan; and the wait the bus tests use.

#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

// Waits (up to about ten seconds) until the condition holds; returns whether it did.
template <class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Calls a method of the stand-in BlueZ with string arguments; the one at pathArgument (if any) is
// sent as an object path.
inline void CallStandInBlueZ(QZ::VK20::LDBusClient& client, const char* path, const char* interface,
    const char* member, const std::vector<std::string>& arguments, int pathArgument = -1)
{
    QZ::VK20::DBusMessagePtr call =
        QZ::VK20::DBusMessagePtr::Adopt(dbus_message_new_method_call("org.bluez", path, interface, member));
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char* text = arguments[i].c_str();
        dbus_message_append_args(call.Get(), static_cast<int>(i) == pathArgument ? DBUS_TYPE_OBJECT_PATH : DBUS_TYPE_STRING,
            &text, DBUS_TYPE_INVALID);
    }
    DBusError error;
    dbus_error_init(&error);
    QZ::VK20::DBusMessagePtr reply = client.SendWithReplyAndBlock(call, &error, 10000);
    EXPECT_TRUE(reply) << member << ": " << (dbus_error_is_set(&error) ? error.message : "");
    dbus_error_free(&error);
}

// The stand-in's discovery methods expect a discovery filter to have been set on hci0.
inline void SetEmptyDiscoveryFilter(QZ::VK20::LDBusClient& client)
{
    QZ::VK20::DBusMessagePtr filter = QZ::VK20::DBusMessagePtr::Adopt(
        dbus_message_new_method_call("org.bluez", "/org/bluez/hci0", "org.bluez.Adapter1", "SetDiscoveryFilter"));
    DBusMessageIter it, dict;
    dbus_message_iter_init_append(filter.Get(), &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_close_container(&it, &dict);
    DBusError error;
    dbus_error_init(&error);
    EXPECT_TRUE(client.SendWithReplyAndBlock(filter, &error, 10000));
    dbus_error_free(&error);
}

} // namespace QZTest
