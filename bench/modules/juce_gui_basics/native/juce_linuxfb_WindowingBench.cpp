// Cost of one full 1280 x 800 frame on the board backend: the software renderer drawing a window
// into the screen's dumb buffer and the page flip, against a plain copy of the same frame's bytes.
// The display is the in-memory DRM stand-in, so this measures the CPU side only.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Simulation/Display/FakeDrmIo.h"
#include "Simulation/Display/FakeEventSource.h"

#include <cstring>
#include <vector>

namespace
{

constexpr int width = 1280, height = 800;

class GradientWindow : public juce::Component
{
public:
    GradientWindow()
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::orange,
                                                 (float) width, (float) height, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.drawRect (getLocalBounds().reduced (20), 4);
    }
};

void renderAndFlipFullFrames (benchmark::State& state)
{
    auto drm = std::make_shared<QZ::Simulation::FakeDrmIo>();
    drm->addPanel (1, width, height);
    juce::DrmDevice::setIoFactory ([drm] { return drm; });
    juce::InternalMessageQueue::setEventSourceFactory ([] { return std::make_unique<QZ::Simulation::FakeEventSource>(); });

    {
        juce::ScopedJuceInitialiser_GUI toolkit;
        GradientWindow window;
        auto* peer = window.getPeer();
        auto* screen = juce::DrmDevice::getInstance().getScreen (0);

        auto completeFlips = [&]
        {
            while (screen->isFlipPending())
                juce::handleDrmEvents();
        };

        peer->performAnyPendingRepaintsNow();
        completeFlips();
        int frames = 0;

        for (auto _ : state)
        {
            // A whole-window repaint is drawn into both buffers: two frames, each rendered and flipped.
            window.repaint();
            peer->performAnyPendingRepaintsNow();
            completeFlips();
            frames += 2;
        }

        state.SetItemsProcessed (frames);
        state.counters["frames"] = frames;
    }

    juce::DrmDevice::setIoFactory ({});
    juce::InternalMessageQueue::setEventSourceFactory ({});
}

void copyFullFrame (benchmark::State& state)
{
    std::vector<juce::uint8> source ((size_t) width * height * 4, 0x5A), destination (source.size());

    for (auto _ : state)
    {
        std::memcpy (destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize (destination.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) source.size());
}

} // namespace

BENCHMARK (renderAndFlipFullFrames)->Unit (benchmark::kMicrosecond);
BENCHMARK (copyFullFrame)->Unit (benchmark::kMicrosecond);
