/*
 * Checks QZ::NumericCast across double, float and int32 pairs. Each table row gives a source
 * value, the result the cast must return, and which clamp report, if any, the recorder must see.
 * CheckCases runs every row under a fresh AssertionRecorder, so reports from one row never count
 * toward the next. The rows pin down several rules: halves round away from zero, results clamp to
 * each target's bound, and NaN goes to the lower bound. RoundToInt must agree for float and
 * double.
 */
#include "QZFramework/Utilities/Computation/MathUtils.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using QZTest::AssertionRecorder;

namespace {

constexpr const char* kSource = "QZFramework/Utilities/Computation/MathUtils";
// Which clamp report a row expects: none, the one raised below the target's range, or the one
// raised above it.
enum Report
{
    kNone,
    kLower,
    kUpper
};

// One table row: the value to cast, the exact result expected and the report expected with it.
template <class Target, class Source>
struct Case
{
    Source value;
    Target expected;
    Report report;
};

template <class Target, class Source, size_t N>
void CheckCases(const Case<Target, Source> (&cases)[N])
{
    for (const auto& c : cases)
    {
        // A recorder made per row, so Count covers only this one cast.
        AssertionRecorder asserts;
        const Target result = QZ::NumericCast<Target>(c.value);
        EXPECT_EQ(result, c.expected) << "value " << c.value;
        // A clamped row must raise exactly one report and any other row none. The two Fired checks
        // then tell the lower and upper report sites apart, so a value clamped at the wrong end
        // still fails.
        EXPECT_EQ(asserts.Count(), c.report == kNone ? 0u : 1u) << "value " << c.value;
        EXPECT_EQ(asserts.Fired(kSource, 171), c.report == kLower) << "value " << c.value;
        EXPECT_EQ(asserts.Fired(kSource, 175), c.report == kUpper) << "value " << c.value;
    }
}

} // namespace

TEST(NumericCast, DoubleToIntRoundsHalvesAwayFromZeroAndClamps)
{
    // 2147483647.5 rounds away from zero to 2147483648, one past the int32 maximum, so it clamps
    // and reports upper. NaN is expected to land on the minimum with a lower report.
    const Case<std::int32_t, double> cases[] = {
        {2.5, 3, kNone},
        {-2.5, -3, kNone},
        {0.49, 0, kNone},
        {-0.5, -1, kNone},
        {-0.0, 0, kNone},
        {1.4999999, 1, kNone},
        {2147483647.0, 2147483647, kNone},
        {2147483647.5, 2147483647, kUpper},
        {1.0e300, 2147483647, kUpper},
        {std::numeric_limits<double>::infinity(), 2147483647, kUpper},
        {-2147483648.0, -2147483647 - 1, kNone},
        {-2147483649.0, -2147483647 - 1, kLower},
        {-std::numeric_limits<double>::infinity(), -2147483647 - 1, kLower},
        {std::nan(""), -2147483647 - 1, kLower},
    };
    CheckCases(cases);
}

TEST(NumericCast, FloatToIntUsesTheFloatBoundAndGivesTheLargestIntAtIt)
{
    // 2147483648.0f is 2^31, one above the int32 maximum, yet it must give the maximum with no
    // report, because the float bound counts as reached. 4294967296.0f (2^32) is past that bound
    // and reports.
    const Case<std::int32_t, float> cases[] = {
        {2.5f, 3, kNone},
        {-2.5f, -3, kNone},
        {16777217.0f, 16777216, kNone}, // the float is already 16777216
        {2147483648.0f, 2147483647, kNone},
        {4294967296.0f, 2147483647, kUpper},
        {-2147483648.0f, -2147483647 - 1, kNone},
        {-4294967296.0f, -2147483647 - 1, kLower},
        {std::nanf(""), -2147483647 - 1, kLower},
    };
    CheckCases(cases);
    EXPECT_EQ(QZ::RoundToInt(2.5f), 3);
    EXPECT_EQ(QZ::RoundToInt(-2.5), -3);
}

TEST(NumericCast, FloatTargetsClampAtTwoToTheTwentyThird)
{
    // A float target's bounds are plus and minus 2^23 = 8388608. From double, 8388609 clamps
    // upward and -1.0e7 clamps downward. From int32, 16777216 (2^24) clamps while 8388608 itself
    // passes.
    const Case<float, double> fromDouble[] = {
        {8388608.0, 8388608.0f, kNone},
        {8388609.0, 8388608.0f, kUpper},
        {-1.0e7, -8388608.0f, kLower},
        {0.1, 0.1f, kNone},
        {std::nan(""), -8388608.0f, kLower},
    };
    CheckCases(fromDouble);

    const Case<float, std::int32_t> fromInt[] = {
        {16777216, 8388608.0f, kUpper},
        {-8388609, -8388608.0f, kLower},
        {8388608, 8388608.0f, kNone},
        {-123, -123.0f, kNone},
    };
    CheckCases(fromInt);
}

TEST(NumericCast, DoubleFromFloatClampsAtTwoToTheFiftySecond)
{
    // A double target built from float clamps at plus and minus 2^52 = 4503599627370496, and
    // 1.0e16f lies past it on either side.
    const Case<double, float> cases[] = {
        {1.0e16f, 4503599627370496.0, kUpper},
        {-1.0e16f, -4503599627370496.0, kLower},
        {4503599627370496.0f, 4503599627370496.0, kNone},
        {0.1f, static_cast<double>(0.1f), kNone},
    };
    CheckCases(cases);
}
