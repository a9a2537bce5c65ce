#include "fuzz/QZFramework/ControlBase/ControlFactoryFuzzBody.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SeedFiles.h"
#include "SkinFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The seeds of the skin reader's fuzz target (fuzz/corpus/skins holds the same), replayed on every
// test run: a skin with every element, string tables, elements out of place, a sub-control the
// reader refuses, a damaged document, and deep nesting.
TEST(ControlFactoryFuzzReplay, SeedsAndDeepInputPassTheFuzzCheck)
{
    const std::string seeds[] = {
        "<Resources><Application Name=\"App\"/><Colorizers><Colorizer Name=\"red\" ColorType=\"Solid\" "
        "Color=\"0xFFFF0000\"/><Colorizer Name=\"fade\" ColorType=\"LinearGradient\" Color=\"0xFF000000\" "
        "GradientEndColor=\"0x80FFFFFF\" GradientStartX=\"0\" GradientStartY=\"0\" GradientEndX=\"1\" "
        "GradientEndY=\"1\"/></Colorizers><Parts><Part Name=\"fill\" Width=\"6\" Height=\"6\" ResizeType=\"Center\" "
        "ColorizerName=\"red\"/><Part Name=\"img\" Width=\"4\" Height=\"4\" ResizeType=\"Tile\" ImageFile=\"a.png\" "
        "ImageLocX=\"0\" ImageLocY=\"0\" ColorizerMaskFile=\"m.png\" MaskLocX=\"0\" MaskLocY=\"0\"/></Parts><Looks>"
        "<Look Name=\"button\"><ClientPart Name=\"fill\" OffsetLeft=\"4\" OffsetTop=\"4\" OffsetRight=\"-4\" "
        "OffsetBottom=\"-4\"/><TextProperties TextLeftRel=\"0\" TextLeftAbs=\"2\" TextRightRel=\"1\" "
        "TextRightAbs=\"-2\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"1\" TextBottomRel=\"1\" "
        "TextBottomAbs=\"-1\" TextVAlign=\"0.5\" TextForegroundPart=\"fill\"/><NonClientParts><NonClientPart "
        "Name=\"img\" OffsetLeft=\"0\" Width=\"10\"/></NonClientParts></Look></Looks><LookLists><LookList Name=\"l\" "
        "NumLooks=\"2\"><Look Name=\"button\" Index=\"0\"/><Look Name=\"button\" Index=\"5\"/></LookList></LookLists>"
        "<Skins><Skin Name=\"s\" FontName=\"Sans\" FontSize=\"12\"><FontLocale LCID=\"0x0409\"/><FontXLat "
        "Name=\"Sans\" XLat=\"X\"/><SubControl Class=\"A\" Name=\"main\" LayoutOrder=\"2\"><Skin Name=\"s\" "
        "LookList=\"l\"/><CreateParamList><CreateParam ID=\"T\">a &amp; b</CreateParam></CreateParamList>"
        "<SubControl Class=\"B\" Name=\"b\" LayoutOrder=\"1\"/><SubControl Class=\"B\" Name=\"c\" "
        "LayoutOrder=\"0x1\"/></SubControl></Skin></Skins></Resources>\n",
        "<T><StringTable ID=\"|App\"><String ID=\"A\"><Locale LCID=\"9\">one &amp; two</Locale><Locale "
        "LCID=\"0x0009\">!</Locale></String></StringTable></T>",
        "<R><Skin Name=\"s\"><SubControl Class=\"A\"/></Skin></R>",
        "<R><LookList Name=\"x\" NumLooks=\"-5\"><Look Name=\"y\" Index=\"-1\"/></LookList><ClientPart Name=\"p\"/>"
        "<NonClientPart Name=\"q\"/><CreateParam ID=\"\">x</CreateParam></CreateParamList><Skin/><FontXLat "
        "Name=\"a\" XLat=\"b\"/></R>",
        "<R><Skin Name=\"a\"><SubControl Class=\"A\" Name=\"x\"><SubControl Class=\"A\" Name=\"y\"><Skin "
        "Name=\"a\"/></SubControl></SubControl></Skin><Skin Name=\"b\"></Skin><Skin",
        std::string("<R>\0<Skin/>", 11),
    };
    QZTest::AssertionRecorder quietAssertions;
    QZTest::StderrCapture quiet;
    for (const std::string& seed : seeds)
        QZFuzz::FuzzSkinInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    std::string deep = "<R><Skin Name=\"s\">";
    for (int i = 0; i < 1000; ++i)
        deep += "<SubControl Class=\"A\" Name=\"n\" LayoutOrder=\"" + std::to_string(1000 - i) + "\">";
    QZFuzz::FuzzSkinInput(reinterpret_cast<const std::uint8_t*>(deep.data()), deep.size());
    SUCCEED();
}

} // namespace

namespace {

// Every seed file of the fuzz target (its corpus, the frame program's resources, the damaged skins
// beside the reader's tests) as the skin file of a resource folder with the images the seeds name,
// as the fuzz target reads them.
TEST(ControlFactoryFuzzReplay, SeedFilesPassTheFuzzCheckInAResourceFolder)
{
    QZTest::FixtureDir dir;
    dir.WriteFile("StringTables.xml", "<StringTables/>");
    dir.WriteFile("FrameworkStrings.xml", "<StringTables/>");
    QZTest::WritePng(dir, "a.png", 8, 4, juce::Colour(0xFF0000FFu));
    QZTest::WritePng(dir, "m.png", 4, 4, juce::Colour(0x80FFFFFFu));
    QZTest::WritePng(dir, "strip.png", 8, 4, juce::Colour(0xFF0000FFu));
    QZTest::ReplaySeedFiles(QZ_SKIN_FUZZ_SEEDS, 10u, [&](const std::uint8_t* data, std::size_t size) {
        QZFuzz::FuzzSkinInput(data, size, dir.Path());
    });
}

} // namespace
