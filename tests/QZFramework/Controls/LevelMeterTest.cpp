/*
 * Tests of the level meter, built from skins made as strings. MeterSkin writes a meter with an
 * overlay panel, two peak-marker panels and a clip button. Each test reads such a skin, makes the
 * meter by name and finds its parts with Part. It then sets levels, peaks, values or clip counts
 * and checks the parts' visibility and rectangles, the clip light, the notifications and the
 * assertions fired. The last test draws the meter through the toolkit renderer and reads its
 * pixels to see where the bar ends.
 */
#include "QZFramework/Controls/LevelMeter.h"

#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "SkinnedWidgetFixture.h"

namespace {

using QZ::LControl;
using QZ::LLevelMeter;
using QZ::RCPtr;
using QZTest::At;
using QZTest::AssertionRecorder;

// A meter of the size with its overlay, its peak marker running from x (or y) 0 to 100 and its
// clip light; `without` leaves one part out.
std::string MeterSkin(int w, int h, const std::string& without = "", const std::string& looks = "",
                      const std::string& name = "meter")
{
    // The meter counts as vertical only when taller than wide, so a square meter lays out its
    // parts as a horizontal one.
    const bool vertical = h > w;
    // The meter's own SubControl tag stays open while the parts are added inside it; the final
    // closing tag ends it.
    std::string text = At("Framework.LevelMeter", name, 0, 0, w, h) + looks;
    // `at` is a part's offset along the meter's axis: the marker's home peakLo sits at 0 and
    // peakHi at 100, which gives the marker its range.
    const struct
    {
        const char* classKey;
        const char* name;
        int at;
    } parts[] = {
        {"Framework.Panel", "activeOverlay", 0},
        {"Framework.Panel", "peakLo", 0},
        {"Framework.Panel", "peakHi", 100},
        {"Framework.Button", "clipButton", 0},
    };
    for (const auto& part : parts)
        if (without != part.name)
        {
            // Only the overlay gets a skin, and only when the meter was given looks; it then uses
            // the "lit" look list, which the pixel test defines as the green bar.
            const std::string partLooks = std::string(part.name) == "activeOverlay" ? looks.empty() ? "" : "<Skin Name=\"s\" LookList=\"lit\"/>" : "";
            // Each part is a 2-pixel strip across the meter's full breadth: w x 2 at y = at on a
            // vertical meter, 2 x h at x = at on a horizontal one.
            text += (vertical ? At(part.classKey, part.name, 0, part.at, w, 2) : At(part.classKey, part.name, part.at, 0, 2, h)) +
                    partLooks + "</SubControl>";
        }
    return text + "</SubControl>";
}

class LevelMeter : public QZTest::SkinnedWidgetTest
{
protected:
    // A single meter named "meter"; `without` names the part to leave out, to test how the meter
    // copes without it.
    RCPtr<LLevelMeter> Meter(int w, int h, const std::string& without = "")
    {
        ReadSkin(MeterSkin(w, h, without));
        return Make<LLevelMeter>("meter");
    }
};

TEST_F(LevelMeter, TheOverlayFollowsTheLevelAlongTheLongerSide)
{
    const struct
    {
        int w, h;
        double level;
        bool shown;
        double length; // along the meter's axis
    } cases[] = {
        {200, 10, 0.5, true, 100},   // horizontal: width times the level
        {200, 10, 0.002, false, 0},  // 0.4 pixel rounds to nothing
        {200, 10, 0.0025, true, 1},  // 0.5 pixel rounds up
        {10, 100, 0.25, true, 75},   // vertical: height times (1 - level)
        {10, 100, 1.0, false, 0},
    };
    // All five meters go into one skin as meter0 to meter4, so a single ReadSkin serves every
    // case.
    std::string skin;
    for (size_t i = 0; i < std::size(cases); ++i)
        skin += MeterSkin(cases[i].w, cases[i].h, "", "", "meter" + std::to_string(i));
    ReadSkin(skin);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " level " + std::to_string(c.level));
        RCPtr<LLevelMeter> meter = Make<LLevelMeter>(("meter" + std::to_string(i)).c_str());
        ASSERT_TRUE(meter);
        RCPtr<LControl> overlay = Part(meter.Get(), "activeOverlay");
        // The hidden overlay before any level is checked only on the horizontal meters.
        if (c.w > c.h)
        {
            EXPECT_FALSE(overlay->IsVisible(false)); // hidden until a level arrives
        }
        // The first argument is the clip count, as the clip tests show; the peak here is 0.
        EXPECT_EQ(0, meter->SetLevel(0, c.level, 0.0));
        EXPECT_EQ(c.shown, overlay->IsVisible(false));
        if (c.shown)
        {
            // For example, 200 x 10 at 0.5 gives a width of 200 * 0.5 = 100, and 10 x 100 at 0.25
            // gives a height of 100 * (1 - 0.25) = 75.
            EXPECT_EQ(c.length, c.h > c.w ? overlay->GetRect().height : overlay->GetRect().width);
        }
        EXPECT_DOUBLE_EQ(c.level, meter->GetValue());
    }
}

// The marker moves from its home at x 0 toward peakHi at x 100, so a peak of 0.5 puts it at 0 +
// 0.5 * 100 = 50. A peak of 0 hides it.
TEST_F(LevelMeter, PeakMarkerBetweenItsHomeAndTheHighMarker)
{
    RCPtr<LLevelMeter> meter = Meter(200, 10);
    RCPtr<LControl> peak = Part(meter.Get(), "peakLo");
    // peakHi only marks the far end of the range and stays hidden.
    EXPECT_FALSE(Part(meter.Get(), "peakHi")->IsVisible(false));
    meter->SetLevelAndPeak(0.2, 0.5);
    EXPECT_TRUE(peak->IsVisible(false));
    EXPECT_EQ(50, peak->GetRect().x);
    meter->SetLevelAndPeak(0.2, 0.0);
    EXPECT_FALSE(peak->IsVisible(false));
    meter->SetLevelAndPeak(0.2, 0.75);
    EXPECT_EQ(75, peak->GetRect().x);

    // A value set directly redraws the bar and drops the marker.
    meter->SetValue(0.25);
    EXPECT_FALSE(peak->IsVisible(false));
    // The bar follows the value: 0.25 of a 200-wide meter is 50.
    EXPECT_EQ(50, Part(meter.Get(), "activeOverlay")->GetRect().width);
}

TEST_F(LevelMeter, ClipLightWithAndWithoutLatching)
{
    RCPtr<LLevelMeter> meter = Meter(200, 10);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(meter.Get(), {QZ::NID_CLIPLIGHT_UNLATCHED});
    RCPtr<LControl> button = Part(meter.Get(), "clipButton");
    const auto click = [&] { button->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK)); };

    // Latching off: lit only while the count changes.
    meter->SetLevel(1, 0.5, 0.0);
    EXPECT_TRUE(meter->IsClipLit());
    EXPECT_EQ(1, meter->GetClipCount());
    meter->SetLevel(1, 0.5, 0.0);
    EXPECT_FALSE(meter->IsClipLit());
    // With latching off, the click sends no notification.
    click();
    EXPECT_EQ(0u, log->mEntries.size());

    // Latching on: lit from the next change until a click, which tells the clients once.
    EXPECT_EQ(0, meter->SetClipLatching(true));
    meter->SetLevel(2, 0.5, 0.0);
    // The repeated count would put the light out without latching; latched, it stays lit.
    meter->SetLevel(2, 0.5, 0.0);
    EXPECT_TRUE(meter->IsClipLit());
    click();
    EXPECT_FALSE(meter->IsClipLit());
    // The light is already out, so this second click adds no second notification.
    click();
    EXPECT_EQ(1u, log->Count(QZ::NID_CLIPLIGHT_UNLATCHED));

    // Switching latching always puts the light out.
    meter->SetLevel(3, 0.5, 0.0);
    EXPECT_EQ(0, meter->SetClipLatching(true));
    EXPECT_FALSE(meter->IsClipLit());
    meter->SetLevel(4, 0.5, 0.0);
    EXPECT_EQ(0, meter->SetClipLatching(false));
    EXPECT_FALSE(meter->IsClipLit());
    meter->SetLevel(5, 0.5, 0.0);
    click(); // no longer bound: the light stays as the count left it
    EXPECT_EQ(1u, log->Count(QZ::NID_CLIPLIGHT_UNLATCHED));

    // The count alone is stored without redrawing.
    meter->SetClipCount(9);
    EXPECT_EQ(9, meter->GetClipCount());
    EXPECT_TRUE(meter->IsClipLit());
}

// Without peakHi, making the meter fires exactly one assertion, at its no-peakHi site, and later
// peaks never show the marker.
TEST_F(LevelMeter, WithoutHighMarkerThereIsNoPeakDisplay)
{
    AssertionRecorder asserts;
    RCPtr<LLevelMeter> meter = Meter(200, 10, "peakHi");
    EXPECT_EQ(1u, asserts.Count()) << QZTest::Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired(QZ::LevelMeterTexts::kSourcePath, QZ::LevelMeterTexts::kLineNoPeakHi));
    meter->SetLevelAndPeak(0.5, 0.5);
    EXPECT_FALSE(Part(meter.Get(), "peakLo")->IsVisible(false));
}

// Without the clip button, SetClipLatching fails and asserts, but SetLevel still succeeds and
// keeps the count.
TEST_F(LevelMeter, WithoutClipButtonTheCountIsStillKept)
{
    AssertionRecorder asserts;
    RCPtr<LLevelMeter> meter = Meter(200, 10, "clipButton");
    EXPECT_EQ(QZ::kResultFailed, meter->SetClipLatching(true));
    EXPECT_TRUE(asserts.Fired(QZ::LevelMeterTexts::kSourcePath, QZ::LevelMeterTexts::kLineNoClipButton));
    EXPECT_EQ(0, meter->SetLevel(1, 0.5, 0.0));
    EXPECT_FALSE(meter->IsClipLit());
    EXPECT_EQ(1, meter->GetClipCount());
}

// Combines the drawing helpers (Context, Pixel, mRenderer) with the skinned-widget helpers
// (ReadSkin, Make).
class LevelMeterPixels : public QZTest::ToolkitDrawing, public QZTest::SkinnedWidgets
{
};

// A 100 x 10 meter, dark grey, with a green overlay: the bar's pixels end where the level does.
TEST_F(LevelMeterPixels, TheDrawnBarEndsAtTheLevel)
{
    // "back" is the dark grey meter look and "bar" the green look used by the overlay's "lit"
    // list.
    const std::string resources = R"(<Colorizers><Colorizer Name="dark" ColorType="Solid" Color="0xFF202020"/>
        <Colorizer Name="green" ColorType="Solid" Color="0xFF00FF00"/></Colorizers>
        <Parts><Part Name="darkFill" Width="4" Height="4" ResizeType="Stretch" ColorizerName="dark"/>
        <Part Name="greenFill" Width="4" Height="4" ResizeType="Stretch" ColorizerName="green"/></Parts>
        <Looks><Look Name="back"><ClientPart Name="darkFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look><Look Name="bar"><ClientPart Name="greenFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look></Looks>
        <LookLists><LookList Name="meter" NumLooks="1"><Look Name="back" Index="0"/></LookList>
        <LookList Name="lit" NumLooks="1"><Look Name="bar" Index="0"/></LookList></LookLists>)";
    // The looks argument skins the meter with "meter" and, through MeterSkin, the overlay with
    // "lit".
    ReadSkin(MeterSkin(100, 10, "", "<Skin Name=\"s\" LookList=\"meter\"/>"), resources);
    RCPtr<LLevelMeter> meter = Make<LLevelMeter>("meter");
    ASSERT_TRUE(meter);

    const struct
    {
        double level;
        int lastLit; // -1: nothing lit
    } cases[] = {{0.3, 29}, {0.755, 75}, {0.004, -1}, {1.0, 99}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        meter->SetLevel(0, c.level, 0.0);
        RCPtr<QZ::LRenderContextInfo> context = Context(100, 10);
        QZ::RgnLight region;
        region.AddArea(QZ::RectT<double>(0, 0, 100, 10));
        std::vector<LControl*> unclipped;
        mRenderer->RenderStart(context);
        EXPECT_EQ(0, meter->Draw(mRenderer, region, unclipped, false));
        mRenderer->RenderFinish(context);
        // Probes the first pixel, the last lit, the first unlit and the last; probes outside 0 to
        // 99, such as -1 or 100, are skipped.
        for (int x : {0, c.lastLit, c.lastLit + 1, 99})
        {
            if (x < 0 || x > 99)
                continue;
            // Row 5 is the middle of the 10-pixel-high meter.
            EXPECT_EQ(x <= c.lastLit ? 0xFF00FF00u : 0xFF202020u, Pixel(context, x, 5)) << "x " << x;
        }
    }
}

} // namespace
