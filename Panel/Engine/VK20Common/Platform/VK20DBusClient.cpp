/*
 * Wraps one shared system-bus connection in a process-wide client with two threads: "DBusClient"
 * runs the libdbus loop (dispatch, watches, time-outs and queued outgoing calls), and "DBusNotify"
 * hands queued signals to registered listeners, so listener code never runs inside dispatch. Other
 * threads reach the loop through a call queue and an eventfd wake-up, and their replies come back
 * through promises; a call made on the loop thread blocks in libdbus directly. One mutex, mLock,
 * guards the queues, the watch and time-out lists, the filters and the signal listeners, and it is
 * released around every library call that may come back into the client's callbacks. Free
 * functions convert message arguments to and from strings, numbers, Variant and nested property
 * maps, and exported objects check each caller against an allowed bus name before reaching their
 * interfaces.
 */
#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

// "DBUS: " lines go straight to the standard error stream, flushed at once.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

// Allocated once and never freed, so the lock still exists while static objects are destroyed at
// exit.
std::mutex& InstanceLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// Holds the process's one client. It is empty until GetInstance creates it, and empty again after
// ReleaseInstance.
RCPtr<LDBusClient>& InstancePointer()
{
    static RCPtr<LDBusClient> instance;
    return instance;
}

constexpr const char* kVK20DBusClientSourcePath = "Panel/Engine/VK20Common/Platform/VK20DBusClient";
constexpr int kLineNumberBadType = 284;
constexpr int kLineBoolBadType = 301;
constexpr int kLineVariantBadContent = 453;
constexpr int kLineVariantNotVariant = 459;
constexpr int kLineDictBadType = 496;
// Used by detail::CallAndWait. A caller that is not the loop thread also waits kReplyGraceMs
// longer, so it gives up after 60000 + 1000 = 61000 ms.
constexpr int kMethodCallTimeoutMs = 60000;

// Error name sent back to a method call whose sender fails the allowed-sender check in
// DBusObject::OnMessage.
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
// How much longer than its own time-out a caller waits for the loop to hand over a reply.
constexpr int kReplyGraceMs = 1000;

// Milliseconds from now to a monotonic deadline, clamped at 0. The nanosecond part is truncated,
// so less than 1 ms left counts as expired. Example: a deadline of 11 s 150000000 ns with now at
// 10 s 900000000 ns gives 1000 + (-750) = 250.
std::int64_t MonotonicMillisecondsUntil(std::int64_t seconds, long nanoseconds)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t remaining = (seconds - now.tv_sec) * 1000 + (nanoseconds - now.tv_nsec) / 1000000;
    return remaining < 0 ? 0 : remaining;
}

// Reads a basic value of the expected D-Bus type, unwrapping variants to any depth.
template <class T>
T ReadBasic(DBusMessageIter* iterator, int expected, int assertionLine)
{
    const int type = dbus_message_iter_get_arg_type(iterator);
    if (type == expected) {
        T value{};
        dbus_message_iter_get_basic(iterator, &value);
        return value;
    }
    // Variants are unwrapped recursively, so a "v" holding a "v" holding the expected type still
    // reads.
    if (type == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iterator, &inner);
        return ReadBasic<T>(&inner, expected, assertionLine);
    }
    // A type that neither matches nor is a variant logs an assertion against this source path and
    // returns T{}, which is 0 or false; callers cannot tell it from a real zero.
    LogAssertion(kVK20DBusClientSourcePath, assertionLine);
    return T{};
}

// Object paths and signatures read as plain strings too.
bool IsText(int type) { return type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH || type == DBUS_TYPE_SIGNATURE; }

// "%s:%d ..." lines of AppendArg, through the tracer.
void TraceAppend(const char* format, int line) { gDebugTracer.TraceLine(-1, format, "AppendArgs", line); }

// Reads an array of dict entries into Map, with keys read through ConvertArg<std::string> and
// values through readValue; a variant around the array is unwrapped first. Elements that are not
// dict entries are skipped, an entry with no value is dropped, and among duplicate keys the first
// one wins.
template <class Map, class ReadValue>
Map ReadDict(DBusMessageIter* iterator, ReadValue readValue)
{
    Map map;
    const int type = dbus_message_iter_get_arg_type(iterator);
    if (type == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iterator, &inner);
        return ReadDict<Map>(&inner, readValue);
    }
    if (type != DBUS_TYPE_ARRAY) {
        // Any other type reports its code as a character and yields an empty map.
        Report("DBUS: %s: bad type: %c\n", "ConvertDict", type);
        LogAssertion(kVK20DBusClientSourcePath, kLineDictBadType);
        return map;
    }
    DBusMessageIter element;
    dbus_message_iter_recurse(iterator, &element);
    while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
        if (dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter entry;
            dbus_message_iter_recurse(&element, &entry);
            std::string key = ConvertArg<std::string>(&entry);
            if (dbus_message_iter_next(&entry) && map.find(key) == map.end())
                map.emplace(std::move(key), readValue(&entry));
        }
        dbus_message_iter_next(&element);
    }
    return map;
}

} // namespace

// Booleans travel as dbus_bool_t, and any nonzero value reads as true.
template <>
bool ConvertArg<bool>(DBusMessageIter* iterator)
{
    return ReadBasic<dbus_bool_t>(iterator, DBUS_TYPE_BOOLEAN, kLineBoolBadType) != 0;
}
template <>
std::uint8_t ConvertArg<std::uint8_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::uint8_t>(iterator, DBUS_TYPE_BYTE, kLineNumberBadType);
}
// Each numeric reader demands exactly its own D-Bus type. For example, an INT32 read as int16 is
// an assertion that returns 0, not a narrowed value.
template <>
std::int16_t ConvertArg<std::int16_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::int16_t>(iterator, DBUS_TYPE_INT16, kLineNumberBadType);
}
template <>
std::uint16_t ConvertArg<std::uint16_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::uint16_t>(iterator, DBUS_TYPE_UINT16, kLineNumberBadType);
}
template <>
std::int32_t ConvertArg<std::int32_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::int32_t>(iterator, DBUS_TYPE_INT32, kLineNumberBadType);
}
template <>
std::uint32_t ConvertArg<std::uint32_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::uint32_t>(iterator, DBUS_TYPE_UINT32, kLineNumberBadType);
}
template <>
std::int64_t ConvertArg<std::int64_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::int64_t>(iterator, DBUS_TYPE_INT64, kLineNumberBadType);
}
template <>
std::uint64_t ConvertArg<std::uint64_t>(DBusMessageIter* iterator)
{
    return ReadBasic<std::uint64_t>(iterator, DBUS_TYPE_UINT64, kLineNumberBadType);
}
template <>
double ConvertArg<double>(DBusMessageIter* iterator)
{
    return ReadBasic<double>(iterator, DBUS_TYPE_DOUBLE, kLineNumberBadType);
}

// Accepts string, object path and signature, unwrapping variants. Any other type returns an empty
// string without an assertion, unlike the numeric readers.
template <>
std::string ConvertArg<std::string>(DBusMessageIter* iterator)
{
    const int type = dbus_message_iter_get_arg_type(iterator);
    if (IsText(type)) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(iterator, &text);
        // A null pointer becomes an empty string, since std::string cannot be built from null.
        return text != nullptr ? text : "";
    }
    if (type == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iterator, &inner);
        return ConvertArg<std::string>(&inner);
    }
    return std::string();
}

// Input that is not an array gives an empty vector. Each element goes through
// ConvertArg<std::string>, so elements that are not text come back as empty strings and keep their
// position.
template <>
std::vector<std::string> ConvertArg<std::vector<std::string>>(DBusMessageIter* iterator)
{
    std::vector<std::string> texts;
    const int type = dbus_message_iter_get_arg_type(iterator);
    if (type == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iterator, &inner);
        return ConvertArg<std::vector<std::string>>(&inner);
    }
    if (type != DBUS_TYPE_ARRAY)
        return texts;
    DBusMessageIter element;
    dbus_message_iter_recurse(iterator, &element);
    while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
        texts.push_back(ConvertArg<std::string>(&element));
        dbus_message_iter_next(&element);
    }
    return texts;
}

// Unlike the other readers, this one requires a variant at this position. The variant's content
// decides which Variant type is stored.
template <>
Variant ConvertArg<Variant>(DBusMessageIter* iterator)
{
    Variant value;
    if (dbus_message_iter_get_arg_type(iterator) != DBUS_TYPE_VARIANT) {
        Report("DBUS: %s: bad type: %c\n", "ConvertArg<QZ::Variant>", dbus_message_iter_get_arg_type(iterator));
        LogAssertion(kVK20DBusClientSourcePath, kLineVariantNotVariant);
        return value;
    }
    DBusMessageIter content;
    dbus_message_iter_recurse(iterator, &content);
    const int type = dbus_message_iter_get_arg_type(&content);
    switch (type) {
    case DBUS_TYPE_BOOLEAN:
        value = ConvertArg<bool>(&content);
        break;
    case DBUS_TYPE_BYTE:
        value = ConvertArg<std::uint8_t>(&content);
        break;
    case DBUS_TYPE_INT16:
        value = ConvertArg<std::int16_t>(&content);
        break;
    case DBUS_TYPE_UINT16:
        value = ConvertArg<std::uint16_t>(&content);
        break;
    case DBUS_TYPE_INT32:
        value = static_cast<int>(ConvertArg<std::int32_t>(&content));
        break;
    case DBUS_TYPE_UINT32:
        value = static_cast<unsigned int>(ConvertArg<std::uint32_t>(&content));
        break;
    case DBUS_TYPE_INT64:
        value = static_cast<long long>(ConvertArg<std::int64_t>(&content));
        break;
    case DBUS_TYPE_UINT64:
        value = static_cast<unsigned long long>(ConvertArg<std::uint64_t>(&content));
        break;
    case DBUS_TYPE_DOUBLE:
        value = ConvertArg<double>(&content);
        break;
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE:
        value.SetString(ConvertArg<std::string>(&content).c_str());
        break;
    // Any array becomes a list of strings. An "as" keeps its texts, while elements of another
    // kind, such as dict entries, turn into empty strings.
    case DBUS_TYPE_ARRAY: {
        const std::vector<std::string> texts = ConvertArg<std::vector<std::string>>(&content);
        std::vector<Variant> items(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            items[i].SetString(texts[i].c_str());
        value.SetArray(items.data(), static_cast<unsigned>(items.size()));
        break;
    }
    // Other content, such as a structure, reports its type and returns the Variant empty.
    default:
        Report("DBUS: %s: bad type: %c\n", "ConvertArg<QZ::Variant>", type);
        LogAssertion(kVK20DBusClientSourcePath, kLineVariantBadContent);
        break;
    }
    return value;
}

// Property name to Variant, where each value must be a variant (a{sv}).
template <>
DBusPropertyMap ConvertDict<DBusPropertyMap>(DBusMessageIter* iterator)
{
    return ReadDict<DBusPropertyMap>(iterator, [](DBusMessageIter* value) { return ConvertArg<Variant>(value); });
}

// Interface name to its property map (a{sa{sv}}).
template <>
DBusInterfaceMap ConvertDict<DBusInterfaceMap>(DBusMessageIter* iterator)
{
    return ReadDict<DBusInterfaceMap>(iterator, [](DBusMessageIter* value) { return ConvertDict<DBusPropertyMap>(value); });
}

// Object path to its interfaces (a{oa{sa{sv}}}), the shape of an object manager's managed objects.
template <>
DBusObjectMap ConvertDict<DBusObjectMap>(DBusMessageIter* iterator)
{
    return ReadDict<DBusObjectMap>(iterator, [](DBusMessageIter* value) { return ConvertDict<DBusInterfaceMap>(value); });
}

// A null pointer is sent as an empty string, since libdbus needs a valid string.
dbus_bool_t AppendArg(DBusMessageIter* iterator, const char* text)
{
    const char* value = text != nullptr ? text : "";
    return dbus_message_iter_append_basic(iterator, DBUS_TYPE_STRING, &value);
}

dbus_bool_t AppendArg(DBusMessageIter* iterator, const std::string& text) { return AppendArg(iterator, text.c_str()); }

// Wraps the Variant in a "v" whose signature comes from the table, looked up by Variant type code.
// A code not in the table traces and returns FALSE before anything is opened, so the message is
// left unchanged.
dbus_bool_t AppendArg(DBusMessageIter* iterator, const Variant& value)
{
    const int code = static_cast<int>(value.GetType());
    gDebugTracer.TraceLine(-1, "%s:%d variantType=%d", "AppendArgs", 132, code);

    struct Form
    {
        int type;
        const char* signature;
        const char* trace;
        int line;
    };
    // Static, so it is built once, on first use. Each row gives the D-Bus type, the variant's
    // signature and the trace text to emit once the container is open.
    static const std::map<int, Form> kForms = {
        {Variant::T_BOOL, {DBUS_TYPE_BOOLEAN, "b", "%s:%d Opened variant container DBUS_TYPE_BOOLEAN_AS_STRING", 139}},
        {Variant::T_STRING, {DBUS_TYPE_STRING, "s", "%s:%d Opened variant container DBUS_TYPE_STRING_AS_STRING", 147}},
        {9, {DBUS_TYPE_DOUBLE, "d", "%s:%d Opened variant container DBUS_TYPE_DOUBLE_AS_STRING", 155}},
        {4, {DBUS_TYPE_INT16, "n", "%s:%d Opened variant container DBUS_TYPE_INT16_AS_STRING", 163}},
        {5, {DBUS_TYPE_UINT16, "q", "%s:%d Opened variant container DBUS_TYPE_UINT16_AS_STRING", 171}},
        {6, {DBUS_TYPE_INT32, "i", "%s:%d Opened variant container DBUS_TYPE_INT32_AS_STRING", 179}},
        {7, {DBUS_TYPE_UINT32, "u", "%s:%d Opened variant container DBUS_TYPE_UINT32_AS_STRING", 187}},
        {10, {DBUS_TYPE_INT64, "x", "%s:%d Opened variant container DBUS_TYPE_INT64_AS_STRING", 195}},
        {11, {DBUS_TYPE_UINT64, "t", "%s:%d Opened variant container DBUS_TYPE_UINT64_AS_STRING", 203}},
        {Variant::T_ARRAY,
            {DBUS_TYPE_ARRAY, "as", "%s:%d Opened variant container DBUS_TYPE_ARRAY_AS_STRING DBUS_TYPE_STRING_AS_STRING",
                211}},
    };
    auto form = kForms.find(code);
    if (form == kForms.end()) {
        gDebugTracer.TraceLine(-1, "%s:%d Unexpected variant type: %d", "AppendArgs", 226, code);
        TraceAppend("%s:%d Failed to write value to variant container", 231);
        return FALSE;
    }
    // Starting closed means the abandon call below acts only if the open succeeded.
    DBusMessageIter container = DBUS_MESSAGE_ITER_INIT_CLOSED;
    bool ok = dbus_message_iter_open_container(iterator, DBUS_TYPE_VARIANT, form->second.signature, &container);
    if (ok)
        TraceAppend(form->second.trace, form->second.line);
    if (ok) {
        switch (form->second.type) {
        case DBUS_TYPE_BOOLEAN: {
            dbus_bool_t v = value.GetBool() ? TRUE : FALSE;
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_BOOLEAN, &v);
            break;
        }
        case DBUS_TYPE_STRING: {
            // A null string from the Variant is sent as empty.
            const char* v = value.GetString() != nullptr ? value.GetString() : "";
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_STRING, &v);
            break;
        }
        case DBUS_TYPE_DOUBLE: {
            double v = value.GetDouble();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_DOUBLE, &v);
            break;
        }
        case DBUS_TYPE_INT16: {
            std::int16_t v = value.GetInt16();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_INT16, &v);
            break;
        }
        case DBUS_TYPE_UINT16: {
            std::uint16_t v = value.GetUInt16();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_UINT16, &v);
            break;
        }
        case DBUS_TYPE_INT32: {
            std::int32_t v = value.GetInt32();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_INT32, &v);
            break;
        }
        case DBUS_TYPE_UINT32: {
            std::uint32_t v = value.GetUInt32();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_UINT32, &v);
            break;
        }
        case DBUS_TYPE_INT64: {
            dbus_int64_t v = value.GetInt64();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_INT64, &v);
            break;
        }
        case DBUS_TYPE_UINT64: {
            dbus_uint64_t v = value.GetUInt64();
            ok = dbus_message_iter_append_basic(&container, DBUS_TYPE_UINT64, &v);
            break;
        }
        // Arrays go out only as "as": items that are not strings are written as empty strings. The
        // first failed append stops the loop and abandons the inner array.
        case DBUS_TYPE_ARRAY: {
            DBusMessageIter array = DBUS_MESSAGE_ITER_INIT_CLOSED;
            ok = dbus_message_iter_open_container(&container, DBUS_TYPE_ARRAY, "s", &array);
            for (unsigned i = 0; ok && i < value.GetListEntryCount(); ++i) {
                Variant item;
                value.GetArrayItem(i, item);
                const char* text = item.GetType() == Variant::T_STRING && item.GetString() != nullptr ? item.GetString() : "";
                ok = dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &text);
            }
            if (ok)
                ok = dbus_message_iter_close_container(&container, &array);
            else
                dbus_message_iter_abandon_container_if_open(&container, &array);
            break;
        }
        }
    }
    // On any failure the outer variant is abandoned rather than closed, and the caller gets FALSE.
    if (!ok) {
        TraceAppend("%s:%d Failed to write value to variant container", 231);
        dbus_message_iter_abandon_container_if_open(iterator, &container);
        return FALSE;
    }
    dbus_bool_t closed = dbus_message_iter_close_container(iterator, &container);
    gDebugTracer.TraceLine(-1, "%s:%d Closed variant container: %d", "AppendArgs", 236, static_cast<int>(closed));
    return closed;
}

// Blocks for up to kMethodCallTimeoutMs. A failed send, an error reply and no reply all come back
// as an empty message, with the error text written by Report.
DBusMessagePtr detail::CallAndWait(DBusMessagePtr& message, LDBusClient& client)
{
    DBusError error;
    dbus_error_init(&error);
    DBusMessagePtr reply = client.SendWithReplyAndBlock(message, &error, kMethodCallTimeoutMs);
    if (dbus_error_is_set(&error)) {
        Report("DBUS: method call failed: %s\n", error.message);
        reply = DBusMessagePtr();
    }
    dbus_error_free(&error);
    return reply;
}

void detail::ReportAppendFailure() { Report("DBUS: failed to append args to message\n"); }

// A second registration for the same member is ignored, because emplace keeps the first; a null
// member is stored as "". The wrapper always returns HANDLED, so a member found here is never
// offered to other handlers.
void DBusInterface::RegisterAsyncMethod(const char* member, std::function<void(DBusMessagePtr&)> function)
{
    mMembers.emplace(member != nullptr ? member : "", [function](DBusMessagePtr& message) {
        function(message);
        return DBUS_HANDLER_RESULT_HANDLED;
    });
}

// A message with no member, or with a member not registered here, returns NOT_YET_HANDLED and is
// left to libdbus.
DBusHandlerResult DBusInterface::Handle(DBusMessagePtr& message)
{
    const char* member = dbus_message_get_member(message.Get());
    if (member == nullptr)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto it = mMembers.find(member);
    return it == mMembers.end() ? DBUS_HANDLER_RESULT_NOT_YET_HANDLED : it->second(message);
}

// Goes through LDBusClient::Send, so a method call sent from an object is marked as needing no
// reply.
void DBusObject::Send(DBusMessagePtr& message) { mClient->Send(message); }

DBusHandlerResult DBusObject::OnMessage(DBusConnection* /*connection*/, DBusMessage* raw, void* data)
{
    auto* object = static_cast<DBusObject*>(data);
    DBusMessagePtr message = DBusMessagePtr::Ref(raw);

    // Only the owner of the allowed bus name may call the object.
    const char* sender = dbus_message_get_sender(raw);
    // A name starting with ':' is a unique connection name and is compared as it is. A well-known
    // name is resolved to its current owner for every message, one bus round trip each. An empty
    // allowed name, or a name with no owner, rejects every caller.
    std::string allowed = object->mAllowedSender;
    if (!allowed.empty() && allowed[0] != ':')
        allowed = object->mClient->GetNameOwner(allowed);
    if (sender == nullptr || allowed.empty() || allowed != sender) {
        // Only a method call that expects a reply gets the AccessDenied error. Signals and
        // no-reply calls are dropped silently, and HANDLED keeps any other handler from seeing
        // them.
        if (dbus_message_get_type(raw) == DBUS_MESSAGE_TYPE_METHOD_CALL && !dbus_message_get_no_reply(raw)) {
            DBusMessagePtr error = DBusMessagePtr::Adopt(
                dbus_message_new_error(raw, kAccessDenied, "caller is not allowed to use this object"));
            if (error)
                object->Send(error);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusInterface* interface = nullptr;
    {
        // The interface is looked up under the object's lock, and its Handle is called after the
        // lock is released.
        std::lock_guard<std::mutex> guard(object->mLock);
        const char* name = dbus_message_get_interface(raw);
        if (name == nullptr)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        auto it = object->mInterfaces.find(name);
        if (it == object->mInterfaces.end())
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        interface = it->second.get();
    }
    return interface->Handle(message);
}

// libdbus calls this when the path is unregistered. The object created in RegisterInterface
// belongs to the registration from then on and is deleted here, together with its interfaces.
void DBusObject::OnUnregister(DBusConnection* /*connection*/, void* data) { delete static_cast<DBusObject*>(data); }

// Creates the client on first use. If the constructor throws (no eventfd or no system bus), the
// slot stays empty and the next call tries again.
RCPtr<LDBusClient> LDBusClient::GetInstance()
{
    std::lock_guard<std::mutex> guard(InstanceLock());
    RCPtr<LDBusClient>& instance = InstancePointer();
    if (!instance)
        instance = RCPtr<LDBusClient>(new LDBusClient());
    return instance;
}

// Takes the client out under the lock and lets it go after the lock is released. If this was the
// last reference, the destructor, which joins both threads, runs without InstanceLock held.
// Holders of their own RCPtr keep the old client alive, and the next GetInstance builds a new one.
void LDBusClient::ReleaseInstance()
{
    RCPtr<LDBusClient> released;
    {
        std::lock_guard<std::mutex> guard(InstanceLock());
        std::swap(released, InstancePointer());
    }
}

LDBusClient::LDBusClient()
{
    // Lets libdbus lock its own structures, since the connection is used from the loop, the notify
    // thread and callers' threads.
    dbus_threads_init_default();
    // Non-blocking eventfd: each WakeupMain adds to its counter, and the loop's single read clears
    // it, so many wake-ups collapse into one.
    mWakeupFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeupFd < 0)
        throw std::runtime_error("eventfd() failed");
    DBusError error;
    dbus_error_init(&error);
    // dbus_bus_get returns the process's shared connection with a reference, which the destructor
    // drops.
    mConnection = dbus_bus_get(DBUS_BUS_SYSTEM, &error);
    if (dbus_error_is_set(&error) || mConnection == nullptr) {
        std::string text = dbus_error_is_set(&error) ? error.message : "no system bus";
        dbus_error_free(&error);
        close(mWakeupFd);
        throw std::runtime_error(text);
    }
    // A lost bus connection must not end the process, which libdbus otherwise does for a shared
    // bus connection.
    dbus_connection_set_exit_on_disconnect(mConnection, FALSE);
    // Watches, time-outs and wake-ups go to this client's own loop. They are installed before the
    // threads start, so the loop's first round already sees them.
    dbus_connection_set_timeout_functions(mConnection, &AddTimeout, &RemoveTimeout, &TimeoutToggled, this, nullptr);
    dbus_connection_set_watch_functions(mConnection, &AddWatch, &RemoveWatch, &WatchToggled, this, nullptr);
    dbus_connection_set_wakeup_main_function(mConnection, &WakeupMainCallback, this, nullptr);
    // Sees every dispatched message and copies the signals into mSignalQueue for DBusNotify.
    dbus_connection_add_filter(mConnection, &QueueSignal, this, nullptr);

    // The thread ids are kept for OnClientThread and for RemoveSignalListener's check against the
    // notify thread.
    mClientThread = std::thread([this] { Run(); });
    mClientThreadId = mClientThread.get_id();
    pthread_setname_np(mClientThread.native_handle(), "DBusClient");
    mNotifyThread = std::thread([this] { RunNotify(); });
    mNotifyThreadId = mNotifyThread.get_id();
    pthread_setname_np(mNotifyThread.native_handle(), "DBusNotify");
}

LDBusClient::~LDBusClient()
{
    mStop.store(true);
    WakeupMain();
    {
        // Notifying under mLock means RunNotify is either before its predicate check, where it
        // sees mStop, or already waiting, where it receives the notify.
        std::lock_guard<std::mutex> guard(mLock);
        mNotifyCondition.notify_all();
    }
    if (mClientThread.joinable())
        mClientThread.join();
    if (mNotifyThread.joinable())
        mNotifyThread.join();

    // The connection is shared by the process and outlives the client: take every function and
    // filter that points at this object off it.
    std::map<std::string, std::unique_ptr<Filter>> filters;
    {
        std::lock_guard<std::mutex> guard(mLock);
        std::swap(filters, mFilters);
    }
    for (auto& entry : filters) {
        dbus_bus_remove_match(mConnection, entry.first.c_str(), nullptr);
        dbus_connection_remove_filter(mConnection, &FilterTrampoline, entry.second.get());
    }
    dbus_connection_remove_filter(mConnection, &QueueSignal, this);
    dbus_connection_set_wakeup_main_function(mConnection, nullptr, nullptr, nullptr);
    dbus_connection_set_watch_functions(mConnection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(mConnection, nullptr, nullptr, nullptr, nullptr, nullptr);
    close(mWakeupFd);
    // Calls that were queued but never sent get an empty reply, so their callers report failure
    // instead of waiting out the time-out.
    for (QueuedMsg& record : mCallQueue)
        record.promise->set_value(DBusMessagePtr());
    // Drops the reference dbus_bus_get gave in the constructor.
    dbus_connection_unref(mConnection);
}

// Example: now is 10 s 900000000 ns and the interval is 250 ms. That gives 10 s and 1150000000 ns,
// which carries to 11 s 150000000 ns.
void LDBusClient::SetDeadline(Timeout& entry)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int interval = dbus_timeout_get_interval(entry.timeout);
    entry.seconds = now.tv_sec + interval / 1000;
    entry.nanoseconds = now.tv_nsec + static_cast<long>(interval % 1000) * 1000000;
    if (entry.nanoseconds > 999999999) {
        entry.seconds += 1;
        entry.nanoseconds -= 1000000000;
    }
}

// libdbus may call this on any thread that uses the connection. The list is changed under mLock,
// and the loop is woken so its next wait covers the new deadline.
dbus_bool_t LDBusClient::AddTimeout(DBusTimeout* timeout, void* data)
{
    auto* self = static_cast<LDBusClient*>(data);
    Timeout entry{timeout, 0, 0};
    SetDeadline(entry);
    {
        std::lock_guard<std::mutex> guard(self->mLock);
        self->mTimeouts.push_back(entry);
    }
    self->WakeupMainFromAnotherThread();
    return TRUE;
}

// Removes every entry for that time-out.
void LDBusClient::RemoveTimeout(DBusTimeout* timeout, void* data)
{
    auto* self = static_cast<LDBusClient*>(data);
    std::lock_guard<std::mutex> guard(self->mLock);
    auto& list = self->mTimeouts;
    list.erase(std::remove_if(list.begin(), list.end(), [timeout](const Timeout& t) { return t.timeout == timeout; }),
        list.end());
}

// Enabling adds an entry with a fresh deadline; disabling drops it.
void LDBusClient::TimeoutToggled(DBusTimeout* timeout, void* data)
{
    if (dbus_timeout_get_enabled(timeout))
        AddTimeout(timeout, data);
    else
        RemoveTimeout(timeout, data);
}

// A disabled watch is not polled. The set ignores duplicate adds, and only a newly added watch
// wakes the loop.
dbus_bool_t LDBusClient::AddWatch(DBusWatch* watch, void* data)
{
    auto* self = static_cast<LDBusClient*>(data);
    if (!dbus_watch_get_enabled(watch))
        return TRUE;
    bool added = false;
    {
        std::lock_guard<std::mutex> guard(self->mLock);
        added = self->mWatches.insert(watch).second;
    }
    if (added)
        self->WakeupMainFromAnotherThread();
    return TRUE;
}

void LDBusClient::RemoveWatch(DBusWatch* watch, void* data)
{
    auto* self = static_cast<LDBusClient*>(data);
    std::lock_guard<std::mutex> guard(self->mLock);
    self->mWatches.erase(watch);
}

void LDBusClient::WatchToggled(DBusWatch* watch, void* data)
{
    if (dbus_watch_get_enabled(watch))
        AddWatch(watch, data);
    else
        RemoveWatch(watch, data);
}

void LDBusClient::WakeupMainCallback(void* data) { static_cast<LDBusClient*>(data)->WakeupMain(); }

void LDBusClient::WakeupMainFromAnotherThread()
{
    // The loop's own thread adds watches and time-outs only outside its wait (while it dispatches,
    // sends or handles a watch, or handles expired time-outs, after which it does not wait): it
    // builds its poll set afresh before it waits again, and a wake would only add an empty round.
    if (!OnClientThread())
        WakeupMain();
}

// Adds 1 to the eventfd counter; a failed write is only reported.
void LDBusClient::WakeupMain()
{
    const std::uint64_t one = 1;
    if (write(mWakeupFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
        Report("DBUS: %s: fail: %s (%d)\n", "WakeupMain", std::strerror(errno), errno);
}

// Runs on the loop thread inside dispatch. Only the change from an empty queue to one message
// notifies: while the queue is non-empty, RunNotify's predicate is already true and it keeps
// draining without waiting. NOT_YET_HANDLED lets the other filters and handlers see the signal
// too.
DBusHandlerResult LDBusClient::QueueSignal(DBusConnection* /*connection*/, DBusMessage* message, void* data)
{
    auto* self = static_cast<LDBusClient*>(data);
    if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL) {
        std::unique_lock<std::mutex> guard(self->mLock);
        self->mSignalQueue.push_back(DBusMessagePtr::Ref(message));
        if (self->mSignalQueue.size() == 1) {
            guard.unlock();
            self->mNotifyCondition.notify_one();
        }
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Runs on the loop thread during dispatch. The running count and the removed flag, both kept under
// mLock, let RemoveFilter skip a filter being removed and wait for a call in progress. The lock is
// not held while the handler runs.
DBusHandlerResult LDBusClient::FilterTrampoline(DBusConnection* /*connection*/, DBusMessage* message, void* data)
{
    auto* filter = static_cast<Filter*>(data);
    LDBusClient* self = filter->owner;
    {
        std::lock_guard<std::mutex> guard(self->mLock);
        if (filter->removed)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        ++filter->running;
    }
    DBusMessagePtr held = DBusMessagePtr::Ref(message);
    DBusHandlerResult result = filter->handler(held);
    // The message reference is dropped before mLock is taken again, because its release may reach
    // WatchToggled, which takes the lock.
    held = DBusMessagePtr();
    {
        std::lock_guard<std::mutex> guard(self->mLock);
        --filter->running;
    }
    self->mFilterDone.notify_all();
    return result;
}

// libdbus calls this when the reply or the time-out error arrives. data is the heap shared_ptr
// made in SendQueued, which FreePromise frees later.
void LDBusClient::PendingCallNotify(DBusPendingCall* pending, void* data)
{
    auto* promise = static_cast<std::shared_ptr<std::promise<DBusMessagePtr>>*>(data);
    (*promise)->set_value(DBusMessagePtr::Adopt(dbus_pending_call_steal_reply(pending)));
}

void LDBusClient::FreePromise(void* data) { delete static_cast<std::shared_ptr<std::promise<DBusMessagePtr>>*>(data); }

// Sends one queued call from the loop thread. Its promise is settled here with the reply, or with
// an empty message on failure, or later by PendingCallNotify.
void LDBusClient::SendQueued(QueuedMsg& record)
{
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(mConnection, record.message.Get(), &pending, record.timeoutMs)
        || pending == nullptr) {
        record.promise->set_value(DBusMessagePtr());
        return;
    }
    if (dbus_pending_call_get_completed(pending)) {
        record.promise->set_value(DBusMessagePtr::Adopt(dbus_pending_call_steal_reply(pending)));
    } else {
        // A heap copy of the shared_ptr keeps the promise alive for libdbus, which passes it to
        // PendingCallNotify and frees it through FreePromise.
        auto* held = new std::shared_ptr<std::promise<DBusMessagePtr>>(record.promise);
        if (!dbus_pending_call_set_notify(pending, &PendingCallNotify, held, &FreePromise)) {
            // The copy is deleted here, and the caller gets an empty reply.
            delete held;
            record.promise->set_value(DBusMessagePtr());
        } else if (dbus_pending_call_get_completed(pending)) {
            // Completed between the test and the notify: the library does not call it then.
            dbus_pending_call_set_notify(pending, nullptr, nullptr, nullptr);
            record.promise->set_value(DBusMessagePtr::Adopt(dbus_pending_call_steal_reply(pending)));
        }
    }
    // Only this function's reference is released; the connection keeps the pending call until it
    // completes.
    dbus_pending_call_unref(pending);
}

// Each round dispatches one message, sends at most one queued call and collects expired time-outs.
// It then builds a poll set from the wake-up eventfd and the enabled watches, handles the expired
// time-outs, and acts on what poll reports. Example of the wait: with no data left and deadlines
// 300 ms and 120 ms away, poll waits at most 120 ms; with no time-outs it waits until woken.
void LDBusClient::Run()
{
    Report("DBUS: %s: starting\n", "Run");
    while (!mStop.load()) {
        // DATA_REMAINS forces a zero-length poll, so the next message is dispatched without
        // waiting.
        const bool moreData = dbus_connection_dispatch(mConnection) == DBUS_DISPATCH_DATA_REMAINS;

        std::unique_lock<std::mutex> guard(mLock);
        if (!mCallQueue.empty()) {
            QueuedMsg record = std::move(mCallQueue.front());
            mCallQueue.pop_front();
            guard.unlock();
            SendQueued(record);
            // The call and its promise (which may hold a reply whose caller stopped waiting) go
            // before the lock is taken again, as a signal does in RunNotify.
            record = QueuedMsg();
            guard.lock();
        }

        // Expired library time-outs are handled (that is how a call without an answer ends);
        // the nearest one bounds the wait.
        std::vector<DBusTimeout*> expired;
        int limit = moreData ? 0 : -1;
        for (Timeout& entry : mTimeouts) {
            std::int64_t remaining = MonotonicMillisecondsUntil(entry.seconds, entry.nanoseconds);
            if (remaining == 0) {
                expired.push_back(entry.timeout);
                // An expired entry gets its next deadline at once, so while the library keeps it,
                // later rounds do not find it expired again. Its full interval then counts toward
                // the limit, which the zero below overrides in this round.
                SetDeadline(entry);
                remaining = dbus_timeout_get_interval(entry.timeout);
            }
            if (!moreData && (limit < 0 || remaining < limit))
                limit = static_cast<int>(remaining);
        }
        if (!expired.empty())
            limit = 0;

        std::vector<pollfd> fds;
        std::vector<DBusWatch*> watches;
        // Slot 0 is the wake-up eventfd, marked by a null watch so the result loop can tell it
        // apart.
        fds.push_back(pollfd{mWakeupFd, POLLIN, 0});
        watches.push_back(nullptr);
        for (DBusWatch* watch : mWatches) {
            const unsigned flags = dbus_watch_get_flags(watch);
            short events = 0;
            if ((flags & DBUS_WATCH_READABLE) != 0)
                events |= POLLIN;
            if ((flags & DBUS_WATCH_WRITABLE) != 0)
                events |= POLLOUT;
            fds.push_back(pollfd{dbus_watch_get_unix_fd(watch), events, 0});
            watches.push_back(watch);
        }
        // mLock is released before library calls, because handling a time-out or a watch can call
        // back into AddTimeout, RemoveWatch and the other callbacks, which take it.
        guard.unlock();

        for (DBusTimeout* timeout : expired) {
            // The library may have removed it meanwhile; handling a removed time-out is harmless
            // only while it exists, so check under the lock.
            bool present = false;
            {
                std::lock_guard<std::mutex> check(mLock);
                for (const Timeout& entry : mTimeouts)
                    present = present || entry.timeout == timeout;
            }
            if (present)
                dbus_timeout_handle(timeout);
        }

        // EINTR restarts the round; any other poll error ends the loop thread while mStop is still
        // false.
        int ready = poll(fds.data(), fds.size(), limit);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            if (watches[i] == nullptr) {
                std::uint64_t count = 0;
                // One read empties the counter, however many wake-ups were written.
                ssize_t ignored = read(mWakeupFd, &count, sizeof count);
                (void)ignored;
                continue;
            }
            unsigned flags = 0;
            if ((fds[i].revents & POLLIN) != 0)
                flags |= DBUS_WATCH_READABLE;
            if ((fds[i].revents & POLLOUT) != 0)
                flags |= DBUS_WATCH_WRITABLE;
            if ((fds[i].revents & POLLERR) != 0)
                flags |= DBUS_WATCH_ERROR;
            if ((fds[i].revents & POLLHUP) != 0)
                flags |= DBUS_WATCH_HANGUP;
            // A watch removed by an earlier handler in this same round is skipped, as with the
            // time-outs above.
            bool present = false;
            {
                std::lock_guard<std::mutex> check(mLock);
                present = mWatches.count(watches[i]) != 0;
            }
            if (present)
                dbus_watch_handle(watches[i], flags);
        }
    }
    Report("DBUS: %s: exiting\n", "Run");
}

// Delivers queued signals one at a time to the first listener whose non-empty path, interface and
// member all equal the message's. Later matches get nothing, and unmatched signals are dropped.
// mDelivering names the listener being delivered to, so that RemoveSignalListener can wait for it.
void LDBusClient::RunNotify()
{
    std::unique_lock<std::mutex> guard(mLock);
    while (!mStop.load()) {
        // The predicate closes the window between finding the queue empty and waiting: a stop or
        // a signal that comes meanwhile is not lost.
        mNotifyCondition.wait(guard, [this] { return mStop.load() || !mSignalQueue.empty(); });
        if (mStop.load())
            break;
        DBusMessagePtr message = std::move(mSignalQueue.front());
        mSignalQueue.pop_front();
        DBusMessage* raw = message.Get();
        DBusSignalListener* winner = nullptr;
        // Filters are checked in the order they were added.
        for (const SignalFilter& filter : mSignalFilters) {
            auto matches = [](const std::string& want, const char* have) {
                return want.empty() || (have != nullptr && want == have);
            };
            if (matches(filter.path, dbus_message_get_path(raw)) && matches(filter.interface, dbus_message_get_interface(raw))
                && matches(filter.member, dbus_message_get_member(raw))) {
                winner = filter.listener;
                break;
            }
        }
        // Delivered or not, the message goes with the lock released: the last release of an
        // incoming message gives its bytes back to the connection's limit, and crossing it turns
        // the read watch on again through WatchToggled, which takes the lock.
        if (winner != nullptr)
            mDelivering = winner;
        guard.unlock();
        if (winner != nullptr)
            winner->Signal(message);
        message = DBusMessagePtr();
        guard.lock();
        if (winner != nullptr) {
            mDelivering = nullptr;
            mDeliveryDone.notify_all();
        }
    }
}

// Empty or null parts are left out. Example: path "/a", no interface and member "M" give
// type='signal',path='/a',member='M'.
std::string LDBusClient::SignalMatchRule(const char* path, const char* interface, const char* member)
{
    std::string rule = "type='signal'";
    if (path != nullptr && *path != '\0')
        rule += std::string(",path='") + path + "'";
    if (interface != nullptr && *interface != '\0')
        rule += std::string(",interface='") + interface + "'";
    if (member != nullptr && *member != '\0')
        rule += std::string(",member='") + member + "'";
    return rule;
}

// The listener receives a signal only through RunNotify, and only when no earlier filter also
// matches it. The match rule asks the bus daemon to route such signals to this connection.
dbus_bool_t LDBusClient::AddSignalListener(const char* path, const char* interface, const char* member,
    DBusSignalListener* listener)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mSignalFilters.push_back(SignalFilter{listener, path != nullptr ? path : "", interface != nullptr ? interface : "",
            member != nullptr ? member : ""});
    }
    dbus_bus_add_match(mConnection, SignalMatchRule(path, interface, member).c_str(), nullptr);
    return TRUE;
}

// Removes the first filter with exactly these four values and, if one is found, its match rule.
// The bus keeps a match for each AddSignalListener, so each add needs its own remove.
void LDBusClient::RemoveSignalListener(const char* path, const char* interface, const char* member,
    DBusSignalListener* listener)
{
    const std::string p = path != nullptr ? path : "";
    const std::string i = interface != nullptr ? interface : "";
    const std::string m = member != nullptr ? member : "";
    {
        std::unique_lock<std::mutex> guard(mLock);
        auto it = std::find_if(mSignalFilters.begin(), mSignalFilters.end(), [&](const SignalFilter& f) {
            return f.listener == listener && f.path == p && f.interface == i && f.member == m;
        });
        if (it == mSignalFilters.end())
            return;
        mSignalFilters.erase(it);
        // The listener may go once this returns: a delivery to it must have ended.
        if (std::this_thread::get_id() != mNotifyThreadId)
            mDeliveryDone.wait(guard, [&] { return mDelivering != listener; });
    }
    dbus_bus_remove_match(mConnection, SignalMatchRule(path, interface, member).c_str(), nullptr);
}

// One filter per match rule: the map slot is claimed under the lock with a null placeholder, so a
// second caller with the same rule gets TRUE without registering anything. The handler runs on the
// loop thread for every dispatched message, not only for messages matching the rule; the rule only
// makes the bus route them here.
dbus_bool_t LDBusClient::AddFilter(const std::string& matchRule, FilterHandler handler)
{
    Filter* filter = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto inserted = mFilters.emplace(matchRule, nullptr);
        if (!inserted.second)
            return TRUE; // already installed: the first handler stays, nothing is registered twice
        inserted.first->second.reset(new Filter{this, std::move(handler)});
        filter = inserted.first->second.get();
    }
    dbus_bus_add_match(mConnection, matchRule.c_str(), nullptr);
    // If libdbus cannot add the filter, both the match rule and the map slot are taken back and
    // FALSE is returned.
    if (!dbus_connection_add_filter(mConnection, &FilterTrampoline, filter, nullptr)) {
        dbus_bus_remove_match(mConnection, matchRule.c_str(), nullptr);
        std::lock_guard<std::mutex> guard(mLock);
        mFilters.erase(matchRule);
        return FALSE;
    }
    return TRUE;
}

// Takes the filter off the connection first, then marks it removed for a call libdbus had already
// started. Off the loop thread it waits until running calls end and then drops the handler. On the
// loop thread, a running handler, possibly the caller itself, keeps its handler. Either way the
// Filter moves to mRetiredFilters and stays allocated while FilterTrampoline may still use it.
void LDBusClient::RemoveFilter(const std::string& matchRule)
{
    Filter* filter = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mFilters.find(matchRule);
        if (it == mFilters.end())
            return;
        filter = it->second.get();
    }
    dbus_bus_remove_match(mConnection, matchRule.c_str(), nullptr);
    dbus_connection_remove_filter(mConnection, &FilterTrampoline, filter);
    std::unique_lock<std::mutex> guard(mLock);
    auto it = mFilters.find(matchRule);
    if (it == mFilters.end() || it->second.get() != filter)
        return; // removed meanwhile by another caller, who waits for the run
    filter->removed = true;
    // A filter runs on "DBusClient" only: there, the caller is inside a filter and cannot wait.
    if (!OnClientThread())
        mFilterDone.wait(guard, [&] { return filter->running == 0; });
    if (filter->running == 0)
        filter->handler = nullptr;
    mRetiredFilters.push_back(std::move(it->second));
    mFilters.erase(it);
}

// On the loop thread the call blocks in libdbus directly, since queueing it would wait for the
// very loop that is blocked here. Other threads queue the call for Run, wake the loop and wait on
// the promise for the time-out plus kReplyGraceMs, with a negative time-out counted as 25000 ms.
// So 60000 waits up to 61000 ms, and -1 up to 26000 ms.
DBusMessagePtr LDBusClient::SendWithReplyAndBlock(DBusMessagePtr& message, DBusError* error, int timeoutMs)
{
    if (!message) {
        // A null message reports out of memory without touching the bus.
        dbus_set_error_const(error, "out of memory", "no memory");
        return DBusMessagePtr();
    }
    if (OnClientThread())
        return DBusMessagePtr::Adopt(
            dbus_connection_send_with_reply_and_block(mConnection, message.Get(), timeoutMs, error));

    auto promise = std::make_shared<std::promise<DBusMessagePtr>>();
    std::future<DBusMessagePtr> future = promise->get_future();
    {
        std::lock_guard<std::mutex> guard(mLock);
        mCallQueue.push_back(QueuedMsg{message, promise, timeoutMs});
    }
    WakeupMain();
    const int waitMs = (timeoutMs < 0 ? 25000 : timeoutMs) + kReplyGraceMs;
    // When the wait ends first, the call stays queued or pending. Its promise, shared with the
    // queue, later receives a reply that nobody reads.
    if (future.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
        dbus_set_error(error, DBUS_ERROR_NO_REPLY, "no reply within %d ms", waitMs);
        return DBusMessagePtr();
    }
    DBusMessagePtr reply = future.get();
    if (!reply) {
        // An empty reply means the send failed, the notify could not be set, or the client shut
        // down.
        dbus_set_error_const(error, "fail", "fail");
        return DBusMessagePtr();
    }
    // An error reply becomes a DBusError and an empty result, so callers check the error, not the
    // message type.
    if (dbus_message_get_type(reply.Get()) == DBUS_MESSAGE_TYPE_ERROR) {
        dbus_set_error_from_message(error, reply.Get());
        return DBusMessagePtr();
    }
    return reply;
}

// Sends without waiting: a method call is marked as needing no reply first, and the loop is woken
// so it can write the message out.
void LDBusClient::Send(DBusMessagePtr& message)
{
    if (!message)
        return;
    if (dbus_message_get_type(message.Get()) == DBUS_MESSAGE_TYPE_METHOD_CALL)
        dbus_message_set_no_reply(message.Get(), TRUE);
    dbus_connection_send(mConnection, message.Get(), nullptr);
    WakeupMain();
}

// Asks the bus daemon for the unique name that owns busName. An empty string stands for no owner,
// an error, a time-out or a failed allocation.
std::string LDBusClient::GetNameOwner(const std::string& busName, int timeoutMs)
{
    DBusMessagePtr call = DBusMessagePtr::Adopt(dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner"));
    if (!call)
        return "";
    const char* name = busName.c_str();
    dbus_message_append_args(call.Get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessagePtr reply = SendWithReplyAndBlock(call, &error, timeoutMs);
    std::string owner;
    const char* text = nullptr;
    if (reply && dbus_message_get_args(reply.Get(), &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text != nullptr)
        owner = text;
    dbus_error_free(&error);
    return owner;
}

// A path gets one DBusObject, created with its first interface and registered with libdbus, and
// OnUnregister deletes it. Later registrations on the same path keep the first allowedSender, and
// registering an existing interface name returns the handler table already there. Failures throw:
// bad_alloc when the path lookup fails, logic_error when registration fails.
DBusInterface* LDBusClient::RegisterInterface(const char* path, const std::string& interfaceName,
    const std::string& allowedSender)
{
    void* data = nullptr;
    if (!dbus_connection_get_object_path_data(mConnection, path, &data))
        throw std::bad_alloc();
    auto* object = static_cast<DBusObject*>(data);
    if (object == nullptr) {
        object = new DBusObject(this, allowedSender);
        DBusObjectPathVTable table{};
        table.unregister_function = &DBusObject::OnUnregister;
        table.message_function = &DBusObject::OnMessage;
        if (!dbus_connection_register_object_path(mConnection, path, &table, object)) {
            delete object;
            throw std::logic_error("failed to register path");
        }
    }
    std::lock_guard<std::mutex> guard(object->mLock);
    auto inserted = object->mInterfaces.emplace(interfaceName, nullptr);
    if (inserted.second)
        inserted.first->second = std::make_unique<DBusInterface>(object);
    return inserted.first->second.get();
}

// Returns 0 when the path has no object, the number of interfaces left when some remain, and
// otherwise the result of unregistering the path, which deletes the object through OnUnregister.
int LDBusClient::UnregisterInterface(const char* path, const std::string& interfaceName)
{
    void* data = nullptr;
    if (!dbus_connection_get_object_path_data(mConnection, path, &data) || data == nullptr)
        return 0;
    auto* object = static_cast<DBusObject*>(data);
    size_t remaining = 0;
    {
        std::lock_guard<std::mutex> guard(object->mLock);
        object->mInterfaces.erase(interfaceName);
        remaining = object->mInterfaces.size();
    }
    if (remaining != 0)
        return static_cast<int>(remaining);
    return dbus_connection_unregister_object_path(mConnection, path);
}

} // namespace VK20
} // namespace QZ
