// Cost of one full 1280 x 800 frame on the board backend, per frame: the software renderer drawing
// a window into a screen's dumb buffer and showing it, through the direct page flipper and through
// the rotating flipper (a 90-degree panel), beside the same window painted into a plain toolkit
// image (what any toolkit frame costs; the backend's share is the difference) and a plain copy of
// one frame's bytes. The display is the in-memory DRM stand-in, so this measures the CPU side;
// the rotating run includes the stand-in's software rotation, which the board's engine does in
// hardware.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Simulation/Display/FakeDrmIo.h"
#include "Simulation/Display/FakeEventSource.h"

#include <cstring>
#include <memory>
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

// The board backend over the DRM stand-in, with the toolkit running and the window on screen.
struct BackendSession
{
    explicit BackendSession (bool rotating)
        : drm (std::make_shared<QZ::Simulation::FakeDrmIo> (rotating))
    {
        if (rotating)
        {
            drm->addPanel (1, height, width);
            drm->setRotationProperty ("panel-rotation", 90);
        }
        else
        {
            drm->addPanel (1, width, height);
        }

        auto io = drm;
        juce::DrmDevice::setIoFactory ([io] { return io; });
        juce::InternalMessageQueue::setEventSourceFactory ([] { return std::make_unique<QZ::Simulation::FakeEventSource>(); });
        toolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        window = std::make_unique<GradientWindow>();
        screen = juce::DrmDevice::getInstance().getScreen (0);
        showPendingFrames();
    }

    ~BackendSession()
    {
        window.reset();
        toolkit.reset();
        juce::DrmDevice::setIoFactory ({});
        juce::InternalMessageQueue::setEventSourceFactory ({});
    }

    // Renders what is dirty and completes every flip (and rotation job) it starts.
    void showPendingFrames()
    {
        window->getPeer()->performAnyPendingRepaintsNow();

        while (screen->isFlipPending())
        {
            juce::readRgaCompletions();
            juce::handleDrmEvents();
        }
    }

    int framesShown() const  { return drm->pageFlipCalls + drm->setCrtcCalls; }

    std::shared_ptr<QZ::Simulation::FakeDrmIo> drm;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> toolkit;
    std::unique_ptr<GradientWindow> window;
    juce::DrmScreen* screen = nullptr;
};

// One whole-window repaint per iteration; the time per frame is the "per_frame" counter (seconds).
void runFrames (benchmark::State& state, bool rotating)
{
    BackendSession session (rotating);
    const int before = session.framesShown();

    for (auto _ : state)
    {
        session.window->repaint();
        session.showPendingFrames();
    }

    const int frames = session.framesShown() - before;
    state.SetItemsProcessed (frames);
    state.counters["frames"] = frames;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void renderAndFlipFullFrames (benchmark::State& state)      { runFrames (state, false); }
void renderRotateAndFlipFullFrames (benchmark::State& state) { runFrames (state, true); }

// The same window painted into a plain toolkit image, one frame per iteration.
void paintIntoPlainImage (benchmark::State& state)
{
    BackendSession session (false);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        session.window->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }

    state.SetItemsProcessed (state.iterations());
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
BENCHMARK (renderRotateAndFlipFullFrames)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintIntoPlainImage)->Unit (benchmark::kMicrosecond);
BENCHMARK (copyFullFrame)->Unit (benchmark::kMicrosecond);
