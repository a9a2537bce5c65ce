// The colour conversions of the geometry and colour types, and the one compiled instance of each
// polyline and geometry array.

#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QZ {

// These explicit instantiations match the extern template declarations in the header, so other
// translation units use these copies instead of instantiating their own.
template class PolylineT<float>;
template class PolylineT<double>;
template class Array<PointT<float>>;
template class Array<PointT<double>>;
template class Array<RectT<int>>;
template class Array<RectT<float>>;

namespace {

// 1/255 as the channel conversions multiply by it.
constexpr float kChannelScale = 0.003921569f;

// The CIE L*a*b* reference white and the linear segment of its curve.
constexpr double kWhiteX = 94.811;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 107.304;
// Below the threshold the curve is linear, so values near zero avoid the steep part of the cube
// root. The offset makes both pieces meet.
constexpr double kLabThreshold = 0.008856;
constexpr double kLabSlope = 7.787;
constexpr double kLabOffset = 16.0 / 116.0;

double Linearise(double c)
{
    // The sRGB transfer curve to linear light. Example: 0.5 gives ((0.555) / 1.055)^2.4, about
    // 0.214.
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

double Delinearise(double v)
{
    // The inverse of Linearise; inputs outside 0 to 1 are not clamped.
    return v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
}

double LabCurve(double t)
{
    return t > kLabThreshold ? std::cbrt(t) : kLabSlope * t + kLabOffset;
}

double LabCurveInverse(double f)
{
    const double cube = f * f * f;
    // The branch is chosen by the cube, the same quantity LabCurve tested, so the pieces invert
    // each other.
    return cube > kLabThreshold ? cube : (f - kLabOffset) / kLabSlope;
}

void XYZToLab(double x, double y, double z, float& l, float& a, float& b)
{
    // Each axis is divided by its reference white. The white itself gives f = 1 on each axis,
    // hence L* = 100 and a* = b* = 0.
    const double fx = LabCurve(x / kWhiteX);
    const double fy = LabCurve(y / kWhiteY);
    const double fz = LabCurve(z / kWhiteZ);
    l = static_cast<float>(116.0 * fy - 16.0);
    a = static_cast<float>(500.0 * (fx - fy));
    b = static_cast<float>(200.0 * (fy - fz));
}

} // namespace

Color Color::FromARGB(std::uint32_t argb)
{
    // Each byte is scaled to 0 to 1, with alpha taken from the top byte. Example: 0x80 gives about
    // 0.502.
    return Color(static_cast<float>((argb >> 16) & 0xFFu) * kChannelScale,
                 static_cast<float>((argb >> 8) & 0xFFu) * kChannelScale,
                 static_cast<float>(argb & 0xFFu) * kChannelScale,
                 static_cast<float>(argb >> 24) * kChannelScale);
}

std::int32_t Color::RoundChannel(float channel)
{
    // Computed in double, so the range test sees the scaled value. NaN fails both comparisons, and
    // since it is not above 0 it becomes 0.
    const double scaled = static_cast<double>(channel) * 255.0;
    // NaN and values far outside the channel range end clamped by ToARGB
    if (!(scaled > -1.0e9 && scaled < 1.0e9))
        return scaled > 0 ? 255 : 0;
    return Round(scaled);
}

std::uint32_t Color::ToARGB() const
{
    auto channel = [](float c) {
        const std::int32_t v = RoundChannel(c);
        // Example: 1.2 rounds to 306 and clamps to 255; -0.1 rounds to -26 and clamps to 0.
        return static_cast<std::uint32_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

String Color::ToString() const
{
    auto channel = [](float c) { return static_cast<int>(c * 255.0f); };
    return String::Format("0x%02x%02x%02x%02x", channel(a), channel(r), channel(g), channel(b));
}

void Color::FromString(const char* text)
{
    if (text == nullptr)
        return;
    // The prefix is skipped before the length is measured, so "0xFF" counts as 2 digits.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const std::size_t length = std::strlen(text);
    if (length != 2 && length != 6 && length != 8)
        return;
    for (std::size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return;
    // At most 8 hexadecimal digits, so the value fits 32 bits and strtoul's end pointer is not
    // needed.
    const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
    if (length == 2)
    {
        a = static_cast<float>(value & 0xFFu) * kChannelScale;
    }
    else if (length == 6)
    {
        // A 6-digit value has a zero top byte, so FromARGB alone would set alpha to 0; the saved
        // alpha is put back.
        const float alpha = a;
        *this = FromARGB(value);
        a = alpha;
    }
    else
    {
        *this = FromARGB(value);
    }
}

float Color::HueToRGB(float p, float q, float t)
{
    // t is wrapped once into 0 to 1; callers pass h plus or minus 1/3 with h in 0 to 1.
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

Color Color::FromHSL(float h, float s, float l)
{
    // With no saturation, all three channels equal the lightness and alpha is 1.
    if (s == 0.0f)
        return Color(l, l, l, 1.0f);
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    return Color(HueToRGB(p, q, h + 1.0f / 3.0f), HueToRGB(p, q, h), HueToRGB(p, q, h - 1.0f / 3.0f), 1.0f);
}

void Color::ToHSL(float& h, float& s, float& l) const
{
    const float maxC = std::fmax(r, std::fmax(g, b));
    const float minC = std::fmin(r, std::fmin(g, b));
    l = (maxC + minC) / 2.0f;
    const float d = maxC - minC;
    if (d == 0.0f)
    {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    // Example, pure red: max 1, min 0, l = 0.5, so the second form gives s = 1 / (2 - 1) = 1.
    s = l < 0.5f ? d / (maxC + minC) : d / (2.0f - maxC - minC);
    auto delta = [&](float c) { return ((maxC - c) / 6.0f + d / 2.0f) / d; };
    // Pure red gives delta(b) - delta(g) = 0, so its hue is 0.
    if (r == maxC)
        h = delta(b) - delta(g);
    else if (g == maxC)
        h = 1.0f / 3.0f + delta(r) - delta(b);
    else
        h = 2.0f / 3.0f + delta(g) - delta(r);
    // Loops bring the hue back into 0 to 1.
    while (h < 0.0f)
        h += 1.0f;
    while (h > 1.0f)
        h -= 1.0f;
}

void Color::ToXYZ(float& x, float& y, float& z) const
{
    // Linear channels are scaled to 0 to 100, matching the white point's scale.
    const double lr = Linearise(r) * 100.0;
    const double lg = Linearise(g) * 100.0;
    const double lb = Linearise(b) * 100.0;
    x = static_cast<float>(0.4124 * lr + 0.3576 * lg + 0.1805 * lb);
    y = static_cast<float>(0.2126 * lr + 0.7152 * lg + 0.0722 * lb);
    z = static_cast<float>(0.0193 * lr + 0.1192 * lg + 0.9505 * lb);
}

Color Color::FromXYZ(float x, float y, float z)
{
    const double vx = x / 100.0;
    const double vy = y / 100.0;
    const double vz = z / 100.0;
    // The inverse sRGB matrix; out-of-gamut results pass through Delinearise unclamped, and ToARGB
    // clamps them later.
    const double lr = 3.2406 * vx - 1.5372 * vy - 0.4986 * vz;
    const double lg = -0.9689 * vx + 1.8758 * vy + 0.0415 * vz;
    const double lb = 0.0557 * vx - 0.2040 * vy + 1.0570 * vz;
    return Color(static_cast<float>(Delinearise(lr)), static_cast<float>(Delinearise(lg)),
                 static_cast<float>(Delinearise(lb)), 1.0f);
}

Color Color::FromLab(float l, float a, float b)
{
    // Reverses XYZToLab's L*, a* and b* formulas to get fy, fx and fz, before LabCurveInverse and
    // the white point.
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return FromXYZ(static_cast<float>(LabCurveInverse(fx) * kWhiteX), static_cast<float>(LabCurveInverse(fy) * kWhiteY),
                   static_cast<float>(LabCurveInverse(fz) * kWhiteZ));
}

void Color::ToLab(float& l, float& a, float& b) const
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ToXYZ(x, y, z);
    XYZToLab(x, y, z, l, a, b);
    // The conversions must give this colour back (compared as 8-bit ARGB, alpha taken as 1).
    Color opaque(*this);
    opaque.a = 1.0f;
    const std::uint32_t expected = opaque.ToARGB();
    if (FromXYZ(x, y, z).ToARGB() != expected)
        LogAssertion(CTTypesAssertions::kSourcePath, CTTypesAssertions::kLineLabFromXYZMismatch);
    if (FromLab(l, a, b).ToARGB() != expected)
        LogAssertion(CTTypesAssertions::kSourcePath, CTTypesAssertions::kLineLabRoundTripMismatch);
}

float Color::DeltaE(const Color& colour, float l, float a, float b)
{
    float l1 = 0.0f, a1 = 0.0f, b1 = 0.0f;
    colour.ToLab(l1, a1, b1);
    const double dl = l1 - l, da = a1 - a, db = b1 - b;
    // Works in double, so large differences do not lose precision before the square root.
    return static_cast<float>(std::sqrt(dl * dl + da * da + db * db));
}

float Color::DeltaE(const Color& first, const Color& second)
{
    float l = 0.0f, a = 0.0f, b = 0.0f;
    second.ToLab(l, a, b);
    return DeltaE(first, l, a, b);
}

} // namespace QZ
