// Captured MIDI through the communication service: the capture callback (the MIDI input thread)
// queues a pooled payload, the service's pool thread asks four clients' filters and delivers to the
// three that accept. Beside it, the plain reference: the same bytes handed to one thread through a
// mutex and a condition variable. Both report messages per second and the capture-to-receiver
// latency (to the last receiver); the service also reports what the capture callback allocated
// after warm-up and the payload blocks it keeps.

#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"
#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// The counting operators below pair malloc with free; the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocations made by the thread that counts them (the capture callback's thread).
thread_local bool tCounting = false;
thread_local std::int64_t tAllocations = 0;

} // namespace

void* operator new(std::size_t size)
{
    if (tCounting)
        ++tAllocations;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kBatch = 4096;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What both paths share: send times by sequence number, arrivals and summed latency.
struct Timing
{
    std::vector<std::int64_t> sent = std::vector<std::int64_t>(kBatch);
    std::atomic<std::uint32_t> received{0};
    std::atomic<std::int64_t> latencyNs{0};

    void Arrived(const unsigned char* bytes)
    {
        const std::uint32_t index = bytes[1] * 128u + bytes[2];
        latencyNs.fetch_add(NowNs() - sent[index], std::memory_order_relaxed);
        received.fetch_add(1, std::memory_order_release);
    }
    void WaitFor(std::uint32_t count) const
    {
        while (received.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
    }
};

void ControlChange(std::uint32_t index, unsigned char out[3])
{
    out[0] = 0xB0;
    out[1] = static_cast<unsigned char>((index >> 7) & 0x7F);
    out[2] = static_cast<unsigned char>(index & 0x7F);
}

// One input whose receiver the benchmark calls itself, as the MIDI input thread would.
class DirectProvider : public QZ::IMidiPortProvider
{
public:
    class Input : public QZ::IMidiInputDevice
    {
    public:
        explicit Input(DirectProvider& owner) : mOwner(owner) {}
        ~Input() override { mOwner.receiver = nullptr; }
        void Start() override {}
        void Stop() override {}
        bool IsConnected() const override { return true; }

    private:
        DirectProvider& mOwner;
    };

    QZ::StringArrayT<char, unsigned short> GetInputNames() override { return {}; }
    QZ::StringArrayT<char, unsigned short> GetOutputNames() override { return {}; }
    std::unique_ptr<QZ::IMidiInputDevice> OpenInput(
        const QZ::StringT<char, unsigned short>&, QZ::IMidiInputReceiver* input) override
    {
        receiver = input;
        return std::make_unique<Input>(*this);
    }
    std::unique_ptr<QZ::IMidiOutputDevice> OpenOutput(const QZ::StringT<char, unsigned short>&) override
    {
        return nullptr;
    }

    QZ::IMidiInputReceiver* receiver = nullptr;
};

class BenchClient : public QZ::LNotificationClient
{
public:
    explicit BenchClient(Timing* timing) : mTiming(timing) {}
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* data = static_cast<const QZ::LMidiCaptureNotificationData*>(
            dynamic_cast<const QZ::LMidiCaptureNotificationData*>(notification->GetPayload().Get()));
        if (mTiming != nullptr && data != nullptr)
            mTiming->Arrived(reinterpret_cast<const unsigned char*>(data->mMessage.GetData()));
        return 1;
    }

private:
    Timing* mTiming;
};

QZ::RCPtr<QZ::LIMidiFilter> Filter(bool deny, unsigned char prefix)
{
    auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    QZ::Array<QZ::MidiMessage> list;
    list.Append(QZ::MidiMessage(static_cast<signed char>(prefix)));
    if (deny)
        filter->SetDenyPrefixes(list);
    else
        filter->SetAllowPrefixes(list);
    return QZ::RCPtr<QZ::LIMidiFilter>(filter);
}

// The service with its port open and four clients: the timing one (registered first, so served
// last) without a filter, one denying clock, one allowing control changes, one allowing notes only.
struct ServiceSetup
{
    ServiceSetup()
    {
        // as the application frame does at start-up
        QZ::LNotification::SetRecyclingEnabled(true);
        QZ::SetMidiPortProvider(provider);
        service = QZ::LMidiComm::Create();
        service->OpenCapturePort(QZ::StringT<char, unsigned short>("Bench In"), port);
        const QZ::RCPtr<QZ::LNotificationDistributor> from(service);
        const std::pair<bool, unsigned char> filters[] = {{true, 0xF8}, {false, 0xB0}, {false, 0x90}};
        clients.emplace_back(new BenchClient(&timing));
        clients.back()->RegisterForNotification(from, QZ::NID_MIDI_DATA_CAPTURED);
        for (const auto& filter : filters) {
            clients.emplace_back(new BenchClient(nullptr));
            clients.back()->RegisterForNotification(from, QZ::NID_MIDI_DATA_CAPTURED);
            service->SetMidiFilter(QZ::RCPtr<QZ::LNotificationClient>(clients.back()), Filter(filter.first, filter.second));
        }
    }
    ~ServiceSetup()
    {
        for (auto& client : clients)
            client->UnregisterAll();
        clients.clear();
        port = QZ::RCPtr<QZ::LRefCountedObject>();
        service = QZ::RCPtr<QZ::LMidiComm>();
        QZ::SetMidiPortProvider(nullptr);
        QZ::LNotification::SetRecyclingEnabled(false);
    }

    void Capture(std::uint32_t index)
    {
        unsigned char bytes[3];
        ControlChange(index, bytes);
        timing.sent[index] = NowNs();
        tCounting = true;
        provider->receiver->OnMidiInput(bytes, 3, 0.0);
        tCounting = false;
    }

    std::shared_ptr<DirectProvider> provider = std::make_shared<DirectProvider>();
    QZ::RCPtr<QZ::LMidiComm> service;
    QZ::RCPtr<QZ::LRefCountedObject> port;
    std::vector<QZ::RCPtr<BenchClient>> clients;
    Timing timing;
};

// The reference: one consumer thread fed through a mutex and a condition variable.
struct HandOffSetup
{
    struct Bytes
    {
        unsigned char b[3];
    };

    HandOffSetup()
        : consumer([this] { Consume(); })
    {
    }
    ~HandOffSetup()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        consumer.join();
    }
    void Capture(std::uint32_t index)
    {
        Bytes bytes;
        ControlChange(index, bytes.b);
        timing.sent[index] = NowNs();
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(bytes);
        }
        wake.notify_one();
    }
    void Consume()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            const Bytes bytes = queue.front();
            queue.pop_front();
            lock.unlock();
            timing.Arrived(bytes.b);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Bytes> queue;
    bool stopping = false;
    Timing timing;
    std::thread consumer;
};

template <class Setup>
void Report(benchmark::State& state, Setup& setup, std::uint64_t messages)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["latency_us"] = benchmark::Counter(
        static_cast<double>(setup.timing.latencyNs.load()) / 1000.0 / static_cast<double>(messages));
}

// Bursts of state.range(0) messages (up to kBatch) sent as fast as the capture callback takes
// them; latency includes the wait behind earlier messages of the burst. With one message per burst
// it is the latency of an idle path. Allocations of the capture callback are counted after the
// first burst.
template <class Setup>
void Burst(benchmark::State& state)
{
    const auto burst = static_cast<std::uint32_t>(state.range(0));
    Setup setup;
    std::uint64_t messages = 0;
    std::int64_t allocationsAfterWarmUp = 0;
    bool warm = false;
    for (auto _ : state) {
        const std::uint32_t before = setup.timing.received.load();
        const std::int64_t allocationsBefore = tAllocations;
        for (std::uint32_t i = 0; i < burst; ++i)
            setup.Capture(i);
        setup.timing.WaitFor(before + burst);
        if (warm)
            allocationsAfterWarmUp += tAllocations - allocationsBefore;
        warm = true;
        messages += burst;
    }
    Report(state, setup, messages);
    state.counters["capture_allocs"] = benchmark::Counter(static_cast<double>(allocationsAfterWarmUp));
}

void BM_MidiCommCapture(benchmark::State& state)
{
    Burst<ServiceSetup>(state);
    state.counters["payload_blocks"] = benchmark::Counter(QZ::LMidiCaptureNotificationData::GetPoolBlockCount());
}
void BM_ReferenceHandOff(benchmark::State& state)
{
    Burst<HandOffSetup>(state);
}

BENCHMARK(BM_MidiCommCapture)->Arg(1)->Arg(256)->Arg(kBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReferenceHandOff)->Arg(1)->Arg(256)->Arg(kBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
