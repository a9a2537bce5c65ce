// The per-sample work of the audio measurements runs on audio and test worker threads and must not
// allocate: every processing call of the filters and the sine generator is checked here with the
// sanitizer runtime's allocation hooks (the test build always runs under a sanitizer).

#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"
#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"
#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter.h"
#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"

#include "tests/Panel/Engine/TestAppCommon/ChannelBuffers.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using QZTest::AllocationsDuring;

TEST(SignalProcessingAllocation, ProcessingAndRenderingAllocateNothing)
{
#ifndef QZ_TEST_HAVE_ALLOCATION_HOOKS
    GTEST_SKIP() << "needs a sanitizer build for the allocation hooks";
#endif
    ASSERT_TRUE(QZTest::CanCountAllocations());
    // The hook sees an allocation when one happens.
    ASSERT_GE(AllocationsDuring([] { delete new std::vector<int>(10); }), 1);

    // Everything is built before counting starts: only the processing calls are counted.
    QZ::AQT2::AWeightingFilter weighting(2, 48000.0);
    QZ::AQT2::BandLimitingFilter band(2, 44100.0);
    band.SetLowPass(20000);
    band.SetHighPass(20);
    QZ::MultiChannelBiquadFilterCascade cascade(2);
    cascade.AddFilter(QZ::BiquadFilterCoefficientsT<double>::CreateNotch(48000, 1000, 0.7071067811865475));
    QZ::BiquadFilterSectionT<float> floatSection;
    floatSection.Append(QZ::BiquadFilterT<float>(QZ::BiquadFilterCoefficientsT<float>::CreateButterworthHighPass(48000, 20)));
    QZ::SineWaveGenerator generator(-6.0, 1000.0, 48000.0);

    std::vector<float> a = QZTest::Tone(100, 48000, 1024), b = QZTest::Tone(300, 48000, 1024);
    float* channels[] = {a.data(), b.data()};
    QZTest::ChannelBuffers buffers = QZTest::MakeChannelBuffers<float>({a, b});

    const int allocations = AllocationsDuring([&] {
        for (int period = 0; period < 4; ++period)
        {
            const int start = period * 256;
            weighting.Process(channels, 2, start, 256);
            weighting.Process<float>(buffers, start, 256);
            band.Process(channels, 2, start, 256);
            band.Process<float>(buffers, start, 256);
            cascade.Process(channels, 2, start, 256);
            cascade.Process(buffers, start, 256);
            floatSection.Process(a.data() + start, 256);
            floatSection.ProcessSample(a[start]);
            generator.Render(channels, 2, start, 256);
            generator.Render(buffers, start, 256);
        }
    });
    EXPECT_EQ(allocations, 0);
}
