// Drawn widgets: the pixels show the look a button's state selects and where a scroll bar's thumb
// lies.
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LButton;
using QZ::LControl;
using QZ::LScrollbar;
using QZ::RCPtr;
using QZTest::N;

class WidgetDrawing : public QZTest::ToolkitDrawing, public QZTest::WidgetWorld
{
protected:
    RCPtr<QZ::LRenderContextInfo> DrawTree(const RCPtr<LControl>& root, int width, int height)
    {
        RCPtr<QZ::LRenderContextInfo> context = Context(width, height);
        QZ::RgnLight region;
        region.AddArea(QZ::RectT<double>(0, 0, width, height));
        std::vector<LControl*> unclipped;
        mRenderer->RenderStart(context);
        EXPECT_EQ(0, root->Draw(mRenderer, region, unclipped, false));
        mRenderer->RenderFinish(context);
        return context;
    }
};

// Children are drawn over their parent's look: the roots have one.
constexpr std::uint32_t kBackground = 0xFF00FF00u;

// Fourteen looks in fourteen shades of grey-blue: look i has blue 0x10 * (i + 1).
std::vector<std::uint32_t> ButtonColours()
{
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
    const Case cases[] = {{false, false, true, 0}, {true, false, true, 7}, {true, true, true, 10}, {false, true, false, 6}};
    for (const Case& c : cases)
    {
        button->SetEnabled(true);
        (c.focused ? button : Find<LButton>(root, "other"))->SetFocus();
        button->SetChecked(c.on);
        button->SetEnabled(c.enabled);
        RCPtr<QZ::LRenderContextInfo> context = DrawTree(root, 60, 40);
        EXPECT_EQ(0xFF000000u | (0x10u * static_cast<std::uint32_t>(c.look + 1)), Pixel(context, 20, 20)) << c.look;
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
    const Case cases[] = {{0.0, 20, 50}, {1.0, 80, 30}, {0.5, 50, 20}};
    for (const Case& c : cases)
    {
        scrollbar->SetValue(c.value);
        RCPtr<QZ::LRenderContextInfo> context = DrawTree(root, 16, 100);
        EXPECT_EQ(kThumb, Pixel(context, 8, c.thumbY)) << c.value;
        EXPECT_EQ(kChannel, Pixel(context, 8, c.channelY)) << c.value;
    }
}

} // namespace
