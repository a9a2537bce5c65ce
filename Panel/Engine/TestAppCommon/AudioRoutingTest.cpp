// The single-device audio routing test: its built-in configuration, the engine, the test's start
// and stop and its per-period routing by reference.

#include "Panel/Engine/TestAppCommon/AudioRoutingTest.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace QZ {

namespace {

// Used only by GetDefaultAudioRoutingTestConfiguration, which pairs this name with the ALSA device
// type.
const char* const kDefaultDeviceName = "ZEP7400, USB Audio; Direct hardware device without any conversions";
const double kSampleRates[] = {44100, 48000, 88200, 96000};
const double kSineFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
const double kSineLevels[] = {0, -3, -6, -12, -18, -24, -36, -48, -200};
// One capture channel per routing input, so input i of the masks reads inputChannels[i]; the entry
// -1 makes routing input 0 the sine generator rather than a capture channel.
const int kInputChannels[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};
const int kOutputChannels[] = {0, 1, 2, 3};
// Passed as the last argument of the device's Start, after the masks and the buffer size.
constexpr unsigned kDeviceRingLength = 2;

// Takes an array by reference so the count is the array's own length, e.g. 9 for kInputChannels,
// and cannot drift from the table.
template <typename T, std::size_t N>
constexpr int AudioRoutingTestCountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

// The low n bits, computed in 32 bits as the device's masks are: all 32 from n = 32 on.
std::uint64_t LowBits32(unsigned n)
{
    // The guard keeps the shift below 32: n = 6 gives 0x3F, n = 32 or more gives 0xFFFFFFFF, and
    // the upper 32 bits of the result are always clear.
    const std::uint32_t mask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
    return mask;
}

// A zeroed counted buffer of n floats, or null.
RCPtr<LIBuffer> MakeZeroedBuffer(int frames)
{
    RCPtr<LIBuffer> buffer;
    try
    {
        // Size in bytes is frames times four, e.g. 256 frames give 1024 bytes; an allocation
        // failure thrown here becomes a null result below.
        LByteBuffer::Create(buffer, static_cast<std::uint32_t>(frames) * sizeof(float));
    }
    catch (const std::bad_alloc&)
    {
        return RCPtr<LIBuffer>();
    }
    // Zeroed only when creation produced a buffer; a null buffer is returned as it is and callers
    // treat it as failure.
    if (buffer)
        std::memset(buffer->GetData(), 0, buffer->GetSize());
    return buffer;
}

} // namespace

bool GetDefaultAudioRoutingTestConfiguration(AudioRoutingTestConfiguration& out, int index)
{
    (void)index;
    // The tables below are static, so the pointers stored in the record stay valid for the
    // program's life and are shared by every test made from it.
    out.device = AudioDeviceID(StringT<char, unsigned short>(kDefaultDeviceName), kAudioTypeALSA);
    out.sampleRates = kSampleRates;
    out.sampleRateCount = AudioRoutingTestCountOf(kSampleRates);
    out.sineFrequencies = kSineFrequencies;
    out.sineFrequencyCount = AudioRoutingTestCountOf(kSineFrequencies);
    out.sineLevels = kSineLevels;
    out.sineLevelCount = AudioRoutingTestCountOf(kSineLevels);
    out.inputChannels = kInputChannels;
    out.inputChannelCount = AudioRoutingTestCountOf(kInputChannels);
    out.outputChannels = kOutputChannels;
    out.outputChannelCount = AudioRoutingTestCountOf(kOutputChannels);
    return true;
}

bool GetAlternativeAudioRoutingTestConfiguration(AudioRoutingTestConfiguration& out, int index)
{
    (void)out;
    (void)index;
    return false;
}

// ---- engine ----

void LAudioRoutingTestEngine::Create(RCPtr<LAudioRoutingTestEngine>& out)
{
    // The engine starts with no test; Start must run before any setter does anything.
    out = RCPtr<LAudioRoutingTestEngine>(new LAudioRoutingTestEngine());
}

LAudioRoutingTestEngine::~LAudioRoutingTestEngine()
{
    // Stopping here stops and releases the test, so its device also lets go of the test as its
    // receiver.
    Stop();
}

int LAudioRoutingTestEngine::Start(const AudioRoutingTestConfiguration& configuration, double sampleRate)
{
    // Any running test is stopped and released first, so at most one test and one device exist per
    // engine.
    Stop();
    gDebugTracer.TraceLine(-1, "Creating AudioRoutingTest");
    // Create leaves the pointer null on allocation failure, which the check below reports as
    // failure.
    LAudioRoutingTest::Create(mTestRCPtr, configuration, kBufferSize, sampleRate);
    if (!mTestRCPtr)
    {
        gDebugTracer.TraceLine(-1, "Failed to create audio routing test: smapleRate=%f, bufferSize=%d", sampleRate,
            kBufferSize);
        return kResultFailed;
    }
    gDebugTracer.TraceLine(-1, "Starting AudioRoutingTest");
    // The test's own result passes through unchanged, including a device failure from Open or
    // Start.
    const int result = mTestRCPtr->Start();
    gDebugTracer.TraceLine(-1, "Start result: 0x%08X", static_cast<unsigned>(result));
    return result;
}

int LAudioRoutingTestEngine::Stop()
{
    if (!mTestRCPtr)
        return 1;
    gDebugTracer.TraceLine(-1, "Stopping AudioRoutingTest");
    const int result = mTestRCPtr->Stop();
    gDebugTracer.TraceLine(-1, "Destroying AudioRoutingTest");
    // Only the engine's reference is dropped; a holder obtained through GetTest keeps the test
    // object alive.
    mTestRCPtr = RCPtr<LAudioRoutingTest>();
    return result;
}

QZRESULT LAudioRoutingTestEngine::SetInputRoutingMatrix(const Array<unsigned long long>& masks)
{
    return mTestRCPtr ? mTestRCPtr->SetInputRoutingMatrix(masks) : kResultFailed;
}

QZRESULT LAudioRoutingTestEngine::GetInputRoutingMatrix(Array<unsigned long long>& out)
{
    if (!mTestRCPtr)
        return kResultFailed;
    mTestRCPtr->GetInputRoutingMatrix(out);
    return kResultOk;
}

QZRESULT LAudioRoutingTestEngine::SetSineWaveFrequency(double hz)
{
    if (!mTestRCPtr)
        return kResultFailed;
    mTestRCPtr->SetSineWaveFrequency(hz);
    return kResultOk;
}

QZRESULT LAudioRoutingTestEngine::SetSineWaveLevel(double db)
{
    if (!mTestRCPtr)
        return kResultFailed;
    mTestRCPtr->SetSineWaveLevel(db);
    return kResultOk;
}

QZRESULT LAudioRoutingTestEngine::GetSineWaveFrequency(double& out)
{
    if (!mTestRCPtr)
        return kResultFailed;
    out = mTestRCPtr->GetSineWaveFrequency();
    return kResultOk;
}

QZRESULT LAudioRoutingTestEngine::GetSineWaveLevel(double& out)
{
    if (!mTestRCPtr)
        return kResultFailed;
    out = mTestRCPtr->GetSineWaveLevel();
    return kResultOk;
}

// ---- test ----

void LAudioRoutingTest::Create(RCPtr<LAudioRoutingTest>& out, const AudioRoutingTestConfiguration& configuration,
    int bufferSize, double sampleRate)
{
    // The nothrow form yields null rather than throwing, which the engine's Start checks.
    out = RCPtr<LAudioRoutingTest>(new (std::nothrow) LAudioRoutingTest(configuration, bufferSize, sampleRate));
}

LAudioRoutingTest::LAudioRoutingTest(const AudioRoutingTestConfiguration& configuration, int bufferSize,
    double sampleRate)
    : mConfiguration(configuration)
    , mSampleRate(sampleRate)
    , mRequestedBufferSize(bufferSize)
    , mSineWaveGenerator(sampleRate)
{
    // A negative input count is treated as zero inputs, giving an empty mask array.
    const int inputs = configuration.inputChannelCount > 0 ? configuration.inputChannelCount : 0;
    mInputRoutingMasks.SetCount(static_cast<std::uint32_t>(inputs));
    for (int i = 0; i < inputs; ++i)
        mInputRoutingMasks.GetAt(static_cast<std::uint32_t>(i)) = 0;
    mSine.frequency = mSineWaveGenerator.GetFrequency();
    mSine.level = mSineWaveGenerator.GetLevel();
    // The worker's copy starts as all-zero masks, so every output plays silence until
    // SetInputRoutingMatrix publishes.
    mMaskHandOver.Reset(std::vector<unsigned long long>(static_cast<std::size_t>(inputs), 0));
    mSineHandOver.Reset(mSine);
}

LAudioRoutingTest::~LAudioRoutingTest()
{
    Stop();
}

int LAudioRoutingTest::Start()
{
    int result = 0;
    // Stop always clears mDeviceRCPtr, so the branch below only logs and drops a device in an
    // unexpected state.
    Stop();
    if (mDeviceRCPtr)
    {
        LogAssertion(kSourcePath, kDeviceStillHeldLine);
        mDeviceRCPtr = RCPtr<LAudioDevice>();
    }
    gDebugTracer.TraceLine(-1, "Creating AudioDevice: \"%s\"", mConfiguration.device.name.GetCString());
    LAudioDevice::Create(mDeviceRCPtr, mConfiguration.device);
    if (!mDeviceRCPtr)
        return kResultFailed;
    gDebugTracer.TraceLine(-1, "Opening AudioDevice with sample rate %f", mSampleRate);
    result = mDeviceRCPtr->Open(mSampleRate);
    // A failed Open returns with the device still held; the next Stop or the destructor closes and
    // releases it.
    if (result < 0)
        return result;

    // A requested size the device rejects falls back to its default, e.g. 256 unsupported gives
    // the device's own size.
    mBufferSize = mDeviceRCPtr->IsBufferSizeSupported(mRequestedBufferSize) ? mRequestedBufferSize
                                                                              : mDeviceRCPtr->GetDefaultBufferSize();
    mCaptureChannelCount = static_cast<unsigned>(mDeviceRCPtr->GetNumInputChannels());
    mRenderChannelCount = static_cast<unsigned>(mDeviceRCPtr->GetNumOutputChannels());
    mCaptureChannelMask = LowBits32(mCaptureChannelCount);
    mRenderChannelMask = LowBits32(mRenderChannelCount);

    gDebugTracer.TraceLine(-1, "Creating silence buffers");
    // Both buffers are sized to mBufferSize; ProcessAudioBuffers rejects larger periods, so writes
    // into the sine buffer stay in bounds.
    mSilenceBufferRCPtr = MakeZeroedBuffer(mBufferSize);
    if (!mSilenceBufferRCPtr)
        return kResultFailed;
    gDebugTracer.TraceLine(-1, "Starting sine wave buffers");
    mSineBufferRCPtr = MakeZeroedBuffer(mBufferSize);
    if (!mSineBufferRCPtr)
        return kResultFailed;
    // The worker's render list, one reference per render channel, made here so that a period
    // allocates nothing.
    mRenderList.SetCount(mRenderChannelCount);
    for (std::uint32_t r = 0; r < mRenderChannelCount; ++r)
        mRenderList.GetAt(r) = mSilenceBufferRCPtr;

    gDebugTracer.TraceLine(-1, "Setting callback");
    // From here the device holds a reference to this test; Stop drops it again.
    mDeviceRCPtr->SetCallbackReceiver(RCPtr<LAudioDeviceCallbackReceiver>(this));
    gDebugTracer.TraceLine(-1, "Starting streaming: mCaptureChannelMask=0x%08X, mRenderChannelMask=0x%08X, bufferSize=%d",
        static_cast<unsigned>(mCaptureChannelMask & 0xFFFFFFFFu), static_cast<unsigned>(mRenderChannelMask & 0xFFFFFFFFu),
        mBufferSize);
    result = mDeviceRCPtr->Start(mCaptureChannelMask, mRenderChannelMask, mBufferSize, kDeviceRingLength);
    return result;
}

int LAudioRoutingTest::Stop()
{
    if (mDeviceRCPtr)
    {
        gDebugTracer.TraceLine(-1, "Stopping streaming");
        // Streaming is stopped before Close so the device is no longer running when it is closed.
        mDeviceRCPtr->Stop();
        gDebugTracer.TraceLine(-1, "Closing AudioDevice");
        mDeviceRCPtr->Close();
        gDebugTracer.TraceLine(-1, "Destroying AudioDevice");
        // The device holds this test as its receiver: let go of that reference before the device.
        RCPtr<LAudioDevice> device = mDeviceRCPtr;
        mDeviceRCPtr = RCPtr<LAudioDevice>();
        device->SetCallbackReceiver(RCPtr<LAudioDeviceCallbackReceiver>());
    }
    gDebugTracer.TraceLine(-1, "Destroying buffers");
    // The render list releases its references to the silence, sine and capture buffers before the
    // buffers themselves are released.
    mRenderList.SetCount(0);
    mSilenceBufferRCPtr = RCPtr<LIBuffer>();
    mSineBufferRCPtr = RCPtr<LIBuffer>();
    return 0;
}

QZRESULT LAudioRoutingTest::SetInputRoutingMatrix(const Array<unsigned long long>& masks)
{
    // Example: the default record has 9 routing inputs, so exactly 9 masks are accepted.
    if (masks.GetCount() != mInputRoutingMasks.GetCount())
        return kResultInvalidArgument;
    gDebugTracer.TraceLine(-1, "New input routing matrix:");
    // The worker gets its own vector through the hand-over; mInputRoutingMasks keeps the message
    // thread's copy for GetInputRoutingMatrix.
    std::vector<unsigned long long> published(masks.GetCount());
    for (std::uint32_t i = 0; i < masks.GetCount(); ++i)
    {
        const unsigned long long mask = masks.GetAt(i);
        mInputRoutingMasks.GetAt(i) = mask;
        published[i] = mask;
        std::string row;
        for (int k = 0; k < mConfiguration.outputChannelCount; ++k)
            row += (k < 64 && (mask >> k) & 1u) ? "1 " : "0 ";
        gDebugTracer.TraceLine(-1, "%02d: %s", static_cast<int>(i), row.c_str());
    }
    mMaskHandOver.Publish(published);
    return kResultOk;
}

void LAudioRoutingTest::GetInputRoutingMatrix(Array<unsigned long long>& out) const
{
    // This is the last set value, which the worker may not have applied yet.
    out = mInputRoutingMasks;
}

void LAudioRoutingTest::SetSineWaveFrequency(double hz)
{
    mSine.frequency = hz;
    // Frequency and level are published together, so the worker never applies one without the
    // current value of the other.
    mSineHandOver.Publish(mSine);
}

void LAudioRoutingTest::SetSineWaveLevel(double db)
{
    mSine.level = db;
    mSineHandOver.Publish(mSine);
}

void LAudioRoutingTest::ProcessAudioBuffers(int startFrame, int numFrames, const AudioBufferArray* captureBuffers)
{
    (void)startFrame;
    // Hand-overs are taken at the top of every period, even one rejected below, so settings stay
    // current.
    mMaskHandOver.Acquire();
    if (mSineHandOver.Acquire())
    {
        const SineSettings& sine = mSineHandOver.Current();
        // Only changed values reach the generator, so republishing an unchanged setting does not
        // touch it.
        if (sine.frequency != mSineWaveGenerator.GetFrequency())
            mSineWaveGenerator.SetFrequency(sine.frequency);
        if (sine.level != mSineWaveGenerator.GetLevel())
            mSineWaveGenerator.SetLevel(sine.level);
        mSineSet = true;
    }
    // Counted once the period is handled, whichever way it ends.
    struct CountOnExit
    {
        std::atomic<std::int64_t>& count;
        ~CountOnExit() { count.fetch_add(1); }
    } countOnExit{mProcessedPeriods};
    // In these cases nothing is written to the device, but the period is still counted.
    if (!mDeviceRCPtr || mRenderChannelCount == 0 || numFrames <= 0 || numFrames > mBufferSize)
        return;

    for (std::uint32_t r = 0; r < mRenderChannelCount; ++r)
        mRenderList.GetAt(r) = mSilenceBufferRCPtr;
    const std::vector<unsigned long long>& masks = mMaskHandOver.Current();
    const unsigned captured = captureBuffers != nullptr ? captureBuffers->GetCount() : 0u;
    bool sineUsed = false;
    for (int o = 0; o < mConfiguration.outputChannelCount && o < 64; ++o)
    {
        const int r = mConfiguration.outputChannels[o];
        // Several inputs routed to one output overwrite each other in input order: if inputs 1 and
        // 3 both set bit 0, output 0 plays inputChannels[3], i.e. capture channel 2.
        for (std::size_t i = 0; i < masks.size(); ++i)
        {
            if (((masks[i] >> o) & 1u) == 0)
                continue;
            // masks.size() equals inputChannelCount, as set in the constructor and kept by
            // SetInputRoutingMatrix's count check.
            const int c = mConfiguration.inputChannels[i];
            const bool renderInRange = r >= 0 && static_cast<unsigned>(r) < mRenderChannelCount;
            if (c == -1)
            {
                if (!renderInRange)
                {
                    LogAssertion(kSourcePath, kSineOutOfRangeLine);
                    continue;
                }
                mRenderList.GetAt(static_cast<std::uint32_t>(r)) = mSineBufferRCPtr;
                sineUsed = true;
            }
            else if (c >= 0 && static_cast<unsigned>(c) < mCaptureChannelCount && static_cast<unsigned>(c) < captured)
            {
                if (!renderInRange)
                {
                    LogAssertion(kSourcePath, kCaptureOutOfRangeLine);
                    continue;
                }
                // The render list takes the capture buffer's reference, so the captured samples
                // are played without being copied.
                mRenderList.GetAt(static_cast<std::uint32_t>(r)) = captureBuffers->GetAt(static_cast<std::uint32_t>(c));
            }
            else
            {
                LogAssertion(kSourcePath, kChannelOutOfRangeLine);
            }
        }
    }
    // A generator whose frequency was never set renders nothing (its buffer stays silent) rather
    // than asserting every period.
    if (sineUsed && mSineSet && mSineWaveGenerator.GetPhaseIncrement() != 0.0)
    {
        float* sine = reinterpret_cast<float*>(mSineBufferRCPtr->GetData());
        // One mono block from frame 0 is rendered once per period and shared by every output
        // routed to the generator.
        mSineWaveGenerator.Render(&sine, 1, 0, static_cast<unsigned>(numFrames));
    }
    // Fewer frames accepted than the period holds are only logged; the period is not retried.
    if (mDeviceRCPtr->WriteRenderSamples(0, numFrames, mRenderList) < numFrames)
        LogAssertion(kSourcePath, kRenderShortLine);
}

void LAudioRoutingTest::OnStreamingStarting()
{
    // The late counter restarts at each streaming start, as GetRenderLateCounter documents.
    mRenderLateCounter = 0;
    if (!mDeviceRCPtr)
    {
        LogAssertion(kSourcePath, kStartingWithoutDeviceLine);
        return;
    }
    if (mRenderChannelMask == 0)
        return;
    // mRenderList still holds the silence buffer for every render channel, as set in Start, so one
    // buffer of silence is written ahead of the first period.
    if (mDeviceRCPtr->WriteRenderSamples(0, mBufferSize, mRenderList) < mBufferSize)
        LogAssertion(kSourcePath, kSilenceShortLine);
}

void LAudioRoutingTest::OnRenderLate(int missingFrames, int requestedFrames)
{
    (void)missingFrames;
    (void)requestedFrames;
    // fetch_add returns the previous value, so the first notice traces 1.
    const int count = mRenderLateCounter.fetch_add(1) + 1;
    gDebugTracer.TraceLine(-1, "RenderLateCounter: %d", count);
}

} // namespace QZ
