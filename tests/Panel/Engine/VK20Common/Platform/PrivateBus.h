#pragma once
// A private message bus for one test process: a dbus-daemon of its own on a socket in a fixture
// folder, made the process's system bus (DBUS_SYSTEM_BUS_ADDRESS), and optionally the stand-in
// BlueZ (python3-dbusmock's bluez5 template) on it. Everything started here is stopped and
// reaped when the object goes; nothing is left running.

#include "FixtureDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QZTest {

class PrivateBus
{
public:
    PrivateBus()
    {
        mSocket = mDir / "bus";
        mDir.WriteFile("bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:path=" + mSocket + "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
        mDaemon = Spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + (mDir / "bus.conf")});
        // The socket file appears before the daemon listens on it: wait until a connection goes through.
        for (int i = 0; i < 3000 && !Accepts(mSocket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Accepts(mSocket))
            throw std::runtime_error("PrivateBus: dbus-daemon did not start");
        mAddress = "unix:path=" + mSocket;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", mAddress.c_str(), 1);
    }

    ~PrivateBus()
    {
        for (pid_t pid : {mBlueZ, mDaemon}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        }
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return mAddress; }

    // Starts the stand-in BlueZ; the caller waits for "org.bluez" to be owned before using it.
    void StartBlueZ()
    {
        mBlueZ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"});
    }

private:
    static bool Accepts(const std::string& path)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    static pid_t Spawn(const std::vector<std::string>& argv)
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
            throw std::runtime_error("PrivateBus: cannot start " + argv[0]);
        return pid;
    }

    FixtureDir mDir;
    std::string mSocket;
    std::string mAddress;
    pid_t mDaemon = -1;
    pid_t mBlueZ = -1;
};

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

} // namespace QZTest
