#pragma once
// The local socket on which the outside control listens: a Unix stream socket at a path in a
// folder only this user may enter, one client at a time, each line it sends run as a command and
// answered with one line. Clients of another user are turned away (their credentials checked),
// so that nobody else on the machine drives the simulated unit. A thread of its own serves it
// until the socket goes.

#include <string>
#include <thread>

namespace QZSim {

class SimulationControl;

class ControlSocket
{
public:
    // Listens at path (removing a stale socket there first); throws std::runtime_error when it
    // cannot. The control outlives the socket.
    ControlSocket(const std::string& path, SimulationControl& control);
    // Stops serving, joins the thread and removes the socket file.
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    const std::string& Path() const { return mPath; }

    // The longest command line taken; a longer one is answered with an error and the client let go.
    static constexpr std::size_t kMaxLine = 4096;

private:
    void Serve();
    // Serves one client until it hangs up or the socket stops; false when stopping.
    bool ServeClient(int client);

    std::string mPath;
    SimulationControl& mControl;
    int mListener = -1;
    int mStop = -1; // an eventfd that wakes the thread to stop
    std::thread mThread;
};

} // namespace QZSim
