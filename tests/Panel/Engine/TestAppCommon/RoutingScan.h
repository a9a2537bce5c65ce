#pragma once
// What the routing tests share: pumping the simulated bench one period at a time until the engine
// under test has handled every delivered period, and finding where a tone arrives in what the
// simulated cards captured (a Goertzel filter at the tone's frequency, independent of the code
// under test).

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace QZTest {

// Peak amplitude of the component at frequency in x, by the Goertzel recursion.
inline double GoertzelAmplitude(const std::vector<float>& x, double frequency, double sampleRate)
{
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float sample : x)
    {
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(x.size());
}

// A capture channel of a simulated card.
using CardChannel = std::pair<std::string, int>;

// The channels among candidates whose last frames carry the tone above threshold.
inline std::set<CardChannel> ChannelsWithTone(const QZSim::SimulatedAudioBench& bench,
    const std::vector<CardChannel>& candidates, double frequency, double sampleRate, int frames, double threshold)
{
    std::set<CardChannel> found;
    for (const CardChannel& channel : candidates)
        if (GoertzelAmplitude(bench.GetCapturedFrames(channel.first, channel.second, frames), frequency, sampleRate) >
            threshold)
            found.insert(channel);
    return found;
}

// Pumps periods one at a time, each time waiting until handled() has caught up with delivered()
// by as many as it had when called (the engine's worker threads run on their own; a new engine
// counts from 0 while the bench counts from its creation). False when a worker never catches up.
inline bool PumpHandled(QZSim::SimulatedAudioBench& bench, int periods, const std::function<std::int64_t()>& delivered,
    const std::function<std::int64_t()>& handled)
{
    const std::int64_t behind = delivered() - handled();
    for (int i = 0; i < periods; ++i)
    {
        bench.Pump(1);
        const std::int64_t target = delivered() - behind;
        int waited = 0;
        while (handled() < target)
        {
            if (++waited > 20000)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    return true;
}

} // namespace QZTest
