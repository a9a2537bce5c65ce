// Stand-in for the board's input devices and display hot-plug monitor behind the message loop's
// event-source seam (juce::LinuxFbEventSource). Tests push plain input records and hot-plug
// events from any thread; the system event thread sees them through real eventfds.
#pragma once

#include <juce_events/juce_events.h>
#include "modules/juce_events/native/juce_linuxfb_Messaging.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace QZ::Simulation
{

class FakeEventSource : public juce::LinuxFbEventSource
{
public:
    FakeEventSource();
    ~FakeEventSource() override;

    /** Queues an input event and makes the input descriptor readable. */
    void push (const juce::LinuxFbInputEvent& event);
    /** One device arrives on the hot-plug monitor. */
    void hotplug();
    /** True once the event thread has moved every pushed event into the ready queue. */
    bool allPushedDispatched();

    std::atomic<int> dispatchCalls { 0 };
    std::function<void()> onInputTaken;   // called on the message thread for each event taken

    int getInputFd() const override     { return inputFd; }
    int getHotplugFd() const override   { return hotplugFd; }
    void dispatchInput() override;
    bool getNextInputEvent (juce::LinuxFbInputEvent& event) override;
    bool receiveHotplugDevice() override;

private:
    int inputFd = -1, hotplugFd = -1;
    std::mutex mutex;
    std::deque<juce::LinuxFbInputEvent> ready, arrived;
    int devices = 0;
};

} // namespace QZ::Simulation
