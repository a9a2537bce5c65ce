// The framework audio device: listings, creation, Open's re-open steps, Start's checks and buffers,
// the audio callback, the worker's hand-on and the render queue.

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace QZ {

namespace {

// Ring counters run from 0 to kLastRingCount and then wrap; kRingCountSpan is one past the last
// value.
constexpr std::int32_t kLastRingCount = 0x7FFFFFF;
constexpr std::int32_t kRingCountSpan = 0x8000000;
constexpr double kSampleRateTolerance = 2.220446049250313e-15;
// Values the forwarding getters answer when there is no toolkit device.
constexpr int kDefaultBufferSizeWithoutDevice = 512;
constexpr double kDefaultSampleRateWithoutDevice = 44100.0;
constexpr int kDefaultBitDepthWithoutDevice = 16;

// The multiple of the ring length that a wrapped counter has lost.
std::int32_t WrapSpan(std::uint32_t ringLength)
{
    // The largest multiple of ringLength not above kRingCountSpan. Subtracting it when a counter
    // wraps keeps count % ringLength moving on in sequence: with a span of 10 and a ring of 3 it
    // is 9, and the counter after 9 becomes 1, whose slot 1 follows slot 0 of 9.
    return kRingCountSpan - static_cast<std::int32_t>(static_cast<std::uint32_t>(kRingCountSpan) % ringLength);
}

// Advances a ring counter that only this thread writes, by steps (1 per period).
void AdvanceRingCounter(AtomicCounter& counter, std::uint32_t steps, std::uint32_t ringLength)
{
    std::int32_t current = counter.Get();
    std::int32_t next = current;
    for (;;)
    {
        // The sum is formed in 64 bits so it cannot overflow before the wrap test; one subtraction
        // suffices while steps is below the span.
        const std::int64_t unwrapped = static_cast<std::int64_t>(current) + steps;
        next = unwrapped > kLastRingCount ? static_cast<std::int32_t>(unwrapped - WrapSpan(ringLength))
                                          : static_cast<std::int32_t>(unwrapped);
        // The new value is stored by compare-exchange against the value read.
        if (counter.CompareExchange(current, next))
            return;
    }
}

int MaskMissing(std::uint64_t selected, std::uint64_t active)
{
    // 1 when a selected channel is not active: selected 0b101 with active 0b011 leaves 0b100 and
    // gives 1.
    return (selected & ~active) != 0 ? 1 : 0;
}

} // namespace

std::int32_t LAudioDevice::NextRingCount(std::int32_t count, std::uint32_t ringLength)
{
    // At the last count the next value is kRingCountSpan % ringLength, the same as kRingCountSpan
    // minus WrapSpan, so the slot continues as in AdvanceRingCounter.
    return count == kLastRingCount ? static_cast<std::int32_t>(static_cast<std::uint32_t>(kRingCountSpan) % ringLength)
                                   : count + 1;
}

std::uint32_t LAudioDevice::RingDistance(std::int32_t write, std::int32_t read, std::uint32_t ringLength)
{
    // A write count below the read count has wrapped; adding WrapSpan undoes that. With a span of
    // 10 and a ring of 3, read 8 and write 1 are 2 apart: 8, 9, then 1.
    if (write >= read)
        return static_cast<std::uint32_t>(write - read);
    return static_cast<std::uint32_t>(write + WrapSpan(ringLength) - read);
}

// ---- listings and creation ----

void LAudioDevice::GetAudioTypes(Array<AudioType>& out)
{
    out.Clear();
    // This order is the order FindDefaultOutputDevice tries the types in.
    out.Append(kAudioTypeALSA);
    out.Append(kAudioTypeJACK);
}

QZRESULT LAudioDevice::GetDeviceIds(AudioType type, IArray<AudioDeviceID>& out, IOCapability capability)
{
    // out is cleared first, so an unknown type or a failed allocation leaves it empty.
    out.Clear();
    if (type != kAudioTypeALSA && type != kAudioTypeJACK)
        return kResultNotAvailable;
    std::unique_ptr<JuceAudioIODeviceType> deviceType;
    try
    {
        deviceType = std::make_unique<JuceAudioIODeviceType>();
    }
    catch (const std::bad_alloc&)
    {
        // Only bad_alloc is caught; other exceptions from the device type pass on.
        return kResultNotAvailable;
    }
    deviceType->GetDeviceIds(type, out, capability);
    return kResultOk;
}

void LAudioDevice::GetAllDeviceIds(Array<AudioDeviceID>& out)
{
    out.Clear();
    Array<AudioType> types;
    GetAudioTypes(types);
    for (std::uint32_t t = 0; t < types.GetCount(); ++t)
    {
        Array<AudioDeviceID> ids;
        // A type's failure is ignored; ids are appended type by type in GetAudioTypes order.
        GetDeviceIds(types.GetAt(t), ids, kIOCapabilityAny);
        for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
            out.Append(ids.GetAt(i));
    }
}

AudioIODevice* LAudioDevice::CreateAudioIODevice(const AudioDeviceID& id)
{
    if (id.type != kAudioTypeALSA && id.type != kAudioTypeJACK)
        return nullptr;
    JuceAudioIODeviceType deviceType;
    // The returned device belongs to the caller: LAudioDevice deletes it in its destructor and in
    // Open, FindDefaultOutputDevice through unique_ptr.
    return static_cast<AudioIODeviceType&>(deviceType).CreateDevice(id);
}

void LAudioDevice::Create(RCPtr<LAudioDevice>& out, const AudioDeviceID& id)
{
    AudioIODevice* device = CreateAudioIODevice(id);
    if (device == nullptr)
    {
        // On failure out is emptied rather than left holding a previous device.
        out = RCPtr<LAudioDevice>();
        return;
    }
    out = RCPtr<LAudioDevice>(new LAudioDevice(device, id));
}

QZRESULT LAudioDevice::FindDefaultOutputDevice(AudioDeviceID& id)
{
    Array<AudioType> types;
    GetAudioTypes(types);
    Array<AudioDeviceID> ids;
    for (std::uint32_t t = 0; t < types.GetCount(); ++t)
    {
        // GetDeviceIds clears ids on each call, so ids ends with the first type that lists any
        // render-capable device.
        GetDeviceIds(types.GetAt(t), ids, kIOCapabilityRender);
        if (ids.GetCount() != 0)
            break;
    }
    for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
    {
        // Each candidate is created for the test and destroyed at the end of its iteration; the
        // first with output channels wins. On failure id holds the last candidate tried.
        id = ids.GetAt(i);
        std::unique_ptr<AudioIODevice> device(CreateAudioIODevice(id));
        if (device && device->GetOutputChannelNames().GetCount() != 0)
            return kResultOk;
    }
    return kResultFailed;
}

// ---- life ----

LAudioDevice::LAudioDevice(AudioIODevice* device, const AudioDeviceID& id)
    : mId(id)
    , mDevice(device)
{
    Shareable = true;
    mWakeEventRCPtr = RCPtr<LEvent>(new LEvent(true));
    // The worker thread is gated by mWakeEventRCPtr, which ProcessAudioIO sets after each period.
    mWorkerThreadRCPtr = RCPtr<LEventGatedThreader>(new LEventGatedThreader(mWakeEventRCPtr,
        RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(mWakeEventRCPtr), kInfinite, 10));
    // the worker thread's reference back to this device is a contained one
    AdjustContainedRefCount(1);
}

QZRESULT LAudioDevice::RemoveContainedReferences()
{
    // The pointer is moved out first, so the member is already empty while the thread is stopped
    // and released.
    RCPtr<LEventGatedThreader> worker = std::move(mWorkerThreadRCPtr);
    worker = RCPtr<LEventGatedThreader>(); // stops and joins the thread, which lets go of this device
    AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

LAudioDevice::~LAudioDevice()
{
    // The worker is released before the toolkit device is deleted.
    mWorkerThreadRCPtr = RCPtr<LEventGatedThreader>();
    mWakeEventRCPtr = RCPtr<LEvent>();
    delete mDevice; // stops and closes the toolkit device
    mDevice = nullptr;
}

// ---- forwarding ----

int LAudioDevice::GetNumInputChannels()
{
    return mDevice ? static_cast<int>(mDevice->GetInputChannelNames().GetCount()) : 0;
}

int LAudioDevice::GetNumOutputChannels()
{
    return mDevice ? static_cast<int>(mDevice->GetOutputChannelNames().GetCount()) : 0;
}

void LAudioDevice::GetInputChannelNames(StringArrayT<char, unsigned short>& out)
{
    out.Clear();
    if (mDevice)
        out = mDevice->GetInputChannelNames();
}

void LAudioDevice::GetOutputChannelNames(StringArrayT<char, unsigned short>& out)
{
    out.Clear();
    if (mDevice)
        out = mDevice->GetOutputChannelNames();
}

void LAudioDevice::GetAvailableSampleRates(Array<double>& out)
{
    out.Clear();
    if (mDevice)
        out = mDevice->GetAvailableSampleRates();
}

void LAudioDevice::GetAvailableBufferSizes(Array<int>& out)
{
    out.Clear();
    if (mDevice)
        out = mDevice->GetAvailableBufferSizes();
}

bool LAudioDevice::IsSampleRateSupported(double rate)
{
    Array<double> rates;
    GetAvailableSampleRates(rates);
    for (std::uint32_t i = 0; i < rates.GetCount(); ++i)
        if (std::fabs(rates.GetAt(i) - rate) < kSampleRateTolerance)
            return true;
    return false;
}

bool LAudioDevice::IsBufferSizeSupported(int frames)
{
    Array<int> sizes;
    GetAvailableBufferSizes(sizes);
    for (std::uint32_t i = 0; i < sizes.GetCount(); ++i)
        if (sizes.GetAt(i) == frames)
            return true;
    return false;
}

int LAudioDevice::GetDefaultBufferSize()
{
    // Without a device these getters answer the fixed defaults above, and the latencies 0.
    return mDevice ? mDevice->GetDefaultBufferSize() : kDefaultBufferSizeWithoutDevice;
}

int LAudioDevice::GetCurrentBufferSizeSamples()
{
    return mDevice ? mDevice->GetCurrentBufferSizeSamples() : kDefaultBufferSizeWithoutDevice;
}

double LAudioDevice::GetCurrentSampleRate()
{
    return mDevice ? mDevice->GetCurrentSampleRate() : kDefaultSampleRateWithoutDevice;
}

int LAudioDevice::GetCurrentBitDepth()
{
    return mDevice ? mDevice->GetCurrentBitDepth() : kDefaultBitDepthWithoutDevice;
}

int LAudioDevice::GetOutputLatencyInSamples()
{
    return mDevice ? mDevice->GetOutputLatencyInSamples() : 0;
}

int LAudioDevice::GetInputLatencyInSamples()
{
    return mDevice ? mDevice->GetInputLatencyInSamples() : 0;
}

bool LAudioDevice::IsOpen()
{
    return mDevice ? mDevice->IsOpen() : false;
}

bool LAudioDevice::IsPlaying()
{
    return mDevice ? mDevice->IsPlaying() : false;
}

LAudioDevice::String LAudioDevice::GetLastError()
{
    return mDevice ? mDevice->GetLastError() : String();
}

// ---- open, start, stop ----

QZRESULT LAudioDevice::Open(double sampleRate)
{
    if (mDevice == nullptr)
    {
        // A device lost by an earlier failed Open is recreated here after the assertion.
        LogAssertion(kSourcePath, kOpenWithoutDeviceLine);
        mDevice = CreateAudioIODevice(mId);
        if (mDevice == nullptr)
            return kResultFailed;
    }
    // The masks take the first two channels of each direction the device has, or none.
    std::uint64_t inputMask = GetNumInputChannels() != 0 ? 3u : 0u;
    std::uint64_t outputMask = GetNumOutputChannels() != 0 ? 3u : 0u;
    // The first try lets the device pick its buffer size (0); a failure replaces the device and
    // retries with its default size.
    String error = mDevice->Open(inputMask, outputMask, sampleRate, 0);
    if (!error.IsEmpty())
    {
        mDevice->Close();
        delete mDevice;
        mDevice = CreateAudioIODevice(mId);
        if (mDevice != nullptr)
            error = mDevice->Open(inputMask, outputMask, sampleRate, mDevice->GetDefaultBufferSize());
    }
    if (mDevice == nullptr || !error.IsEmpty())
        return kResultFailed;
    // The rate must match exactly; any other rate closes the device and fails.
    if (mDevice->GetCurrentSampleRate() != sampleRate)
    {
        mDevice->Close();
        return kResultFailed;
    }
    // The device is opened afresh once more, with the masks of the new device and its default
    // size, so that Start begins from a known state.
    mDevice->Close();
    delete mDevice;
    mDevice = CreateAudioIODevice(mId);
    if (mDevice == nullptr)
        return kResultFailed;
    // The masks are taken again from the new device.
    inputMask = GetNumInputChannels() != 0 ? 3u : 0u;
    outputMask = GetNumOutputChannels() != 0 ? 3u : 0u;
    error = mDevice->Open(inputMask, outputMask, sampleRate, mDevice->GetDefaultBufferSize());
    return error.IsEmpty() ? kResultOk : kResultFailed;
}

std::uint64_t LAudioDevice::CountBits(std::uint64_t mask)
{
    return static_cast<std::uint64_t>(__builtin_popcountll(mask));
}

void LAudioDevice::BuildChannelMap(std::uint64_t activeMask, std::uint64_t selectedMask, Array<int>& map)
{
    map.Clear();
    const std::uint32_t entries = static_cast<std::uint32_t>(CountBits(activeMask));
    int selectedMet = 0;
    // The map has one entry per active channel, in channel order: the channel's place among the
    // selected ones, or -1 when it is active but not selected. Active 0b1011 with selected 0b1001
    // gives 0, -1, 1.
    for (int channel = 0; channel < 64 && map.GetCount() < entries; ++channel)
    {
        const std::uint64_t bit = std::uint64_t(1) << channel;
        if ((activeMask & bit) == 0)
            continue;
        if ((selectedMask & bit) != 0)
            map.Append(selectedMet++);
        else
            map.Append(-1);
    }
    // A selected channel that is not active is never met, which is logged.
    if (static_cast<std::uint64_t>(selectedMet) != CountBits(selectedMask))
        LogAssertion(kSourcePath, kChannelMapLine);
}

QZRESULT LAudioDevice::Start(const std::uint64_t& captureMask, const std::uint64_t& renderMask, int bufferSize,
    unsigned ringLength)
{
    // Checks run in order and the first failing one sets the negative result; success needs every
    // check to pass.
    QZRESULT result = kResultOk;
    std::uint64_t activeInputs = 0;
    std::uint64_t activeOutputs = 0;
    if (mDevice == nullptr)
        result = kStartNoDevice;
    else if (mStreaming.load())
        result = kStartAlreadyStreaming;
    else if (!mDevice->IsOpen())
        result = kStartNotOpen;
    else
    {
        // The device is reopened at its current rate with the requested masks and size; the buffer
        // size and active channels are read back even on failure.
        const double rate = mDevice->GetCurrentSampleRate();
        mDevice->Close();
        const String error = mDevice->Open(captureMask, renderMask, rate, bufferSize);
        mBufferSize = mDevice->GetCurrentBufferSizeSamples();
        activeInputs = mDevice->GetActiveInputChannels();
        activeOutputs = mDevice->GetActiveOutputChannels();
        if (!error.IsEmpty())
            result = kStartReopenFailed;
        else if (mDevice->GetCurrentSampleRate() != rate)
            result = kStartRateChanged;
        else if (MaskMissing(captureMask, activeInputs))
            result = kStartCaptureMaskInvalid;
        else if (MaskMissing(renderMask, activeOutputs))
            result = kStartRenderMaskInvalid;
        else if (mBufferSize != bufferSize)
            result = kStartBufferSizeChanged;
    }
    if (result < 0)
    {
        gDebugTracer.Trace(1, "LAudioDevice::Start returning %d\n", result);
        return result;
    }

    mCaptureChannelCount = static_cast<int>(CountBits(captureMask));
    mRenderChannelCount = static_cast<int>(CountBits(renderMask));
    mActiveInputCount = static_cast<int>(CountBits(activeInputs));
    mActiveOutputCount = static_cast<int>(CountBits(activeOutputs));
    // A ring needs at least two slots; a shorter one is logged and raised to 2.
    if (ringLength < 2)
        LogAssertion(kSourcePath, kRingLengthLine);
    mRingLength = std::max(ringLength, 2u);

    try
    {
        mCaptureRing.SetCount(0);
        mRenderBuffers.SetCount(0);
        mCaptureData.clear();
        mRenderData.clear();
        // bytes is one period of one channel.
        const std::uint32_t bytes = static_cast<std::uint32_t>(mBufferSize) * sizeof(float);
        for (int c = 0; c < mRenderChannelCount; ++c)
        {
            RCPtr<LIBuffer> buffer;
            // Each render channel holds two periods, which ProcessAudioIO plays half by half.
            LByteBuffer::Create(buffer, 2 * bytes);
            mRenderBuffers.Append(buffer);
            mRenderData.push_back(static_cast<float*>(buffer->GetData()));
        }
        for (std::uint32_t slot = 0; slot < mRingLength; ++slot)
        {
            AudioBufferArray channels;
            for (int c = 0; c < mCaptureChannelCount; ++c)
            {
                RCPtr<LIBuffer> buffer;
                LByteBuffer::Create(buffer, bytes);
                channels.Append(buffer);
                // mCaptureData is flat and slot-major: channel c of slot s sits at s times
                // mCaptureChannelCount plus c, as ProcessAudioIO reads it.
                mCaptureData.push_back(static_cast<float*>(buffer->GetData()));
            }
            mCaptureRing.Append(channels);
        }
        BuildChannelMap(activeInputs, captureMask, mCaptureMap);
        BuildChannelMap(activeOutputs, renderMask, mRenderMap);
    }
    catch (const std::bad_alloc&)
    {
        // An allocation failure leaves the device open but not streaming.
        return kResultNoMemory;
    }

    // The render queue starts empty, with room for two periods.
    mRenderAvailable.Set(0);
    mRenderWritePosition = 0;
    mRenderCapacity = 2 * mBufferSize;
    mRenderReadHalf = 0;
    // Both capture counters start equal, so the ring is empty and Run finds nothing to hand on.
    mCaptureWriteCount.Set(mInitialRingCount);
    mCaptureReadCount.Set(mInitialRingCount);
    mRenderReadHalf = mInitialRingCount % 2;
    mPendingRenderLate.Set(0);
    mRenderLateTotal = 0;
    mCaptureOverrunCount = 0;
    // mStreaming is raised before the device starts, so the first callbacks and Run see it set.
    mStreaming = true;
    mDevice->Start(this);
    return kResultOk;
}

void LAudioDevice::Stop()
{
    if (mDevice != nullptr)
        mDevice->Stop();
    // mStreaming drops only after the device has stopped; Run then keeps the whole ring instead of
    // one slot less.
    mStreaming = false;
}

void LAudioDevice::Close()
{
    if (mDevice != nullptr)
        mDevice->Close();
}

void LAudioDevice::SetCallbackReceiver(const RCPtr<LAudioDeviceCallbackReceiver>& receiver)
{
    RCPtr<LAudioDeviceCallbackReceiver> old;
    {
        std::lock_guard<std::mutex> lock(mReceiverLock);
        // Setting the same receiver again changes nothing.
        if (mReceiverRCPtr == receiver)
            return;
        old = std::move(mReceiverRCPtr);
        mReceiverRCPtr = receiver;
    }
    // the old receiver goes outside the lock: its last release may run its destructor
}

RCPtr<LAudioDeviceCallbackReceiver> LAudioDevice::GetReceiver()
{
    std::lock_guard<std::mutex> lock(mReceiverLock);
    // The copy is taken under the lock, so callers use the receiver without holding it.
    return mReceiverRCPtr;
}

void LAudioDevice::OnAudioDeviceStarting()
{
    // Each device event goes to the receiver set at that moment; with none it is dropped.
    if (RCPtr<LAudioDeviceCallbackReceiver> receiver = GetReceiver())
        receiver->OnStreamingStarting();
}

void LAudioDevice::OnAudioDeviceStopped()
{
    if (RCPtr<LAudioDeviceCallbackReceiver> receiver = GetReceiver())
        receiver->OnStreamingStopped();
}

void LAudioDevice::OnAudioDeviceError(const String& message)
{
    if (RCPtr<LAudioDeviceCallbackReceiver> receiver = GetReceiver())
        receiver->OnStreamingError(message);
}

// ---- streaming ----

void LAudioDevice::ProcessAudioIO(const float* const* inputChannelData, int numInputChannels,
    float* const* outputChannelData, int numOutputChannels, int numSamples)
{
    QZ_ASSERT(numOutputChannels == mActiveOutputCount || numOutputChannels == mRenderChannelCount, kSourcePath,
        kOutputCountLine);
    QZ_ASSERT(numSamples == mBufferSize, kSourcePath, kPeriodSizeLine);

    // On the audio thread the period is stored in the slot of the current write count.
    const std::int32_t w = mCaptureWriteCount.Get();
    const std::uint32_t slot = static_cast<std::uint32_t>(w) % mRingLength;
    // Channel counts are capped by the active counts Start read back, and frames by the period
    // Start prepared.
    const int inputs = std::min(numInputChannels, mActiveInputCount);
    const int outputs = std::min(numOutputChannels, mActiveOutputCount);
    const int frames = std::max(0, std::min(numSamples, mBufferSize));
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);

    float* const* slotData = mCaptureData.data() + static_cast<std::size_t>(slot) * mCaptureChannelCount;
    // When every active input is captured, input i goes to channel i; otherwise mCaptureMap names
    // the target, and -1 skips the input.
    const bool allInputsCaptured = mCaptureChannelCount == inputs;
    for (int i = 0; i < inputs; ++i)
    {
        const int target = allInputsCaptured ? i : mCaptureMap.GetData()[i];
        QZ_ASSERT(target < mCaptureChannelCount, kSourcePath, kCaptureTargetLine);
        if (target >= 0 && target < mCaptureChannelCount && inputChannelData[i] != nullptr)
            std::memmove(slotData[target], inputChannelData[i], bytes);
    }
    // The write count moves only after the slot is filled, so Run never hands on a half-written
    // period.
    AdvanceRingCounter(mCaptureWriteCount, 1, mRingLength);

    // Reading alternates between the two halves of the render buffers, one period each.
    const int readOffset = mRenderReadHalf * mBufferSize;
    mRenderReadHalf ^= 1;
    if (outputs > 0)
    {
        const bool allOutputsRendered = mRenderChannelCount == outputs;
        int available = mRenderAvailable.Get();
        int playable = frames;
        // An underrun plays what is there and zero-fills the rest of the period.
        if (available < frames)
        {
            // Counted here, reported by the worker: the audio thread calls nobody and takes no lock.
            // the frames this period lacks (not the whole deficit of earlier periods)
            mLastMissingFrames.store(frames - std::max(available, 0));
            mPendingRenderLate.Increment();
            mRenderLateTotal.fetch_add(1);
            // available is read again, since the writer may have added frames meanwhile.
            available = mRenderAvailable.Get();
            playable = std::min(std::max(available, 0), frames);
        }
        const std::size_t playBytes = static_cast<std::size_t>(playable) * sizeof(float);
        for (int j = 0; j < outputs; ++j)
        {
            float* out = outputChannelData[j];
            if (out == nullptr)
                continue;
            const int source = allOutputsRendered ? j : mRenderMap.GetData()[j];
            QZ_ASSERT(source < mRenderChannelCount, kSourcePath,
                playable == frames ? kRenderSourceLine : kLateRenderSourceLine);
            if (source >= 0 && source < mRenderChannelCount)
            {
                std::memmove(out, mRenderData[source] + readOffset, playBytes);
                std::memset(out + playable, 0, bytes - playBytes);
            }
            else
            {
                std::memset(out, 0, bytes);
            }
        }
        // The full period is taken from the count even on underrun, so it can go negative;
        // WriteRenderSamples writes that deficit off.
        mRenderAvailable.Add(-mBufferSize);
    }
    // Wakes the worker so Run hands on the period just stored and delivers any late reports.
    mWakeEventRCPtr->Set();
}

void LAudioDevice::DeliverRenderLateReports(const RCPtr<LAudioDeviceCallbackReceiver>& receiver)
{
    // The pending count is cleared even without a receiver, so reports made while none is set are
    // dropped.
    const std::int32_t reports = mPendingRenderLate.Set(0);
    if (!receiver)
        return;
    // Every report carries the most recent period's missing frames.
    const int missing = mLastMissingFrames.load();
    for (std::int32_t i = 0; i < reports; ++i)
        receiver->OnRenderLate(missing, mBufferSize);
}

int LAudioDevice::Run(const RCPtr<LRefCountedObject>&)
{
    for (;;)
    {
        RCPtr<LAudioDeviceCallbackReceiver> receiver = GetReceiver();
        DeliverRenderLateReports(receiver);
        const std::int32_t write = mCaptureWriteCount.Get();
        const std::int32_t read = mCaptureReadCount.Get();
        // Run returns once the read count has reached the write count, with every stored period
        // handed on.
        if (read == write)
            return 0;
        const std::uint32_t behind = RingDistance(write, read, mRingLength);
        if (behind >= mRingLength && receiver)
        {
            // The audio thread has come round to periods not handed on yet: those it overwrote are
            // lost (without a receiver every period is dropped anyway). While it runs, the oldest stored period's slot is the one it fills next, so go
            // on with the ones it cannot touch for a while.
            const std::uint32_t keep = mStreaming.load() ? mRingLength - 1 : mRingLength;
            const std::uint32_t lost = behind - keep;
            if (lost > 0)
            {
                mCaptureOverrunCount.fetch_add(static_cast<std::int32_t>(lost));
                gDebugTracer.TraceLine(1, "LAudioDevice::Run capture overrun: %u periods lost (%d since start)", lost,
                    mCaptureOverrunCount.load());
                AdvanceRingCounter(mCaptureReadCount, lost, mRingLength);
                continue;
            }
        }
        const std::uint32_t slot = static_cast<std::uint32_t>(read) % mRingLength;
        // Without a receiver the period is simply passed over.
        if (receiver)
        {
            receiver->ProcessAudioBuffers(0, mBufferSize, &mCaptureRing.GetAt(slot));
            // The slot was overwritten under the receiver when the audio thread has since stored the
            // period a ring later (or may be storing it now).
            const std::uint32_t after = RingDistance(mCaptureWriteCount.Get(), read, mRingLength);
            // Example with a ring of 4: a write count 4 ahead while streaming means the audio
            // thread is on this slot now; 5 ahead means it has already rewritten it.
            if (after > mRingLength || (after == mRingLength && mStreaming.load()))
            {
                mCaptureOverrunCount.fetch_add(1);
                gDebugTracer.TraceLine(1, "LAudioDevice::Run capture overrun: a period was overwritten while handed on (%d since start)",
                    mCaptureOverrunCount.load());
            }
        }
        // The read count moves only after the receiver is done, so the slot counts as in use until
        // then.
        AdvanceRingCounter(mCaptureReadCount, 1, mRingLength);
    }
}

void LAudioDevice::CopyFrames(const IArray<RCPtr<LIBuffer>>& source, int sourceOffset,
    const IArray<RCPtr<LIBuffer>>& target, int targetOffset, int count)
{
    // Only channels present on both sides are copied.
    const std::uint32_t channels = std::min(source.GetCount(), target.GetCount());
    if (channels == 0 || count <= 0)
        return;
    // The room is that of the smallest buffer involved, so no channel is read or written past its end.
    std::int64_t room = count;
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        const LIBuffer* from = source.GetAt(c).Get();
        const LIBuffer* to = target.GetAt(c).Get();
        const std::int64_t fromFrames = from ? from->GetSize() / sizeof(float) : 0;
        const std::int64_t toFrames = to ? to->GetSize() / sizeof(float) : 0;
        // A null buffer counts as 0 frames, so room drops to 0 or below and the copy below never
        // reaches it.
        room = std::min(room, std::min(fromFrames - sourceOffset, toFrames - targetOffset));
    }
    // Example: 256 frames into a target of 512 frames at offset 384 leaves room 128; this is
    // logged and 128 frames are copied.
    if (sourceOffset < 0 || targetOffset < 0 || room < count)
    {
        LogAssertion(kSourcePath, kCopyRoomLine);
        if (sourceOffset < 0 || targetOffset < 0 || room <= 0)
            return;
        count = static_cast<int>(room);
    }
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        const float* from = static_cast<const float*>(source.GetAt(c)->GetData()) + sourceOffset;
        float* to = static_cast<float*>(target.GetAt(c)->GetData()) + targetOffset;
        // memmove allows source and target to overlap.
        std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(float));
    }
}

int LAudioDevice::WriteRenderSamples(int sourceOffset, int frames, const IArray<RCPtr<LIBuffer>>& source)
{
    if (frames <= 0 || mRenderCapacity <= 0)
        return 0;
    // After an underrun (a negative count) the frames that were due have been played as silence
    // and cannot be caught up: a receiver that writes one period per captured period would never
    // get ahead of the deficit. The queue starts again at the present instead, and this write's
    // frames are the next ones played. The audio thread may take another period meanwhile, so
    // the deficit is written off until none is left.
    int available = mRenderAvailable.Get();
    // Example with a capacity of 1024: position 512 and available -512 move the position to 0 and
    // the count to 0.
    while (available < 0)
    {
        mRenderWritePosition = static_cast<int>((static_cast<std::int64_t>(mRenderWritePosition) - available) % mRenderCapacity);
        mRenderAvailable.Add(-available);
        available = mRenderAvailable.Get();
    }
    // n is the free room or the frames given, whichever is smaller; a full queue answers 0.
    const int n = std::min(mRenderCapacity - available, frames);
    if (n <= 0)
        return n;
    const int position = mRenderWritePosition;
    // A write that runs past the end of the ring is split in two: 512 frames at position 768 of
    // 1024 go 256 to the end and 256 to the start, leaving the position at 256.
    const int first = std::min(n, mRenderCapacity - position);
    CopyFrames(source, sourceOffset, mRenderBuffers, position, first);
    if (n > first)
        CopyFrames(source, sourceOffset + first, mRenderBuffers, 0, n - first);
    mRenderWritePosition = static_cast<int>((static_cast<std::int64_t>(position) + n) % mRenderCapacity);
    // The count grows only after the frames are copied, so the audio thread never plays frames not
    // yet written.
    mRenderAvailable.Add(n);
    return n;
}

// The container instances over this layer's types, compiled whole once here.
template class Array<AudioDeviceID>;
template class Array<AudioType>;
template class Array<AudioBufferArray>;

} // namespace QZ
