// The simulated cards (a toolkit device type named "ALSA" and its devices), the route table, the
// shared frame clock and its two ways of running (a real-time thread or a test's Pump).

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace QZSim {

const char* const kUnitCardName = "XQ36, USB Audio; Direct hardware device without any conversions";
const char* const kMeasuringInterfaceName = "R-Span Nine, USB Audio; Direct hardware device without any conversions";
const char* const kGadgetCardName = "UAC2_Gadget, UAC2 PCM; Direct hardware device without any conversions";
const char* const kRoutingInterfaceName = "ZEP7400, USB Audio; Direct hardware device without any conversions";

namespace {

// Rendered frames kept per channel: more than the longest delay plus two of the longest periods.
constexpr std::int64_t kHistoryFrames = 1 << 16;
// The limit CompileRoutes clamps each route's delay to. The history ring must hold this delay plus
// two of the longest periods: 16384 + 2 × 8192 = 32768 frames, and 1 << 16 = 65536 covers it.
constexpr int kMaxDelayFrames = 16384;
constexpr int kMaxPeriodFrames = 8192;
// Captured frames kept per channel for GetCapturedFrames.
constexpr std::int64_t kCapturedFrames = 1 << 16;

// The analogue figures shared by the routes of the default cabling.
constexpr double kUnitSecondOrder = 4e-4;
constexpr double kUnitThirdOrder = 4e-4;
constexpr double kUnitNoiseDbfs = -105.0;
constexpr double kLoopNoiseDbfs = -120.0;
constexpr int kUnitLoopDelayFrames = 37;

// Builds a route that carries the given gain, filter corners, noise level and noise seed. Every
// route it makes also gets the shared loop delay and the shared second- and third-order figures.
SimulatedAudioRoute MakeRoute(const char* from, int fromChannel, const char* to, int toChannel, double gainDb,
    double highPassHz, double lowPassHz, double noiseDbfs, std::uint64_t seed)
{
    SimulatedAudioRoute route;
    route.fromDevice = from;
    route.fromChannel = fromChannel;
    route.toDevice = to;
    route.toChannel = toChannel;
    route.gainDb = gainDb;
    route.highPassHz = highPassHz;
    route.lowPassHz = lowPassHz;
    route.noiseDbfs = noiseDbfs;
    route.noiseSeed = seed;
    route.delayFrames = kUnitLoopDelayFrames;
    route.secondOrder = kUnitSecondOrder;
    route.thirdOrder = kUnitThirdOrder;
    return route;
}

// A card's output channel looped into the same card's input channel, at 0 dB and with filter
// arguments of 0. It keeps the shared delay but uses the lower loop noise, and its nonlinear terms
// are zeroed.
SimulatedAudioRoute MakeLoop(const char* card, int channel, std::uint64_t seed)
{
    SimulatedAudioRoute route = MakeRoute(card, channel, card, channel, 0.0, 0.0, 0.0, kLoopNoiseDbfs, seed);
    route.secondOrder = 0.0;
    route.thirdOrder = 0.0;
    return route;
}

} // namespace

// ---- shared state ----

class SimulatedDevice;

// Shared through shared_ptr by the bench, the registered device type and each device it creates,
// so that any of them can keep the core alive.
struct SimulatedAudioBench::Core
{
    struct Card
    {
        SimulatedCardSpec spec;
        std::string openError;
        double forcedRate = 0.0;
        int forcedBufferSize = 0;
        bool opensAllChannels = false;
        // When empty, OfferedBufferSizes falls back to BufferSizes(). The list is read on every
        // query, so a change shows at the device's next open.
        std::vector<int> offeredBufferSizes; // empty: every size of BufferSizes()
        // Set through SetClockSkew and read by a device only in open. A changed skew therefore
        // applies from the card's next open.
        double clockSkew = 1.0;              // clock frames per frame of the card's own clock
        std::vector<std::vector<float>> captured; // the last frames delivered, per capture channel
        // A ring indexed by frame & (kHistoryFrames - 1), which works only because kHistoryFrames
        // is a power of two. Capture reads it through the wires.
        std::vector<std::vector<float>> history; // per render channel
        // Only frames inside this window count as rendered; Deliver reads any frame outside it as
        // silence. start() sets both ends to the first period's end, so a freshly started card
        // feeds silence into its routes.
        std::int64_t renderedFrom = 0;            // frames [renderedFrom, renderedTo) hold what was rendered
        std::int64_t renderedTo = 0;
        // Counts the periods delivered to this card, for GetDeliveredPeriods.
        std::int64_t delivered = 0;
        std::int64_t capturedTo = 0; // frames the card has captured, for GetCapturedFrames
    };
    // A route with its cards found.
    struct Wire
    {
        // -1 means the route has no usable source, and its capture then reads silence.
        int fromCard = -1;
        int fromChannel = 0;
        // -1 means no device's input ever matches the route, for example a dead route.
        int toCard = -1;
        int toChannel = 0;
        int delay = 0;
    };

    // Sizes every card's history and capture buffers from the full channel counts of Cards().
    // SetChannelCounts can later lower these counts but never raise them.
    explicit Core(Clock c)
        : clock(c)
    {
        for (const SimulatedCardSpec& spec : SimulatedAudioBench::Cards())
        {
            Card card;
            card.spec = spec;
            card.history.assign(static_cast<std::size_t>(spec.renderChannels), std::vector<float>(kHistoryFrames, 0.0f));
            card.captured.assign(static_cast<std::size_t>(spec.captureChannels), std::vector<float>(kCapturedFrames, 0.0f));
            cards.push_back(std::move(card));
        }
    }

    // A linear search by exact name, returning -1 for an unknown card.
    int FindCard(const std::string& name) const
    {
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i].spec.name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Called with the mutex held.
    void CompileRoutes()
    {
        // Rebuilds every wire and every processor from the route table. Any route change therefore
        // resets the state of all route processors, not only the changed one.
        wires.assign(routes.size(), Wire());
        processors.assign(routes.size(), SimulatedRouteProcessor());
        for (std::size_t i = 0; i < routes.size(); ++i)
        {
            const SimulatedAudioRoute& route = routes[i];
            Wire& wire = wires[i];
            wire.fromCard = FindCard(route.fromDevice);
            wire.toCard = FindCard(route.toDevice);
            wire.fromChannel = route.fromChannel;
            wire.toChannel = route.toChannel;
            // Keeps the delay inside 0 to kMaxDelayFrames: -5 gives 0, and 20000 gives 16384.
            wire.delay = std::min(std::max(route.delayFrames, 0), kMaxDelayFrames);
            // A source channel outside the card's render channels turns the route into a silent
            // source. The destination channel is not checked here: Deliver compares it only with
            // real capture channels, so an out-of-range destination never matches.
            if (wire.fromCard >= 0 && (route.fromChannel < 0 || route.fromChannel >= cards[wire.fromCard].spec.renderChannels))
                wire.fromCard = -1;
            if (route.dead)
                wire.toCard = -1;
            // Uses the shared clock rate, which start() replaces with the first started device's
            // rate.
            processors[i].Configure(route, clockRate);
        }
    }

    void Deliver(SimulatedDevice& device);
    void AdvanceTo(std::int64_t target);
    void RealTimeLoop();

    const Clock clock;
    // Deliver runs the toolkit callback with this mutex held. Because std::mutex is not recursive,
    // a callback that calls a bench method taking this mutex would lock it twice on one thread.
    mutable std::mutex mutex; // guards everything below, and is held while periods are delivered
    std::vector<Card> cards;
    std::vector<SimulatedAudioRoute> routes;
    std::vector<Wire> wires;
    std::vector<SimulatedRouteProcessor> processors;
    // Devices between start() and stop(). stop() removes the raw pointer, and the device
    // destructor reaches stop() through close().
    std::vector<SimulatedDevice*> running;
    // The shared frame clock. It only moves forward, since each update takes the maximum.
    std::int64_t clockFrames = 0;
    double clockRate = 44100.0;
    // real-time pacing
    std::condition_variable wake;
    bool stopping = false;
    // The real-time anchor: wall time and clock frames at the moment the first device started
    // while none were running.
    std::chrono::steady_clock::time_point originTime;
    std::int64_t originFrames = 0;
    std::thread thread;
    // The id from RegisterToolkitDeviceType, or 0 when no type is registered. The destructor
    // unregisters a nonzero id.
    int registration = 0;
};

// ---- one simulated card opened as a toolkit device ----

class SimulatedDevice : public juce::AudioIODevice
{
public:
    // The device carries the card's name under the toolkit type name "ALSA". Its channel counts
    // are copied here, so a later SetChannelCounts does not change devices that already exist.
    SimulatedDevice(std::shared_ptr<SimulatedAudioBench::Core> core, int card)
        : juce::AudioIODevice(core->cards[static_cast<std::size_t>(card)].spec.name, "ALSA")
        , mCore(std::move(core))
        , mCard(card)
    {
        const SimulatedCardSpec& spec = mCore->cards[static_cast<std::size_t>(card)].spec;
        mRenderChannels = spec.renderChannels;
        mCaptureChannels = spec.captureChannels;
    }

    ~SimulatedDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return Names("Output", mRenderChannels); }
    juce::StringArray getInputChannelNames() override { return Names("Input", mCaptureChannels); }
    // Every card offers the same rates.
    juce::Array<double> getAvailableSampleRates() override
    {
        juce::Array<double> rates;
        for (double rate : SimulatedAudioBench::SampleRates())
            rates.add(rate);
        return rates;
    }
    juce::Array<int> getAvailableBufferSizes() override
    {
        juce::Array<int> sizes;
        for (int size : OfferedBufferSizes())
            sizes.add(size);
        return sizes;
    }
    int getDefaultBufferSize() override { return SimulatedAudioBench::kDefaultBufferSize; }

    // Closes first, so reopening restarts from a clean state. It copies the card's settings under
    // the core mutex, then releases the lock before calling OfferedBufferSizes, which takes that
    // mutex again.
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
        int bufferSizeSamples) override
    {
        close();
        std::string error;
        double forcedRate = 0.0;
        int forcedSize = 0;
        bool opensAll = false;
        {
            std::lock_guard<std::mutex> lock(mCore->mutex);
            const SimulatedAudioBench::Core::Card& card = mCore->cards[static_cast<std::size_t>(mCard)];
            error = card.openError;
            forcedRate = card.forcedRate;
            forcedSize = card.forcedBufferSize;
            opensAll = card.opensAllChannels;
            mSkew = card.clockSkew;
        }
        // A set open error is returned as is, and the device stays closed.
        if (!error.empty())
        {
            mLastError = error;
            return mLastError;
        }
        // Like a sound card asked for a rate it lacks: the nearest one it has, without an error.
        double rate = SimulatedAudioBench::SampleRates().front();
        for (double candidate : SimulatedAudioBench::SampleRates())
            if (std::abs(candidate - sampleRate) < std::abs(rate - sampleRate))
                rate = candidate;
        // A forced rate wins even when SampleRates() does not list it.
        if (forcedRate > 0.0)
            rate = forcedRate;
        int size = SimulatedAudioBench::kDefaultBufferSize;
        const std::vector<int> sizes = OfferedBufferSizes();
        // Only an exact match with an offered size is kept. Asking for 100 opens with
        // kDefaultBufferSize.
        if (std::find(sizes.begin(), sizes.end(), bufferSizeSamples) != sizes.end())
            size = bufferSizeSamples;
        // A forced size is capped at kMaxPeriodFrames: 10000 gives 8192.
        if (forcedSize > 0)
            size = std::min(forcedSize, kMaxPeriodFrames);

        mRate = rate;
        mBufferSize = size;
        // Requested channel bits are masked to the card's channels; opensAll ignores the request.
        // One buffer is made per active bit, in ascending channel order, which is the order
        // Deliver walks them.
        mActiveInputs = opensAll ? Mask(mCaptureChannels) : inputChannels & Mask(mCaptureChannels);
        mActiveOutputs = opensAll ? Mask(mRenderChannels) : outputChannels & Mask(mRenderChannels);
        mInputs.assign(static_cast<std::size_t>(mActiveInputs.countNumberOfSetBits()), std::vector<float>(static_cast<std::size_t>(size)));
        mOutputs.assign(static_cast<std::size_t>(mActiveOutputs.countNumberOfSetBits()), std::vector<float>(static_cast<std::size_t>(size)));
        mInputPointers.clear();
        mOutputPointers.clear();
        for (std::vector<float>& channel : mInputs)
            mInputPointers.push_back(channel.data());
        for (std::vector<float>& channel : mOutputs)
            mOutputPointers.push_back(channel.data());
        mGather.assign(static_cast<std::size_t>(size), 0.0f);
        mLastError = {};
        mOpen = true;
        return {};
    }

    void close() override
    {
        stop();
        mOpen = false;
    }

    bool isOpen() override { return mOpen; }

    // The callback hears audioDeviceAboutToStart before it is installed and before the device
    // joins running, so no period reaches it first.
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (!mOpen || callback == nullptr)
            return;
        stop();
        callback->audioDeviceAboutToStart(this);
        {
            std::lock_guard<std::mutex> lock(mCallbackLock);
            mCallback = callback;
        }
        std::lock_guard<std::mutex> lock(mCore->mutex);
        // The first device of an idle bench sets the shared clock rate and reconfigures every
        // processor for it. The real-time origin is also re-anchored here. Devices started later
        // with another rate do not change it.
        if (mCore->running.empty())
        {
            mCore->clockRate = mRate;
            for (std::size_t i = 0; i < mCore->routes.size(); ++i)
                mCore->processors[i].Configure(mCore->routes[i], mRate);
            mCore->originTime = std::chrono::steady_clock::now();
            mCore->originFrames = mCore->clockFrames;
        }
        mStartFrame = mCore->clockFrames;
        // The first period ends one buffer after the current clock: started at frame 1000 with 256
        // frames, it ends at frame 1256.
        mNextEnd = mStartFrame + mBufferSize;
        mExactEnd = static_cast<double>(mStartFrame) + mBufferSize * mSkew;
        SimulatedAudioBench::Core::Card& card = mCore->cards[static_cast<std::size_t>(mCard)];
        card.renderedFrom = card.renderedTo = mNextEnd;
        mCore->running.push_back(this);
        // Wakes the real-time loop, which waits without a deadline while nothing runs.
        mCore->wake.notify_all();
    }

    // The callback is cleared under the callback lock first, so a Call already running finishes
    // before it. The device then leaves running, and audioDeviceStopped is called outside both
    // locks.
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mCallbackLock);
            old = mCallback;
            mCallback = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(mCore->mutex);
            auto& running = mCore->running;
            running.erase(std::remove(running.begin(), running.end(), this), running.end());
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        return mCallback != nullptr;
    }
    juce::String getLastError() override { return mLastError; }
    int getCurrentBufferSizeSamples() override { return mBufferSize; }
    double getCurrentSampleRate() override { return mRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mActiveOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return mActiveInputs; }
    // Both directions report one buffer of latency.
    int getOutputLatencyInSamples() override { return mBufferSize; }
    int getInputLatencyInSamples() override { return mBufferSize; }

    // ---- the bench's side, with the core's mutex held ----

    int Card() const { return mCard; }
    int BufferSize() const { return mBufferSize; }
    std::int64_t NextEnd() const { return mNextEnd; }
    // Shared-clock frames a period takes at most, so that a pump of one such span delivers at most
    // one period of each card.
    int ClockPeriod() const { return std::max(1, static_cast<int>(std::floor(mBufferSize * mSkew))); }
    // A card with a skewed clock takes a little more or less of the shared clock per period.
    void Advance()
    {
        if (mSkew == 1.0)
        {
            mNextEnd += mBufferSize;
            return;
        }
        mExactEnd += mBufferSize * mSkew;
        mNextEnd = std::max(mNextEnd + 1, static_cast<std::int64_t>(std::llround(mExactEnd)));
    }
    const juce::BigInteger& ActiveInputs() const { return mActiveInputs; }
    const juce::BigInteger& ActiveOutputs() const { return mActiveOutputs; }
    std::vector<float*>& InputPointers() { return mInputPointers; }
    std::vector<float*>& OutputPointers() { return mOutputPointers; }
    float* Gather() { return mGather.data(); }

    // One period through the callback, under the device's lock that start and stop also take.
    void Call()
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        if (mCallback != nullptr)
        {
            mCallback->audioDeviceIOCallbackWithContext(mInputPointers.data(), static_cast<int>(mInputPointers.size()),
                mOutputPointers.data(), static_cast<int>(mOutputPointers.size()), mBufferSize, {});
            return;
        }
        for (float* out : mOutputPointers)
            std::memset(out, 0, static_cast<std::size_t>(mBufferSize) * sizeof(float));
    }

private:
    // Produces "Output 1", "Output 2", and so on, numbered from one.
    static juce::StringArray Names(const char* stem, int count)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add(juce::String(stem) + " " + juce::String(i + 1));
        return names;
    }
    // Takes the core mutex, so it must not be called with that mutex held.
    std::vector<int> OfferedBufferSizes() const
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        const std::vector<int>& offered = mCore->cards[static_cast<std::size_t>(mCard)].offeredBufferSizes;
        return offered.empty() ? SimulatedAudioBench::BufferSizes() : offered;
    }
    // Sets bits 0 to channels - 1. A count of 0 gives an empty mask.
    static juce::BigInteger Mask(int channels)
    {
        juce::BigInteger mask;
        mask.setRange(0, channels, true);
        return mask;
    }

    std::shared_ptr<SimulatedAudioBench::Core> mCore;
    const int mCard;
    int mRenderChannels = 0;
    int mCaptureChannels = 0;
    bool mOpen = false;
    double mRate = 44100.0;
    int mBufferSize = SimulatedAudioBench::kDefaultBufferSize;
    juce::BigInteger mActiveInputs;
    juce::BigInteger mActiveOutputs;
    juce::String mLastError;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<float> mGather;
    std::int64_t mStartFrame = 0;
    std::int64_t mNextEnd = 0;
    double mSkew = 1.0;
    double mExactEnd = 0.0;
    std::mutex mCallbackLock;
    juce::AudioIODeviceCallback* mCallback = nullptr;
};

// ---- the device type ----

class SimulatedDeviceType : public juce::AudioIODeviceType
{
public:
    // Registered under the toolkit type name "ALSA", the same name each device reports.
    explicit SimulatedDeviceType(std::shared_ptr<SimulatedAudioBench::Core> core)
        : juce::AudioIODeviceType("ALSA")
        , mCore(std::move(core))
    {
    }

    // Nothing to scan, because the card list comes from Cards().
    void scanForDevices() override {}
    // Lists each card that has channels in the asked direction, using the fixed Cards() counts
    // rather than counts changed later. A card with no capture channels is left out of the input
    // list.
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;
        for (const SimulatedCardSpec& spec : SimulatedAudioBench::Cards())
            if ((wantInputNames ? spec.captureChannels : spec.renderChannels) > 0)
                names.add(spec.name);
        return names;
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? getDeviceNames(asInput).indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // One device serves both directions; the output name is preferred when both are given. An
    // unknown name yields nullptr. The toolkit caller owns the returned device.
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        const juce::String name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
        const int card = mCore->FindCard(name.toStdString());
        return card >= 0 ? new SimulatedDevice(mCore, card) : nullptr;
    }

private:
    std::shared_ptr<SimulatedAudioBench::Core> mCore;
};

// ---- delivery ----

void SimulatedAudioBench::Core::Deliver(SimulatedDevice& device)
{
    Card& card = cards[static_cast<std::size_t>(device.Card())];
    const int period = device.BufferSize();
    // The first frame of the period being delivered, which is its end minus one buffer.
    const std::int64_t start = device.NextEnd() - period;

    // Capture: every route into each active input, summed and clipped at full scale.
    int input = 0;
    for (int channel = 0; channel < card.spec.captureChannels; ++channel)
    {
        if (!device.ActiveInputs()[channel])
            continue;
        float* target = device.InputPointers()[static_cast<std::size_t>(input++)];
        std::memset(target, 0, static_cast<std::size_t>(period) * sizeof(float));
        // Every wire into this card and channel adds its processed signal into target, so several
        // routes into one input are summed.
        for (std::size_t r = 0; r < wires.size(); ++r)
        {
            const Wire& wire = wires[r];
            if (wire.toCard != device.Card() || wire.toChannel != channel)
                continue;
            float* gather = device.Gather();
            // A wire with no source still passes through its processor, with silent input.
            if (wire.fromCard < 0)
            {
                std::memset(gather, 0, static_cast<std::size_t>(period) * sizeof(float));
            }
            else
            {
                const Card& source = cards[static_cast<std::size_t>(wire.fromCard)];
                const float* history = source.history[static_cast<std::size_t>(wire.fromChannel)].data();
                for (int i = 0; i < period; ++i)
                {
                    // Reads the source's rendering delayed by the wire's delay. With start 1024
                    // and delay 37, frames 987 onward are read. Frames outside the rendered window
                    // read as zero.
                    const std::int64_t frame = start + i - wire.delay;
                    gather[i] = frame >= source.renderedFrom && frame < source.renderedTo
                        ? history[frame & (kHistoryFrames - 1)]
                        : 0.0f;
                }
            }
            processors[r].Process(gather, target, period);
        }
        // Clips the summed capture to the range -1 to 1.
        for (int i = 0; i < period; ++i)
            target[i] = std::min(1.0f, std::max(-1.0f, target[i]));
        float* kept = card.captured[static_cast<std::size_t>(channel)].data();
        for (int i = 0; i < period; ++i)
            kept[(card.capturedTo + i) & (kCapturedFrames - 1)] = target[i];
    }
    // Advances for every capture channel, including inactive ones, whose kept ring is not written
    // in this period.
    card.capturedTo += period;

    // Runs between capture and render, so the callback sees this period's inputs and writes the
    // outputs that play next.
    device.Call();

    // Render: what the callback wrote plays on the period after this one.
    const std::int64_t playFrom = start + period;
    int output = 0;
    for (int channel = 0; channel < card.spec.renderChannels; ++channel)
    {
        float* history = card.history[static_cast<std::size_t>(channel)].data();
        const float* rendered = device.ActiveOutputs()[channel] ? device.OutputPointers()[static_cast<std::size_t>(output++)] : nullptr;
        for (int i = 0; i < period; ++i)
            history[(playFrom + i) & (kHistoryFrames - 1)] = rendered != nullptr ? rendered[i] : 0.0f;
    }
    card.renderedTo = playFrom + period;
    // Keeps the valid window at most kHistoryFrames - period frames long, so slots the next period
    // will overwrite fall outside it. With a period of 256 the window is at most 65280 frames.
    if (card.renderedTo - card.renderedFrom > kHistoryFrames - period)
        card.renderedFrom = card.renderedTo - (kHistoryFrames - period);
    ++card.delivered;
}

// Repeatedly delivers the running device whose period ends earliest at or before target; on a tie,
// the one earlier in running goes first. Example: devices of 256 and 512 frames started at 0,
// target 600. The first delivers at 256, then both deliver at 512, and the clock rests at 600.
void SimulatedAudioBench::Core::AdvanceTo(std::int64_t target)
{
    for (;;)
    {
        SimulatedDevice* next = nullptr;
        for (SimulatedDevice* device : running)
            if (device->NextEnd() <= target && (next == nullptr || device->NextEnd() < next->NextEnd()))
                next = device;
        if (next == nullptr)
            break;
        clockFrames = std::max(clockFrames, next->NextEnd());
        Deliver(*next);
        next->Advance();
    }
    clockFrames = std::max(clockFrames, target);
}

// Holds the core mutex except while waiting. Each pass delivers every period due by the elapsed
// wall time, then sleeps until the earliest next end or until start, stop or the destructor wakes
// it.
void SimulatedAudioBench::Core::RealTimeLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping)
    {
        if (running.empty())
        {
            wake.wait(lock);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - originTime).count();
        // Elapsed seconds times the clock rate gives the target frame. For example, 0.5 s at 48000
        // Hz from origin 0 gives frame 24000.
        AdvanceTo(originFrames + static_cast<std::int64_t>(elapsed * clockRate));
        std::int64_t nextEnd = -1;
        for (SimulatedDevice* device : running)
            if (nextEnd < 0 || device->NextEnd() < nextEnd)
                nextEnd = device->NextEnd();
        if (nextEnd < 0)
            continue;
        // The wall time at which the earliest period ends. Frame 512 at 48000 Hz falls about 10.7
        // ms after the origin.
        const auto due = originTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(nextEnd - originFrames) / clockRate));
        wake.wait_until(lock, due);
    }
}

// ---- the bench ----

std::vector<SimulatedCardSpec> SimulatedAudioBench::Cards()
{
    return {
        {kUnitCardName, 4, 2},
        {kMeasuringInterfaceName, 0, 2},
        {kGadgetCardName, 2, 2},
        {kRoutingInterfaceName, 4, 8},
    };
}

std::vector<double> SimulatedAudioBench::SampleRates()
{
    return {44100.0, 48000.0, 88200.0, 96000.0};
}

std::vector<int> SimulatedAudioBench::BufferSizes()
{
    return {64, 128, 256, 512, 1024, 2048};
}

std::vector<SimulatedAudioRoute> SimulatedAudioBench::DefaultRoutes()
{
    // Routes 0 to 5 sit at fixed indices that AuxiliaryRoutes and MasterRcaRoutes replace by
    // position. Reordering this list changes which routes they replace.
    std::vector<SimulatedAudioRoute> routes = {
        // balanced outputs into the unit's own inputs
        MakeRoute(kUnitCardName, 0, kUnitCardName, 0, 7.1, 100.0, 0.0, kUnitNoiseDbfs, 11),
        MakeRoute(kUnitCardName, 1, kUnitCardName, 1, 7.6, 105.0, 0.0, kUnitNoiseDbfs, 12),
        // headphone outputs into the microphone inputs
        MakeRoute(kUnitCardName, 2, kUnitCardName, 0, 11.1, 112.0, 0.0, kUnitNoiseDbfs, 13),
        MakeRoute(kUnitCardName, 3, kUnitCardName, 1, 11.1, 112.0, 0.0, kUnitNoiseDbfs, 14),
        // master outputs into the measuring interface
        MakeRoute(kUnitCardName, 0, kMeasuringInterfaceName, 0, 2.0, 10.0, 0.0, kUnitNoiseDbfs, 15),
        MakeRoute(kUnitCardName, 1, kMeasuringInterfaceName, 1, 2.0, 10.0, 0.0, kUnitNoiseDbfs, 16),
    };
    // The loops follow the six routes and take seeds 101 to 106: the gadget card's loops land at
    // indices 6 and 7, the routing interface's at 8 to 11.
    std::uint64_t seed = 100;
    for (int channel = 0; channel < 2; ++channel)
        routes.push_back(MakeLoop(kGadgetCardName, channel, ++seed));
    for (int channel = 0; channel < 4; ++channel)
        routes.push_back(MakeLoop(kRoutingInterfaceName, channel, ++seed));
    return routes;
}

std::vector<SimulatedAudioRoute> SimulatedAudioBench::AuxiliaryRoutes()
{
    std::vector<SimulatedAudioRoute> routes = DefaultRoutes();
    // Keeps each replaced route's seed, so its noise sequence matches the default cabling.
    routes[2] = MakeRoute(kUnitCardName, 2, kUnitCardName, 0, 2.5, 3.0, 0.0, kUnitNoiseDbfs, 13);
    routes[3] = MakeRoute(kUnitCardName, 3, kUnitCardName, 1, 2.0, 3.0, 0.0, kUnitNoiseDbfs, 14);
    return routes;
}

std::vector<SimulatedAudioRoute> SimulatedAudioBench::MasterRcaRoutes()
{
    std::vector<SimulatedAudioRoute> routes = DefaultRoutes();
    routes[4] = MakeRoute(kUnitCardName, 0, kMeasuringInterfaceName, 0, -1.0, 10.0, 0.0, kUnitNoiseDbfs, 15);
    routes[5] = MakeRoute(kUnitCardName, 1, kMeasuringInterfaceName, 1, -1.0, 10.0, 0.0, kUnitNoiseDbfs, 16);
    return routes;
}

// Compiles the default routes. Only the real-time clock starts a thread; a pumped bench advances
// only through Pump.
SimulatedAudioBench::SimulatedAudioBench(Clock clock)
    : mCore(std::make_shared<Core>(clock))
{
    SetRoutes(DefaultRoutes());
    if (clock == Clock::RealTime)
        mCore->thread = std::thread([core = mCore.get()] { core->RealTimeLoop(); });
}

// Unregisters the device type, then sets stopping and wakes the loop so that join returns. Devices
// still alive keep the core through their shared_ptr.
SimulatedAudioBench::~SimulatedAudioBench()
{
    if (mCore->registration != 0)
        UnregisterToolkitDeviceType(mCore->registration);
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        mCore->stopping = true;
        mCore->wake.notify_all();
    }
    if (mCore->thread.joinable())
        mCore->thread.join();
}

// Replaces the whole table and recompiles it, which resets every processor.
void SimulatedAudioBench::SetRoutes(const std::vector<SimulatedAudioRoute>& routes)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    mCore->routes = routes;
    mCore->CompileRoutes();
}

std::vector<SimulatedAudioRoute> SimulatedAudioBench::GetRoutes() const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    return mCore->routes;
}

// An index out of range changes nothing. Otherwise the route stays in the table, but CompileRoutes
// drops its destination.
void SimulatedAudioBench::SetRouteDead(std::size_t index, bool dead)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    if (index >= mCore->routes.size())
        return;
    mCore->routes[index].dead = dead;
    mCore->CompileRoutes();
}

// Swaps only the destinations: sources, gains, filters and noise stay at their indices. Swapping
// routes 0 and 1 sends output 0 to input 1, still with route 0's gain.
void SimulatedAudioBench::SwapRoutes(std::size_t first, std::size_t second)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    if (first >= mCore->routes.size() || second >= mCore->routes.size())
        return;
    SimulatedAudioRoute& a = mCore->routes[first];
    SimulatedAudioRoute& b = mCore->routes[second];
    std::swap(a.toDevice, b.toDevice);
    std::swap(a.toChannel, b.toChannel);
    mCore->CompileRoutes();
}

namespace {

// Changes one card's settings under the bench's lock; an unknown card name changes nothing.
template <typename Change>
void ChangeCard(SimulatedAudioBench::Core& core, const std::string& card, Change change)
{
    std::lock_guard<std::mutex> lock(core.mutex);
    const int index = core.FindCard(card);
    if (index >= 0)
        change(core.cards[static_cast<std::size_t>(index)]);
}

} // namespace

// Read by the device at its next open; an empty error lets open succeed.
void SimulatedAudioBench::SetOpenError(const std::string& card, const std::string& error)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.openError = error; });
}

void SimulatedAudioBench::SetForcedSampleRate(const std::string& card, double rate)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.forcedRate = rate; });
}

void SimulatedAudioBench::SetForcedBufferSize(const std::string& card, int frames)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.forcedBufferSize = frames; });
}

void SimulatedAudioBench::SetOpensAllChannels(const std::string& card, bool all)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.opensAllChannels = all; });
}

void SimulatedAudioBench::SetOfferedBufferSizes(const std::string& card, const std::vector<int>& sizes)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.offeredBufferSizes = sizes; });
}

// Clamps to the buffers made at construction: asking for 6 on four buffers gives 4, and -1 gives
// 0.
void SimulatedAudioBench::SetChannelCounts(const std::string& card, int renderChannels, int captureChannels)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) {
        // Never more than the buffers made for the card's full set.
        c.spec.renderChannels = std::max(0, std::min(renderChannels, static_cast<int>(c.history.size())));
        c.spec.captureChannels = std::max(0, std::min(captureChannels, static_cast<int>(c.captured.size())));
    });
}

// Converts parts per million into clock frames per card frame. +100 ppm gives about 0.9999, so
// each period takes slightly fewer shared-clock frames.
void SimulatedAudioBench::SetClockSkew(const std::string& card, double partsPerMillion)
{
    ChangeCard(*mCore, card, [&](Core::Card& c) { c.clockSkew = 1.0 / (1.0 + partsPerMillion * 1e-6); });
}

// Returns the last frames captured, oldest first. Frames before the card's first capture read as
// zero: with capturedTo at 100 and 256 frames asked, the first 156 values are zero. An unknown
// card, a bad channel or a count outside 1 to kCapturedFrames gives an empty vector.
std::vector<float> SimulatedAudioBench::GetCapturedFrames(const std::string& card, int channel, int frames) const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const int index = mCore->FindCard(card);
    if (index < 0 || frames <= 0 || frames > kCapturedFrames)
        return {};
    const Core::Card& c = mCore->cards[static_cast<std::size_t>(index)];
    if (channel < 0 || channel >= static_cast<int>(c.captured.size()))
        return {};
    std::vector<float> out(static_cast<std::size_t>(frames), 0.0f);
    const std::int64_t from = c.capturedTo - frames;
    for (int i = 0; i < frames; ++i)
        if (from + i >= 0)
            out[static_cast<std::size_t>(i)] = c.captured[static_cast<std::size_t>(channel)][(from + i) & (kCapturedFrames - 1)];
    return out;
}

// Only a pumped bench pumps, and any other clock returns false. Pumping with nothing running, or
// with periods of 0 or less, returns true without moving the clock.
bool SimulatedAudioBench::Pump(int periods)
{
    if (mCore->clock != Clock::Pumped)
        return false;
    std::lock_guard<std::mutex> lock(mCore->mutex);
    if (mCore->running.empty() || periods <= 0)
        return true;
    // Advances by the shortest running clock period per requested period. With 256- and 1024-frame
    // devices, Pump(4) moves 1024 frames: the first card gets about four periods and the second
    // gets one.
    int shortest = kMaxPeriodFrames;
    for (SimulatedDevice* device : mCore->running)
        shortest = std::min(shortest, device->ClockPeriod());
    mCore->AdvanceTo(mCore->clockFrames + static_cast<std::int64_t>(periods) * shortest);
    return true;
}

std::int64_t SimulatedAudioBench::GetClockFrames() const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    return mCore->clockFrames;
}

std::int64_t SimulatedAudioBench::GetDeliveredPeriods(const std::string& card) const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const int index = mCore->FindCard(card);
    // An unknown card reports 0.
    return index >= 0 ? mCore->cards[static_cast<std::size_t>(index)].delivered : 0;
}

bool SimulatedAudioBench::IsRunning(const std::string& card) const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    for (SimulatedDevice* device : mCore->running)
        if (device->Card() == mCore->FindCard(card))
            return true;
    return false;
}

// Registers a factory that captures the core, so every device type it makes shares this bench's
// state. The id is stored so that the bench destructor unregisters it.
std::shared_ptr<SimulatedAudioBench> InstallSimulatedAudio(SimulatedAudioBench::Clock clock)
{
    auto bench = std::make_shared<SimulatedAudioBench>(clock);
    std::shared_ptr<SimulatedAudioBench::Core> core = bench->GetCore();
    core->registration = RegisterToolkitDeviceType([core] { return std::make_unique<SimulatedDeviceType>(core); });
    return bench;
}

} // namespace QZSim
