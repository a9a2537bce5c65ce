/*
 * Keeps the process-wide MIDI port provider behind a mutex: the first Get creates the toolkit
 * provider, and Set swaps in another or, with null, clears it so the next Get creates the toolkit
 * one again.
 */
#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"

#include "QZFramework/MidiAndAudio/Midi/Juce/ToolkitMidiPortProvider.h"

#include <mutex>
#include <utility>

namespace QZ {

namespace {

struct InstalledProvider
{
    std::mutex mutex;
    std::shared_ptr<IMidiPortProvider> provider;
};

// Never destroyed: ports released during exit still find it.
InstalledProvider& Installed()
{
    static InstalledProvider* const installed = new InstalledProvider();
    return *installed;
}

} // namespace

std::shared_ptr<IMidiPortProvider> GetMidiPortProvider()
{
    InstalledProvider& installed = Installed();
    std::lock_guard<std::mutex> lock(installed.mutex);
    // Also reached after SetMidiPortProvider(nullptr).
    if (!installed.provider)
        installed.provider = std::make_shared<ToolkitMidiPortProvider>();
    return installed.provider;
}

void SetMidiPortProvider(std::shared_ptr<IMidiPortProvider> provider)
{
    InstalledProvider& installed = Installed();
    std::shared_ptr<IMidiPortProvider> previous;
    {
        std::lock_guard<std::mutex> lock(installed.mutex);
        // previous is destroyed only when the function returns, after the lock is released, so a
        // provider's destructor never runs under the mutex.
        previous = std::move(installed.provider);
        installed.provider = std::move(provider);
    }
}

} // namespace QZ
