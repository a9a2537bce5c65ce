// Loading the resources of a realistic application: a generated skin of 40 colorizers, 120 parts,
// 160 looks, 16 look lists and 360 controls (with placement, creation parameters and a skin
// element each), and a string-table document of 400 strings in three locales. The reference is
// expat parsing the same buffer with empty handlers, in the same run. "model_bytes" is the heap
// the loaded model keeps (for the reference: the parser's own heap just before it is freed).

#include "QZFramework/ControlBase/ControlFactory.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <string>

namespace {

// Parts, looks, lists and controls refer to earlier elements by index modulo these counts, so
// every reference names an element that exists.
constexpr int kColorizers = 40;
constexpr int kParts = 120;
constexpr int kLooks = 160;
constexpr int kLookLists = 16;
constexpr int kTopLevel = 12;
constexpr int kPerTopLevel = 29; // 12 x (1 + 29) = 360 controls
// 400 strings as 8 tables of 50, each string in three locales.
constexpr int kStrings = 400;

std::string N(int i)
{
    return std::to_string(i);
}

// Opens a SubControl element and leaves it open for the caller to add the skin element and close
// it; order 3 gives tab stop 3, layout order 3 and position (12, 6).
std::string ControlElement(const std::string& classKey, const std::string& name, int order)
{
    return "<SubControl Class=\"" + classKey + "\" Name=\"" + name +
           "\" ClipToParent=\"True\" Z_Order=\"0\" TabStop=\"" + N(order) + "\" LayoutOrder=\"" + N(order % 5) +
           "\" IsVisible=\"True\" XPlacementAnchor=\"0\" YPlacementAnchor=\"0\" XIsDocked=\"False\" "
           "YIsDocked=\"False\" XPositionToControl=\"Client\" YPositionToControl=\"Client\" XPositionRel=\"0\" "
           "YPositionRel=\"0\" XPositionAbs=\"" + N(order * 4) + "\" YPositionAbs=\"" + N(order * 2) +
           "\" XSizeToControl=\"Self\" YSizeToControl=\"Self\" XSizeRel=\"0\" YSizeRel=\"0\" XSizeAbs=\"120\" "
           "YSizeAbs=\"24\" XMinSizeToControl=\"Self\" YMinSizeToControl=\"Self\" XMinSizeRel=\"0\" "
           "YMinSizeRel=\"0\" XMinSizeAbs=\"0\" YMinSizeAbs=\"0\" XMaxSizeToControl=\"Self\" "
           "YMaxSizeToControl=\"Self\" XMaxSizeRel=\"0\" YMaxSizeRel=\"0\" XMaxSizeAbs=\"0\" YMaxSizeAbs=\"0\" "
           "TextDecoration=\"\" FontName=\"Sans\" FontSize=\"12\">";
}

std::string GenerateSkin()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Resources>\n<Application Name=\"Bench\"/>\n";
    s += "<Colorizers>\n";
    // Every fourth colorizer, 10 of the 40, is a linear gradient; Color runs from 0xFF100000 to
    // 0xFF100039 by index.
    for (int i = 0; i < kColorizers; ++i)
        s += "<Colorizer Name=\"c" + N(i) + "\" ColorType=\"" + (i % 4 == 0 ? "LinearGradient" : "Solid") +
             "\" Color=\"0xFF" + N(100000 + i) + "\" GradientEndColor=\"0x80FFFFFF\" GradientStartX=\"0\" "
             "GradientStartY=\"0\" GradientEndX=\"1\" GradientEndY=\"1\"/>\n";
    s += "</Colorizers>\n<Parts>\n";
    for (int i = 0; i < kParts; ++i)
        s += "<Part Name=\"p" + N(i) + "\" Width=\"" + N(4 + i % 16) + "\" Height=\"" + N(4 + i % 8) +
             "\" ResizeType=\"" + (i % 2 ? "Tile" : "Stretch") + "\" ColorizerName=\"c" + N(i % kColorizers) +
             "\" ColorizerAlphaMod=\"0.8\"/>\n";
    s += "</Parts>\n<Looks>\n";
    // Look i uses part i as client, i + 1 for text and i + 2, i + 3 as non-client parts, all
    // modulo 120; look 119 uses parts 119, 0, 1 and 2.
    for (int i = 0; i < kLooks; ++i)
        s += "<Look Name=\"look" + N(i) + "\"><ClientPart Name=\"p" + N(i % kParts) +
             "\" OffsetLeft=\"2\" OffsetTop=\"2\" OffsetRight=\"-2\" OffsetBottom=\"-2\"/><TextProperties "
             "TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" TextRightAbs=\"-4\" TextHAlign=\"0.5\" "
             "TextTopRel=\"0\" TextTopAbs=\"2\" TextBottomRel=\"1\" TextBottomAbs=\"-2\" TextVAlign=\"0.5\" "
             "TextForegroundPart=\"p" + N((i + 1) % kParts) + "\"/><NonClientParts><NonClientPart Name=\"p" +
             N((i + 2) % kParts) + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\"/><NonClientPart Name=\"p" +
             N((i + 3) % kParts) + "\" OffsetRight=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\"/></NonClientParts>"
             "</Look>\n";
    s += "</Looks>\n<LookLists>\n";
    for (int i = 0; i < kLookLists; ++i)
    {
        s += "<LookList Name=\"list" + N(i) + "\" NumLooks=\"4\">";
        // List i holds looks 4i to 4i + 3, so the 16 lists reference looks 0 to 63.
        for (int j = 0; j < 4; ++j)
            s += "<Look Name=\"look" + N((i * 4 + j) % kLooks) + "\" Index=\"" + N(j) + "\"/>";
        s += "</LookList>\n";
    }
    s += "</LookLists>\n<Skins>\n<Skin Name=\"Default\" FontName=\"Sans\" FontSize=\"12\">\n"
         "<FontLocale LCID=\"9\"/><FontXLat Name=\"Sans\" XLat=\"Body\"/>\n";
    for (int t = 0; t < kTopLevel; ++t)
    {
        // Each view stays open while its 29 items are written inside it.
        s += ControlElement("TestApp.View", "view" + N(t), t) + "<Skin Name=\"Default\" LookList=\"list" +
             N(t % kLookLists) + "\"/>\n";
        for (int c = 0; c < kPerTopLevel; ++c)
        {
            // c % 3 is zero for c = 0, 3, ..., 27, giving 10 labels and 19 buttons per view; &amp;
            // keeps the text well-formed.
            s += ControlElement(c % 3 ? "Framework.Button" : "Framework.Label", "item" + N(c), c) +
                 "<Skin Name=\"Default\" LookList=\"list" + N((t + c) % kLookLists) +
                 "\"/><CreateParamList><CreateParam ID=\"TEXT\">Item " + N(c) + " &amp; more</CreateParam>"
                 "<CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList></SubControl>\n";
        }
        s += "</SubControl>\n";
    }
    return s + "</Skin>\n</Skins>\n</Resources>\n";
}

std::string GenerateStrings()
{
    std::string s = "<StringTables>\n";
    for (int table = 0; table < 8; ++table)
    {
        // Table IDs name views 0 to 7, 8 of the 12 views.
        s += "<StringTable ID=\"TestApp.View|view" + N(table) + "\">\n";
        for (int i = 0; i < kStrings / 8; ++i)
            s += "<String ID=\"TEXT_" + N(i) + "\"><Locale LCID=\"9\">Text " + N(i) +
                 " of the view</Locale><Locale LCID=\"1031\">Text " + N(i) + " der Ansicht</Locale><Locale "
                 "LCID=\"1036\">Texte " + N(i) + " de la vue</Locale></String>\n";
        s += "</StringTable>\n";
    }
    return s + "</StringTables>\n";
}

const std::string& Skin()
{
    // Built on first call and kept; each benchmark calls it before its loop, so generation falls
    // outside the timing.
    static const std::string text = GenerateSkin();
    return text;
}

const std::string& Strings()
{
    static const std::string text = GenerateStrings();
    return text;
}

std::size_t HeapInUse()
{
    // glibc's count of bytes in allocated blocks; the difference of two readings is the net heap
    // kept between them.
    return mallinfo2().uordblks;
}

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

// Returns the heap the parser holds at the end of the parse.
std::size_t ParseWithEmptyHandlers(const std::string& text)
{
    const std::size_t before = HeapInUse();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, NoStart, NoEnd);
    XML_SetCharacterDataHandler(parser, NoText);
    // The whole buffer in one final call, with handlers that do nothing.
    XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Read before XML_ParserFree, so it counts the parser's live heap.
    const std::size_t held = HeapInUse() - before;
    XML_ParserFree(parser);
    return held;
}

void SetSize(benchmark::State& state, const std::string& text, std::size_t modelBytes)
{
    // Bytes per iteration give a throughput comparable between a loader and its expat reference.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["model_bytes"] = static_cast<double>(modelBytes);
}

void BM_LoadSkin(benchmark::State& state)
{
    const std::string& text = Skin();
    std::size_t modelBytes = 0;
    for (auto _ : state)
    {
        const std::size_t before = HeapInUse();
        QZ::RCPtr<QZ::LControlFactory> factory(new QZ::LControlFactory(QZ::String("Bench")));
        if (factory->ParseXml(text.data(), static_cast<std::uint32_t>(text.size())) != 0)
            state.SkipWithError("the generated skin did not load");
        // Read while the factory is alive; it is freed at the end of each iteration, so the
        // reported value is the last iteration's.
        modelBytes = HeapInUse() - before;
        benchmark::DoNotOptimize(factory->GetSkins().GetCount());
    }
    SetSize(state, text, modelBytes);
}
BENCHMARK(BM_LoadSkin)->Unit(benchmark::kMicrosecond);

void BM_ExpatSkinEmptyHandlers(benchmark::State& state)
{
    const std::string& text = Skin();
    std::size_t held = 0;
    for (auto _ : state)
        held = ParseWithEmptyHandlers(text);
    SetSize(state, text, held);
}
BENCHMARK(BM_ExpatSkinEmptyHandlers)->Unit(benchmark::kMicrosecond);

void BM_LoadStringTables(benchmark::State& state)
{
    // Converted once outside the loop; the throughput still uses the generated text's byte size.
    const QZ::String text(Strings().c_str());
    std::size_t modelBytes = 0;
    for (auto _ : state)
    {
        const std::size_t before = HeapInUse();
        QZ::RCPtr<QZ::LControlFactory> factory(new QZ::LControlFactory(QZ::String("Bench")));
        // Loaded for locale 1031; the check expects all 400 strings back.
        if (factory->ParseStrings(text, 1031) != kStrings)
            state.SkipWithError("the generated string tables did not match");
        modelBytes = HeapInUse() - before;
    }
    SetSize(state, Strings(), modelBytes);
}
BENCHMARK(BM_LoadStringTables)->Unit(benchmark::kMicrosecond);

void BM_ExpatStringsEmptyHandlers(benchmark::State& state)
{
    const std::string& text = Strings();
    std::size_t held = 0;
    for (auto _ : state)
        held = ParseWithEmptyHandlers(text);
    SetSize(state, text, held);
}
BENCHMARK(BM_ExpatStringsEmptyHandlers)->Unit(benchmark::kMicrosecond);

} // namespace
