// The RAM test's pattern pass over a 64 MiB page-aligned block (fill in 4 KiB copies of the
// pattern block, then compare in 4 KiB chunks), beside a plain reference doing the same amount of
// work in the same run: one memset and one memcmp of the whole block against a second block.
// Both report the bytes they touch as MB/s (each byte written once and read once).
//
// Memory: "extra_bytes" is what each side needs beside the 64 MiB block: the test two 4 KiB
// pattern blocks, the reference a second block of the same size to compare against.

#include "Panel/Engine/VK20Common/RAMTest.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kBlockSize = 64u << 20;

struct Silent : QZ::IThreadedTestCallbacks
{
    void OnTestStarted() override {}
    void OnTestCompleted() override {}
    void OnTestLogMessage(const QZ::String&) override {}
};

QZ::RCPtr<QZ::LIBuffer> Block(std::uint32_t size, unsigned char fill)
{
    QZ::RCPtr<QZ::LIBuffer> block(new QZ::VK20::LRAMTestBuffer());
    block->Allocate(size);
    std::memset(block->GetData(), fill, size);
    return block;
}

void BM_RAMTestPatternPass(benchmark::State& state)
{
    QZ::RCPtr<QZ::VK20::LRAMTest> test = QZ::VK20::LRAMTest::Create();
    Silent silent;
    test->SetCallbacks(&silent);
    QZ::RCPtr<QZ::LIBuffer> block = Block(kBlockSize, 0);
    QZ::RCPtr<QZ::LIBuffer> pattern = Block(4096, 0xAA);
    for (auto _ : state)
        benchmark::DoNotOptimize(test->CheckPattern(*block, *pattern));
    test->SetCallbacks(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize * 2);
    state.counters["extra_bytes"] = 2.0 * 4096;
}
BENCHMARK(BM_RAMTestPatternPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMemsetMemcmp(benchmark::State& state)
{
    QZ::RCPtr<QZ::LIBuffer> block = Block(kBlockSize, 0);
    QZ::RCPtr<QZ::LIBuffer> expected = Block(kBlockSize, 0xAA);
    for (auto _ : state) {
        std::memset(block->GetData(), 0xAA, kBlockSize);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(std::memcmp(block->GetData(), expected->GetData(), kBlockSize));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize * 2);
    state.counters["extra_bytes"] = static_cast<double>(kBlockSize);
}
BENCHMARK(BM_ReferenceMemsetMemcmp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
