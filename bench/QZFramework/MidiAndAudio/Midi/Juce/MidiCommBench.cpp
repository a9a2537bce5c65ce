// Captured MIDI through the communication service beside a plain reference doing the same work,
// alternating within every iteration so that a loaded machine slows both alike.
//
// The service: the capture callback (called here as the MIDI input thread calls it) hands each
// message to the service's pool thread, which asks the clients' prefix filters and delivers to
// those that accept. With one client, its filter accepts every control change; with four, each has
// a filter and three accept. The reference: the same bytes handed to one thread through a mutex
// and a condition variable, which runs the same prefix tests and calls a receiver for each client
// that accepts.
//
// Per burst of state.range(0) messages it reports the time from the first capture to the last
// delivery (us_per_burst and plain_us_per_burst, their ratio), the time the capturing thread spent
// handing the messages over (input_ns_per_msg and plain_input_ns_per_msg, their ratio), and what
// the capture callback allocated after the first burst.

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

// Arrivals at the client served last.
struct Arrivals
{
    std::atomic<std::uint32_t> received{0};

    void Arrived() { received.fetch_add(1, std::memory_order_release); }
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

// The clients' filters: the first (served last, the one timed) allows control changes; with four
// clients the others deny clock, allow control changes and allow notes only.
struct PrefixRule
{
    bool deny;
    unsigned char prefix;

    bool Accepts(const unsigned char* bytes) const { return (bytes[0] == prefix) != deny; }
};
constexpr PrefixRule kRules[] = {{false, 0xB0}, {true, 0xF8}, {false, 0xB0}, {false, 0x90}};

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
    explicit BenchClient(Arrivals* arrivals) : mArrivals(arrivals) {}
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* data = dynamic_cast<const QZ::LMidiCaptureNotificationData*>(notification->GetPayload().Get());
        if (mArrivals != nullptr && data != nullptr && data->mMessage.GetCount() == 3)
            mArrivals->Arrived();
        return 1;
    }

private:
    Arrivals* mArrivals;
};

QZ::RCPtr<QZ::LIMidiFilter> Filter(const PrefixRule& rule)
{
    auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    QZ::Array<QZ::MidiMessage> list;
    list.Append(QZ::MidiMessage(static_cast<signed char>(rule.prefix)));
    if (rule.deny)
        filter->SetDenyPrefixes(list);
    else
        filter->SetAllowPrefixes(list);
    return QZ::RCPtr<QZ::LIMidiFilter>(filter);
}

// The service with its port open and the clients registered, the timed one first (so served last).
struct ServiceSetup
{
    explicit ServiceSetup(int clientCount)
    {
        // as the application frame does at start-up
        QZ::LNotification::SetRecyclingEnabled(true);
        QZ::SetMidiPortProvider(provider);
        service = QZ::LMidiComm::Create();
        service->OpenCapturePort(QZ::StringT<char, unsigned short>("Bench In"), port);
        const QZ::RCPtr<QZ::LNotificationDistributor> from(service);
        for (int i = 0; i < clientCount; ++i) {
            clients.emplace_back(new BenchClient(i == 0 ? &arrivals : nullptr));
            clients.back()->RegisterForNotification(from, QZ::NID_MIDI_DATA_CAPTURED);
            service->SetMidiFilter(QZ::RCPtr<QZ::LNotificationClient>(clients.back()), Filter(kRules[i]));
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
        provider->receiver->OnMidiInput(bytes, 3, 0.0);
    }

    std::shared_ptr<DirectProvider> provider = std::make_shared<DirectProvider>();
    QZ::RCPtr<QZ::LMidiComm> service;
    QZ::RCPtr<QZ::LRefCountedObject> port;
    std::vector<QZ::RCPtr<BenchClient>> clients;
    Arrivals arrivals;
};

// The reference: one consumer thread fed through a mutex and a condition variable, testing the
// same prefixes and calling a receiver per accepting client, the timed one last.
struct HandOffSetup
{
    struct Bytes
    {
        unsigned char b[3];
    };
    struct Receiver
    {
        virtual ~Receiver() = default;
        virtual void Receive(const unsigned char* bytes) = 0;
    };
    struct CountingReceiver : Receiver
    {
        explicit CountingReceiver(Arrivals* arrivals) : mArrivals(arrivals) {}
        void Receive(const unsigned char*) override
        {
            if (mArrivals != nullptr)
                mArrivals->Arrived();
        }
        Arrivals* mArrivals;
    };

    explicit HandOffSetup(int clientCount)
    {
        for (int i = 0; i < clientCount; ++i)
            receivers.emplace_back(new CountingReceiver(i == 0 ? &arrivals : nullptr));
        consumer = std::thread([this] { Consume(); });
    }
    ~HandOffSetup()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        consumer.join();
        for (Receiver* receiver : receivers)
            delete receiver;
    }
    void Capture(std::uint32_t index)
    {
        Bytes bytes;
        ControlChange(index, bytes.b);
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
            for (std::size_t i = receivers.size(); i-- > 0;)
                if (kRules[i].Accepts(bytes.b))
                    receivers[i]->Receive(bytes.b);
            lock.lock();
        }
    }

    std::vector<Receiver*> receivers;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Bytes> queue;
    bool stopping = false;
    Arrivals arrivals;
    std::thread consumer;
};

struct BurstTimes
{
    double burstSeconds = 0.0;
    double inputSeconds = 0.0;
};

// One burst sent as fast as the capture callback takes it, until the timed client has it all.
template <class Setup>
BurstTimes RunBurst(Setup& setup, std::uint32_t burst, std::int64_t& allocations)
{
    const std::uint32_t before = setup.arrivals.received.load();
    const std::int64_t allocationsBefore = tAllocations;
    const auto start = Clock::now();
    tCounting = true;
    for (std::uint32_t i = 0; i < burst; ++i)
        setup.Capture(i);
    tCounting = false;
    const auto captured = Clock::now();
    setup.arrivals.WaitFor(before + burst);
    const auto delivered = Clock::now();
    allocations += tAllocations - allocationsBefore;
    return {std::chrono::duration<double>(delivered - start).count(),
        std::chrono::duration<double>(captured - start).count()};
}

// range(0): messages per burst; range(1): clients.
void BM_CapturedMidiBurstVersusPlain(benchmark::State& state)
{
    const auto burst = static_cast<std::uint32_t>(state.range(0));
    const auto clientCount = static_cast<int>(state.range(1));
    ServiceSetup service(clientCount);
    HandOffSetup plain(clientCount);
    std::int64_t serviceAllocations = 0;
    std::int64_t plainAllocations = 0;
    // a first burst each warms the pools and the queues
    RunBurst(service, burst, serviceAllocations);
    RunBurst(plain, burst, plainAllocations);
    serviceAllocations = 0;
    plainAllocations = 0;

    BurstTimes ours;
    BurstTimes reference;
    bool oursFirst = true;
    for (auto _ : state) {
        BurstTimes oursRound;
        BurstTimes plainRound;
        if (oursFirst) {
            oursRound = RunBurst(service, burst, serviceAllocations);
            plainRound = RunBurst(plain, burst, plainAllocations);
        } else {
            plainRound = RunBurst(plain, burst, plainAllocations);
            oursRound = RunBurst(service, burst, serviceAllocations);
        }
        oursFirst = !oursFirst;
        ours.burstSeconds += oursRound.burstSeconds;
        ours.inputSeconds += oursRound.inputSeconds;
        reference.burstSeconds += plainRound.burstSeconds;
        reference.inputSeconds += plainRound.inputSeconds;
        state.SetIterationTime(oursRound.burstSeconds);
    }
    const double rounds = static_cast<double>(state.iterations());
    const double messages = rounds * burst;
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["us_per_burst"] = benchmark::Counter(ours.burstSeconds * 1e6 / rounds);
    state.counters["plain_us_per_burst"] = benchmark::Counter(reference.burstSeconds * 1e6 / rounds);
    state.counters["ratio"] = benchmark::Counter(ours.burstSeconds / reference.burstSeconds);
    state.counters["input_ns_per_msg"] = benchmark::Counter(ours.inputSeconds * 1e9 / messages);
    state.counters["plain_input_ns_per_msg"] = benchmark::Counter(reference.inputSeconds * 1e9 / messages);
    state.counters["input_ratio"] = benchmark::Counter(ours.inputSeconds / reference.inputSeconds);
    state.counters["capture_allocs_per_burst"] = benchmark::Counter(static_cast<double>(serviceAllocations) / rounds);
}
BENCHMARK(BM_CapturedMidiBurstVersusPlain)
    ->ArgNames({"messages", "clients"})
    ->Args({1, 1})
    ->Args({256, 1})
    ->Args({256, 4})
    ->Args({4096, 1})
    ->Args({4096, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
