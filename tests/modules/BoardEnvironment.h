// The board backend started against the display and input stand-ins: the toolkit's message
// manager runs its real platform start-up and shutdown, with FakeDrmIo and FakeEventSource
// behind the seams. The test's thread is the message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Simulation/Display/FakeDrmIo.h"
#include "Simulation/Display/FakeEventSource.h"

#include <functional>
#include <memory>

namespace juce
{
    // The toolkit's message-loop step (declared inside the toolkit's message manager only).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace QZTest
{

class BoardEnvironment
{
public:
    using Setup = std::function<void (QZ::Simulation::FakeDrmIo&)>;

    explicit BoardEnvironment (bool withRotationEngine = false, Setup setup = {})
        : drm (std::make_shared<QZ::Simulation::FakeDrmIo> (withRotationEngine))
    {
        if (setup)
            setup (*drm);
        else
            drm->addPanel (1, 1280, 800);

        juce::DrmDevice::setIoFactory ([d = drm] { return d; });
        juce::InternalMessageQueue::setEventSourceFactory ([this]
        {
            auto source = std::make_unique<QZ::Simulation::FakeEventSource>();
            events = source.get();
            return source;
        });

        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    ~BoardEnvironment()
    {
        initialiser.reset();
        juce::DrmDevice::setIoFactory ({});
        juce::InternalMessageQueue::setEventSourceFactory ({});
    }

    juce::DrmDevice& device()  { return juce::DrmDevice::getInstance(); }

    /** Runs the message loop until the condition holds; false if it never does (a safety limit
        of many seconds, not a timing requirement). */
    bool pumpUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 20000; ++i)
        {
            if (condition())
                return true;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return condition();
    }

    /** Runs the message loop until nothing is pending and no screen has work in flight. */
    void settle()
    {
        int idleTurns = 0;

        pumpUntil ([&]
        {
            bool busy = false;

            for (int i = 0; i < device().getNumScreens(); ++i)
                busy = busy || device().getScreen (i)->isFlipPending() || device().getScreen (i)->isTimerArmed();

            idleTurns = busy ? 0 : idleTurns + 1;
            return idleTurns > 20;
        });
    }

    std::shared_ptr<QZ::Simulation::FakeDrmIo> drm;
    QZ::Simulation::FakeEventSource* events = nullptr;

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

} // namespace QZTest
