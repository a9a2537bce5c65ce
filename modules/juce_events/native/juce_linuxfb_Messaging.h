/*
    The board's message loop: the system event thread, the posted-message queue and the seam through
    which input devices and display hot-plug reach it. Included by the board build's juce_events unity
    file (through juce_linuxfb_Messaging.cpp) and by tests after <juce_events/juce_events.h>.
*/

#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace juce
{

/** One input event as the backend handles it: libinput's event reduced to plain values at the
    boundary, so that the handler (and tests) never touch libinput objects.
*/
struct LinuxFbInputEvent
{
    // libinput's event type numbers
    enum Type
    {
        deviceAdded           = 1,
        keyboardKey           = 300,
        pointerMotion         = 400,
        pointerMotionAbsolute = 401,
        pointerButton         = 402,
        pointerAxis           = 403,
        touchDown             = 500,
        touchUp               = 501,
        touchMotion           = 502,
        touchCancel           = 503,
        touchFrame            = 504
    };

    int type = 0;
    uint32 timeMs = 0;

    // keyboard: the evdev key code (without the xkb offset of 8) and whether it was pressed
    uint32 key = 0;
    bool pressed = false;

    // absolute pointer and touch: position as a fraction of the device's range, so that
    // libinput's "transformed (event, size)" equals x * size
    double x = 0.0, y = 0.0;

    // pointer axis: the scroll values, present or not
    bool hasHorizontalAxis = false, hasVerticalAxis = false;
    double horizontalAxis = 0.0, verticalAxis = 0.0;

    // touch slot (-1 for devices without slots)
    int slot = 0;
};

/** The input and hot-plug sources of the system event thread: libinput on seat "seat0" and a udev
    monitor on subsystem "drm" on the board, a stand-in in tests.
    Descriptor getters are called on the system event thread; dispatchInput under the queue's
    libinput lock on that thread; the rest on the message thread.
*/
class LinuxFbEventSource
{
public:
    virtual ~LinuxFbEventSource() = default;

    virtual int getInputFd() const = 0;
    virtual int getHotplugFd() const = 0;

    /** Lets libinput read its descriptor and queue events (libinput_dispatch). */
    virtual void dispatchInput() = 0;

    /** Takes the next queued input event; false when there is none. */
    virtual bool getNextInputEvent (LinuxFbInputEvent& event) = 0;

    /** Receives one device from the hot-plug monitor; false when none was waiting. */
    virtual bool receiveHotplugDevice() = 0;
};

/** What the message loop calls in the display backend (defined by juce_gui_basics' board
    windowing). All are called on the message thread, except the two descriptor getters, which the
    system event thread calls while it builds its poll set.
*/
namespace LinuxFbDisplayHooks
{
    bool openDisplayAndKeyboard();
    void releasePointerDevices();
    void shutdownDisplayAndKeyboard();
    int getDrmFd();
    int getRgaFd();
    bool handleDrmEvents();
    bool readRgaCompletions();
    void screensChanged();
    void handleInputEvent (const LinuxFbInputEvent&);
}

/** Owns the system event thread and the queue of posted toolkit messages. One instance exists at a
    time, made by the message manager's platform initialisation and deleted by its shutdown.
*/
class InternalMessageQueue  : private Thread
{
public:
    explicit InternalMessageQueue (std::unique_ptr<LinuxFbEventSource> source);
    ~InternalMessageQueue() override;

    /** The queue of the running message loop, or null before start-up and after shutdown. */
    static InternalMessageQueue* getInstance() noexcept;

    void startEventThread();

    /** Any thread. False once a keyboard break has stopped the loop. */
    bool postMessage (MessageManager::MessageBase* message);

    /** Message thread: one portion of work (see the dispatch order in the .cpp). */
    bool dispatchNextMessage (bool returnIfNoPendingMessages);

    /** How many descriptors the event thread polls when no source is pending. */
    int getNumPolledSources() const noexcept;

    /** For tests: a device source is waiting for the message thread; how often poll returned. */
    bool isDeviceEventPending();
    int getNumPollWakeups() const noexcept  { return pollWakeups; }

    // Replaces the board's libinput/udev source; must be set before the message manager starts.
    using EventSourceFactory = std::function<std::unique_ptr<LinuxFbEventSource>()>;
    static void setEventSourceFactory (EventSourceFactory factory);
    static std::unique_ptr<LinuxFbEventSource> createEventSource();

    static void keyboardBreakSignalHandler (int signalNumber);

private:
    enum Source { drmSource, rgaSource, udevSource, libinputSource, numSources };

    void run() override;
    bool dispatchPostedMessage();
    bool dispatchDeviceEvents();
    void rearmSource();

    CriticalSection lock, libinputLock;
    WaitableEvent wakeEvent;
    std::deque<MessageManager::MessageBase::Ptr> messages;
    std::unique_ptr<LinuxFbEventSource> eventSource;
    int eventFd = -1;
    unsigned int dispatchTurn = 0;
    bool pending[numSources] = {};
    std::atomic<int> pollWakeups { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalMessageQueue)
};

namespace LinuxFbMessaging
{
    /** The keyboard break (SIGINT) flags; exposed for the backend's tests. */
    bool keyboardBreakOccurred() noexcept;
    bool errorOccurred() noexcept;
}

} // namespace juce
