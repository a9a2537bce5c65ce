#pragma once
// What the host has where the board's services act on a board, for tests that show a run left the
// machine alone: the names in /var, /etc and /media and a few files there, the network interfaces
// and their states, the radio switches, the mounts and the host name; and the wall clock's
// distance from the monotonic clock, which changes only when someone sets the clock.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace QZTest {

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::map<std::string, std::string> HostState()
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    std::error_code error;
    for (const char* folder : {"/var", "/etc", "/media"}) {
        for (const auto& entry : fs::directory_iterator(folder, error))
            state[entry.path().string()] = "exists";
    }
    for (const char* file : {"/etc/hostname", "/etc/hosts", "/etc/resolv.conf", "/var/fw_env"})
        state[file] = ReadHostFile(file);
    for (const auto& net : fs::directory_iterator("/sys/class/net", error)) {
        state[(net.path() / "operstate").string()] = ReadHostFile((net.path() / "operstate").string());
        state[(net.path() / "address").string()] = ReadHostFile((net.path() / "address").string());
    }
    for (const auto& radio : fs::directory_iterator("/sys/class/rfkill", error))
        state[(radio.path() / "soft").string()] = ReadHostFile((radio.path() / "soft").string());
    state["/proc/mounts"] = ReadHostFile("/proc/mounts");
    state["/proc/sys/kernel/hostname"] = ReadHostFile("/proc/sys/kernel/hostname");
    return state;
}

// In seconds.
inline long long ClockOffset()
{
    timespec wall{}, monotonic{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    return static_cast<long long>(wall.tv_sec) - monotonic.tv_sec;
}

} // namespace QZTest
