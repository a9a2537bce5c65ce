#pragma once
// A private message bus: a dbus-daemon of its own on a socket in a private folder, made the
// process's system bus (DBUS_SYSTEM_BUS_ADDRESS), and optionally the stand-in BlueZ
// (python3-dbusmock's bluez5 template) on it. The program on a PC and the tests use it in place of
// the host's system bus. Everything started here is stopped and reaped, and the folder removed,
// when the object goes; the children are also told to end should this process die first.

#include <string>
#include <sys/types.h>
#include <vector>

namespace QZSim {

class PrivateBus
{
public:
    // The name of its folder in the temporary folder, before six random characters.
    static constexpr const char* kFolderPrefix = "qz-bus-";

    // Starts the daemon and waits until it accepts connections; throws std::runtime_error when it
    // cannot (nothing is left running then).
    PrivateBus();
    // Stops the stand-in BlueZ and the daemon, puts the previous system-bus address back and
    // removes the folder.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return mAddress; }

    // Starts the stand-in BlueZ; the caller waits for "org.bluez" to be owned before using it.
    void StartBlueZ();
    // Waits (up to about ten seconds) until the stand-in BlueZ owns "org.bluez".
    bool WaitForBlueZ() const;
    // Calls a method of the stand-in BlueZ with string arguments (the one at pathArgument, if any,
    // sent as an object path), on a connection of its own. False, with the error in error, when the
    // call fails.
    bool CallBlueZ(const std::string& path, const std::string& interface, const std::string& member,
        const std::vector<std::string>& arguments, std::string& error, int pathArgument = -1) const;
    // Sets an empty discovery filter on an adapter (BlueZ's clients set one before a scan; the
    // stand-in expects it).
    bool SetEmptyDiscoveryFilter(const std::string& adapterPath, std::string& error) const;
    // An adapter with one named device on it, ready for a scan: what the program on a PC finds.
    bool AddAdapterWithDevice(const std::string& adapter, const std::string& address, const std::string& name,
        std::string& error) const;

    // The processes this bus started and has not yet reaped.
    std::vector<pid_t> Processes() const;

private:
    void Stop();

    std::string mDir;
    std::string mSocket;
    std::string mAddress;
    std::string mPreviousAddress;
    bool mHadAddress = false;
    pid_t mDaemon = -1;
    pid_t mBlueZ = -1;
};

} // namespace QZSim
