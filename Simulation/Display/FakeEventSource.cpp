/*
 * Carries input records and hot-plug arrivals from tests to the message loop through two
 * non-blocking eventfds. Pushed events wait in an arrived queue until dispatchInput moves them to
 * the ready queue that getNextInputEvent drains, and one mutex guards both queues and the device
 * count.
 */
#include "Simulation/Display/FakeEventSource.h"
#include "Simulation/EventFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace QZ::Simulation
{

FakeEventSource::FakeEventSource()
{
    inputFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    hotplugFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FakeEventSource::~FakeEventSource()
{
    ::close (inputFd);
    ::close (hotplugFd);
}

void FakeEventSource::push (const juce::LinuxFbInputEvent& event)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        arrived.push_back (event);
    }

    SignalEventFd (inputFd);
}

void FakeEventSource::hotplug()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        ++devices;
    }

    SignalEventFd (hotplugFd);
}

bool FakeEventSource::allPushedDispatched()
{
    std::lock_guard<std::mutex> lock (mutex);
    return arrived.empty();
}

// Like libinput_dispatch: reads the descriptor and moves what arrived into the event queue.
void FakeEventSource::dispatchInput()
{
    ++dispatchCalls;
    // Drained before the move: a push that lands after the move signals again, so no event waits
    // behind a quiet descriptor.
    DrainEventFd (inputFd);
    std::lock_guard<std::mutex> lock (mutex);

    while (! arrived.empty())
    {
        ready.push_back (arrived.front());
        arrived.pop_front();
    }
}

bool FakeEventSource::getNextInputEvent (juce::LinuxFbInputEvent& event)
{
    {
        std::lock_guard<std::mutex> lock (mutex);

        if (ready.empty())
            return false;

        event = ready.front();
        ready.pop_front();
    }

    // Called outside the lock, so the callback may push again without taking the mutex twice.
    if (onInputTaken)
        onInputTaken();

    return true;
}

bool FakeEventSource::receiveHotplugDevice()
{
    std::lock_guard<std::mutex> lock (mutex);

    if (devices == 0)
        return false;

    // A read empties the whole eventfd count, so only the last device drains it; after two
    // hotplugs the first take leaves the descriptor readable.
    if (--devices == 0)
        DrainEventFd (hotplugFd);

    return true;
}

} // namespace QZ::Simulation
