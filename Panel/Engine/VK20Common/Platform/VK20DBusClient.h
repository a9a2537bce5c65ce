#pragma once
// The program's one client of the D-Bus system bus (libdbus-1): the connection's main loop runs on
// its own thread "DBusClient", signals are handed to registered listeners on "DBusNotify", any
// thread may make a method call and wait for its answer (bounded by the call's time-out), callers
// install connection filters with their bus match rules, and objects can be exported. The
// Bluetooth service is its user. Beside it: the argument conversions and typed calls.
//
// The system bus is the one libdbus finds (DBUS_SYSTEM_BUS_ADDRESS when set: tests point it at a
// private bus).

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <dbus/dbus.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace QZ {
namespace VK20 {

// Holds at most one reference to a DBusMessage.
class DBusMessagePtr
{
public:
    DBusMessagePtr() = default;
    // Adopts a reference the caller owns (a new message, a stolen reply).
    static DBusMessagePtr Adopt(DBusMessage* message) { return DBusMessagePtr(message); }
    // Adds a reference to a message the library lends.
    static DBusMessagePtr Ref(DBusMessage* message)
    {
        if (message != nullptr)
            dbus_message_ref(message);
        return DBusMessagePtr(message);
    }
    DBusMessagePtr(const DBusMessagePtr& other) : mMessage(other.mMessage)
    {
        if (mMessage != nullptr)
            dbus_message_ref(mMessage);
    }
    DBusMessagePtr(DBusMessagePtr&& other) noexcept : mMessage(other.mMessage) { other.mMessage = nullptr; }
    DBusMessagePtr& operator=(DBusMessagePtr other) noexcept
    {
        std::swap(mMessage, other.mMessage);
        return *this;
    }
    ~DBusMessagePtr()
    {
        if (mMessage != nullptr)
            dbus_message_unref(mMessage);
    }

    DBusMessage* Get() const { return mMessage; }
    explicit operator bool() const { return mMessage != nullptr; }

private:
    explicit DBusMessagePtr(DBusMessage* message) : mMessage(message) {}
    DBusMessage* mMessage = nullptr;
};

// Receiver of signals; the client calls Signal on its "DBusNotify" thread.
class DBusSignalListener
{
public:
    virtual ~DBusSignalListener() = default;
    virtual void Signal(DBusMessagePtr& message) = 0;
    virtual void Signal_UIThread(DBusMessagePtr& message) = 0;
};

class LDBusClient;
class DBusObject;

// One interface of an exported object: member name to handler.
class DBusInterface
{
public:
    using Handler = std::function<DBusHandlerResult(DBusMessagePtr&)>;

    explicit DBusInterface(DBusObject* object) : mObject(object) {}
    // Adds a handler for the member that calls the function and reports the message handled. A
    // member already registered keeps its first function. Register members before calls arrive.
    void RegisterAsyncMethod(const char* member, std::function<void(DBusMessagePtr&)> function);
    DBusHandlerResult Handle(DBusMessagePtr& message);
    DBusObject* GetObject() const { return mObject; }

private:
    DBusObject* mObject;
    std::unordered_map<std::string, Handler> mMembers;
};

// One exported object path. Only calls from the owner of its allowed sender's bus name are
// delivered; every other caller gets an access-denied error.
class DBusObject
{
public:
    DBusObject(LDBusClient* client, std::string allowedSender) : mClient(client), mAllowedSender(std::move(allowedSender)) {}
    // Sends a reply (or any message) through the client.
    void Send(DBusMessagePtr& message);

private:
    friend class LDBusClient;
    static DBusHandlerResult OnMessage(DBusConnection* connection, DBusMessage* message, void* data);
    static void OnUnregister(DBusConnection* connection, void* data);

    LDBusClient* mClient;
    std::string mAllowedSender;
    std::mutex mLock;
    std::unordered_map<std::string, std::unique_ptr<DBusInterface>> mInterfaces;
};

class LDBusClient : public LRefCountedObject
{
public:
    using FilterHandler = std::function<DBusHandlerResult(DBusMessagePtr&)>;

    // The one client, created on the first call. Throws std::runtime_error when the system bus
    // cannot be reached.
    static RCPtr<LDBusClient> GetInstance();
    static void ReleaseInstance();

    // Installs a connection filter (run on "DBusClient") and its bus match. 1, or 0 when the
    // connection refused it. A rule already installed keeps its first handler.
    dbus_bool_t AddFilter(const std::string& matchRule, FilterHandler handler);
    // Also waits for a run of that filter already under way (unless called from inside a filter),
    // so that what the handler captured may go once this returns.
    void RemoveFilter(const std::string& matchRule);
    // The listener receives the signals matching path, interface and member (null: any); a signal
    // goes to the first matching registration only.
    dbus_bool_t AddSignalListener(const char* path, const char* interface, const char* member, DBusSignalListener* listener);
    // Also waits for a delivery to that listener already under way (unless called from inside it).
    void RemoveSignalListener(const char* path, const char* interface, const char* member, DBusSignalListener* listener);
    // Sends a method call and waits for its reply, at most timeoutMs (plus a second of grace).
    // Null with the error set on failure, an error reply or a time-out. Any thread.
    DBusMessagePtr SendWithReplyAndBlock(DBusMessagePtr& message, DBusError* error, int timeoutMs);
    // Sends without waiting (a method call is marked as wanting no reply).
    void Send(DBusMessagePtr& message);
    void WakeupMain();

    // Exports an interface at a path; calls are accepted only from the owner of allowedSender.
    DBusInterface* RegisterInterface(const char* path, const std::string& interfaceName, const std::string& allowedSender);
    int UnregisterInterface(const char* path, const std::string& interfaceName);

    // The unique name that owns a bus name now ("" when none). Blocking; any thread.
    std::string GetNameOwner(const std::string& busName, int timeoutMs = 25000);
    // The match rule for a signal listener's registration.
    static std::string SignalMatchRule(const char* path, const char* interface, const char* member);

    ~LDBusClient() override;

private:
    struct SignalFilter
    {
        DBusSignalListener* listener;
        std::string path;
        std::string interface;
        std::string member;
    };
    struct Timeout
    {
        DBusTimeout* timeout;
        std::int64_t seconds;
        long nanoseconds;
    };
    // A connection filter. The connection may still start a run just after the filter was taken
    // off it, so a removed filter stays allocated (retired, its handler gone) until the client
    // goes; runs of it then do nothing.
    struct Filter
    {
        LDBusClient* owner;
        FilterHandler handler;
        int running = 0;      // guarded by mLock
        bool removed = false; // guarded by mLock
    };
    struct QueuedMsg
    {
        DBusMessagePtr message;
        std::shared_ptr<std::promise<DBusMessagePtr>> promise;
        int timeoutMs;
    };

    LDBusClient();
    void Run();
    void RunNotify();
    bool OnClientThread() const { return std::this_thread::get_id() == mClientThreadId.load(); }
    // The loop polls the watches and time-outs it read when it built its poll set: one that
    // another thread adds (a release of a received message that brings the connection back under
    // its limit turns the read watch on again; a call made there adds its time-out) wakes it to
    // read them again. Called with the client's lock released.
    void WakeupMainFromAnotherThread();
    void SendQueued(QueuedMsg& record);
    static void SetDeadline(Timeout& entry);

    static dbus_bool_t AddTimeout(DBusTimeout* timeout, void* data);
    static void RemoveTimeout(DBusTimeout* timeout, void* data);
    static void TimeoutToggled(DBusTimeout* timeout, void* data);
    static dbus_bool_t AddWatch(DBusWatch* watch, void* data);
    static void RemoveWatch(DBusWatch* watch, void* data);
    static void WatchToggled(DBusWatch* watch, void* data);
    static void WakeupMainCallback(void* data);
    static DBusHandlerResult QueueSignal(DBusConnection* connection, DBusMessage* message, void* data);
    static DBusHandlerResult FilterTrampoline(DBusConnection* connection, DBusMessage* message, void* data);
    static void PendingCallNotify(DBusPendingCall* pending, void* data);
    static void FreePromise(void* data);

    std::mutex mLock;
    std::condition_variable mNotifyCondition;
    // The listener whose Signal runs on "DBusNotify" now; RemoveSignalListener waits for it.
    DBusSignalListener* mDelivering = nullptr;
    std::condition_variable mDeliveryDone;
    std::thread::id mNotifyThreadId;
    int mWakeupFd = -1;
    DBusConnection* mConnection = nullptr;
    std::thread mClientThread;
    std::thread mNotifyThread;
    // Atomic: the loop's own watch functions read it, possibly before the constructor has stored it
    // (they then wake the loop once for nothing).
    std::atomic<std::thread::id> mClientThreadId{std::thread::id()};
    std::atomic<bool> mStop{false};
    std::vector<SignalFilter> mSignalFilters;
    std::unordered_set<DBusWatch*> mWatches;
    std::vector<Timeout> mTimeouts;
    std::map<std::string, std::unique_ptr<Filter>> mFilters;
    std::vector<std::unique_ptr<Filter>> mRetiredFilters;
    std::condition_variable mFilterDone;
    std::deque<QueuedMsg> mCallQueue;
    std::deque<DBusMessagePtr> mSignalQueue;
};

// Argument conversion: D-Bus arguments read into program values and written from them.
using DBusPropertyMap = std::unordered_map<std::string, Variant>;          // a{sv}
using DBusInterfaceMap = std::unordered_map<std::string, DBusPropertyMap>; // a{sa{sv}}
using DBusObjectMap = std::unordered_map<std::string, DBusInterfaceMap>;   // a{oa{sa{sv}}}

// Reads the argument at the iterator (variants are unwrapped). Wrong types give zero, the empty
// text or the empty list (with an assertion for the numbers).
template <class T>
T ConvertArg(DBusMessageIter* iterator);
template <>
bool ConvertArg<bool>(DBusMessageIter* iterator);
template <>
std::uint8_t ConvertArg<std::uint8_t>(DBusMessageIter* iterator);
template <>
std::int16_t ConvertArg<std::int16_t>(DBusMessageIter* iterator);
template <>
std::uint16_t ConvertArg<std::uint16_t>(DBusMessageIter* iterator);
template <>
std::int32_t ConvertArg<std::int32_t>(DBusMessageIter* iterator);
template <>
std::uint32_t ConvertArg<std::uint32_t>(DBusMessageIter* iterator);
template <>
std::int64_t ConvertArg<std::int64_t>(DBusMessageIter* iterator);
template <>
std::uint64_t ConvertArg<std::uint64_t>(DBusMessageIter* iterator);
template <>
double ConvertArg<double>(DBusMessageIter* iterator);
template <>
std::string ConvertArg<std::string>(DBusMessageIter* iterator);
template <>
std::vector<std::string> ConvertArg<std::vector<std::string>>(DBusMessageIter* iterator);
// The argument must be a variant; its content decides the type code.
template <>
Variant ConvertArg<Variant>(DBusMessageIter* iterator);

// Reads a dictionary (first key wins); anything else gives an empty map.
template <class Map>
Map ConvertDict(DBusMessageIter* iterator);
template <>
DBusPropertyMap ConvertDict<DBusPropertyMap>(DBusMessageIter* iterator);
template <>
DBusInterfaceMap ConvertDict<DBusInterfaceMap>(DBusMessageIter* iterator);
template <>
DBusObjectMap ConvertDict<DBusObjectMap>(DBusMessageIter* iterator);

namespace detail {
template <class T>
void ReadArg(DBusMessageIter* iterator, T& out)
{
    out = ConvertArg<T>(iterator);
}
inline void ReadArg(DBusMessageIter* iterator, DBusPropertyMap& out) { out = ConvertDict<DBusPropertyMap>(iterator); }
inline void ReadArg(DBusMessageIter* iterator, DBusInterfaceMap& out) { out = ConvertDict<DBusInterfaceMap>(iterator); }
inline void ReadArg(DBusMessageIter* iterator, DBusObjectMap& out) { out = ConvertDict<DBusObjectMap>(iterator); }

inline dbus_bool_t ExtractFrom(DBusMessageIter*) { return TRUE; }
template <class T, class... Rest>
dbus_bool_t ExtractFrom(DBusMessageIter* iterator, T& first, Rest&... rest)
{
    if (dbus_message_iter_get_arg_type(iterator) == DBUS_TYPE_INVALID)
        return FALSE;
    ReadArg(iterator, first);
    if (sizeof...(rest) == 0)
        return TRUE;
    if (!dbus_message_iter_next(iterator))
        return FALSE;
    return ExtractFrom(iterator, rest...);
}
} // namespace detail

// Reads the expected arguments in order; 1 when all were present (outputs after a missing one
// keep their contents).
template <class... T>
dbus_bool_t ExtractArgs(DBusMessageIter* iterator, T&... out)
{
    return detail::ExtractFrom(iterator, out...);
}
template <class... T>
dbus_bool_t ExtractArgs(DBusMessagePtr& message, T&... out)
{
    DBusMessageIter iterator;
    if (!message || !dbus_message_iter_init(message.Get(), &iterator))
        return sizeof...(out) == 0 ? TRUE : FALSE;
    return detail::ExtractFrom(&iterator, out...);
}

// Appends values in order; 1 when all were appended. Texts as "s"; a Variant as a variant
// container of its type (refused for types without a D-Bus form).
dbus_bool_t AppendArg(DBusMessageIter* iterator, const std::string& text);
dbus_bool_t AppendArg(DBusMessageIter* iterator, const char* text);
dbus_bool_t AppendArg(DBusMessageIter* iterator, const Variant& value);
inline dbus_bool_t AppendArgs(DBusMessageIter*) { return TRUE; }
template <class T, class... Rest>
dbus_bool_t AppendArgs(DBusMessageIter* iterator, const T& first, const Rest&... rest)
{
    return AppendArg(iterator, first) && AppendArgs(iterator, rest...);
}

namespace detail {
// Sends the call (60000 ms) and returns the reply, null after the "method call failed" line.
DBusMessagePtr CallAndWait(DBusMessagePtr& message, LDBusClient& client);
void ReportAppendFailure();
} // namespace detail

// A typed blocking call: appends the arguments, sends, waits, converts the reply's first argument
// into Result (void: the reply is not read). A failure gives the empty result.
template <class Result = void, class... Args>
Result CallMethod(DBusMessagePtr& message, LDBusClient& client, const Args&... args)
{
    if (message) {
        DBusMessageIter append;
        dbus_message_iter_init_append(message.Get(), &append);
        if (!AppendArgs(&append, args...)) {
            detail::ReportAppendFailure();
            return Result();
        }
    }
    DBusMessagePtr reply = detail::CallAndWait(message, client);
    if constexpr (std::is_void<Result>::value) {
        return;
    } else {
        Result result{};
        DBusMessageIter read;
        if (reply && dbus_message_iter_init(reply.Get(), &read))
            detail::ReadArg(&read, result);
        return result;
    }
}

} // namespace VK20
} // namespace QZ
