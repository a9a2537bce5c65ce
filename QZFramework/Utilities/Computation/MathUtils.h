#pragma once
// Saturating numeric conversions. QZ::NumericCast<Target>(value) converts a number to another
// arithmetic type and clamps instead of overflowing: a value below the target's lower bound (or
// not a number) gives the lower bound, a value above the upper bound gives the upper bound, and
// each case is reported to the assertion logger, after which execution continues. Floating values
// become integers by rounding halves away from zero. The controls, layout code and renderer use it
// to turn computed coordinates and sizes into pixels.
//
// The bounds are fixed per conversion and are narrower than the target could hold for the
// floating targets (2^23 for float, 2^52 for double), so a clamped value is one whose every
// integer step is still exact in the target.

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdint>

namespace QZ {

constexpr const char* kMathUtilsSourcePath = "QZFramework/Utilities/Computation/MathUtils";
constexpr int kNumericCastLowerBoundLine = 171;
constexpr int kNumericCastUpperBoundLine = 175;

// The bounds of each conversion in use, in the source type, and what each clamp returns.
template <class Target, class Source>
struct NumericCastBounds;

template <>
struct NumericCastBounds<std::int32_t, double>
{
    static constexpr double kLower = -2147483648.0;
    static constexpr double kUpper = 2147483647.0;
    static constexpr std::int32_t kLowerResult = INT32_MIN;
    static constexpr std::int32_t kUpperResult = INT32_MAX;
};

template <>
struct NumericCastBounds<std::int32_t, float>
{
    // 2^31 is the float nearest to the largest int32; it passes and gives the largest int32.
    static constexpr float kLower = -2147483648.0f;
    static constexpr float kUpper = 2147483648.0f;
    static constexpr std::int32_t kLowerResult = INT32_MIN;
    static constexpr std::int32_t kUpperResult = INT32_MAX;
};

template <>
struct NumericCastBounds<float, double>
{
    static constexpr double kLower = -8388608.0;
    static constexpr double kUpper = 8388608.0;
    static constexpr float kLowerResult = -8388608.0f;
    static constexpr float kUpperResult = 8388608.0f;
};

template <>
struct NumericCastBounds<float, std::int32_t>
{
    static constexpr std::int32_t kLower = -8388608;
    static constexpr std::int32_t kUpper = 8388608;
    static constexpr float kLowerResult = -8388608.0f;
    static constexpr float kUpperResult = 8388608.0f;
};

template <>
struct NumericCastBounds<double, float>
{
    static constexpr float kLower = -4503599627370496.0f;
    static constexpr float kUpper = 4503599627370496.0f;
    static constexpr double kLowerResult = -4503599627370496.0;
    static constexpr double kUpperResult = 4503599627370496.0;
};

namespace Detail {

// Nearest integer, halves away from zero, in double precision also for a float source.
inline std::int32_t RoundHalfAwayFromZero(double value)
{
    const double shifted = value < 0.0 ? value - 0.5 : value + 0.5;
    // Only the float bound 2^31 itself reaches this: it gives the largest int32.
    if (shifted >= 2147483648.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(shifted);
}

template <class Target>
struct NumericConvert
{
    template <class Source>
    static Target From(Source value)
    {
        return static_cast<Target>(value);
    }
};

template <>
struct NumericConvert<std::int32_t>
{
    static std::int32_t From(double value) { return RoundHalfAwayFromZero(value); }
    static std::int32_t From(float value) { return RoundHalfAwayFromZero(static_cast<double>(value)); }
};

} // namespace Detail

template <class Target, class Source>
Target NumericCast(Source value)
{
    using Bounds = NumericCastBounds<Target, Source>;
    // written as "not at or above" so that a NaN counts as below
    if (!(value >= Bounds::kLower))
    {
        LogAssertion(kMathUtilsSourcePath, kNumericCastLowerBoundLine);
        return Bounds::kLowerResult;
    }
    if (value > Bounds::kUpper)
    {
        LogAssertion(kMathUtilsSourcePath, kNumericCastUpperBoundLine);
        return Bounds::kUpperResult;
    }
    return Detail::NumericConvert<Target>::From(value);
}

inline std::int32_t RoundToInt(double value)
{
    return NumericCast<std::int32_t>(value);
}

inline std::int32_t RoundToInt(float value)
{
    return NumericCast<std::int32_t>(value);
}

} // namespace QZ
