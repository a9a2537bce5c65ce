#include "Simulation/Board/PrivateBus.h"

#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include <dbus/dbus.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QZSim {

namespace {

constexpr const char* kAddressVariable = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr int kTimeoutMs = 10000;

bool Accepts(const std::string& path)
{
    // Connecting to a socket file nobody listens on fails, so this turns true only once the daemon
    // accepts.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to fit sun_path, whose last byte stays zero from the initialiser.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

template <class Condition>
bool WaitUntil(Condition condition)
{
    // Polls every 10 ms for up to kTimeoutMs; a condition that is already true returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts a program found on PATH. The child is told to end when this process ends, so that a
// program that dies leaves no daemon behind. Between fork and exec only async-signal-safe calls.
pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Read before fork so the child can tell whether its parent changed.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("PrivateBus: cannot start " + argv[0]);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal will never come; the child
        // then has another parent and leaves at once.
        if (getppid() != parent)
            _exit(127);
        // The stand-ins' chatter (the stand-in BlueZ logs every call) stays off the program's output.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execvp(args[0], args.data());
        // Reached only when execvp fails, such as for a program not on PATH; 127 is the shell's
        // "not found" status.
        _exit(127);
    }
    return pid;
}

void StopChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    // The blocking wait reaps the child so no zombie stays; setting -1 makes a later call, or a
    // never-started child, a no-op.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

struct ConnectionCloser
{
    void operator()(DBusConnection* connection) const
    {
        // libdbus needs a private connection closed before its last reference is dropped.
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

Connection Connect(const std::string& address, std::string& error)
{
    DBusError e;
    dbus_error_init(&e);
    Connection connection(dbus_connection_open_private(address.c_str(), &e));
    // Registering sends the bus's Hello, which a connection needs before other calls; if it fails
    // the connection is dropped.
    if (connection && !dbus_bus_register(connection.get(), &e))
        connection.reset();
    if (!connection)
        error = dbus_error_is_set(&e) ? e.message : "no connection";
    dbus_error_free(&e);
    return connection;
}

bool Send(DBusConnection* connection, DBusMessage* call, std::string& error)
{
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kTimeoutMs, &e);
    // The call is released here on every path, so callers hand over their reference; only whether
    // a reply came counts, not its contents.
    dbus_message_unref(call);
    if (reply != nullptr)
        dbus_message_unref(reply);
    else
        error = dbus_error_is_set(&e) ? e.message : "no reply";
    dbus_error_free(&e);
    return reply != nullptr;
}

} // namespace

PrivateBus::PrivateBus()
{
    mDir = QZ::VK20::MakeRunFolder(QZ::VK20::TemporaryFolder(), kFolderPrefix);
    if (mDir.empty())
        throw std::runtime_error("PrivateBus: mkdtemp failed");
    mSocket = mDir + "/bus";
    try {
        // The policy lets any user own any name and send anywhere, so the dbusmock child can take
        // "org.bluez".
        std::ofstream(mDir + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << mSocket
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        // --nofork keeps the daemon as this very child, so its pid is the one StopChild signals
        // and reaps.
        mDaemon = Spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + mDir + "/bus.conf"});
        // The socket file appears before the daemon listens on it: wait until a connection goes through.
        if (!WaitUntil([this] { return Accepts(mSocket); }))
            throw std::runtime_error("PrivateBus: dbus-daemon did not start");
    } catch (...) {
        // Stop ends a daemon that did start and removes the folder; the environment has not been
        // changed yet.
        Stop();
        throw;
    }
    mAddress = "unix:path=" + mSocket;
    const char* previous = std::getenv(kAddressVariable);
    // Unset and empty are kept apart, so the destructor can unset the variable rather than leave
    // it empty.
    mHadAddress = previous != nullptr;
    mPreviousAddress = previous != nullptr ? previous : "";
    // Connections to the system bus opened after this point go to this daemon.
    setenv(kAddressVariable, mAddress.c_str(), 1);
}

PrivateBus::~PrivateBus()
{
    if (mHadAddress)
        setenv(kAddressVariable, mPreviousAddress.c_str(), 1);
    else
        unsetenv(kAddressVariable);
    Stop();
}

void PrivateBus::Stop()
{
    // BlueZ goes before the daemon it is connected to.
    StopChild(mBlueZ);
    StopChild(mDaemon);
    std::error_code ignored;
    // Removing the folder takes the socket and config with it; errors are ignored.
    fs::remove_all(mDir, ignored);
}

void PrivateBus::StartBlueZ()
{
    // Returns as soon as the child starts; dbusmock's --system uses the address the constructor
    // set, so it joins this bus.
    mBlueZ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"});
}

bool PrivateBus::WaitForBlueZ() const
{
    std::string error;
    Connection connection = Connect(mAddress, error);
    if (!connection)
        return false;
    // With no error object, a failed check reads as "not owned" and polling goes on until the
    // timeout.
    return WaitUntil([&] { return dbus_bus_name_has_owner(connection.get(), "org.bluez", nullptr) != 0; });
}

bool PrivateBus::CallBlueZ(const std::string& path, const std::string& interface, const std::string& member,
    const std::vector<std::string>& arguments, std::string& error, int pathArgument) const
{
    Connection connection = Connect(mAddress, error);
    if (!connection)
        return false;
    DBusMessage* call = dbus_message_new_method_call("org.bluez", path.c_str(), interface.c_str(), member.c_str());
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char* text = arguments[i].c_str();
        // Each argument is appended on its own; the default pathArgument of -1 matches no index,
        // so every argument is then a string.
        dbus_message_append_args(call, static_cast<int>(i) == pathArgument ? DBUS_TYPE_OBJECT_PATH : DBUS_TYPE_STRING,
            &text, DBUS_TYPE_INVALID);
    }
    return Send(connection.get(), call, error);
}

bool PrivateBus::SetEmptyDiscoveryFilter(const std::string& adapterPath, std::string& error) const
{
    Connection connection = Connect(mAddress, error);
    if (!connection)
        return false;
    DBusMessage* call =
        dbus_message_new_method_call("org.bluez", adapterPath.c_str(), "org.bluez.Adapter1", "SetDiscoveryFilter");
    DBusMessageIter it, dict;
    dbus_message_iter_init_append(call, &it);
    // Opening and at once closing the container sends one argument, an empty a{sv} dictionary.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_close_container(&it, &dict);
    return Send(connection.get(), call, error);
}

bool PrivateBus::AddAdapterWithDevice(const std::string& adapter, const std::string& address, const std::string& name,
    std::string& error) const
{
    // Stops at the first failing call, leaving its message in error; the filter goes to
    // "/org/bluez/" followed by the adapter name.
    return CallBlueZ("/", "org.bluez.Mock", "AddAdapter", {adapter, "unit"}, error)
        && CallBlueZ("/", "org.bluez.Mock", "AddDevice", {adapter, address, name}, error)
        && SetEmptyDiscoveryFilter("/org/bluez/" + adapter, error);
}

std::vector<pid_t> PrivateBus::Processes() const
{
    std::vector<pid_t> processes;
    for (pid_t pid : {mDaemon, mBlueZ}) {
        // StopChild resets pids to -1 after reaping, so only running children are listed.
        if (pid > 0)
            processes.push_back(pid);
    }
    return processes;
}

} // namespace QZSim
