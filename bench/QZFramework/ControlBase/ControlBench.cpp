// A tree of 500 controls, eight levels deep, from generated descriptors (each control a solid
// client look inset by one pixel; every control splits its client area between two children):
// creating and laying it out, drawing a full 800 x 600 frame, and repainting a 20 x 20
// invalidation, without and with a text in every control, each beside the same rectangles and
// texts drawn with plain toolkit calls in the same run.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Renderer/JUCE/JUCERenderer.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The client size BenchHost reports, and also the size of the render context and of the plain
// image, so both ways of drawing cover the same 800 x 600 pixels.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// A budget, not a count the tree must reach: levels 0 to kDepth of a full binary tree hold 511
// controls, so Generate stops at 500 and leaves out the ones latest in depth-first order.
constexpr int kControls = 500;
constexpr int kDepth = 8;
constexpr int kTextInset = 3;
constexpr float kFontPoints = 9.0f; // drawn at 12 pixels

// A toolkit renderer installed as the measuring renderer, with the controls' default font, while
// it lives.
class BenchEnvironment : public QZ::IGraphicsEnvironment
{
public:
    // Installs itself as the global graphics environment and sets the shared default font; the
    // destructor undoes both, clearing the font first.
    BenchEnvironment()
        : mRenderer(QZ::LRenderer::Create(QZ::kRendererTypeToolkit))
    {
        QZ::SetGraphicsEnvironment(this);
        QZ::LControl::DefaultFont() = QZ::LFont::Get(QZ::String("Sans"), 0, kFontPoints);
    }
    ~BenchEnvironment()
    {
        QZ::LControl::DefaultFont() = QZ::RCPtr<QZ::LFont>();
        QZ::SetGraphicsEnvironment(nullptr);
    }
    QZ::RCPtr<QZ::LMeasurementRenderer> GetMeasurementRenderer() override { return mRenderer; }
    std::uint32_t GetMillisecondCounter() override { return 0; }
    QZ::RCPtr<QZ::LRenderer> mRenderer;
};

class BenchHost : public QZ::IControlHost
{
public:
    // Every tree lays out against a fixed 800 x 600 client; the clock reads zero, invalidations
    // are discarded and the idle distributor is empty.
    QZ::PointT<double> GetClientSize() const override { return QZ::PointT<double>(kWidth, kHeight); }
    std::int64_t GetMilliseconds() const override { return 0; }
    void InvalidateRootRect(const QZ::RectT<int>&) override {}
    QZ::RCPtr<QZ::LNotificationDistributor> GetIdleDistributor() override { return {}; }
};

// A solid client look inset by one pixel; with text, a white text box inset by two more pixels.
QZ::RCPtr<QZ::LLookDescriptor> SolidLook(std::uint32_t argb, bool text)
{
    const QZ::Color colour = QZ::Color::FromARGB(argb);
    // Both colours are the same and the kind is solid, so the part fills with one flat colour.
    QZ::RCPtr<QZ::LColorizer> colorizer(new QZ::LColorizer(QZ::String("c"), QZ::IColorizer::kSolid, colour, colour,
                                                            QZ::PointT<float>(), QZ::PointT<float>()));
    QZ::RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
        QZ::String("p"), QZ::String(), QZ::RectT<int>(), QZ::PointT<int>(4, 4), 0, colorizer, 1.0f, QZ::String(), QZ::RectT<int>()));
    QZ::RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(QZ::String("solid")));
    // The 1, 1, -1, -1 arguments give the one-pixel inset; Flatten reproduces it as x + 1, y + 1,
    // width - 2, height - 2.
    look->mClientPart = QZ::RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, 1, 1, -1, -1, false, 0, false, 0));
    if (text)
    {
        const QZ::Color white(1, 1, 1, 1);
        look->mHasText = true;
        look->mText.mTextLeftAbs = kTextInset;
        look->mText.mTextRightRel = 1.0f;
        look->mText.mTextRightAbs = -kTextInset;
        look->mText.mTextTopAbs = kTextInset;
        look->mText.mTextBottomRel = 1.0f;
        look->mText.mTextBottomAbs = -kTextInset;
        look->mTextForegroundPart = QZ::RCPtr<QZ::LVisualPartDescriptor>(new QZ::LVisualPartDescriptor(
            QZ::String("t"), QZ::String(), QZ::RectT<int>(), QZ::PointT<int>(4, 4), 0,
            QZ::RCPtr<QZ::LColorizer>(new QZ::LColorizer(QZ::String("w"), QZ::IColorizer::kSolid, white, white,
                                                         QZ::PointT<float>(), QZ::PointT<float>())),
            1.0f, QZ::String(), QZ::RectT<int>()));
    }
    return look;
}

// Child `index` of two takes the left or top half (0) or the right or bottom half (1) of its
// parent's client area, by level.
QZ::RCPtr<QZ::LControlDescriptor> Generate(const char* name, int depth, int index, int& budget,
                                           const std::vector<QZ::RCPtr<QZ::LLookDescriptor>>& looks)
{
    QZ::RCPtr<QZ::LControlDescriptor> d(new QZ::LControlDescriptor(QZ::String("Framework.Panel"), QZ::String(name), nullptr));
    QZ::RCPtr<QZ::LLayoutDescriptor> layout(new QZ::LLayoutDescriptor());
    // A control at an even depth takes its half along x, one at an odd depth along y, and the
    // other axis spans the full client; so the root's children split it top and bottom, and their
    // children split left and right.
    const int axis = depth % 2;
    // Example: index 0 runs from rel 0 to 0.5, index 1 from 0.5 to 1.0.
    layout->mPosition[axis].mRel = 0.5f * static_cast<float>(index);
    layout->mSize[axis].mReference = QZ::LLayoutDescriptor::kSizeClient;
    layout->mSize[axis].mRel = 0.5f * static_cast<float>(index + 1); // the far edge: half way or all the way
    layout->mSize[axis].mAbs = 0;
    layout->mSize[1 - axis].mReference = QZ::LLayoutDescriptor::kSizeClient;
    layout->mSize[1 - axis].mRel = 1.0f;
    layout->mSize[1 - axis].mAbs = 0;
    d->mLayoutDescriptor = layout;
    d->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    d->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
    // Four looks cycle with depth, so every control on one level shares a colour; Flatten picks
    // colours[depth % 4] to match.
    d->mSkinDescriptor->mLookList->Append(looks[static_cast<std::size_t>(depth) % looks.size()]);
    // Counted before recursing, depth-first, so the budget caps the whole tree, not each subtree.
    --budget;
    for (int i = 0; i < 2 && depth < kDepth && budget > 0; ++i)
        d->mSubControls.Append(Generate(i == 0 ? "a" : "b", depth + 1, i, budget, looks));
    return d;
}

struct Tree
{
    explicit Tree(bool text = false)
        : withText(text)
    {
        // Registers the class key Generate writes and points the controls' global factory at this
        // one; the destructor resets it to null.
        factory->RegisterCreator(QZ::String("Framework.Panel"), &QZ::CreateControlT<QZ::LControl>);
        QZ::LControl::Factory() = factory.Get();
        for (std::uint32_t argb : {0xFF203040u, 0xFF305060u, 0xFF406080u, 0xFF5070A0u})
            looks.push_back(SolidLook(argb, text));
        int budget = kControls;
        root = Generate("root", 0, 0, budget, looks);
        // Generate gave the root the half-size layout of an index-0 child; these lines make it
        // span the whole client on both axes.
        root->mLayoutDescriptor->mSize[0].mRel = 1.0f;
        root->mLayoutDescriptor->mSize[1].mRel = 1.0f;
        root->mLayoutDescriptor->mPosition[0].mRel = 0.0f;
        root->mLayoutDescriptor->mPosition[1].mRel = 0.0f;
    }
    QZ::RCPtr<QZ::LControl> Create(BenchHost& host) const
    {
        QZ::RCPtr<QZ::IControl> made;
        // Built with no parent from the root descriptor; the host is set before layout so the
        // layout sees the 800 x 600 client.
        QZ::CreateControlT<QZ::LControl>(made, nullptr, root);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        control->SetHost(&host);
        control->RecalculateLayout();
        if (withText)
        {
            std::vector<QZ::RCPtr<QZ::LControl>> all;
            // Texts are numbered in CollectDescendants order from "Control 0"; the root is not in
            // that list (the control count adds one for it) and keeps no text.
            control->CollectDescendants(all);
            for (size_t i = 0; i < all.size(); ++i)
                all[i]->SetText(QZ::String(("Control " + std::to_string(i)).c_str()));
        }
        return control;
    }
    bool withText;
    ~Tree() { QZ::LControl::Factory() = nullptr; }
    QZ::RCPtr<QZ::LControlFactory> factory{new QZ::LControlFactory(QZ::String("Bench"))};
    std::vector<QZ::RCPtr<QZ::LLookDescriptor>> looks;
    QZ::RCPtr<QZ::LControlDescriptor> root;
};

// What one control draws, in root coordinates: its client rectangle and colour, and its text.
struct PlainItem
{
    juce::Rectangle<int> rect;
    juce::Colour colour;
    juce::String text;
};

// The controls in drawing order, for the plain drawing.
void Flatten(QZ::LControl* control, std::vector<PlainItem>& out, int depth = 0)
{
    // Absolute rectangle truncated to int and inset one pixel: a control at (0, 0, 800, 600)
    // becomes (1, 1, 798, 598).
    const QZ::RectT<double> r = control->GetAbsoluteRect();
    static const juce::uint32 colours[] = {0xFF203040u, 0xFF305060u, 0xFF406080u, 0xFF5070A0u};
    out.push_back({juce::Rectangle<int>(static_cast<int>(r.x) + 1, static_cast<int>(r.y) + 1,
                                        static_cast<int>(r.width) - 2, static_cast<int>(r.height) - 2),
                   juce::Colour(colours[depth % 4]), juce::String(control->GetText().GetCString())});
    // Parent before children, so each child's rectangle paints over its parent's.
    for (std::uint32_t i = 0; i < control->GetChildren().GetCount(); ++i)
        Flatten(control->GetChildren().GetAt(i), out, depth + 1);
}

void BM_CreateAndLayoutTree(benchmark::State& state)
{
    Tree tree;
    BenchHost host;
    for (auto _ : state)
    {
        QZ::RCPtr<QZ::LControl> root = tree.Create(host);
        benchmark::DoNotOptimize(root.Get());
        std::vector<QZ::RCPtr<QZ::LControl>> all;
        // Descendants plus the root: 500 for this tree.
        state.counters["controls"] = root->CollectDescendants(all) + 1;
        // The vector's references are dropped before Destroy, leaving root as the only handle held
        // here.
        all.clear();
        root->Destroy();
    }
}
BENCHMARK(BM_CreateAndLayoutTree)->Unit(benchmark::kMillisecond);

void DrawThroughControls(benchmark::State& state, const QZ::RectT<double>& area, bool text = false)
{
    // Construction order sets destruction order: the inner block releases the controls first, then
    // the environment goes, then the Tree resets the global factory.
    Tree tree(text);
    BenchHost host;
    BenchEnvironment environment;
    const QZ::RCPtr<QZ::LRenderer>& renderer = environment.mRenderer;
    {
        QZ::RCPtr<QZ::LControl> root = tree.Create(host);
        QZ::RCPtr<QZ::LRenderContextInfo> context;
        // One render context serves the whole run; each iteration reuses it between RenderStart
        // and RenderFinish.
        renderer->CreateRenderContext(QZ::RectT<int>(0, 0, kWidth, kHeight), 0, true, context);
        QZ::RgnLight region;
        region.AddArea(area);
        std::vector<QZ::LControl*> unclipped;
        for (auto _ : state)
        {
            // As the root window paints: one pass clipped to the region's bounding box.
            renderer->RenderStart(context);
            renderer->PushClip(QZ::RectT<double>(0, 0, kWidth, kHeight), area, QZ::RCPtr<QZ::LStencil>(), false);
            // Cleared each frame so what Draw leaves in it does not build up across iterations.
            unclipped.clear();
            root->Draw(renderer, region, unclipped, false);
            renderer->PopClip();
            renderer->RenderFinish(context);
        }
        // How many controls one frame entered (each Draw call counts once).
        std::vector<QZ::RCPtr<QZ::LControl>> all;
        root->CollectDescendants(all);
        // Draw counts accumulate over all iterations, so the sum divided by iterations is per
        // frame; the 20 x 20 square at (390, 290) crosses the splits near y = 300 and x = 400.
        double entered = root->GetDrawCount();
        for (const auto& control : all)
            entered += control->GetDrawCount();
        state.counters["entered"] = entered / static_cast<double>(state.iterations());
        all.clear();
        root->Destroy();
    }
}

void DrawPlain(benchmark::State& state, const juce::Rectangle<int>& area, bool text = false)
{
    // The framework only supplies the laid-out rectangles and texts; its tree, host and
    // environment are gone before the timed loop.
    std::vector<PlainItem> items;
    {
        Tree tree(text);
        BenchHost host;
        BenchEnvironment environment;
        QZ::RCPtr<QZ::LControl> root = tree.Create(host);
        Flatten(root.Get(), items);
        root->Destroy();
    }
    // 9 points at 96 pixels per inch is 9 * 96 / 72 = 12 pixels.
    const juce::Font font(juce::String("Sans"), kFontPoints * 96.0f / 72.0f, juce::Font::plain);
    // A fresh Graphics each iteration starts with the full clip before it is reduced to the area.
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        g.setFont(font);
        for (const auto& item : items)
        {
            // Skipping items outside the area keeps the 20 x 20 case from filling all 500
            // rectangles.
            if (!item.rect.intersects(area))
                continue;
            g.setColour(item.colour);
            g.fillRect(item.rect);
            if (item.text.isEmpty())
                continue;
            // The text box, clipped, with the line on its top edge.
            juce::Graphics::ScopedSaveState saved(g);
            // The rectangle is already one pixel in, so reducing by 2 puts the box kTextInset = 3
            // pixels inside the control, as in the look.
            const juce::Rectangle<int> box = item.rect.reduced(kTextInset - 1);
            g.reduceClipRegion(box);
            g.setColour(juce::Colours::white);
            // Baseline at top plus ascent puts the line's top on the box's top edge; the saved
            // state restores the clip for the next item.
            g.drawSingleLineText(item.text, box.getX(), box.getY() + static_cast<int>(font.getAscent()));
        }
    }
}

void BM_FullFrameThroughControls(benchmark::State& state)
{
    DrawThroughControls(state, QZ::RectT<double>(0, 0, kWidth, kHeight));
}
BENCHMARK(BM_FullFrameThroughControls)->Unit(benchmark::kMicrosecond);

void BM_FullFramePlainToolkit(benchmark::State& state)
{
    DrawPlain(state, juce::Rectangle<int>(0, 0, kWidth, kHeight));
}
BENCHMARK(BM_FullFramePlainToolkit)->Unit(benchmark::kMicrosecond);

void BM_Repaint20x20ThroughControls(benchmark::State& state)
{
    // A 20 x 20 square centred on (400, 300).
    DrawThroughControls(state, QZ::RectT<double>(390, 290, 20, 20));
}
BENCHMARK(BM_Repaint20x20ThroughControls)->Unit(benchmark::kMicrosecond);

void BM_Repaint20x20PlainToolkit(benchmark::State& state)
{
    DrawPlain(state, juce::Rectangle<int>(390, 290, 20, 20));
}
BENCHMARK(BM_Repaint20x20PlainToolkit)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void BM_FullFrameWithTextThroughControls(benchmark::State& state)
{
    DrawThroughControls(state, QZ::RectT<double>(0, 0, kWidth, kHeight), true);
}
BENCHMARK(BM_FullFrameWithTextThroughControls)->Unit(benchmark::kMicrosecond);

void BM_FullFrameWithTextPlainToolkit(benchmark::State& state)
{
    DrawPlain(state, juce::Rectangle<int>(0, 0, kWidth, kHeight), true);
}
BENCHMARK(BM_FullFrameWithTextPlainToolkit)->Unit(benchmark::kMicrosecond);

void BM_Repaint20x20WithTextThroughControls(benchmark::State& state)
{
    DrawThroughControls(state, QZ::RectT<double>(390, 290, 20, 20), true);
}
BENCHMARK(BM_Repaint20x20WithTextThroughControls)->Unit(benchmark::kMicrosecond);

void BM_Repaint20x20WithTextPlainToolkit(benchmark::State& state)
{
    DrawPlain(state, juce::Rectangle<int>(390, 290, 20, 20), true);
}
BENCHMARK(BM_Repaint20x20WithTextPlainToolkit)->Unit(benchmark::kMicrosecond);

} // namespace
