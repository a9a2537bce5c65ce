// A full 1280 x 800 frame of typical screen content (24 panels with a clip each, filled and
// outlined, 50 lines of text, 20 bitmaps of which 10 at their own size and 10 stretched), drawn
// through the toolkit renderer into an offscreen context, against the same drawing made with plain
// toolkit calls into an image in the same run. Besides the time per frame each reports the heap
// memory the drawing holds once warm (surfaces, caches, scaled images) as "held_bytes".

#include "QZFramework/Renderer/JUCE/JUCERenderer.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kPanels = 24;
constexpr int kTextLines = 50;
constexpr int kBitmaps = 20;
constexpr int kBitmapSide = 48;
constexpr int kStretchedSide = 64;

class BenchEnvironment : public QZ::IGraphicsEnvironment
{
public:
    QZ::RCPtr<QZ::LMeasurementRenderer> GetMeasurementRenderer() override { return mRenderer; }
    std::uint32_t GetMillisecondCounter() override { return 0; }
    QZ::RCPtr<QZ::LMeasurementRenderer> mRenderer;
};

// Heap in use, large (mapped) blocks included.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// QZ_BENCH_PICTURES=<folder> writes each variant's last frame there, to compare them by eye.
void WritePicture(const juce::Image& image, const char* name)
{
    const char* folder = std::getenv("QZ_BENCH_PICTURES");
    if (folder == nullptr)
        return;
    const juce::File file = juce::File(folder).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

struct Content
{
    Content()
    {
        for (int i = 0; i < kBitmaps; ++i)
        {
            juce::Image image(juce::Image::ARGB, kBitmapSide, kBitmapSide, true);
            juce::Graphics g(image);
            g.setColour(juce::Colour::fromHSV(static_cast<float>(i) / kBitmaps, 0.8f, 0.9f, 1.0f));
            g.fillEllipse(2.0f, 2.0f, kBitmapSide - 4.0f, kBitmapSide - 4.0f);
            images.push_back(image);
            bitmaps.push_back(QZ::RCPtr<QZ::LBitmap>(new QZ::LBitmap(image)));
        }
        for (int i = 0; i < kTextLines; ++i)
            texts.push_back("Test step " + std::to_string(i) + ": measured level -12.5 dB, passed");
    }

    static QZ::RectT<int> Panel(int i)
    {
        return QZ::RectT<int>(10 + (i % 6) * 210, 10 + (i / 6) * 195, 200, 185);
    }
    static QZ::PointT<int> TextPosition(int i) { return QZ::PointT<int>(20 + (i % 2) * 630, 20 + (i / 2) * 30); }
    static QZ::RectT<int> BitmapPlace(int i)
    {
        const int side = i < kBitmaps / 2 ? kBitmapSide : kStretchedSide;
        return QZ::RectT<int>(40 + i * 60, 700, side, side);
    }

    std::vector<juce::Image> images;
    std::vector<QZ::RCPtr<QZ::LBitmap>> bitmaps;
    std::vector<std::string> texts;
};

const juce::Colour kPanelFill(0xFF20303Au);
const juce::Colour kPanelBorder(0xFF7090A0u);
const juce::Colour kTextColour(0xFFF0F0F0u);

void BM_FrameThroughRenderer(benchmark::State& state)
{
    Content content;
    BenchEnvironment environment;
    const std::size_t before = HeapInUse();
    QZ::RCPtr<QZ::LRenderer> renderer = QZ::LRenderer::Create(QZ::kRendererTypeToolkit);
    environment.mRenderer = renderer;
    QZ::SetGraphicsEnvironment(&environment);
    const QZ::RCPtr<QZ::LFont> font = QZ::LFont::Get("DejaVu Sans", 0, 11.0f);
    QZ::RCPtr<QZ::LRenderContextInfo> context;
    renderer->CreateRenderContext(QZ::RectT<int>(0, 0, kWidth, kHeight), 0, true, context);
    const QZ::Color fill = QZ::Color::FromARGB(kPanelFill.getARGB());
    const QZ::Color border = QZ::Color::FromARGB(kPanelBorder.getARGB());
    const QZ::Color ink = QZ::Color::FromARGB(kTextColour.getARGB());
    std::size_t held = 0;
    for (auto _ : state)
    {
        renderer->RenderStart(context);
        for (int i = 0; i < kPanels; ++i)
        {
            const QZ::RectT<int> panel = Content::Panel(i);
            const QZ::RectT<double> area(panel.x, panel.y, panel.width, panel.height);
            renderer->PushClip(area, area, QZ::RCPtr<QZ::LStencil>(), true);
            renderer->DrawFilledRectangle(QZ::RectT<int>(0, 0, panel.width, panel.height), fill, border, 1.0f);
            renderer->PopClip();
        }
        for (int i = 0; i < kTextLines; ++i)
            renderer->DrawText(content.texts[i].c_str(), font, Content::TextPosition(i), ink);
        for (int i = 0; i < kBitmaps; ++i)
            renderer->DrawBitmap(content.bitmaps[i], Content::BitmapPlace(i), QZ::kResizeStretch);
        renderer->RenderFinish(context);
        if (held == 0)
            held = HeapInUse() - before;
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    WritePicture(*static_cast<QZ::LJUCERenderContextInfo*>(context.Get())->GetFrontImage(), "renderer-frame.png");
    QZ::SetGraphicsEnvironment(nullptr);
}
BENCHMARK(BM_FrameThroughRenderer)->Unit(benchmark::kMillisecond);

// The same frame with the toolkit's graphics directly: a clip and origin per panel in a saved
// state, the same font and colours, bitmaps drawn at their own size or scaled on every frame.
void BM_FramePlainToolkit(benchmark::State& state)
{
    Content content;
    const std::size_t before = HeapInUse();
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    const juce::Font font("DejaVu Sans", 11.0f * 96.0f / 72.0f, 0);
    const int baselineOffset = static_cast<int>(std::ceil(font.getAscent())) - 1;
    std::size_t held = 0;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        for (int i = 0; i < kPanels; ++i)
        {
            const QZ::RectT<int> panel = Content::Panel(i);
            juce::Graphics::ScopedSaveState saved(g);
            g.reduceClipRegion(panel.x, panel.y, panel.width, panel.height);
            g.setOrigin(panel.x, panel.y);
            g.setColour(kPanelFill);
            g.fillRect(0, 0, panel.width, panel.height);
            g.setColour(kPanelBorder);
            g.drawRect(0, 0, panel.width, panel.height, 1);
        }
        g.setColour(kTextColour);
        g.setFont(font);
        for (int i = 0; i < kTextLines; ++i)
        {
            const QZ::PointT<int> at = Content::TextPosition(i);
            g.drawSingleLineText(content.texts[i].c_str(), at.x, at.y + baselineOffset);
        }
        for (int i = 0; i < kBitmaps; ++i)
        {
            const QZ::RectT<int> place = Content::BitmapPlace(i);
            g.drawImage(content.images[i], place.x, place.y, place.width, place.height, 0, 0, kBitmapSide, kBitmapSide);
        }
        if (held == 0)
            held = HeapInUse() - before;
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    WritePicture(image, "plain-frame.png");
}
BENCHMARK(BM_FramePlainToolkit)->Unit(benchmark::kMillisecond);

} // namespace
