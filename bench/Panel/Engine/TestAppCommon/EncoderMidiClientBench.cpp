// The encoder client's work per captured message: its prefix filter and then the whole-message
// compare with the increase and decrease messages and the receiver call, beside a plain reference
// that checks the length and compares with memcmp. The mix: half steps up, a quarter steps down, a
// quarter other control-surface messages. Items are messages; "heap_bytes_kept_per_message" is what
// the client keeps on the heap per handled message (glibc's count).

#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

constexpr std::size_t kMessages = 1024;
const unsigned char kUp[] = {0xB0, 0x10, 0x01};
const unsigned char kDown[] = {0xB0, 0x10, 0x7F};
const unsigned char kPad[] = {0x90, 0x45, 0x7F};

std::vector<QZ::MidiMessage> Messages()
{
    std::vector<QZ::MidiMessage> messages;
    for (std::size_t i = 0; i < kMessages; ++i) {
        const unsigned char* bytes = i % 2 == 0 ? kUp : (i % 4 == 1 ? kDown : kPad);
        messages.emplace_back(bytes, 3u);
    }
    return messages;
}

class Counter : public QZ::LEncoderMidiClientCallbackReceiver
{
public:
    void OnEncoderValueIncreased() override { ++mSteps; }
    void OnEncoderValueDecreased() override { --mSteps; }
    std::int64_t mSteps = 0;
};

void BM_EncoderFilterAndCompare(benchmark::State& state)
{
    const std::vector<QZ::MidiMessage> messages = Messages();
    QZ::RCPtr<Counter> counter(new Counter());
    QZ::RCPtr<QZ::LEncoderMidiClient> client = QZ::LEncoderMidiClient::Create(
        QZ::String(), QZ::RCPtr<QZ::LEncoderMidiClientCallbackReceiver>(counter));
    client->SetValueMessages(QZ::MidiMessage(kUp, 3u), QZ::MidiMessage(kDown, 3u));
    // The filter the client installs, as the service asks it for every captured message.
    QZ::RCPtr<QZ::LMidiFilterByDenyAllowPrefixLists> filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    QZ::Array<QZ::MidiMessage> prefixes;
    prefixes.Append(QZ::MidiMessage(kUp, 3u));
    prefixes.Append(QZ::MidiMessage(kDown, 3u));
    filter->SetAllowPrefixes(prefixes);
    const std::size_t heapBefore = mallinfo2().uordblks;
    for (auto _ : state) {
        for (const QZ::MidiMessage& message : messages)
            if (filter->IsAccepted(message.GetData(), message.GetCount()))
                client->OnMidiMessageReceived(message, 0);
    }
    const std::size_t heapAfter = mallinfo2().uordblks;
    if (counter->mSteps != static_cast<std::int64_t>(state.iterations() * kMessages / 4))
        state.SkipWithError("wrong step count");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMessages));
    state.counters["heap_bytes_kept_per_message"] =
        heapAfter > heapBefore ? double(heapAfter - heapBefore) / double(state.iterations() * kMessages) : 0.0;
}
BENCHMARK(BM_EncoderFilterAndCompare);

void BM_EncoderReferenceLengthAndMemcmp(benchmark::State& state)
{
    const std::vector<QZ::MidiMessage> messages = Messages();
    std::int64_t steps = 0;
    for (auto _ : state) {
        for (const QZ::MidiMessage& message : messages) {
            if (message.GetCount() != 3)
                continue;
            if (std::memcmp(message.GetData(), kUp, 3) == 0)
                ++steps;
            else if (std::memcmp(message.GetData(), kDown, 3) == 0)
                --steps;
        }
        benchmark::DoNotOptimize(steps);
    }
    if (steps != static_cast<std::int64_t>(state.iterations() * kMessages / 4))
        state.SkipWithError("wrong step count");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMessages));
    state.counters["heap_bytes_kept_per_message"] = 0.0;
}
BENCHMARK(BM_EncoderReferenceLengthAndMemcmp);

} // namespace
