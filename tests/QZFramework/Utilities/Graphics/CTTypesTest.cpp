/*
 * Tests the geometry and colour value types: PointT equality tolerance and rounding, RectT edge
 * and emptiness rules, PolylineT building, editing, change tracking and curve generation, and
 * Color conversions to and from ARGB words, hex text, HSL, XYZ and Lab. Most tests are tables of
 * input and expected output, with each row labelled in its failure message. Reports from the code
 * under test are caught by AssertionRecorder and matched against kCTTypes. The colour reference
 * tables were computed outside this code.
 */
#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using QZ::Color;
using QZ::PointT;
using QZ::PolylineT;
using QZ::RectT;

constexpr const char* kCTTypes = "QZFramework/Utilities/Graphics/CTTypes";

TEST(CTTypesPoint, EqualityRoundingAndScaleTest)
{
    // Equality allows a small tolerance: points 1e-15 apart compare equal, 3e-15 apart do not, so
    // the threshold lies between those two values.
    EXPECT_TRUE(PointT<double>(1.0, 2.0) == PointT<double>(1.0 + 1e-15, 2.0 - 1e-15));
    EXPECT_FALSE(PointT<double>(1.0, 2.0) == PointT<double>(1.0 + 3e-15, 2.0));

    // Differs on float uses a looser tolerance: 1e-6 off counts as the same, 2.5e-6 off counts as
    // different.
    EXPECT_FALSE(QZ::kUnitPoint<float>.Differs(PointT<float>(1.000001f, 1.0f)));
    EXPECT_TRUE(QZ::kUnitPoint<float>.Differs(PointT<float>(1.0f, 1.0000025f)));

    const struct
    {
        double in, out;
    } rounding[] = {{2.5, 3.0}, {-2.5, -3.0}, {2.49, 2.0}, {-0.4, 0.0}, {-0.5, -1.0}};
    for (const auto& c : rounding)
    {
        PointT<double> p(c.in, -c.in);
        p.RoundInPlace();
        EXPECT_EQ(p.x, c.out) << c.in;
        EXPECT_EQ(p.y, -c.out) << c.in;
        EXPECT_EQ(QZ::RoundPoint(PointT<double>(c.in, 0.0)).x, static_cast<int>(c.out)) << c.in;
    }
}

TEST(CTTypesRect, EdgesAreExclusive)
{
    const RectT<double> a(0, 0, 10, 10), b(10, 0, 10, 10);
    // b starts exactly at a's right edge, x 10, so the two share no area.
    EXPECT_FALSE(a.Intersects(b));
    RectT<double> out;
    EXPECT_FALSE(RectT<double>::GetIntersection(a, b, out));
    EXPECT_EQ(out, RectT<double>(10, 0, 0, 10)); // written even when empty

    // Emptiness has a tolerance too: a width of 1e-17 counts as empty but 1e-15 does not.
    EXPECT_TRUE(RectT<double>(0, 0, 1e-17, 5).IsEmpty());
    EXPECT_FALSE(RectT<double>(0, 0, 1e-15, 5).IsEmpty());
    EXPECT_TRUE(RectT<int>(0, 0, 0, 5).IsEmpty());

    RectT<double> c(5, 5, 10, 10);
    // Intersect shrinks c in place to the overlap. x runs from 5 to min(15, 8) = 8, giving width
    // 3, while y keeps 5..15 because it lies inside 0..20.
    EXPECT_TRUE(c.Intersect(RectT<double>(0, 0, 8, 20)));
    EXPECT_EQ(c, RectT<double>(5, 5, 3, 10));

    RectT<double> negative(10, 20, -4, -6);
    // Normalize flips negative extents: x 10 with width -4 becomes x 6 with width 4, and y 20 with
    // height -6 becomes y 14 with height 6.
    negative.Normalize();
    EXPECT_EQ(negative, RectT<double>(6, 14, 4, 6));

    // FromEdges takes left, top, right and bottom: width 11 - 1 = 10, height 7 - 2 = 5.
    EXPECT_EQ(RectT<int>::FromEdges(1, 2, 11, 7), RectT<int>(1, 2, 10, 5));
    EXPECT_EQ(RectT<int>(1, 2, 10, 5).GetSize(), PointT<int>(10, 5));
}

TEST(CTTypesPolyline, AddPointMergesPointsOfOneCell)
{
    // With the flag set, a point merges into the previous one when both coordinates fall in the
    // half-open window from point - 0.5 up to point + 0.5. In the first row, 10.6 lies inside
    // 9.7..10.7, so one point remains.
    const struct
    {
        PointT<double> last, point;
        std::uint32_t flags;
        unsigned count;
    } cases[] = {
        {{10.6, 5.3}, {10.2, 5.0}, 1, 1},
        {{10.7, 5.3}, {10.2, 5.0}, 1, 2}, // 10.7 is not below 10.2 + 0.5
        {{9.7, 5.0}, {10.2, 5.0}, 1, 1},  // 9.7 is at point - 0.5: inside
        {{10.6, 5.3}, {10.2, 5.0}, 0, 2}, // no merging without the flag
    };
    for (const auto& c : cases)
    {
        PolylineT<double> line;
        line.AddPoint(c.last, 0);
        line.AddPoint(c.point, c.flags);
        EXPECT_EQ(line.GetCount(), c.count) << c.last.x << " then " << c.point.x;
    }
}

TEST(CTTypesPolyline, ModifiedMarkAndThickness)
{
    PolylineT<float> line;
    EXPECT_TRUE(line.TakeModified()); // a new polyline counts as changed
    EXPECT_FALSE(line.TakeModified());

    line.SetThickness(1.0f);
    EXPECT_FALSE(line.TakeModified()); // the same thickness is no change
    line.SetThickness(3.0f);
    EXPECT_TRUE(line.TakeModified());

    line.Close();
    EXPECT_EQ(line.GetCount(), 0u); // an empty polyline stays empty
    EXPECT_EQ(line.GetBounds(), (RectT<float>(0, 0, 0, 0)));

    line.AddPoint({1, 2}, 0);
    line.AddPoint({5, -1}, 0);
    EXPECT_TRUE(line.TakeModified());
    // Closing repeats the first point at the end, so two points become three, with the last equal
    // to (1,2).
    line.Close();
    EXPECT_EQ(line.GetCount(), 3u);
    EXPECT_EQ(line.GetAt(2), (PointT<float>(1, 2)));
    // The bounds of (1,2) and (5,-1) run from x 1 to 5 and y -1 to 2, giving 4 x 3.
    EXPECT_EQ(line.GetBounds(), (RectT<float>(1, -1, 4, 3)));

    // Clear empties the points and also restores the thickness to 1.
    EXPECT_EQ(line.Clear(), QZ::kResultOk);
    EXPECT_EQ(line.GetThickness(), 1.0f);
    EXPECT_TRUE(line.TakeModified());

    // every array change marks it
    line.InsertItems(0, 2);
    EXPECT_TRUE(line.TakeModified());
    line.RemoveItems(0, 1);
    EXPECT_TRUE(line.TakeModified());
    line.Offset({1, 1}, 0);
    EXPECT_TRUE(line.TakeModified());
}

TEST(CTTypesPolyline, EditingOperations)
{
    QZTest::AssertionRecorder asserts;
    PolylineT<float> line;
    line.AddPoint({0, 0}, 0);
    line.AddPoint({10, 0}, 0);

    // Index 2 is one past the end of a two-point line: the report fires and nothing is appended.
    line.SetPointAt(2, {9, 9});
    EXPECT_TRUE(asserts.Fired(kCTTypes, 1350));
    EXPECT_EQ(line.GetCount(), 2u);
    line.SetPointAt(1, {10, 5});
    EXPECT_EQ(line.GetAt(1), (PointT<float>(10, 5)));

    PolylineT<float> other;
    other.AddPoint({1, 1}, 0);
    other.AddPoint({2, 2}, 0);
    // InsertPolyline shifts the inserted points by the given offset. Inserting at 1 puts (101,201)
    // and (102,202) between the two existing points, and index -1 appends at the end.
    line.InsertPolyline(1, other, {100, 200});
    line.InsertPolyline(-1, other, {0, 0});
    const PointT<float> expected[] = {{0, 0}, {101, 201}, {102, 202}, {10, 5}, {1, 1}, {2, 2}};
    ASSERT_EQ(line.GetCount(), 6u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(line.GetAt(i), expected[i]) << i;

    // With start index 4, Offset moves only points from index 4 on: index 3 stays (10,5) and index
    // 4 goes from (1,1) to (2,0).
    line.Offset({1, -1}, 4);
    EXPECT_EQ(line.GetAt(3), (PointT<float>(10, 5)));
    EXPECT_EQ(line.GetAt(4), (PointT<float>(2, 0)));

    PolylineT<float> mirrored;
    // AppendMirrored reflects about the given value, on x for axis 0 and on y for axis 1, and
    // appends in reverse order. Around x 5, (1,1) and (2,2) become (8,2) and (9,1); around y 0
    // they become (2,-2) and (1,-1).
    other.AppendMirrored(mirrored, 0, 5.0f);
    other.AppendMirrored(mirrored, 1, 0.0f);
    const PointT<float> mirroredExpected[] = {{8, 2}, {9, 1}, {2, -2}, {1, -1}};
    ASSERT_EQ(mirrored.GetCount(), 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(mirrored.GetAt(i), mirroredExpected[i]) << i;

    // GetPoints returns GetData's pointer for a line of several points. A single-point line must
    // throw out_of_range instead, without raising the report checked below.
    EXPECT_EQ(line.GetPoints(), line.GetData());
    PolylineT<float> single;
    single.AddPoint({1, 1}, 0);
    EXPECT_THROW(single.GetPoints(), std::out_of_range);
    EXPECT_FALSE(asserts.Fired(kCTTypes, 1404));
}

TEST(CTTypesPolyline, HandlesAreUniquePerObject)
{
    PolylineT<float> a;
    PolylineT<float> b(a);
    PolylineT<float> c;
    // A copy gets a fresh handle rather than sharing its source's.
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    EXPECT_NE(a.GetHandle(), c.GetHandle());
    EXPECT_NE((a.GetHandle() >> 4) & 255, (c.GetHandle() >> 4) & 255); // consecutive ones spread over buckets
}

TEST(CTTypesPolyline, QuadraticCurveFollowsTheFixedPointSteps)
{
    PolylineT<double> line;
    line.AddPoint({-3, -3}, 0);
    // Seven points are appended after the (-3,-3) already there, and each must land within 0.0015
    // of the table.
    line.AddQuadraticCurve({0, 10}, {10, 0}, {0, 0});
    const PointT<double> expected[] = {{0.5, 10.5},     {0.812, 8.020},  {1.730, 5.694}, {3.197, 3.669},
                                       {5.119, 2.071}, {7.378, 1.000}, {9.832, 0.522}};
    ASSERT_EQ(line.GetCount(), 8u);
    for (unsigned i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(line.GetAt(i + 1).x, expected[i].x, 0.0015) << i;
        EXPECT_NEAR(line.GetAt(i + 1).y, expected[i].y, 0.0015) << i;
    }

    // the base point moves the curve back: the same curve 100 pixels further right and down
    PolylineT<double> moved;
    // With no point before it, the same curve shifted by 100 fills indices 0 to 6, each x exactly
    // 100 past the first line's matching point.
    moved.AddQuadraticCurve({100, 110}, {110, 100}, {100, 100});
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_NEAR(moved.GetAt(i).x, line.GetAt(i + 1).x + 100, 1e-9) << i;
}

TEST(CTTypesPolyline, RoundedRectangleIsFourClosedCorners)
{
    PolylineT<float> line;
    // For a 21 x 11 rectangle with radius 5, the outline starts at (0.5, 5.5), half a unit in from
    // the left edge and the radius down. It must stay within 20.6 and 10.6 on the right and
    // bottom.
    line.AddRoundedRectangle(RectT<float>(0, 0, 21, 11), 5);
    ASSERT_GE(line.GetCount(), 5u);
    EXPECT_EQ(line.GetAt(0), line.GetAt(line.GetCount() - 1)); // closed
    EXPECT_EQ(line.GetAt(0), (PointT<float>(0.5f, 5.5f)));
    const RectT<float> bounds = line.GetBounds();
    EXPECT_GE(bounds.x, 0.0f);
    EXPECT_LE(bounds.GetRight(), 20.6f); // the right pixel column is 20
    EXPECT_LE(bounds.GetBottom(), 10.6f);
}

TEST(CTTypesColor, ARGBConversionsRoundAndClamp)
{
    // 0x80FF4000 splits into alpha 128, red 255, green 64 and blue 0, each divided by 255, and
    // converts back exactly.
    const Color c = Color::FromARGB(0x80FF4000u);
    EXPECT_NEAR(c.a, 128 / 255.0, 1e-6);
    EXPECT_NEAR(c.r, 1.0, 1e-6);
    EXPECT_NEAR(c.g, 64 / 255.0, 1e-6);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.ToARGB(), 0x80FF4000u);
    const std::uint32_t word = 0x12345678u;
    // The pointer overload reads a whole 32-bit word and round-trips it unchanged.
    EXPECT_EQ(Color::FromARGB(&word).ToARGB(), word);

    // ToARGB clamps each channel to 0..1 first, so red 1.2 gives 0xFF and green -0.3 gives 0x00.
    const Color over(1.2f, -0.3f, 0.5f, 1.0f);
    EXPECT_EQ(over.ToARGB(), 0xFFFF0080u); // 0.5 * 255 = 127.5 rounds up
    EXPECT_EQ(std::string(over.ToString().GetCString()), "0xff132ffffffb47f"); // not clamped
    EXPECT_EQ(std::string(Color(1.2f, 0, 0, 1).ToString().GetCString()), "0xff1320000");
    // An in-range colour prints as eight hex digits after 0x.
    EXPECT_EQ(std::string(Color::FromARGB(0x01020304u).ToString().GetCString()), "0x01020304");
}

TEST(CTTypesColor, FromStringReadsByLength)
{
    // The start colour converts to 0x804080BF, since 0.25 x 255 = 63.75 rounds to 0x40 and 0.75 x
    // 255 = 191.25 to 0xBF.
    const Color start(0.25f, 0.5f, 0.75f, 0.5f);
    const struct
    {
        const char* text;
        std::uint32_t argb; // expected afterwards
    } cases[] = {
        {"0xFF000080", 0xFF000080u}, {"0X40", 0x404080BFu}, {"FF", 0xFF4080BFu},       {"123456", 0x80123456u},
        {"0x12345", 0x804080BFu},    {"", 0x804080BFu},     {"0xGG0000", 0x804080BFu}, {nullptr, 0x804080BFu},
    };
    for (const auto& c : cases)
    {
        Color colour = start;
        colour.FromString(c.text);
        EXPECT_EQ(colour.ToARGB(), c.argb) << (c.text ? c.text : "(null)");
    }
    Color blue;
    blue.FromString("0xFF000080");
    // 0x80 divided by 255 is about 0.502.
    EXPECT_NEAR(blue.b, 0.502, 0.001);
}

// Reference values from Python's colorsys (hls_to_rgb and rgb_to_hls).
TEST(CTTypesColor, HSLMatchesIndependentReference)
{
    const struct
    {
        float h, s, l, r, g, b;
    } toRGB[] = {
        {0.000000000f, 0.000000000f, 0.000000000f, 0.000000000f, 0.000000000f, 0.000000000f},
        {0.000000000f, 1.000000000f, 0.500000000f, 1.000000000f, 0.000000000f, 0.000000000f},
        {0.333333333f, 1.000000000f, 0.500000000f, 0.000000000f, 1.000000000f, 0.000000000f},
        {0.666666667f, 1.000000000f, 0.500000000f, 0.000000000f, 0.000000000f, 1.000000000f},
        {0.100000000f, 0.400000000f, 0.300000000f, 0.420000000f, 0.324000000f, 0.180000000f},
        {0.550000000f, 0.800000000f, 0.700000000f, 0.460000000f, 0.796000000f, 0.940000000f},
        {0.900000000f, 0.250000000f, 0.600000000f, 0.700000000f, 0.500000000f, 0.620000000f},
        {0.750000000f, 1.000000000f, 0.250000000f, 0.250000000f, 0.000000000f, 0.500000000f},
        {0.500000000f, 0.000000000f, 0.420000000f, 0.420000000f, 0.420000000f, 0.420000000f},
    };
    for (const auto& c : toRGB)
    {
        // Alpha is expected to come out as 1 for every row. A saturation of 0 gives grey at the
        // lightness whatever the hue, as the last row shows.
        const Color colour = Color::FromHSL(c.h, c.s, c.l);
        EXPECT_NEAR(colour.r, c.r, 1e-5) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(colour.g, c.g, 1e-5) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(colour.b, c.b, 1e-5) << c.h << " " << c.s << " " << c.l;
        EXPECT_EQ(colour.a, 1.0f);
    }
    const struct
    {
        float r, g, b, h, s, l;
    } toHSL[] = {
        {1.000000000f, 0.000000000f, 0.000000000f, 0.000000000f, 1.000000000f, 0.500000000f},
        {0.000000000f, 1.000000000f, 0.000000000f, 0.333333333f, 1.000000000f, 0.500000000f},
        {0.000000000f, 0.000000000f, 1.000000000f, 0.666666667f, 1.000000000f, 0.500000000f},
        {0.200000000f, 0.400000000f, 0.600000000f, 0.583333333f, 0.500000000f, 0.400000000f},
        {0.900000000f, 0.100000000f, 0.500000000f, 0.916666667f, 0.800000000f, 0.500000000f},
        {0.500000000f, 0.500000000f, 0.500000000f, 0.000000000f, 0.000000000f, 0.500000000f},
        {0.800000000f, 0.700000000f, 0.100000000f, 0.142857143f, 0.777777778f, 0.450000000f},
        {0.100000000f, 0.900000000f, 0.800000000f, 0.479166667f, 0.800000000f, 0.500000000f},
        {0.950000000f, 0.200000000f, 0.100000000f, 0.019607843f, 0.894736842f, 0.525000000f},
    };
    for (const auto& c : toHSL)
    {
        // The outputs start at -1, so a ToHSL that leaves one of them unwritten fails its check.
        float h = -1, s = -1, l = -1;
        Color(c.r, c.g, c.b, 1.0f).ToHSL(h, s, l);
        EXPECT_NEAR(h, c.h, 1e-5) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-5) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(l, c.l, 1e-5) << c.r << " " << c.g << " " << c.b;
    }
}

// Reference values computed apart from the code (sRGB curve, the D65 matrix and the CIE 1976
// formulas with the reference white 94.811, 100, 107.304).
TEST(CTTypesColor, XYZAndLabMatchIndependentReference)
{
    QZTest::AssertionRecorder asserts;
    const struct
    {
        float r, g, b, x, y, z, l, la, lb;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 95.050000f, 100.000000f, 108.900000f, 100.000000f, 0.419782f, -0.986699f},
        {1.0f, 0.0f, 0.0f, 41.240000f, 21.260000f, 1.930000f, 53.232882f, 80.423121f, 66.965528f},
        {0.0f, 0.5f, 0.0f, 7.654111f, 15.308222f, 2.551370f, 46.053494f, -51.374986f, 49.478012f},
        {0.2f, 0.4f, 0.6f, 11.866381f, 12.506457f, 31.925554f, 42.009986f, 0.062429f, -33.500072f},
        {0.9f, 0.1f, 0.5f, 36.694742f, 19.002595f, 21.983788f, 50.690242f, 76.919691f, -2.920009f},
        {0.01f, 0.02f, 0.03f, 0.129187f, 0.143932f, 0.240650f, 1.300125f, -0.298794f, -1.251178f},
        {0.5f, 0.5f, 0.5f, 20.344610f, 21.404114f, 23.309080f, 53.388965f, 0.251105f, -0.590225f},
    };
    for (const auto& c : cases)
    {
        // White's a and b come out nonzero because its XYZ (95.05, 100, 108.9) differs from the
        // reference white the conversion uses.
        const Color colour(c.r, c.g, c.b, 1.0f);
        float x = 0, y = 0, z = 0, l = 0, a = 0, b = 0;
        colour.ToXYZ(x, y, z);
        EXPECT_NEAR(x, c.x, 2e-4) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(y, c.y, 2e-4);
        EXPECT_NEAR(z, c.z, 2e-4);
        colour.ToLab(l, a, b);
        EXPECT_NEAR(l, c.l, 2e-4) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(a, c.la, 2e-4);
        EXPECT_NEAR(b, c.lb, 2e-4);

        const Color back = Color::FromLab(c.l, c.la, c.lb);
        // the two matrices are given to four digits, so they are inverses only to about 1e-4
        EXPECT_NEAR(back.r, c.r, 1e-3);
        EXPECT_NEAR(back.g, c.g, 1e-3);
        EXPECT_NEAR(back.b, c.b, 1e-3);
        EXPECT_EQ(back.a, 1.0f);
    }
    // DeltaE is expected to be the plain Euclidean distance between the two Lab triples, here red
    // against (0.2, 0.4, 0.6) from the table.
    EXPECT_NEAR(Color::DeltaE(Color(1, 0, 0, 1), Color(0.2f, 0.4f, 0.6f, 1)),
                std::sqrt((53.232882 - 42.009986) * (53.232882 - 42.009986) + (80.423121 - 0.062429) * (80.423121 - 0.062429) +
                          (66.965528 + 33.500072) * (66.965528 + 33.500072)),
                1e-3);
    // The overload that takes a Lab triple gives about 0 against the colour's own Lab values.
    EXPECT_NEAR(Color::DeltaE(Color(0.5f, 0.5f, 0.5f, 1), 53.388965f, 0.251105f, -0.590225f), 0.0, 1e-3);

    // every 8-bit colour of a coarse grid, translucent ones too, converts there and back silently
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
            {
                float l = 0, la = 0, lb = 0;
                // Alpha 0x80 in every word covers translucent colours. Steps of 15 visit 0, 15,
                // ..., 255, which is 18 values per channel and 5832 colours in all.
                Color::FromARGB(0x80000000u | r << 16 | g << 8 | b).ToLab(l, la, lb);
            }
    // On failure, Describe lists every report raised during the conversions.
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

} // namespace
