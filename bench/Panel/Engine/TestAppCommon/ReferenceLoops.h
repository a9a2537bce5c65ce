#pragma once
// Plain reference loops that the signal-processing benchmarks run beside the real code in the same
// run: a direct-form biquad cascade in a few lines, and a bare sine loop. Their speed is the
// yardstick the real code's samples per second are compared with.

#include "Panel/Engine/TestAppCommon/BiquadFilterCoefficients.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace QZBench {

// Direct form I in double over float samples, one stage after the other over the whole block.
class ReferenceCascade
{
public:
    explicit ReferenceCascade(const std::vector<QZ::BiquadFilterCoefficientsT<double>>& stages) : mStages(stages.size())
    {
        for (size_t s = 0; s < stages.size(); ++s)
            for (int i = 0; i < 5; ++i)
                mStages[s].c[i] = stages[s][i];
    }

    void Process(float* x, int n)
    {
        for (Stage& s : mStages)
        {
            for (int i = 0; i < n; ++i)
            {
                const double in = x[i];
                const double y = s.c[0] * in + s.c[1] * s.x1 + s.c[2] * s.x2 - s.c[3] * s.y1 - s.c[4] * s.y2;
                s.x2 = s.x1;
                s.x1 = in;
                s.y2 = s.y1;
                s.y1 = y;
                x[i] = static_cast<float>(y);
            }
        }
    }

private:
    struct Stage
    {
        double c[5] = {};
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<Stage> mStages;
};

// A program-like test signal (two tones and a little hash), so no state decays into denormals.
inline std::vector<float> BenchSignal(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(0.013 * i) + 0.3 * std::sin(0.71 * i) + 1e-3 * ((i * 7919) % 13));
    return x;
}

constexpr int kBlock = 4096;

} // namespace QZBench
