/*
    The board's message loop. A background thread ("System Event Thread") waits with poll() on the
    board's event sources (libinput, the udev monitor for display hot-plug, the DRM device and the
    rotation engine) and only tells the message thread that a source has work. Everything else -
    delivering posted messages, reading input, completing page flips, rescanning screens - runs on
    the message thread, one portion per call, alternating between device events and posted
    messages so that neither starves the other.
*/

#include "juce_linuxfb_Messaging.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <libinput.h>
#include <libudev.h>

namespace juce
{

//==============================================================================
namespace LinuxFbMessagingDetail
{
    // Set by the SIGINT handler; lock-free atomics are safe to store from a signal handler.
    static std::atomic<bool> keyboardBreakOccurred { false };
    // Set once the loop has reacted to the break: nothing is posted or dispatched any more.
    static std::atomic<bool> errorOccurred { false };

    // The queue that getInstance returns: the first queue constructed while none is current takes
    // the slot, and only that queue's destructor clears it.
    static InternalMessageQueue* currentQueue = nullptr;
    // A function-local static, so the factory exists whenever setEventSourceFactory or
    // createEventSource first touches it; while it holds no function, the board's libinput source
    // is made.
    static InternalMessageQueue::EventSourceFactory& eventSourceFactory()
    {
        static InternalMessageQueue::EventSourceFactory factory;
        return factory;
    }

    // sa_flags of 0 and an empty mask: the handler only stores a flag, which dispatchNextMessage
    // reads on each turn, and a poll on the system event thread that the signal interrupts returns
    // EINTR, after which run() simply polls again.
    static void installKeyboardBreakHandler()
    {
        struct sigaction action {};
        sigemptyset (&action.sa_mask);
        action.sa_handler = InternalMessageQueue::keyboardBreakSignalHandler;
        action.sa_flags = 0;
        sigaction (SIGINT, &action, nullptr);
    }

    // Adds 1 to the eventfd counter, which makes the descriptor readable and ends a poll waiting
    // on it; several writes before one read collapse into a single wake-up. A negative descriptor,
    // as after a failed eventfd call, is skipped.
    static void writeEventFd (int fd)
    {
        if (fd >= 0)
        {
            const uint64_t one = 1;
            // A write that would overflow the counter fails with EAGAIN, but then the counter is
            // already non-zero and the descriptor readable, so the result is not needed.
            [[maybe_unused]] auto written = ::write (fd, &one, sizeof (one));
        }
    }

    // Pointer devices, then the queue and its thread, then keyboard and display.
    static void shutdownPlatform()
    {
        LinuxFbDisplayHooks::releasePointerDevices();
        // Deleting the queue stops the system event thread, so no thread polls the display's
        // descriptors once they close below; getInstance returns null from here on, which makes
        // postMessageToSystemQueue refuse new messages.
        delete InternalMessageQueue::getInstance();
        LinuxFbDisplayHooks::shutdownDisplayAndKeyboard();
    }

    // Reading an eventfd returns its counter and resets it to 0, so one read consumes every
    // pending wake-up; the descriptor is non-blocking, so a read with nothing pending fails at
    // once instead of waiting.
    static void drainEventFd (int fd)
    {
        uint64_t value = 0;
        [[maybe_unused]] auto got = ::read (fd, &value, sizeof (value));
    }
}

bool LinuxFbMessaging::keyboardBreakOccurred() noexcept  { return LinuxFbMessagingDetail::keyboardBreakOccurred; }
bool LinuxFbMessaging::errorOccurred() noexcept          { return LinuxFbMessagingDetail::errorOccurred; }

void InternalMessageQueue::keyboardBreakSignalHandler (int signalNumber)
{
    if (signalNumber == SIGINT)
        LinuxFbMessagingDetail::keyboardBreakOccurred = true;
}

//==============================================================================
/** The board's input and hot-plug source: libinput on seat "seat0" over udev, and a udev monitor
    on subsystem "drm". Any failure to set them up ends the process with status 1.
*/
class LibinputEventSource final  : public LinuxFbEventSource
{
public:
    LibinputEventSource()
    {
        // Each step needs the one before: libinput is created over this udev context, and the
        // hot-plug monitor shares it. Process::terminate ends the process at the first failure, so
        // a constructed source always holds all three objects.
        udevContext = udev_new();

        if (udevContext == nullptr)
            Process::terminate();

        // this goes in as libinput's user data, though openRestricted and closeRestricted ignore
        // it; interface has static storage, so it outlives the context that points at it.
        libinputContext = libinput_udev_create_context (&interface, this, udevContext);

        if (libinputContext == nullptr)
            Process::terminate();

        // Assigning the seat makes libinput open the seat's devices through openRestricted; their
        // events are queued once libinput_dispatch runs on the event thread.
        if (libinput_udev_assign_seat (libinputContext, "seat0") != 0)
            Process::terminate();

        udevMonitor = udev_monitor_new_from_netlink (udevContext, "udev");

        if (udevMonitor == nullptr)
            Process::terminate();

        // Only events of the drm subsystem reach the monitor, of any device type since devtype is
        // null; input devices coming and going are handled inside libinput itself.
        udev_monitor_filter_add_match_subsystem_devtype (udevMonitor, "drm", nullptr);

        if (udev_monitor_enable_receiving (udevMonitor) != 0)
            Process::terminate();

        // Cached once, because getHotplugFd is called on every pass of the poll loop and the
        // monitor's descriptor does not change.
        udevMonitorFd = udev_monitor_get_fd (udevMonitor);
    }

    ~LibinputEventSource() override
    {
        udev_monitor_unref (udevMonitor);
        udev_unref (udevContext);
        libinput_unref (libinputContext);
    }

    int getInputFd() const override     { return libinput_get_fd (libinputContext); }
    int getHotplugFd() const override   { return udevMonitorFd; }
    void dispatchInput() override       { libinput_dispatch (libinputContext); }

    // Takes one event per call and destroys the libinput event after converting it, so nothing the
    // caller keeps refers to libinput; the queue holds its libinput lock around this call.
    bool getNextInputEvent (LinuxFbInputEvent& out) override
    {
        auto* event = libinput_get_event (libinputContext);

        if (event == nullptr)
            return false;

        out = convert (event);
        libinput_event_destroy (event);
        return true;
    }

    bool receiveHotplugDevice() override
    {
        // The device is dropped at once: only the fact that a drm device changed is passed on, and
        // screensChanged rescans every connector anyway.
        if (auto* device = udev_monitor_receive_device (udevMonitor))
        {
            udev_device_unref (device);
            return true;
        }

        return false;
    }

private:
    // out.type carries libinput's own event-type number and LinuxFbInputEvent::Type uses the same
    // numbers, so the case labels match libinput's types directly. Types without a case, such as
    // device-added or button events, come out with only their type set and every other field at
    // its default.
    static LinuxFbInputEvent convert (libinput_event* event)
    {
        LinuxFbInputEvent out;
        out.type = (int) libinput_event_get_type (event);

        switch (out.type)
        {
            case LinuxFbInputEvent::keyboardKey:
            {
                auto* key = libinput_event_get_keyboard_event (event);
                out.timeMs = libinput_event_keyboard_get_time (key);
                out.key = libinput_event_keyboard_get_key (key);
                out.pressed = libinput_event_keyboard_get_key_state (key) == LIBINPUT_KEY_STATE_PRESSED;
                break;
            }

            case LinuxFbInputEvent::pointerMotionAbsolute:
            {
                auto* pointer = libinput_event_get_pointer_event (event);
                out.timeMs = libinput_event_pointer_get_time (pointer);
                // Transforming with a size of 1 gives the position as a fraction of the device's
                // range; the handlers multiply by the screen size, so 0.25 on an 800-pixel-wide
                // screen becomes pixel 200.
                out.x = libinput_event_pointer_get_absolute_x_transformed (pointer, 1);
                out.y = libinput_event_pointer_get_absolute_y_transformed (pointer, 1);
                break;
            }

            case LinuxFbInputEvent::pointerAxis:
            {
                auto* pointer = libinput_event_get_pointer_event (event);
                out.timeMs = libinput_event_pointer_get_time (pointer);
                // An axis event may carry one axis only; the has-flags keep a missing axis apart
                // from a value of 0, and a value is read only for an axis that is present.
                out.hasHorizontalAxis = libinput_event_pointer_has_axis (pointer, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL) != 0;
                out.hasVerticalAxis = libinput_event_pointer_has_axis (pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL) != 0;

                if (out.hasHorizontalAxis)
                    out.horizontalAxis = libinput_event_pointer_get_axis_value (pointer, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL);

                if (out.hasVerticalAxis)
                    out.verticalAxis = libinput_event_pointer_get_axis_value (pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL);
                break;
            }

            case LinuxFbInputEvent::touchDown:
            case LinuxFbInputEvent::touchUp:
            case LinuxFbInputEvent::touchMotion:
            case LinuxFbInputEvent::touchCancel:
            {
                auto* touch = libinput_event_get_touch_event (event);
                out.timeMs = libinput_event_touch_get_time (touch);
                // The slot is read for all four touch types but coordinates only for down and
                // motion, since up and cancel carry none; handleTouch reuses the slot's last
                // stored position for those.
                out.slot = libinput_event_touch_get_slot (touch);

                if (out.type == LinuxFbInputEvent::touchDown || out.type == LinuxFbInputEvent::touchMotion)
                {
                    out.x = libinput_event_touch_get_x_transformed (touch, 1);
                    out.y = libinput_event_touch_get_y_transformed (touch, 1);
                }
                break;
            }

            default:
                break;
        }

        return out;
    }

    // Devices are opened with the process's own permissions; a failure comes back as a negative
    // errno, the form libinput's open callback expects.
    static int openRestricted (const char* path, int flags, void*)
    {
        const int fd = ::open (path, flags);
        return fd < 0 ? -errno : fd;
    }

    static void closeRestricted (int fd, void*)
    {
        ::close (fd);
    }

    // Both callbacks are static, so no object state is involved; libinput keeps a pointer to this
    // structure for the life of the context.
    static constexpr libinput_interface interface { openRestricted, closeRestricted };

    udev* udevContext = nullptr;
    libinput* libinputContext = nullptr;
    udev_monitor* udevMonitor = nullptr;
    int udevMonitorFd = -1;
};

//==============================================================================
void InternalMessageQueue::setEventSourceFactory (EventSourceFactory factory)
{
    // Must be in place before doPlatformSpecificInitialisation calls createEventSource; a later
    // change does not affect a queue that already has its source.
    LinuxFbMessagingDetail::eventSourceFactory() = std::move (factory);
}

std::unique_ptr<LinuxFbEventSource> InternalMessageQueue::createEventSource()
{
    // An empty std::function tests false, so without a factory the board's libinput and udev
    // source is made.
    if (auto& factory = LinuxFbMessagingDetail::eventSourceFactory())
        return factory();

    return std::make_unique<LibinputEventSource>();
}

InternalMessageQueue::InternalMessageQueue (std::unique_ptr<LinuxFbEventSource> source)
    : Thread ("System Event Thread"),
      eventSource (std::move (source))
{
    // The counter starts at 0; non-blocking so drainEventFd never waits, close-on-exec so child
    // processes do not inherit it. A failure leaves eventFd negative, which writeEventFd skips.
    eventFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    jassert (eventFd >= 0);

    // A second queue made while one is current never becomes the instance.
    if (LinuxFbMessagingDetail::currentQueue == nullptr)
        LinuxFbMessagingDetail::currentQueue = this;
}

InternalMessageQueue::~InternalMessageQueue()
{
    // The thread sits in poll with no timeout, so it sees the exit request only after the eventfd
    // write wakes it; stopThread then waits up to 1000 ms for run() to return.
    signalThreadShouldExit();
    LinuxFbMessagingDetail::writeEventFd (eventFd);
    stopThread (1000);

    // Closed only after the thread has stopped, so run() never polls a closed descriptor.
    if (eventFd >= 0)
        ::close (eventFd);

    if (LinuxFbMessagingDetail::currentQueue == this)
        LinuxFbMessagingDetail::currentQueue = nullptr;

    // Destroyed after the thread, which calls the source's descriptor getters and dispatchInput;
    // messages still queued are released without being delivered.
    eventSource.reset();
    messages.clear();
}

InternalMessageQueue* InternalMessageQueue::getInstance() noexcept
{
    return LinuxFbMessagingDetail::currentQueue;
}

void InternalMessageQueue::startEventThread()
{
    startThread();
}

int InternalMessageQueue::getNumPolledSources() const noexcept
{
    // The eventfd, the input source, the hot-plug monitor and the DRM device are always counted;
    // the rotation device adds a fifth only while open, the same rule run() uses for its poll
    // count.
    return LinuxFbDisplayHooks::getRgaFd() >= 0 ? 5 : 4;
}

//==============================================================================
void InternalMessageQueue::run()
{
    while (! threadShouldExit())
    {
        // A source whose work the message thread has not yet taken stays out of the poll set:
        // its descriptor stays readable until then, and polling it would spin this thread.
        // Clearing a flag writes eventFd, which brings the descriptor back in.
        bool excluded[numSources];

        {
            // Only a snapshot is taken under the lock, so the message thread can post and dispatch
            // while this thread sits in poll.
            const ScopedLock sl (lock);

            for (int i = 0; i < numSources; ++i)
                excluded[i] = pending[i];
        }

        // Read once per pass so the poll entry and the count below agree.
        const int rgaFd = LinuxFbDisplayHooks::getRgaFd();

        // The entry order is fixed and the revents checks below rely on it: 0 eventfd, 1 input, 2
        // hot-plug, 3 DRM, 4 rotation. poll ignores a negative descriptor, so an excluded source
        // keeps its slot unwatched. The input descriptor is never excluded, because dispatchInput
        // below drains it on this thread.
        pollfd fds[5] = {
            { eventFd, POLLIN, 0 },
            { eventSource->getInputFd(), POLLIN, 0 },
            { excluded[udevSource] ? -1 : eventSource->getHotplugFd(), POLLIN, 0 },
            { excluded[drmSource] ? -1 : LinuxFbDisplayHooks::getDrmFd(), POLLIN, 0 },
            { excluded[rgaSource] ? -1 : rgaFd, POLLIN, 0 }
        };

        // With the rotation device closed, entry 4 is left out of the poll altogether.
        const nfds_t count = rgaFd >= 0 ? 5 : 4;
        const int result = ::poll (fds, count, -1);

        // A signal interrupts the poll with EINTR; going round again re-checks threadShouldExit
        // and rebuilds the poll set.
        if (result < 0)
        {
            jassert (errno == EINTR);
            continue;
        }

        if (result == 0)
            continue;

        // Counts only returns with at least one ready descriptor; tests read it to see that a
        // pending source does not make this thread spin.
        ++pollWakeups;

        // The eventfd's only job is to end this poll so the set is rebuilt; draining it keeps it
        // from being ready again on the next pass.
        if (fds[0].revents != 0)
            LinuxFbMessagingDetail::drainEventFd (eventFd);

        if (fds[1].revents != 0)
        {
            // The message thread takes events from the same libinput context under this lock in
            // dispatchDeviceEvents.
            const ScopedLock sl (libinputLock);
            eventSource->dispatchInput();
        }

        // The message thread is signalled only when the pending set goes from empty to non-empty:
        // if something was already pending, the message thread has not cleared it yet and finds it
        // in its idle check before it would wait.
        bool wasPending = false, isPending = false;

        {
            const ScopedLock sl (lock);

            for (auto p : pending)
                wasPending = wasPending || p;

            // Any revents bit counts, so an error or hang-up on a descriptor also marks its source
            // pending.
            if (fds[1].revents != 0)   pending[libinputSource] = true;
            if (fds[2].revents != 0)   pending[udevSource] = true;
            if (fds[3].revents != 0)   pending[drmSource] = true;
            if (count > 4 && fds[4].revents != 0)   pending[rgaSource] = true;

            for (auto p : pending)
                isPending = isPending || p;
        }

        if (! wasPending && isPending)
            wakeEvent.signal();
    }
}

// True between a poll reporting a source and dispatchDeviceEvents taking it.
bool InternalMessageQueue::isDeviceEventPending()
{
    const ScopedLock sl (lock);

    for (auto p : pending)
        if (p)
            return true;

    return false;
}

bool InternalMessageQueue::postMessage (MessageManager::MessageBase* message)
{
    // After a keyboard break nothing is queued any more and the caller gets false.
    if (LinuxFbMessagingDetail::errorOccurred)
        return false;

    bool wasEmpty;

    {
        const ScopedLock sl (lock);
        // Signalled only on the empty to non-empty transition; later posts find the message thread
        // either busy or about to see a non-empty queue in its idle check.
        wasEmpty = messages.empty();
        messages.emplace_back (message);
    }

    if (wasEmpty)
        wakeEvent.signal();

    return true;
}

// Removes one message under the lock and runs its callback after releasing it, so a callback may
// post further messages without blocking; false when the queue was empty.
bool InternalMessageQueue::dispatchPostedMessage()
{
    MessageManager::MessageBase::Ptr message;

    {
        const ScopedLock sl (lock);

        if (messages.empty())
            return false;

        message = std::move (messages.front());
        messages.pop_front();
    }

    // The Ptr moved out of the deque keeps the message alive while its callback runs.
    message->messageCallback();
    return true;
}

// Used after the message thread has taken a source's work: that source stays out of the event
// thread's poll set until the set is rebuilt, and the eventfd write ends the current poll so the
// descriptor is watched again.
void InternalMessageQueue::rearmSource()
{
    LinuxFbMessagingDetail::writeEventFd (eventFd);
}

// Handles one source per call, the first pending in enum order: DRM, rotation, hot-plug, input.
// The flag is cleared before the work, so readiness reported after the rearm sets it again.
// Returns whether the handler found anything.
bool InternalMessageQueue::dispatchDeviceEvents()
{
    // numSources stands for nothing pending and falls to the default case, which returns false.
    int source = numSources;

    {
        const ScopedLock sl (lock);

        for (int s = 0; s < numSources; ++s)
        {
            if (pending[s])
            {
                pending[s] = false;
                source = s;
                break;
            }
        }
    }

    switch (source)
    {
        case drmSource:
        {
            const bool handled = LinuxFbDisplayHooks::handleDrmEvents();
            // The rearm follows the handler's read: rearming first would let the next poll see the
            // same readiness and set the flag again at once.
            rearmSource();
            return handled;
        }

        case rgaSource:
        {
            const bool handled = LinuxFbDisplayHooks::readRgaCompletions();
            rearmSource();
            return handled;
        }

        case udevSource:
        {
            // One device per call; if more are waiting, the descriptor is still readable after the
            // rearm and the next poll marks the source pending again.
            const bool received = eventSource->receiveHotplugDevice();

            if (received)
                LinuxFbDisplayHooks::screensChanged();

            rearmSource();
            return received;
        }

        // No rearm here, since the input descriptor is never taken out of the poll set. The lock
        // is held only while one event is taken, so handlers run unlocked and the event thread can
        // keep dispatching meanwhile.
        case libinputSource:
        {
            bool handledAny = false;

            for (;;)
            {
                LinuxFbInputEvent event;

                {
                    const ScopedLock sl (libinputLock);

                    if (! eventSource->getNextInputEvent (event))
                        break;
                }

                LinuxFbDisplayHooks::handleInputEvent (event);
                handledAny = true;
            }

            return handledAny;
        }

        default:
            return false;
    }
}

// Returns true after one portion of work. Without returnIfNoPendingMessages it waits until
// something can be done and loops after a wake that found nothing; with it, one attempt is made.
bool InternalMessageQueue::dispatchNextMessage (bool returnIfNoPendingMessages)
{
    while (! LinuxFbMessagingDetail::errorOccurred)
    {
        if (LinuxFbMessagingDetail::keyboardBreakOccurred)
        {
            // errorOccurred is set first, so posting and dispatching refuse from here on; a
            // standalone app then shuts the platform down and ends, a hosted one just gets false.
            LinuxFbMessagingDetail::errorOccurred = true;

            if (JUCEApplicationBase::isStandaloneApp())
            {
                LinuxFbMessagingDetail::shutdownPlatform();
                Process::terminate();
            }

            return false;
        }

        bool idle;

        {
            // Queue and flags are read under the same lock that postMessage and run() use, so
            // anything that arrives after this check signals wakeEvent and ends the wait below.
            const ScopedLock sl (lock);
            idle = messages.empty();

            for (auto p : pending)
                idle = idle && ! p;
        }

        if (idle)
            wakeEvent.wait (returnIfNoPendingMessages ? 0 : -1);

        // Odd turns try device events first, even turns posted messages first, so under a steady
        // load of both each leads every other turn: turn 1 device, turn 2 posted, turn 3 device.
        // The unsigned wrap from its largest (odd) value to 0 keeps the alternation.
        ++dispatchTurn;

        if ((dispatchTurn & 1) != 0)
        {
            if (dispatchDeviceEvents() || dispatchPostedMessage())
                return true;
        }
        else
        {
            if (dispatchPostedMessage() || dispatchDeviceEvents())
                return true;
        }

        if (returnIfNoPendingMessages)
            return false;
    }

    return false;
}

//==============================================================================
void MessageManager::doPlatformSpecificInitialisation()
{
    // Only a standalone app gets the SIGINT handler, and dispatchNextMessage likewise terminates
    // only a standalone app.
    if (JUCEApplicationBase::isStandaloneApp())
        LinuxFbMessagingDetail::installKeyboardBreakHandler();

    // An existing queue, for example one a test created with its own source, is reused instead of
    // making another.
    auto* queue = InternalMessageQueue::getInstance();

    if (queue == nullptr)
        queue = new InternalMessageQueue (InternalMessageQueue::createEventSource());

    // The DRM device must be open before the first poll: its descriptors are in the poll set.
    if (! LinuxFbDisplayHooks::openDisplayAndKeyboard())
        std::abort();

    queue->startEventThread();
}

void MessageManager::doPlatformSpecificShutdown()
{
    LinuxFbMessagingDetail::shutdownPlatform();
}

// False also before initialisation and after shutdown, when there is no queue.
bool MessageManager::postMessageToSystemQueue (MessageManager::MessageBase* message)
{
    if (LinuxFbMessagingDetail::errorOccurred)
        return false;

    if (auto* queue = InternalMessageQueue::getInstance())
        return queue->postMessage (message);

    return false;
}

// Nothing to do: no other process's message loop is reachable from here.
void MessageManager::broadcastMessage (const String&)
{
}

// Called on the message thread only.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages)
{
    // Checked before the queue lookup, so after a keyboard break the toolkit's loop gets false at
    // once.
    if (LinuxFbMessagingDetail::errorOccurred)
        return false;

    auto* queue = InternalMessageQueue::getInstance();
    jassert (queue != nullptr);

    return queue != nullptr && queue->dispatchNextMessage (returnIfNoPendingMessages);
}

//==============================================================================
// The toolkit's descriptor-callback hooks serve plug-in hosting, which this program does not do.
void LinuxEventLoop::registerFdCallback (int, std::function<void (int)>, short)  { jassertfalse; }
void LinuxEventLoop::unregisterFdCallback (int)                                 { jassertfalse; }

// With no descriptor callbacks registered, the listener hooks have nothing to notify and the
// registered set is empty.
void LinuxEventLoopInternal::registerLinuxEventLoopListener (LinuxEventLoopInternal::Listener&)    {}
void LinuxEventLoopInternal::deregisterLinuxEventLoopListener (LinuxEventLoopInternal::Listener&)  {}
void LinuxEventLoopInternal::invokeEventLoopCallbackForFd (int)                                    {}
std::vector<int> LinuxEventLoopInternal::getRegisteredFds()                                        { return {}; }

} // namespace juce
