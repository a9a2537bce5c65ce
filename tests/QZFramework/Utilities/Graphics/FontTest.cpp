/*
 * Checks how fonts are shared and measured: LFont::Get returns one shared object per family name
 * compared without case, style and exact size. Ids rise by one for each new font, and a font can
 * be found again by id, by index or through the font list. Metrics come from the renderer of the
 * installed graphics environment; without one they read as -1 and assertions are recorded.
 */
#include "QZFramework/Utilities/Graphics/Font.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using QZ::LFont;
using QZ::RCPtr;
using QZ::String;

// Source path the assertion recorder matches recorded assertions against.
constexpr const char* kFontSource = "QZFramework/Utilities/Graphics/Font";

TEST(Font, SharedByNameIgnoringCaseStyleAndExactSize)
{
    const RCPtr<LFont> a = LFont::Get("DejaVu Sans", LFont::kBold, 12.0f);
    const RCPtr<LFont> b = LFont::Get("dejavu SANS", LFont::kBold, 12.0f);
    EXPECT_EQ(a.Get(), b.Get());
    const struct
    {
        const char* name;
        std::int32_t style;
        float size;
    } others[] = {{"DejaVu Sans", LFont::kBold, 12.0001f}, {"DejaVu Sans", 0, 12.0f}, {"DejaVu Serif", LFont::kBold, 12.0f}};
    for (const auto& other : others)
        EXPECT_NE(LFont::Get(other.name, other.style, other.size).Get(), a.Get()) << other.name << " " << other.size;

    EXPECT_GT(a->GetId(), 0);
    EXPECT_EQ(LFont::FindById(a->GetId()).Get(), a.Get());
    // A negative id finds nothing, and FindIndex gives -1 for a name never requested.
    EXPECT_FALSE(LFont::FindById(-5));
    EXPECT_EQ(LFont::FindIndex("nothing", 0, 1.0f), -1);
    const std::int32_t index = LFont::FindIndex("DEJAVU sans", LFont::kBold, 12.0f);
    ASSERT_GE(index, 0);
    EXPECT_EQ(LFont::GetFontList().GetData()[index].Get(), a.Get());
}

TEST(Font, IdsCountUpFromOne)
{
    const RCPtr<LFont> first = LFont::Get("Ids One", 0, 9.0f);
    const RCPtr<LFont> second = LFont::Get("Ids Two", 0, 9.0f);
    // New fonts get consecutive ids, so these names must not have been requested earlier in the
    // run.
    EXPECT_EQ(second->GetId(), first->GetId() + 1);
    EXPECT_GE(first->GetId(), 1);
}

TEST(Font, MeasuredOnceThroughTheApplicationRenderer)
{
    QZTest::AssertionRecorder asserts;
    const RCPtr<LFont> font = LFont::Get("Measured", 0, 10.0f);
    // no renderer yet: not measured, asked again later
    EXPECT_EQ(font->GetHeight(), -1);
    EXPECT_TRUE(asserts.Fired(kFontSource, 157));
    EXPECT_TRUE(asserts.Fired(kFontSource, 159));

    auto* fixed = new QZTest::FixedMetricsRenderer();
    const RCPtr<QZ::LMeasurementRenderer> renderer(fixed);
    QZTest::ScopedGraphicsEnvironment environment(renderer);
    // Height 20 is the magnitude of the ascent, 16, plus the descent, 4; three getters cost one
    // metrics call, so the measurement is kept after the first.
    EXPECT_EQ(font->GetAscent(), -16);
    EXPECT_EQ(font->GetHeight(), 20);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(fixed->mMetricsCalls, 1);
}

} // namespace
