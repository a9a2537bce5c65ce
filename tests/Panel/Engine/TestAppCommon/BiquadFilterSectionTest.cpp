/*
 * Tests BiquadFilterSectionT, a cascade of BiquadFilterT stages, against stand-alone filters fed
 * the same inputs. The tests cover empty and disabled sections, bit-exact agreement with the
 * stages run in order, construction from an array of coefficient sets, and how copy, assignment,
 * Reset and Clear treat stage states. Block processing works in place on float arrays.
 * ProcessSample takes and returns one value.
 */
#include "Panel/Engine/TestAppCommon/BiquadFilterSection.h"

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using FilterD = QZ::BiquadFilterT<double>;
using SectionD = QZ::BiquadFilterSectionT<double>;

namespace {

// Two tones at 44.1 kHz: 0.09 rad per sample is about 632 Hz and 2.1 rad is about 14.7 kHz. The
// shared low-pass damps the upper tone while the high-pass keeps the lower one, and the peak stays
// within 0.9. The phase shifts each block so blocks differ.
std::vector<float> Signal(size_t n, double phase = 0.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.7 * std::sin(0.09 * i + phase) + 0.2 * std::sin(2.1 * i));
    return x;
}

const CoefficientsD kLowPass = CoefficientsD::CreateButterworthLowPass(44100, 5000);
const CoefficientsD kHighPass = CoefficientsD::CreateButterworthHighPass(44100, 200);

// Stage order is low-pass then high-pass; the references below replay that order.
SectionD TwoStages()
{
    SectionD section;
    section.Append(FilterD(kLowPass));
    section.Append(FilterD(kHighPass));
    return section;
}

} // namespace

TEST(BiquadFilterSection, EmptySectionPassesSamples)
{
    SectionD section;
    EXPECT_EQ(section.GetCount(), 0u);
    std::vector<float> x = Signal(16);
    const std::vector<float> original = x;
    section.Process(x.data(), 16);
    EXPECT_EQ(x, original);
    EXPECT_EQ(section.ProcessSample(0.25), 0.25);
}

// The cascade is exactly the stages run one after the other, per block and per sample.
TEST(BiquadFilterSection, CascadeEqualsStagesInOrderBitForBit)
{
    SectionD section = TwoStages();
    FilterD first(kLowPass), second(kHighPass);
    // Three consecutive blocks on the same objects also check that stage states carry over between
    // calls.
    for (int block = 0; block < 3; ++block)
    {
        std::vector<float> viaSection = Signal(100, block);
        section.Process(viaSection.data(), 100);
        // Over float samples the stages run in double and round once, after the last stage.
        EXPECT_EQ(viaSection, QZTest::ThroughInDouble(Signal(100, block), std::vector<FilterD*>{&first, &second}))
            << "block " << block;
    }

    SectionD perSample = TwoStages();
    FilterD a(kLowPass), b(kHighPass);
    for (double x : {1.0, -0.5, 0.25, 0.0, 0.75})
        EXPECT_EQ(perSample.ProcessSample(x), b.ProcessSample(a.ProcessSample(x)));
}

// Built from an array of coefficient sets: one enabled stage per set, in the array's order.
TEST(BiquadFilterSection, BuiltFromCoefficientArray)
{
    QZ::Array<CoefficientsD> sets;
    SectionD empty(sets);
    EXPECT_EQ(empty.GetCount(), 0u);

    // Appended in the reverse of TwoStages' order, so a section that ignored the array order would
    // fail the comparison.
    sets.Append(kHighPass);
    sets.Append(kLowPass);
    SectionD built(sets);
    EXPECT_EQ(built.GetCount(), 2u);
    std::vector<float> viaArray = Signal(80);
    built.Process(viaArray.data(), 80);
    FilterD hp(kHighPass), lp(kLowPass);
    EXPECT_EQ(viaArray, QZTest::ThroughInDouble(Signal(80), std::vector<FilterD*>{&hp, &lp}));
}

TEST(BiquadFilterSection, DisabledSectionPassesBlocksButFiltersSamples)
{
    SectionD section = TwoStages();
    // Disabling bypasses only block processing: ProcessSample still runs both stages, as the
    // second check shows.
    section.Disable();
    std::vector<float> x = Signal(32);
    const std::vector<float> original = x;
    section.Process(x.data(), 32);
    EXPECT_EQ(x, original);

    FilterD a(kLowPass), b(kHighPass);
    EXPECT_EQ(section.ProcessSample(1.0), b.ProcessSample(a.ProcessSample(1.0)));
}

// A copy taken mid-signal starts from silence; assignment over a section of the same shape takes
// the running states; Reset returns to silence.
TEST(BiquadFilterSection, CopyAssignAndResetStates)
{
    SectionD running = TwoStages();
    std::vector<float> warm = Signal(64);
    running.Process(warm.data(), 64);

    const std::vector<float> probe = Signal(40, 1.0);
    auto run = [&](SectionD& s) {
        std::vector<float> x = probe;
        s.Process(x.data(), 40);
        return x;
    };
    SectionD fresh = TwoStages();
    const std::vector<float> fromSilence = run(fresh);

    // The copy is taken after 64 warming samples, yet must match a fresh section.
    SectionD copy(running);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(run(copy), fromSilence);

    SectionD sameShape = TwoStages();
    // Both sameShape and other take running's states. sameShape is compared against running
    // itself, and other is later reset.
    sameShape = running;
    SectionD other = TwoStages();
    other = running;
    const std::vector<float> continued = run(sameShape);
    EXPECT_NE(continued, fromSilence);
    // Running the source on the same probe must match the assigned copy exactly, so assignment
    // carried every stage state.
    EXPECT_EQ(run(running), continued);

    other.Reset();
    EXPECT_EQ(run(other), fromSilence);

    // Clear removes the stages themselves, unlike Reset, which only zeroes their states.
    other.Clear();
    EXPECT_EQ(other.GetCount(), 0u);
}
