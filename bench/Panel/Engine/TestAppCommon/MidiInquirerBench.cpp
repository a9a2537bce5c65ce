// Parsing captured identity replies, per message: the inquiry protocol's parser (every check in
// order, the record's fields written) beside a plain reference that only checks the length and
// compares the fixed header bytes with memcmp. Items are messages; "heap_bytes_kept_per_message" is
// what the parser's record keeps on the heap per parsed message once warm (glibc's count).

#include "Panel/Engine/TestAppCommon/MidiInquirer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

constexpr std::size_t kMessages = 1024;

// The control surface's reply: three-byte id, n = 29 with one revision byte.
std::vector<unsigned char> Reply(unsigned char serialByte)
{
    std::vector<unsigned char> reply{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x7E, 0x51, 0x36, 0x00, 26, 1, 2, 0, 3, 0x00};
    reply.insert(reply.end(), 4, 0x00);
    for (int i = 0; i < 15; ++i)
        reply.push_back(static_cast<unsigned char>('A' + (serialByte + i) % 26));
    reply.push_back(0x00);
    reply.push_back(0x03);
    reply.push_back(0xF7);
    return reply;
}

std::vector<QZ::MidiMessage> Messages()
{
    std::vector<QZ::MidiMessage> messages;
    for (std::size_t i = 0; i < kMessages; ++i) {
        const std::vector<unsigned char> bytes = Reply(static_cast<unsigned char>(i));
        messages.emplace_back(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    return messages;
}

void BM_ParseIdentityReply(benchmark::State& state)
{
    const std::vector<QZ::MidiMessage> messages = Messages();
    const QZ::MidiInquiryProtocol protocol;
    QZ::MidiInquiryResult result;
    protocol.ParseResponseMessage(messages[0], result); // warm the record's buffers
    const std::size_t heapBefore = mallinfo2().uordblks;
    std::int64_t accepted = 0;
    for (auto _ : state) {
        for (const QZ::MidiMessage& message : messages)
            accepted += protocol.ParseResponseMessage(message, result) == QZ::kResultOk ? 1 : 0;
        benchmark::DoNotOptimize(result.mfgData.GetData());
    }
    const std::size_t heapAfter = mallinfo2().uordblks;
    if (accepted != static_cast<std::int64_t>(state.iterations() * kMessages))
        state.SkipWithError("a reply was refused");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMessages));
    state.counters["heap_bytes_kept_per_message"] =
        heapAfter > heapBefore ? double(heapAfter - heapBefore) / double(state.iterations() * kMessages) : 0.0;
}
BENCHMARK(BM_ParseIdentityReply);

void BM_InquiryReferenceLengthAndMemcmp(benchmark::State& state)
{
    const std::vector<QZ::MidiMessage> messages = Messages();
    static const unsigned char kHeader[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x7E, 0x51, 0x36};
    unsigned char mfgData[16];
    std::int64_t accepted = 0;
    for (auto _ : state) {
        for (const QZ::MidiMessage& message : messages) {
            if (message.GetCount() >= 37 && std::memcmp(message.GetData(), kHeader, sizeof kHeader) == 0) {
                std::memcpy(mfgData, message.GetData() + 20, sizeof mfgData);
                ++accepted;
            }
        }
        benchmark::DoNotOptimize(mfgData);
    }
    if (accepted != static_cast<std::int64_t>(state.iterations() * kMessages))
        state.SkipWithError("a reply was refused");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMessages));
    state.counters["heap_bytes_kept_per_message"] = 0.0;
}
BENCHMARK(BM_InquiryReferenceLengthAndMemcmp);

} // namespace
