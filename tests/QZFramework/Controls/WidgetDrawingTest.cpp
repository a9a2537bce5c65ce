// Drawn widgets: the pixels show the look a button's state selects, where a scroll bar's thumb
// lies and which part of a held channel is highlighted.
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "WidgetFixture.h"
#include "WidgetWindowFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LButton;
using QZ::LControl;
using QZ::LScrollbar;
using QZ::RCPtr;
using QZTest::N;

// Draws the tree whole into the context.
void DrawInto(const RCPtr<QZ::LRenderer>& renderer, const RCPtr<QZ::LRenderContextInfo>& context,
              const RCPtr<LControl>& root, int width, int height)
{
    // The region covers the whole width and height, so every control in the tree gets drawn.
    QZ::RgnLight region;
    region.AddArea(QZ::RectT<double>(0, 0, width, height));
    std::vector<LControl*> unclipped;
    // Draw runs between RenderStart and RenderFinish, which gives a finished context whose pixels
    // the tests can then read.
    renderer->RenderStart(context);
    EXPECT_EQ(0, root->Draw(renderer, region, unclipped, false));
    renderer->RenderFinish(context);
}

class WidgetDrawing : public QZTest::ToolkitDrawing, public QZTest::WidgetWorld
{
protected:
    // Each call draws into a new context of the given size, so earlier cases leave no pixels
    // behind.
    RCPtr<QZ::LRenderContextInfo> DrawTree(const RCPtr<LControl>& root, int width, int height)
    {
        RCPtr<QZ::LRenderContextInfo> context = Context(width, height);
        DrawInto(mRenderer, context, root, width, height);
        return context;
    }
};

// The same in a root window, where pointer input reaches the widgets.
class WindowDrawing : public QZTest::ToolkitDrawing, public QZTest::WidgetWindow
{
protected:
    // Same as WidgetDrawing::DrawTree, but the tree lives in a shown window, where Press and
    // Release reach the widgets.
    RCPtr<QZ::LRenderContextInfo> DrawTree(const RCPtr<LControl>& root, int width, int height)
    {
        RCPtr<QZ::LRenderContextInfo> context = Context(width, height);
        DrawInto(mRenderer, context, root, width, height);
        return context;
    }
};

// Children are drawn over their parent's look: the roots have one.
constexpr std::uint32_t kBackground = 0xFF00FF00u;

// Fourteen looks in fourteen shades of grey-blue: look i has blue 0x10 * (i + 1).
std::vector<std::uint32_t> ButtonColours()
{
    // Look 0 is 0xFF000010, look 7 is 0xFF000080 and look 13 is 0xFF0000E0.
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < 14; ++i)
        colours.push_back(0xFF000000u | (0x10u * (i + 1)));
    return colours;
}

TEST_F(WidgetDrawing, ButtonShowsTheLookOfItsState)
{
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 60, 40,
                                  {N("Framework.Button", "b", 10, 10, 20, 20).Colours(ButtonColours()),
                                   N("Framework.Button", "other", 40, 10, 10, 10).Colours(ButtonColours())})
                                    .Colours({kBackground}));
    RCPtr<LButton> button = Find<LButton>(root, "b");
    struct Case
    {
        bool on;
        bool focused;
        bool enabled;
        int look;
    };
    // The look follows the state. Off and unfocused gives 0, on gives 7, on and focused gives 10,
    // and focused but disabled gives 6.
    const Case cases[] = {{false, false, true, 0}, {true, false, true, 7}, {true, true, true, 10}, {false, true, false, 6}};
    for (const Case& c : cases)
    {
        // Every case starts by enabling the button again, so the focus step never acts on a button
        // that the previous case disabled.
        button->SetEnabled(true);
        (c.focused ? button : Find<LButton>(root, "other"))->SetFocus();
        button->SetChecked(c.on);
        button->SetEnabled(c.enabled);
        RCPtr<QZ::LRenderContextInfo> context = DrawTree(root, 60, 40);
        // Point (20, 20) lies inside b, which spans 10 to 30. For look 7 the expected pixel is
        // 0xFF000080.
        EXPECT_EQ(0xFF000000u | (0x10u * static_cast<std::uint32_t>(c.look + 1)), Pixel(context, 20, 20)) << c.look;
        // Point (5, 5) lies outside both buttons, so it shows the root's own look.
        EXPECT_EQ(kBackground, Pixel(context, 5, 5));
    }
}

TEST_F(WidgetDrawing, ThumbIsDrawnWhereTheValuePutsIt)
{
    constexpr std::uint32_t kChannel = 0xFF404040u;
    constexpr std::uint32_t kThumb = 0xFFE0E0E0u;
    QZTest::Node bar = QZTest::VerticalBar();
    bar.Colours({0xFF202020u});
    bar.children[2].Colours({kChannel, 0xFF800000u});
    // All 14 thumb looks have the same colour, so the thumb reads as kThumb in any state.
    bar.children[2].children[0].Colours(std::vector<std::uint32_t>(14, kThumb));
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 16, 100, {bar}).Colours({kBackground}));
    RCPtr<LScrollbar> scrollbar = Find<LScrollbar>(root, "bar");
    // Channel from y 16 to 84; thumb 16 long.
    struct Case
    {
        double value;
        int thumbY;
        int channelY;
    };
    // The thumb travels 84 - 16 - 16 = 52 pixels. Value 0 puts it at 16..32, sampled at 20. Value
    // 1 puts it at 68..84, sampled at 80. Value 0.5 puts it at 42..58, sampled at 50. Each case
    // also samples the channel at a point the thumb doesn't cover.
    const Case cases[] = {{0.0, 20, 50}, {1.0, 80, 30}, {0.5, 50, 20}};
    for (const Case& c : cases)
    {
        scrollbar->SetValue(c.value);
        RCPtr<QZ::LRenderContextInfo> context = DrawTree(root, 16, 100);
        EXPECT_EQ(kThumb, Pixel(context, 8, c.thumbY)) << c.value;
        EXPECT_EQ(kChannel, Pixel(context, 8, c.channelY)) << c.value;
    }
}

TEST_F(WindowDrawing, HeldChannelIsHighlightedFromTheThumbToThePressedEnd)
{
    constexpr std::uint32_t kChannel = 0xFF404040u;
    constexpr std::uint32_t kHighlight = 0xFF800000u;
    constexpr std::uint32_t kThumb = 0xFFE0E0E0u;
    QZTest::Node bar = QZTest::VerticalBar();
    bar.Colours({0xFF202020u});
    bar.children[2].Colours({kChannel, kHighlight});
    bar.children[2].children[0].Colours(std::vector<std::uint32_t>(14, kThumb));
    RCPtr<LControl> root = Show(N("Framework.Panel", "root", 0, 0, kWidth, kHeight, {bar}).Colours({kBackground}));
    RCPtr<LScrollbar> scrollbar = Find<LScrollbar>(root, "bar");
    scrollbar->SetValue(0.5);
    // The channel lies at window y 16..84, the thumb at 42..58.
    struct Case
    {
        const char* what;
        int pressY;          // where the channel is held; -1: not held
        std::uint32_t above; // the channel at y 24, above the thumb
        std::uint32_t below; // at y 76, below it
    };
    // Holding the channel at y 76 highlights only the part below the thumb, and holding it at y 20
    // only the part above. The channel's first look stays on the other side.
    const Case cases[] = {
        {"not held", -1, kChannel, kChannel},
        {"held below the thumb", 76, kChannel, kHighlight},
        {"held above the thumb", 20, kHighlight, kChannel},
    };
    for (const Case& c : cases)
    {
        // With a page step of 0, a press on the channel doesn't move the thumb, so the thumb stays
        // at 42..58 in every case.
        scrollbar->SetPageStep(0.0); // the press leaves the thumb where it is
        if (c.pressY >= 0)
        {
            Tick(1000);
            Press(8, c.pressY);
            // The pointer stays down for 500 ms, so the drawing that follows shows the channel
            // while it is held.
            Tick(500);
        }
        RCPtr<QZ::LRenderContextInfo> context = DrawTree(root, 16, 100);
        EXPECT_EQ(c.above, Pixel(context, 8, 24)) << c.what;
        EXPECT_EQ(c.below, Pixel(context, 8, 76)) << c.what;
        // The thumb still lies at y 50, which shows that the press left the value where it was.
        EXPECT_EQ(kThumb, Pixel(context, 8, 50)) << c.what;
        if (c.pressY >= 0)
            Release(8, c.pressY);
        // After the release, both sides of the channel return to its first look.
        RCPtr<QZ::LRenderContextInfo> released = DrawTree(root, 16, 100);
        EXPECT_EQ(kChannel, Pixel(released, 8, 24)) << c.what << ": released";
        EXPECT_EQ(kChannel, Pixel(released, 8, 76)) << c.what << ": released";
    }
}

} // namespace
