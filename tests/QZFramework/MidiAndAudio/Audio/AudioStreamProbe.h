#pragma once
// A receiver for the framework audio device's tests: it records what it is handed (the first
// capture channel's samples, the periods, the render-late reports), can render a numbered ramp
// (frame i of render channel c carries (c + 1) RampValue(i)) ahead and once per period, and can be held inside its next
// period so that a test makes the worker fall behind.

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace QZTest {

// Waits for a condition another thread makes true; false if it never does (a safety limit, not a
// timing check).
inline bool Eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 20000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

inline float RampValue(long frame)
{
    return static_cast<float>((frame % 50000) + 1) * 1e-5f;
}

// A clean cable: unity gain, no delay, filter, distortion or noise.
inline QZSim::SimulatedAudioRoute Cable(const char* from, int fromChannel, const char* to, int toChannel)
{
    QZSim::SimulatedAudioRoute route;
    route.fromDevice = from;
    route.fromChannel = fromChannel;
    route.toDevice = to;
    route.toChannel = toChannel;
    return route;
}

class StreamProbe : public QZ::LAudioDeviceCallbackReceiver
{
public:
    // Room for capturedFrames samples of the first two capture channels; render sources of
    // renderChannels channels holding the ramp for renderFrames frames.
    StreamProbe(int capturedFrames, int renderChannels, int renderFrames)
        : mCaptured(2, std::vector<float>(static_cast<std::size_t>(capturedFrames), -9.0f))
    {
        for (int c = 0; c < renderChannels; ++c)
        {
            QZ::RCPtr<QZ::LIBuffer> buffer;
            QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(renderFrames) * sizeof(float));
            float* data = static_cast<float*>(buffer->GetData());
            for (int i = 0; i < renderFrames; ++i)
                data[i] = RampValue(i) * static_cast<float>(c + 1);
            mSource.Append(buffer);
        }
    }

    // The device to render to (not held: the device holds the probe). aheadPeriods are written in
    // OnStreamingStarting, one more per period when perPeriod.
    void RenderTo(QZ::LAudioDevice* device, int periodFrames, int aheadPeriods, bool perPeriod)
    {
        mDevice = device;
        mPeriod = periodFrames;
        mAhead = aheadPeriods;
        mPerPeriod = perPeriod;
    }

    void ProcessAudioBuffers(int, int numFrames, const QZ::AudioBufferArray* captureBuffers) override
    {
        {
            std::unique_lock<std::mutex> lock(mHoldLock);
            if (mHoldNext)
            {
                mHoldNext = false;
                mHeld = true;
                mHoldChanged.notify_all();
                mHoldChanged.wait(lock, [this] { return !mHeld; });
            }
        }
        if (captureBuffers != nullptr && captureBuffers->GetCount() > 0)
        {
            mFirstSamples.push_back(static_cast<const float*>(captureBuffers->GetAt(0)->GetData())[0]);
            const std::size_t at = static_cast<std::size_t>(mCapturedFrames);
            for (std::uint32_t c = 0; c < captureBuffers->GetCount() && c < mCaptured.size(); ++c)
                if (at + static_cast<std::size_t>(numFrames) <= mCaptured[c].size())
                    std::memcpy(mCaptured[c].data() + at, captureBuffers->GetAt(c)->GetData(),
                        static_cast<std::size_t>(numFrames) * sizeof(float));
            mCapturedFrames += numFrames;
        }
        if (mDevice != nullptr && mPerPeriod)
            Render(mPeriod);
        ++mPeriods;
    }
    void OnStreamingStarting() override
    {
        ++mStartings;
        if (mDevice != nullptr)
            Render(mAhead * mPeriod);
    }
    void OnStreamingStopped() override { ++mStoppeds; }
    void OnRenderLate(int missingFrames, int requestedFrames) override
    {
        mLastMissing = missingFrames;
        mLastRequested = requestedFrames;
        ++mLate;
    }

    // Holds the worker inside the next period until ReleaseHeld.
    void HoldNext()
    {
        std::lock_guard<std::mutex> lock(mHoldLock);
        mHoldNext = true;
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mHoldLock);
        return mHoldChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mHeld; });
    }
    void ReleaseHeld()
    {
        std::lock_guard<std::mutex> lock(mHoldLock);
        mHeld = false;
        mHoldChanged.notify_all();
    }

    // Read only once the worker is idle (after Eventually on Periods).
    const std::vector<float>& Captured(int channel = 0) const { return mCaptured[static_cast<std::size_t>(channel)]; }
    int CapturedFrames() const { return mCapturedFrames; }
    const std::vector<float>& FirstSamples() const { return mFirstSamples; }
    void ReserveFirstSamples(std::size_t n) { mFirstSamples.reserve(n); }

    std::atomic<int> mPeriods{0};
    std::atomic<int> mLate{0};
    std::atomic<int> mLastMissing{0};
    std::atomic<int> mLastRequested{0};
    std::atomic<int> mStartings{0};
    std::atomic<int> mStoppeds{0};
    int mRendered = 0;

private:
    void Render(int frames)
    {
        if (frames > 0)
            mRendered += mDevice->WriteRenderSamples(mRendered, frames, mSource);
    }

    std::vector<std::vector<float>> mCaptured;
    std::vector<float> mFirstSamples;
    int mCapturedFrames = 0;
    QZ::AudioBufferArray mSource;
    QZ::LAudioDevice* mDevice = nullptr;
    int mPeriod = 0;
    int mAhead = 0;
    bool mPerPeriod = false;
    std::mutex mHoldLock;
    std::condition_variable mHoldChanged;
    bool mHoldNext = false;
    bool mHeld = false;
};

} // namespace QZTest
