// Frames per second through the audio ring between a writing and a reading thread (two channels,
// periods of 256 frames), beside a plain memcpy of the same frames on one thread.

#include "Panel/Engine/TestAppCommon/AudioRingBuffer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Frames moved by each Write or Read call, on each side.
constexpr unsigned kChunk = 256;
// 1 << 20 = 1048576 frames per timed iteration, which is 4096 chunks of 256 for each thread.
constexpr unsigned kFramesPerIteration = 1u << 20;

void BM_AudioRingBufferTwoThreads(benchmark::State& state)
{
    QZ::AudioRingBuffer<float> ring;
    // Two channels and 16 * 256 + 1 = 4097 frames, so the writer can get chunks ahead of the
    // reader before it has to wait.
    ring.Resize(2, 16 * kChunk + 1);
    std::vector<float> a(kChunk, 0.5f), b(kChunk, -0.5f);
    for (auto _ : state)
    {
        // A new writer thread starts each iteration, so thread start-up is part of the timing. A
        // return of 0 counts a whole chunk as written; any other return makes it yield and retry.
        std::thread writer([&] {
            const float* sources[] = {a.data(), b.data()};
            for (unsigned written = 0; written < kFramesPerIteration;)
                if (ring.Write(sources, kChunk) == 0)
                    written += kChunk;
                else
                    std::this_thread::yield();
        });
        std::vector<float> x(kChunk), y(kChunk);
        float* targets[] = {x.data(), y.data()};
        // The reader counts a chunk only when Read returns 0, and it stops at the same total the
        // writer sends.
        for (unsigned read = 0; read < kFramesPerIteration;)
            if (ring.Read(targets, kChunk) == 0)
                read += kChunk;
            else
                std::this_thread::yield();
        // The reader stops only once every frame has come out, so the writer has left its loop.
        // Joining here keeps the next iteration's writer from sharing the ring with this one.
        writer.join();
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}
// Real time, because half of the work runs on the writer thread.
BENCHMARK(BM_AudioRingBufferTwoThreads)->UseRealTime();

void BM_PlainMemcpy(benchmark::State& state)
{
    std::vector<float> a(kChunk, 0.5f), b(kChunk, -0.5f), x(kChunk), y(kChunk);
    for (auto _ : state)
    {
        for (unsigned done = 0; done < kFramesPerIteration; done += kChunk)
        {
            std::memcpy(x.data(), a.data(), kChunk * sizeof(float));
            std::memcpy(y.data(), b.data(), kChunk * sizeof(float));
            // Keeps the copies into x and y, which nothing reads, from being optimised away.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}
BENCHMARK(BM_PlainMemcpy);

} // namespace
