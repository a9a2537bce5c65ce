// The outside control's local socket.
#include "Simulation/PC/ControlSocket.h"

#include "Simulation/EventFd.h"
#include "Simulation/PC/SimulationControl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace QZSim {

namespace {

// This is the kernel's queue of connections waiting while one client is being served.
constexpr int kBacklog = 4;

// Writes the whole text; false when the client went away.
bool WriteAll(int fd, const std::string& text)
{
    // send may write only part of the text, so the loop advances by what went out. MSG_NOSIGNAL
    // turns a closed peer into an error instead of SIGPIPE.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the client runs as this process's user.
bool IsOwnUser(int client)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A failing getsockopt counts as a foreign user. SO_PEERCRED gives the uid the peer had when
    // it connected.
    return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

} // namespace

ControlSocket::ControlSocket(const std::string& path, SimulationControl& control)
    : mPath(path)
    , mControl(control)
{
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL, hence the >= test.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("the control socket's path is empty or too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    mListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    mStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ::unlink(path.c_str());
    if (mListener < 0 || mStop < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(path.c_str(), 0600) != 0 || ::listen(mListener, kBacklog) != 0) {
        // errno is read before close can overwrite it.
        const std::string why = std::strerror(errno);
        if (mListener >= 0)
            ::close(mListener);
        if (mStop >= 0)
            ::close(mStop);
        throw std::runtime_error("cannot listen at " + path + ": " + why);
    }
    // The thread starts only once both descriptors are valid, because Serve polls them.
    mThread = std::thread([this] { Serve(); });
}

ControlSocket::~ControlSocket()
{
    QZ::Simulation::SignalEventFd(mStop);
    // The eventfd wakes whichever poll the thread is blocked in. Joining before closing keeps the
    // thread from polling closed descriptors.
    mThread.join();
    ::close(mListener);
    ::close(mStop);
    ::unlink(mPath.c_str());
}

void ControlSocket::Serve()
{
    while (true) {
        pollfd fds[2] = {{mListener, POLLIN, 0}, {mStop, POLLIN, 0}};
        // After EINTR, poll sets no revents, so both stay 0 from initialisation and the loop
        // simply polls again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Stop is checked before the listener, so no new client is accepted once stopping.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        bool goOn = true;
        if (IsOwnUser(client))
            goOn = ServeClient(client);
        else
            WriteAll(client, "error only this user may use the control\n");
        ::close(client);
        // goOn is false only when ServeClient saw the stop event.
        if (!goOn)
            return;
    }
}

bool ControlSocket::ServeClient(int client)
{
    std::string pending;
    while (true) {
        pollfd fds[2] = {{client, POLLIN, 0}, {mStop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Other poll errors drop this client but keep the listener serving.
            return true;
        }
        if (fds[1].revents != 0)
            return false;
        char buffer[1024];
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // Each complete line is run. For example, receiving "a\nb" runs "a" and keeps "b" pending.
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!WriteAll(client, mControl.Run(line).Line() + "\n"))
                return true;
        }
        // Only the unterminated tail is counted here, so many short lines in one read pass.
        if (pending.size() > kMaxLine) {
            WriteAll(client, "error the line is too long\n");
            return true;
        }
    }
}

} // namespace QZSim
