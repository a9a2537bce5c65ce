#pragma once
// A MIDI port provider that passes everything to the provider it wraps (the simulated unit's), with
// four steps a test may set: one that runs once when an input is opened (inside the service's
// opening of a port, with its port list locked), one that runs whenever an input is stopped
// (inside a closing capture port), one that runs once when an output closes (inside a render port
// that reopens or closes its device), and one that runs once at the next send of an output opened
// through it (inside the sender's call, on the sender's thread, before the bytes go out). Made with
// std::make_shared: its inputs and outputs keep it alive.

#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace QZTest {

class HookedMidiPortProvider : public QZ::IMidiPortProvider, public std::enable_shared_from_this<HookedMidiPortProvider>
{
public:
    explicit HookedMidiPortProvider(std::shared_ptr<QZ::IMidiPortProvider> inner)
        : mInner(std::move(inner))
    {
    }
    QZ::StringArrayT<char, unsigned short> GetInputNames() override { return mInner->GetInputNames(); }
    QZ::StringArrayT<char, unsigned short> GetOutputNames() override { return mInner->GetOutputNames(); }
    std::unique_ptr<QZ::IMidiInputDevice> OpenInput(
        const QZ::StringT<char, unsigned short>& name, QZ::IMidiInputReceiver* receiver) override
    {
        if (std::function<void()> step = std::exchange(mStepOnOpen, nullptr))
            step();
        std::unique_ptr<QZ::IMidiInputDevice> input = mInner->OpenInput(name, receiver);
        if (input == nullptr)
            return input;
        return std::unique_ptr<QZ::IMidiInputDevice>(new HookedInput(std::move(input), shared_from_this()));
    }
    std::unique_ptr<QZ::IMidiOutputDevice> OpenOutput(const QZ::StringT<char, unsigned short>& name) override
    {
        std::unique_ptr<QZ::IMidiOutputDevice> output = mInner->OpenOutput(name);
        if (output == nullptr)
            return output;
        return std::unique_ptr<QZ::IMidiOutputDevice>(new HookedOutput(std::move(output), shared_from_this()));
    }

    // Any thread: sends come from the program's threads, the step is set on the test's.
    void SetStepOnNextSend(std::function<void()> step)
    {
        std::lock_guard<std::mutex> lock(mSendStepMutex);
        mStepOnNextSend = std::move(step);
    }

    std::shared_ptr<QZ::IMidiPortProvider> mInner;
    std::function<void()> mStepOnOpen;
    std::function<void()> mStepOnStop;
    std::function<void()> mStepOnOutputClose;

private:
    // Taken under the mutex and run after it, so the step may set the next one.
    void RunStepOnSend()
    {
        std::function<void()> step;
        {
            std::lock_guard<std::mutex> lock(mSendStepMutex);
            step = std::exchange(mStepOnNextSend, nullptr);
        }
        if (step)
            step();
    }

    class HookedOutput : public QZ::IMidiOutputDevice
    {
    public:
        HookedOutput(std::unique_ptr<QZ::IMidiOutputDevice> inner, std::shared_ptr<HookedMidiPortProvider> provider)
            : mInner(std::move(inner))
            , mProvider(std::move(provider))
        {
        }
        // The step runs before the wrapped device closes.
        ~HookedOutput() override
        {
            if (std::function<void()> step = std::exchange(mProvider->mStepOnOutputClose, nullptr))
                step();
        }
        void SendNow(const unsigned char* bytes, std::uint32_t count) override
        {
            mProvider->RunStepOnSend();
            mInner->SendNow(bytes, count);
        }
        bool IsConnected() const override { return mInner->IsConnected(); }

    private:
        std::unique_ptr<QZ::IMidiOutputDevice> mInner;
        std::shared_ptr<HookedMidiPortProvider> mProvider;
    };

    class HookedInput : public QZ::IMidiInputDevice
    {
    public:
        HookedInput(std::unique_ptr<QZ::IMidiInputDevice> inner, std::shared_ptr<HookedMidiPortProvider> provider)
            : mInner(std::move(inner))
            , mProvider(std::move(provider))
        {
        }
        void Start() override { mInner->Start(); }
        void Stop() override
        {
            if (mProvider->mStepOnStop)
                mProvider->mStepOnStop();
            mInner->Stop();
        }
        bool IsConnected() const override { return mInner->IsConnected(); }

    private:
        std::unique_ptr<QZ::IMidiInputDevice> mInner;
        std::shared_ptr<HookedMidiPortProvider> mProvider;
    };

    std::mutex mSendStepMutex;
    std::function<void()> mStepOnNextSend;
};

} // namespace QZTest
