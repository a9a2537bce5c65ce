#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "Simulation/Board/PrivateBus.h"
#include "StandInBlueZ.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace QZ::VK20;
using QZ::RCPtr;
using QZ::Variant;
using QZTest::WaitFor;

namespace {

DBusMessagePtr BusCall(const char* member)
{
    return DBusMessagePtr::Adopt(
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member));
}

// A second, independent connection to the private bus: a peer that sends signals and calls.
class Peer
{
public:
    Peer()
    {
        DBusError error;
        dbus_error_init(&error);
        mConnection = dbus_connection_open_private(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), &error);
        const bool registered = mConnection != nullptr && dbus_bus_register(mConnection, &error);
        dbus_error_free(&error);
        if (!registered)
            throw std::runtime_error("peer: cannot connect");
    }
    ~Peer()
    {
        dbus_connection_close(mConnection);
        dbus_connection_unref(mConnection);
    }
    DBusConnection* Get() const { return mConnection; }
    std::string Name() const { return dbus_bus_get_unique_name(mConnection); }
    void Own(const char* name) { dbus_bus_request_name(mConnection, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr); }
    void EmitSignal(const char* path, const char* interface, const char* member, int value)
    {
        DBusMessage* signal = dbus_message_new_signal(path, interface, member);
        dbus_message_append_args(signal, DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID);
        dbus_connection_send(mConnection, signal, nullptr);
        dbus_connection_flush(mConnection);
        dbus_message_unref(signal);
    }

private:
    DBusConnection* mConnection = nullptr;
};

struct RecordingListener : DBusSignalListener
{
    std::atomic<int> count{0};
    std::atomic<int> lastValue{0};
    void Signal(DBusMessagePtr& message) override
    {
        int value = 0;
        dbus_message_get_args(message.Get(), nullptr, DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID);
        lastValue = value;
        ++count;
    }
    void Signal_UIThread(DBusMessagePtr&) override {}
};

// Holds the "DBusNotify" thread in its delivery until opened.
struct DBusHoldingListener : DBusSignalListener
{
    std::thread::id thread; // written before inside is set
    std::atomic<bool> inside{false};
    std::atomic<bool> open{false};
    void Signal(DBusMessagePtr&) override
    {
        thread = std::this_thread::get_id();
        inside = true;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Signal_UIThread(DBusMessagePtr&) override {}
};

// Data set on a message, freed at the message's last release (where libdbus also gives back the
// message's share of the connection's received bytes, which may turn the read watch on through
// the client's watch functions). The free function asks, on a thread of its own, for something
// that takes the client's lock; the test lets go of that thread once the releasing one went on.
struct DBusReleaseProbe
{
    LDBusClient* client = nullptr;
    std::unique_ptr<QZTest::CallOnAnotherThread> asking;
    bool lockFree = false;
    std::thread::id thread;
    std::atomic<bool> freed{false};

    static void OnFree(void* data)
    {
        auto* probe = static_cast<DBusReleaseProbe*>(data);
        probe->thread = std::this_thread::get_id();
        LDBusClient* client = probe->client;
        probe->asking = std::make_unique<QZTest::CallOnAnotherThread>([client] { client->RemoveFilter("not installed"); });
        probe->lockFree = probe->asking->ReturnedWithin(std::chrono::seconds(5));
        probe->freed = true;
    }
};

// Keeps every signal it is given (and with it the signal's share of the connection's limit of
// received bytes) until the test lets go of them.
struct DBusKeepingListener : DBusSignalListener
{
    std::mutex lock;
    std::vector<DBusMessagePtr> kept;
    std::atomic<int> count{0};
    void Signal(DBusMessagePtr& message) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            kept.push_back(message);
        }
        ++count;
    }
    void Signal_UIThread(DBusMessagePtr&) override {}
    // Lets go of the kept signals on the calling thread, with no lock held.
    void LetGo()
    {
        std::vector<DBusMessagePtr> released;
        std::lock_guard<std::mutex> guard(lock);
        std::swap(released, kept);
    }
};

// Gives the client's loop time to reach its wait in poll: nothing outside it tells when it is
// there. A loop still going round reads its watches and time-outs afresh anyway, so too short a
// pause can only hide a fault, never fail a working client.
void LetTheDBusLoopGoIdle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// A message with the given arguments appended by the function, read back from its first one.
template <class Append>
DBusMessagePtr MessageWith(Append append)
{
    DBusMessagePtr message = DBusMessagePtr::Adopt(dbus_message_new_signal("/t", "t.i", "m"));
    DBusMessageIter iterator;
    dbus_message_iter_init_append(message.Get(), &iterator);
    append(&iterator);
    return message;
}

void AppendVariantInt32(DBusMessageIter* iterator, int value, int levels)
{
    if (levels == 0) {
        dbus_message_iter_append_basic(iterator, DBUS_TYPE_INT32, &value);
        return;
    }
    DBusMessageIter inner;
    dbus_message_iter_open_container(iterator, DBUS_TYPE_VARIANT, levels == 1 ? "i" : "v", &inner);
    AppendVariantInt32(&inner, value, levels - 1);
    dbus_message_iter_close_container(iterator, &inner);
}

} // namespace

TEST(DBusClient, CallsRepliesAndErrorsFromAnyThread)
{
    QZSim::PrivateBus bus;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    EXPECT_EQ(client.Get(), LDBusClient::GetInstance().Get()) << "one client per process";

    DBusError error;
    dbus_error_init(&error);
    DBusMessagePtr call = BusCall("GetId");
    DBusMessagePtr reply = client->SendWithReplyAndBlock(call, &error, 25000);
    ASSERT_TRUE(reply) << (dbus_error_is_set(&error) ? error.message : "");
    DBusMessageIter id;
    dbus_message_iter_init(reply.Get(), &id);
    EXPECT_EQ(ConvertArg<std::string>(&id).size(), 32u);

    DBusMessagePtr bad = BusCall("NoSuchMethod");
    EXPECT_FALSE(client->SendWithReplyAndBlock(bad, &error, 25000));
    EXPECT_STREQ(error.name, DBUS_ERROR_UNKNOWN_METHOD);
    dbus_error_free(&error);

    DBusMessagePtr none;
    EXPECT_FALSE(client->SendWithReplyAndBlock(none, &error, 25000));
    EXPECT_STREQ(error.name, "out of memory");
    EXPECT_STREQ(error.message, "no memory");
    dbus_error_free(&error);

    // Several threads at once, each through the call queue.
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                DBusError e;
                dbus_error_init(&e);
                DBusMessagePtr c = BusCall("ListNames");
                if (client->SendWithReplyAndBlock(c, &e, 25000))
                    ++answered;
                dbus_error_free(&e);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), 20);
    client = nullptr;
    LDBusClient::ReleaseInstance();
    const std::string text = err.Stop();
    EXPECT_NE(text.find("DBUS: Run: starting\n"), std::string::npos);
    EXPECT_NE(text.find("DBUS: Run: exiting\n"), std::string::npos) << "the loop ends when the client goes";
}

// A peer that never answers: the call ends with an error after its time-out instead of blocking.
TEST(DBusClient, CallToASilentPeerTimesOut)
{
    QZSim::PrivateBus bus;
    Peer silent;
    silent.Own("test.silent");
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    DBusError error;
    dbus_error_init(&error);
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call("test.silent", "/x", "test.I", "Hang"));
    EXPECT_FALSE(client->SendWithReplyAndBlock(call, &error, 300));
    EXPECT_TRUE(dbus_error_is_set(&error));
    EXPECT_STREQ(error.name, DBUS_ERROR_NO_REPLY);
    dbus_error_free(&error);
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

TEST(DBusClient, SignalsGoToTheFirstMatchingListener)
{
    QZSim::PrivateBus bus;
    Peer peer;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    RecordingListener first, second, any;
    client->AddSignalListener("/a", "test.I", "Changed", &first);
    client->AddSignalListener("/a", "test.I", nullptr, &second);
    client->AddSignalListener(nullptr, nullptr, nullptr, &any);
    // The match rules reach the bus before the signals (a call is a round trip).
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());

    peer.EmitSignal("/a", "test.I", "Changed", 1);
    peer.EmitSignal("/a", "test.I", "Other", 2);
    peer.EmitSignal("/b", "test.J", "X", 3);
    ASSERT_TRUE(WaitFor([&] { return first.count == 1 && second.count == 1 && any.count >= 1; }));
    EXPECT_EQ(first.lastValue.load(), 1);
    EXPECT_EQ(second.lastValue.load(), 2);

    client->RemoveSignalListener("/a", "test.I", "Changed", &second); // other listener: nothing removed
    client->RemoveSignalListener("/a", "test.I", "Changed", &first);
    peer.EmitSignal("/a", "test.I", "Changed", 4);
    ASSERT_TRUE(WaitFor([&] { return second.count == 2; }));
    EXPECT_EQ(first.count.load(), 1);
    EXPECT_EQ(LDBusClient::SignalMatchRule("/a", "b", nullptr), "type='signal',path='/a',interface='b'");
    client->RemoveSignalListener("/a", "test.I", nullptr, &second);
    client->RemoveSignalListener(nullptr, nullptr, nullptr, &any);
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

TEST(DBusClient, FiltersSeeMessagesAndCanCallFromTheClientThread)
{
    QZSim::PrivateBus bus;
    Peer peer;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    std::atomic<int> seen{0};
    std::atomic<bool> calledInside{false};
    LDBusClient* raw = client.Get();
    const std::string rule = "type='signal',interface='test.F'";
    EXPECT_TRUE(client->AddFilter(rule, [&, raw](DBusMessagePtr& message) {
        if (dbus_message_is_signal(message.Get(), "test.F", "Ping")) {
            calledInside = !raw->GetNameOwner("org.freedesktop.DBus").empty(); // a blocking call on "DBusClient"
            ++seen;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }));
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());
    peer.EmitSignal("/f", "test.F", "Ping", 0);
    ASSERT_TRUE(WaitFor([&] { return seen == 1; }));
    EXPECT_TRUE(calledInside.load());
    client->RemoveFilter(rule);
    client->RemoveFilter("not installed");
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

// A filter's handler may capture an object that goes once RemoveFilter returns (the Bluetooth
// service removes its filters in its destructor): removal waits for a run under way.
TEST(DBusClient, FilterRemovalWaitsForARunningFilter)
{
    QZSim::PrivateBus bus;
    Peer peer;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    std::atomic<int> runs{0};
    const std::string rule = "type='signal',interface='test.W'";
    ASSERT_TRUE(client->AddFilter(rule, [&](DBusMessagePtr& message) {
        if (dbus_message_is_signal(message.Get(), "test.W", "Ping")) {
            ++runs;
            inside = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }));
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());
    peer.EmitSignal("/w", "test.W", "Ping", 0);
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));

    std::atomic<bool> removed{false};
    bool endedBeforeReturn = false;
    std::thread remover([&] {
        client->RemoveFilter(rule);
        endedBeforeReturn = ended.load();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()) << "RemoveFilter returned while the filter ran";
    release = true;
    remover.join();
    EXPECT_TRUE(endedBeforeReturn);

    peer.EmitSignal("/w", "test.W", "Ping", 1);
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());
    EXPECT_EQ(runs.load(), 1) << "a removed filter does not run";
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

// A signal that no listener takes is let go of with the client's lock released: its last release
// may call the client's watch functions, which take that lock.
TEST(DBusClient, ASignalNoListenerTakesIsLetGoOfWithoutTheClientsLock)
{
    QZSim::PrivateBus bus;
    Peer peer;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    DBusHoldingListener holding;
    ASSERT_TRUE(client->AddSignalListener("/hold", "test.H", "Hold", &holding));
    // The unclaimed signal reaches the client through a filter's match rule; the filter marks it.
    dbus_int32_t slot = -1;
    ASSERT_TRUE(dbus_message_allocate_data_slot(&slot));
    DBusReleaseProbe probe;
    probe.client = client.Get();
    std::atomic<bool> marked{false};
    const std::string rule = "type='signal',interface='test.U'";
    ASSERT_TRUE(client->AddFilter(rule, [&](DBusMessagePtr& message) {
        if (dbus_message_is_signal(message.Get(), "test.U", "Unclaimed"))
            marked = dbus_message_set_data(message.Get(), slot, &probe, &DBusReleaseProbe::OnFree) != 0;
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }));
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());

    // The notify thread is held while the connection dispatches the unclaimed signal: once a call
    // made after it has its answer, the connection has let go of it, and the queue's reference is
    // the last.
    peer.EmitSignal("/hold", "test.H", "Hold", 0);
    ASSERT_TRUE(WaitFor([&] { return holding.inside.load(); }));
    peer.EmitSignal("/u", "test.U", "Unclaimed", 1);
    ASSERT_TRUE(WaitFor([&] { return marked.load(); }));
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());
    EXPECT_FALSE(probe.freed.load());
    holding.open = true;

    const bool freed = WaitFor([&] { return probe.freed.load(); });
    probe.asking.reset();
    ASSERT_TRUE(freed);
    EXPECT_EQ(probe.thread, holding.thread) << "not released by the notify thread";
    EXPECT_TRUE(probe.lockFree) << "the signal was let go of under the client's lock";
    client->RemoveFilter(rule);
    client->RemoveSignalListener("/hold", "test.H", "Hold", &holding);
    client = nullptr;
    LDBusClient::ReleaseInstance();
    dbus_message_free_data_slot(&slot);
}

// The connection stops reading while the messages it handed out hold more than its limit of
// received bytes, and turns its read watch on again at the last release that brings it back under:
// on whatever thread lets go. The loop, which waits with no time-out of its own while no call is
// under way, must poll that watch at once, or nothing more is received until something else wakes
// it.
TEST(DBusClient, AReadWatchTurnedOnByAnotherThreadIsPolledAtOnce)
{
    QZSim::PrivateBus bus;
    Peer peer;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    DBusKeepingListener keeping;
    ASSERT_TRUE(client->AddSignalListener("/keep", "test.K", "Kept", &keeping));
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());

    // A single kept signal is over the limit: the loop's thread turns the read watch off as it
    // reads it.
    DBusConnection* connection = dbus_bus_get(DBUS_BUS_SYSTEM, nullptr);
    ASSERT_NE(connection, nullptr);
    dbus_connection_set_max_received_size(connection, 1);
    peer.EmitSignal("/keep", "test.K", "Kept", 1);
    ASSERT_TRUE(WaitFor([&] { return keeping.count == 1; }));
    LetTheDBusLoopGoIdle();

    keeping.LetGo(); // turns the read watch on, on this thread
    peer.EmitSignal("/keep", "test.K", "Kept", 2);
    EXPECT_TRUE(WaitFor([&] { return keeping.count == 2; })) << "the signal sent after the release was not read";
    keeping.LetGo();
    client->RemoveSignalListener("/keep", "test.K", "Kept", &keeping);
    dbus_connection_unref(connection);
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

// A call made straight on the shared connection from another thread adds its time-out there; the
// loop must take it into its wait at once, or a call nobody answers never ends.
TEST(DBusClient, ATimeOutAddedByAnotherThreadEndsItsCall)
{
    QZSim::PrivateBus bus;
    Peer silent;
    silent.Own("test.silent");
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    EXPECT_FALSE(client->GetNameOwner("org.freedesktop.DBus").empty());
    LetTheDBusLoopGoIdle();

    DBusConnection* connection = dbus_bus_get(DBUS_BUS_SYSTEM, nullptr);
    ASSERT_NE(connection, nullptr);
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call("test.silent", "/x", "test.I", "Hang"));
    DBusPendingCall* pending = nullptr;
    ASSERT_TRUE(dbus_connection_send_with_reply(connection, call.Get(), &pending, 300));
    ASSERT_NE(pending, nullptr);
    const bool completed = WaitFor([&] { return dbus_pending_call_get_completed(pending) != 0; });
    EXPECT_TRUE(completed) << "the call did not time out";
    if (completed) {
        DBusMessagePtr reply = DBusMessagePtr::Adopt(dbus_pending_call_steal_reply(pending));
        EXPECT_TRUE(reply && dbus_message_is_error(reply.Get(), DBUS_ERROR_NO_REPLY));
    }
    dbus_pending_call_unref(pending);
    dbus_connection_unref(connection);
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

// Exported objects answer only the caller they were exported for.
TEST(DBusClient, ExportedObjectsCheckTheirCaller)
{
    QZSim::PrivateBus bus;
    Peer allowed, other;
    QZTest::StderrCapture err;
    RCPtr<LDBusClient> client = LDBusClient::GetInstance();
    const std::string self = dbus_bus_get_unique_name(dbus_bus_get(DBUS_BUS_SYSTEM, nullptr));
    std::atomic<int> handled{0};
    DBusInterface* interface = client->RegisterInterface("/obj", "test.Obj", allowed.Name());
    EXPECT_EQ(interface, client->RegisterInterface("/obj", "test.Obj", allowed.Name()));
    interface->RegisterAsyncMethod("Hello", [&, interface](DBusMessagePtr& message) {
        ++handled;
        DBusMessagePtr reply = DBusMessagePtr::Adopt(dbus_message_new_method_return(message.Get()));
        interface->GetObject()->Send(reply);
    });
    interface->RegisterAsyncMethod("Hello", [](DBusMessagePtr&) { FAIL() << "the first function stays"; });

    auto call = [&](Peer& peer, const char* member) {
        DBusMessage* message = dbus_message_new_method_call(self.c_str(), "/obj", "test.Obj", member);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(peer.Get(), message, 25000, &error);
        std::string result = reply != nullptr ? "ok" : error.name;
        if (reply != nullptr)
            dbus_message_unref(reply);
        dbus_message_unref(message);
        dbus_error_free(&error);
        return result;
    };
    EXPECT_EQ(call(allowed, "Hello"), "ok");
    EXPECT_EQ(call(other, "Hello"), DBUS_ERROR_ACCESS_DENIED);
    EXPECT_EQ(call(allowed, "Unknown"), DBUS_ERROR_UNKNOWN_METHOD);
    EXPECT_EQ(handled.load(), 1);

    client->RegisterInterface("/obj", "test.Second", allowed.Name());
    EXPECT_EQ(client->UnregisterInterface("/obj", "test.Obj"), 1);
    EXPECT_EQ(client->UnregisterInterface("/obj", "test.Second"), 1) << "the path itself goes";
    EXPECT_EQ(client->UnregisterInterface("/obj", "test.Second"), 0);
    client = nullptr;
    LDBusClient::ReleaseInstance();
}

TEST(DBusArgs, ReadingValuesOfEveryKind)
{
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture err;
    auto first = [](DBusMessagePtr& message, DBusMessageIter& it) { dbus_message_iter_init(message.Get(), &it); };

    DBusMessagePtr nested = MessageWith([](DBusMessageIter* it) { AppendVariantInt32(it, 7, 2); });
    DBusMessageIter it;
    first(nested, it);
    EXPECT_EQ(ConvertArg<std::int32_t>(&it), 7) << "variants are unwrapped to any depth";
    Variant asVariant = ConvertArg<Variant>(&it);
    EXPECT_EQ(asVariant.GetType(), 0u);
    EXPECT_TRUE(asserts.Fired("Panel/Engine/VK20Common/Platform/VK20DBusClient", 453));
    EXPECT_NE(err.Text().find("DBUS: ConvertArg<QZ::Variant>: bad type: v\n"), std::string::npos);

    DBusMessagePtr text = MessageWith([](DBusMessageIter* i) {
        const char* path = "/org/bluez/hci0";
        dbus_message_iter_append_basic(i, DBUS_TYPE_OBJECT_PATH, &path);
    });
    first(text, it);
    EXPECT_EQ(ConvertArg<std::string>(&it), "/org/bluez/hci0");
    EXPECT_EQ(ConvertArg<std::int32_t>(&it), 0);
    EXPECT_TRUE(asserts.Fired("Panel/Engine/VK20Common/Platform/VK20DBusClient", 284));
    EXPECT_FALSE(ConvertArg<bool>(&it));
    EXPECT_TRUE(asserts.Fired("Panel/Engine/VK20Common/Platform/VK20DBusClient", 301));

    // a{sv} with a repeated key, a byte array and a string array inside variants.
    DBusMessagePtr dict = MessageWith([](DBusMessageIter* i) {
        DBusMessageIter array, entry, variant, inner;
        dbus_message_iter_open_container(i, DBUS_TYPE_ARRAY, "{sv}", &array);
        auto add = [&](const char* key, auto writeValue, const char* signature) {
            dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
            writeValue(&variant);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&array, &entry);
        };
        add("RSSI", [](DBusMessageIter* v) { std::int16_t x = -79; dbus_message_iter_append_basic(v, DBUS_TYPE_INT16, &x); }, "n");
        add("RSSI", [](DBusMessageIter* v) { std::int16_t x = 5; dbus_message_iter_append_basic(v, DBUS_TYPE_INT16, &x); }, "n");
        add("Powered", [](DBusMessageIter* v) { dbus_bool_t x = TRUE; dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &x); }, "b");
        add("Data", [&](DBusMessageIter* v) {
            dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &inner);
            unsigned char b = 1;
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_BYTE, &b);
            dbus_message_iter_close_container(v, &inner);
        }, "ay");
        add("UUIDs", [&](DBusMessageIter* v) {
            dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "s", &inner);
            for (const char* s : {"a", "b"})
                dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &s);
            dbus_message_iter_close_container(v, &inner);
        }, "as");
        dbus_message_iter_close_container(i, &array);
    });
    first(dict, it);
    DBusPropertyMap properties = ConvertDict<DBusPropertyMap>(&it);
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(properties["RSSI"].GetType(), 4u);
    EXPECT_EQ(properties["RSSI"].GetInt16(), -79) << "the first of a repeated key wins";
    EXPECT_EQ(properties["Powered"].GetType(), 1u);
    EXPECT_EQ(properties["Data"].GetType(), 16u);
    EXPECT_EQ(properties["Data"].GetListEntryCount(), 1u);
    Variant item;
    properties["UUIDs"].GetArrayItem(1, item);
    EXPECT_STREQ(item.GetString(), "b");

    first(text, it);
    EXPECT_TRUE(ConvertDict<DBusPropertyMap>(&it).empty());
    EXPECT_TRUE(asserts.Fired("Panel/Engine/VK20Common/Platform/VK20DBusClient", 496));
}

TEST(DBusArgs, ExtractAndAppend)
{
    QZTest::StderrCapture err;
    DBusMessagePtr two = MessageWith([](DBusMessageIter* i) {
        const char* s = "org.bluez.Adapter1";
        dbus_message_iter_append_basic(i, DBUS_TYPE_STRING, &s);
        DBusMessageIter array;
        dbus_message_iter_open_container(i, DBUS_TYPE_ARRAY, "{sv}", &array);
        dbus_message_iter_close_container(i, &array);
    });
    std::string interface = "old";
    DBusPropertyMap changed;
    std::vector<std::string> invalidated{"kept"};
    EXPECT_FALSE(ExtractArgs(two, interface, changed, invalidated)) << "only two of three arguments";
    EXPECT_EQ(interface, "org.bluez.Adapter1");
    EXPECT_EQ(invalidated, std::vector<std::string>{"kept"});

    const struct
    {
        Variant value;
        const char* signature;
        bool ok;
    } values[] = {{Variant(true), "v", true}, {Variant(7), "v", true}, {Variant(2.5), "v", true}, {Variant(1.5f), "", false}};
    for (const auto& v : values) {
        DBusMessagePtr message = DBusMessagePtr::Adopt(dbus_message_new_method_call("a.b", "/", "a.b", "Set"));
        DBusMessageIter append;
        dbus_message_iter_init_append(message.Get(), &append);
        EXPECT_EQ(AppendArgs(&append, std::string("x"), v.value) != 0, v.ok);
        if (!v.ok)
            continue;
        DBusMessageIter read;
        dbus_message_iter_init(message.Get(), &read);
        dbus_message_iter_next(&read);
        Variant back = ConvertArg<Variant>(&read);
        EXPECT_EQ(back.GetType(), v.value.GetType());
        EXPECT_TRUE(back == v.value);
    }
    const std::string text = err.Stop();
    EXPECT_NE(text.find("AppendArgs:132 variantType=1\nAppendArgs:139 Opened variant container DBUS_TYPE_BOOLEAN_AS_STRING\n"
                        "AppendArgs:236 Closed variant container: 1\n"),
        std::string::npos);
    EXPECT_NE(text.find("AppendArgs:226 Unexpected variant type: 8\nAppendArgs:231 Failed to write value to variant container\n"),
        std::string::npos);
}
