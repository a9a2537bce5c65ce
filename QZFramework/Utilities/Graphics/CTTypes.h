#pragma once
// The value types every drawing and layout operation passes around: points, rectangles (origin
// plus size, right and bottom edges exclusive), polylines (point lists with a line thickness, the
// input of the renderer's path operations) and colours with their HSL, CIE XYZ and CIE L*a*b*
// conversions. Plain values: no counting, no sharing; only the polyline has virtual operations,
// because it is an array.
//
// Coordinates are pixels of the drawing surface with y growing downwards. The double rectangle is
// the layout and clip type, the integer rectangle the pixel type, the float rectangle the text
// and list type.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace QZ {

namespace CTTypesAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Graphics/CTTypes";
constexpr int kLineSetPointAtIndex = 1350;     // SetPointAt: index at or beyond the count
constexpr int kLineInsertPolylineFailed = 1364; // InsertPolyline: the array refused the room
constexpr int kLineGetPointsNotContiguous = 1404;
constexpr int kLineLabFromXYZMismatch = 592;   // ToLab: the XYZ does not give the colour back
constexpr int kLineLabRoundTripMismatch = 595; // ToLab: the L*a*b* does not give the colour back
} // namespace CTTypesAssertions

// The smallest double step the framework's "empty" and "equal" tests use.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;

// Half away from zero, without range checks (x < 0: x - 0.5, else x + 0.5, then truncated).
inline std::int32_t Round(double value)
{
    return static_cast<std::int32_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

// floor(v) after adding v * 2^-52, so that a value a rounding step below a whole number counts as
// that whole number (the clip snapping of the renderer).
inline double FloorTolerant(double value)
{
    constexpr double kStep = 2.220446049250313e-16; // 2^-52
    if (value >= 0.0)
        return std::trunc(value + value * kStep);
    return std::trunc(value - (value * kStep + 1.0));
}

template <class T>
struct PointT
{
    T x;
    T y;

    constexpr PointT()
        : x(0)
        , y(0)
    {
    }
    constexpr PointT(T px, T py)
        : x(px)
        , y(py)
    {
    }

    bool operator==(const PointT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const PointT& other) const { return !(*this == other); }
    PointT operator+(const PointT& other) const { return PointT(x + other.x, y + other.y); }
    PointT operator-(const PointT& other) const { return PointT(x - other.x, y - other.y); }
    PointT operator-() const { return PointT(-x, -y); }
    PointT& operator+=(const PointT& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }

    // True when either coordinate differs by 1.1920929e-6 or more (the renderer's test for a
    // scale other than 1 by 1).
    bool Differs(const PointT& other) const
    {
        return std::fabs(static_cast<double>(x) - other.x) >= 1.1920929e-6 ||
               std::fabs(static_cast<double>(y) - other.y) >= 1.1920929e-6;
    }

    // Each coordinate rounded half away from zero; the type stays the same.
    void RoundInPlace()
    {
        x = static_cast<T>(std::trunc(x < 0 ? x - 0.5 : x + 0.5));
        y = static_cast<T>(std::trunc(y < 0 ? y - 0.5 : y + 0.5));
    }
};

// Double points are equal when both coordinates differ by less than 2.220446049250313e-15.
template <>
inline bool PointT<double>::operator==(const PointT<double>& other) const
{
    return std::fabs(x - other.x) < 2.220446049250313e-15 && std::fabs(y - other.y) < 2.220446049250313e-15;
}

// A double point to an integer point, each axis through RoundToInt.
inline PointT<int> RoundPoint(const PointT<double>& point)
{
    return PointT<int>(RoundToInt(point.x), RoundToInt(point.y));
}

template <class T>
struct RectT
{
    T x;
    T y;
    T width;
    T height;

    constexpr RectT()
        : x(0)
        , y(0)
        , width(0)
        , height(0)
    {
    }
    constexpr RectT(T px, T py, T w, T h)
        : x(px)
        , y(py)
        , width(w)
        , height(h)
    {
    }

    bool operator==(const RectT& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const RectT& other) const { return !(*this == other); }

    T GetRight() const { return x + width; }
    T GetBottom() const { return y + height; }
    PointT<T> GetPosition() const { return PointT<T>(x, y); }
    PointT<T> GetSize() const { return PointT<T>(width, height); }

    // Width or height not above the double epsilon (for integers: not above 0).
    bool IsEmpty() const
    {
        return !(static_cast<double>(width) > kDoubleEpsilon) || !(static_cast<double>(height) > kDoubleEpsilon);
    }

    // out = a ∩ b, written even when empty (its width or height may then be 0 or negative);
    // true when out is not empty.
    static bool GetIntersection(const RectT& a, const RectT& b, RectT& out)
    {
        const T left = a.x > b.x ? a.x : b.x;
        const T top = a.y > b.y ? a.y : b.y;
        const T right = a.GetRight() < b.GetRight() ? a.GetRight() : b.GetRight();
        const T bottom = a.GetBottom() < b.GetBottom() ? a.GetBottom() : b.GetBottom();
        out = RectT(left, top, right - left, bottom - top);
        return !out.IsEmpty();
    }
    bool Intersect(const RectT& other) { return GetIntersection(*this, other, *this); }

    // Rectangles that only touch do not intersect.
    bool Intersects(const RectT& other) const
    {
        return x < other.GetRight() && y < other.GetBottom() && other.x < GetRight() && other.y < GetBottom();
    }

    bool Contains(const PointT<T>& point) const
    {
        return point.x >= x && point.y >= y && point.x < GetRight() && point.y < GetBottom();
    }

    // A negative width or height becomes positive; the origin moves left or up by it.
    void Normalize()
    {
        if (width < 0)
        {
            x += width;
            width = -width;
        }
        if (height < 0)
        {
            y += height;
            height = -height;
        }
    }

    void Offset(T dx, T dy)
    {
        x += dx;
        y += dy;
    }

    static RectT FromEdges(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        return RectT(static_cast<T>(left), static_cast<T>(top), static_cast<T>(right - left),
                     static_cast<T>(bottom - top));
    }
};

// The unit point and the zero point and rectangle of each coordinate type. An operation that must
// answer an empty rectangle answers a copy of the zero rectangle of its type.
template <class T>
inline constexpr PointT<T> kUnitPoint{1, 1};
template <class T>
inline constexpr PointT<T> kZeroPoint{0, 0};
template <class T>
inline constexpr RectT<T> kZeroRect{0, 0, 0, 0};

// A list of points with a line thickness: the input of the renderer's path operations. Every
// change marks the polyline modified, which the renderer's path cache reads (TakeModified) to
// know that a path it built from the points is stale. The polyline's handle (GetHandle) is its
// identity as the path cache's key: unique per polyline object of the process.
template <class T>
class PolylineT : public Array<PointT<T>>
{
public:
    using Point = PointT<T>;
    using Base = Array<Point>;

    PolylineT()
        : mHandle(NewHandle())
    {
    }
    // A copy has the points but an identity of its own.
    PolylineT(const PolylineT& other)
        : Base(other)
        , mThickness(other.mThickness)
        , mHandle(NewHandle())
    {
    }
    PolylineT& operator=(const PolylineT& other)
    {
        Base::operator=(other);
        mThickness = other.mThickness;
        mModified = true;
        return *this;
    }
    ~PolylineT() override = default;

    // Empties the polyline and resets the thickness to 1: 0, or kResultFailed when the array
    // could not be emptied.
    QZRESULT Clear() override
    {
        mModified = true;
        mThickness = 1.0f;
        return Base::SetCount(0) == 0 ? kResultOk : kResultFailed;
    }
    QZRESULT InsertAt(std::uint32_t index, const Point& value) override
    {
        mModified = true;
        return Base::InsertAt(index, value);
    }
    QZRESULT RemoveAt(std::uint32_t index, Point& out) override
    {
        mModified = true;
        return Base::RemoveAt(index, out);
    }
    QZRESULT SetCount(std::uint32_t count) override
    {
        mModified = true;
        return Base::SetCount(count);
    }
    QZRESULT InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        mModified = true;
        return Base::InsertItems(index, count);
    }
    QZRESULT RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        mModified = true;
        return Base::RemoveItems(index, count);
    }

    // Flags bit 0: drop the point when the last point lies in the same unit cell
    // ([point - 0.5, point + 0.5) on both axes).
    void AddPoint(const Point& point, std::uint32_t flags)
    {
        const std::uint32_t count = this->GetCount();
        if ((flags & 1u) != 0 && count > 0)
        {
            const Point& last = this->GetAt(count - 1);
            if (last.x >= point.x - 0.5 && last.x < point.x + 0.5 && last.y >= point.y - 0.5 &&
                last.y < point.y + 0.5)
                return;
        }
        Base::InsertAt(count, point);
        mModified = true;
    }

    // Appends a copy of the first point; an empty polyline stays empty.
    void Close()
    {
        if (this->GetCount() == 0)
            return;
        const Point first = this->GetAt(0);
        AddPoint(first, 0);
    }

    // An index at or beyond the count asserts and changes nothing.
    void SetPointAt(std::uint32_t index, const Point& point)
    {
        if (index >= this->GetCount())
        {
            LogAssertion(CTTypesAssertions::kSourcePath, CTTypesAssertions::kLineSetPointAtIndex);
            return;
        }
        this->GetAt(index) = point;
        mModified = true;
    }

    // Inserts other's points, each moved by offset, at index (negative: at the end).
    void InsertPolyline(std::int32_t index, const PolylineT& other, const Point& offset)
    {
        const std::uint32_t at = index < 0 ? this->GetCount() : static_cast<std::uint32_t>(index);
        const std::uint32_t count = other.GetCount();
        if (InsertItems(at, count) < 0)
        {
            LogAssertion(CTTypesAssertions::kSourcePath, CTTypesAssertions::kLineInsertPolylineFailed);
            return;
        }
        const Point* source = other.GetData();
        Point* target = this->GetData();
        for (std::uint32_t i = 0; i < count; ++i)
            target[at + i] = source[i] + offset;
    }

    // Adds delta to every point from fromIndex to the end, last point first.
    void Offset(const Point& delta, std::uint32_t fromIndex)
    {
        Point* points = this->GetData();
        for (std::uint32_t i = this->GetCount(); i > fromIndex; --i)
            points[i - 1] += delta;
        if (this->GetCount() > fromIndex)
            mModified = true;
    }

    // The smallest rectangle of the points (no +1); (0, 0, 0, 0) when empty.
    RectT<T> GetBounds() const
    {
        const std::uint32_t count = this->GetCount();
        if (count == 0)
            return kZeroRect<T>;
        const Point* points = this->GetData();
        T minX = points[0].x, minY = points[0].y, maxX = points[0].x, maxY = points[0].y;
        for (std::uint32_t i = 1; i < count; ++i)
        {
            minX = points[i].x < minX ? points[i].x : minX;
            minY = points[i].y < minY ? points[i].y : minY;
            maxX = points[i].x > maxX ? points[i].x : maxX;
            maxY = points[i].y > maxY ? points[i].y : maxY;
        }
        return RectT<T>(minX, minY, maxX - minX, maxY - minY);
    }

    // Appends seven points of the quadratic curve from start toward end, bent toward control
    // (16.16 fixed point; the first point is start + 0.5, the end point itself is not added).
    void AddQuadraticCurve(const Point& start, const Point& end, const Point& control);

    // Appends the closed outline of a rounded rectangle (right and bottom pixel rows inside).
    void AddRoundedRectangle(const RectT<T>& rectangle, T radius);

    // Appends to destination this polyline's points, last first, mirrored at value on the x axis
    // (axis 0) or the y axis (any other axis). This polyline is unchanged.
    void AppendMirrored(PolylineT& destination, int axis, T value) const
    {
        for (std::uint32_t i = this->GetCount(); i > 0; --i)
        {
            Point copy = this->GetAt(i - 1);
            if (axis == 0)
                copy.x = 2 * value - copy.x;
            else
                copy.y = 2 * value - copy.y;
            destination.AddPoint(copy, 0);
        }
    }

    // The first point's address. Needs two points: element access throws std::out_of_range
    // otherwise; asserts when element 1 is not directly after element 0.
    const Point* GetPoints() const
    {
        const Point* first = &this->GetAt(0);
        const Point* second = &this->GetAt(1);
        if (second != first + 1)
            LogAssertion(CTTypesAssertions::kSourcePath, CTTypesAssertions::kLineGetPointsNotContiguous);
        return first;
    }

    float GetThickness() const { return mThickness; }
    void SetThickness(float thickness)
    {
        if (thickness != mThickness)
        {
            mThickness = thickness;
            mModified = true;
        }
    }
    // Returns whether the polyline changed since the last call, and clears the mark.
    bool TakeModified()
    {
        const bool modified = mModified;
        mModified = false;
        return modified;
    }
    std::int32_t GetHandle() const { return mHandle; }

private:
    // Handles step by 16 so that the path cache's bucket bits (4 to 11) spread consecutive
    // polylines over its buckets.
    static std::int32_t NewHandle()
    {
        static std::atomic<std::uint32_t> next{1};
        return static_cast<std::int32_t>(next.fetch_add(1, std::memory_order_relaxed) << 4);
    }

    float mThickness = 1.0f;
    bool mModified = true;
    std::int32_t mHandle;
};

// A colour of four float channels, each nominally 0 to 1. Conversions that make a colour set the
// alpha to 1 unless they read one.
struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float red, float green, float blue, float alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }

    bool operator==(const Color& other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
    bool operator!=(const Color& other) const { return !(*this == other); }

    static Color FromARGB(std::uint32_t argb);
    static Color FromARGB(const std::uint32_t* argb) { return FromARGB(*argb); }
    // Each channel times 255 rounded half away from zero, clamped to 0..255.
    std::uint32_t ToARGB() const;
    static std::int32_t RoundChannel(float channel);
    // "0x%02x%02x%02x%02x" of alpha, red, green, blue, each channel times 255 truncated (not
    // rounded, not clamped: a channel of 1.2 prints as 132).
    String ToString() const;
    // Hexadecimal text after an optional "0x": 2 digits set the alpha, 6 the red, green and blue,
    // 8 all four; any other length, or a character that is no hexadecimal digit, changes nothing.
    void FromString(const char* text);

    static Color FromHSL(float hue, float saturation, float lightness);
    void ToHSL(float& hue, float& saturation, float& lightness) const;
    static float HueToRGB(float p, float q, float t);

    // CIE XYZ on the 0..100 scale through the sRGB D65 matrix; not clamped.
    static Color FromXYZ(float x, float y, float z);
    void ToXYZ(float& x, float& y, float& z) const;
    static Color FromLab(float l, float a, float b);
    void ToLab(float& l, float& a, float& b) const;
    // The CIE 1976 colour difference: the Euclidean distance of the L*a*b* triples.
    static float DeltaE(const Color& first, const Color& second);
    static float DeltaE(const Color& colour, float l, float a, float b);
};

template <class T>
void PolylineT<T>::AddQuadraticCurve(const Point& start, const Point& end, const Point& control)
{
    const double bx = std::trunc(static_cast<double>(start.x < end.x ? start.x : end.x));
    const double by = std::trunc(static_cast<double>(start.y < end.y ? start.y : end.y));
    const std::uint32_t firstNew = this->GetCount();
    auto fixed = [](double v, double base) { return static_cast<std::int32_t>(std::trunc((v - base) * 65536.0)); };
    const std::int32_t x0 = fixed(start.x, bx), x1 = fixed(end.x, bx), x2 = fixed(control.x, bx);
    const std::int32_t y0 = fixed(start.y, by), y1 = fixed(end.y, by), y2 = fixed(control.y, by);
    std::int32_t dx = x2 - x1;
    std::int32_t dy = y2 - y1;
    const std::int32_t cx = x2 - x0;
    const std::int32_t cy = y2 - y0;
    std::int32_t ex = cx - (cx >> 7) - (cx >> 15) - (cx >> 22) + (dx >> 3);
    std::int32_t ey = cy - (cy >> 7) - (cy >> 15) - (cy >> 22) + (dy >> 3);
    const std::int32_t ux = x0 - dx + 0x8000;
    const std::int32_t uy = y0 - dy + 0x8000;
    constexpr double kFixedOne = 1.0 / 65536.0;
    for (int i = 0; i < 7; ++i)
    {
        AddPoint(Point(static_cast<T>((ux + dx) * kFixedOne), static_cast<T>((uy + dy) * kFixedOne)), 1);
        ex -= dx >> 2;
        ey -= dy >> 2;
        dx += ex >> 2;
        dy += ey >> 2;
    }
    Offset(Point(static_cast<T>(bx), static_cast<T>(by)), firstNew);
}

template <class T>
void PolylineT<T>::AddRoundedRectangle(const RectT<T>& rectangle, T r)
{
    const T left = rectangle.x;
    const T top = rectangle.y;
    const T right = rectangle.x + rectangle.width - 1;
    const T bottom = rectangle.y + rectangle.height - 1;
    AddQuadraticCurve(Point(left, top + r), Point(left + r, top), Point(left, top));
    AddQuadraticCurve(Point(right - r, top), Point(right, top + r), Point(right, top));
    AddQuadraticCurve(Point(right, bottom - r), Point(right - r, bottom), Point(right, bottom));
    AddQuadraticCurve(Point(left + r, bottom), Point(left, bottom - r), Point(left, bottom));
    Close();
}

extern template class PolylineT<float>;
extern template class PolylineT<double>;
extern template class Array<PointT<float>>;
extern template class Array<PointT<double>>;
extern template class Array<RectT<int>>;
extern template class Array<RectT<float>>;

} // namespace QZ
