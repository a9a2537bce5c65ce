// Skin files are edited by hand and can be damaged: the reader and what it builds survive the
// damaged files kept beside this test (DamagedSkins/) and the huge ones made here, quickly and
// with the answer a sane file would give for what it holds.

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SkinFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using QZ::LControlDescriptor;
using QZ::LControlFactory;
using QZ::LVisualPart;
using QZ::LVisualPartDescriptor;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;
using QZTest::AssertionRecorder;
namespace BitmapTexts = QZ::BitmapTexts;

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(QZ_DAMAGED_SKINS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A resource folder holding the skin text, a string in each string table and an 8 x 4 blue
// "strip.png".
class DamagedSkins : public ::testing::Test
{
protected:
    RCPtr<LControlFactory> Load(const std::string& skins)
    {
        mDir.WriteFile("Skins.xml", skins);
        mDir.WriteFile("StringTables.xml", QZTest::StringTables("|App", "NAME", 9, "App"));
        mDir.WriteFile("FrameworkStrings.xml", QZTest::StringTables("Framework", "NAME", 9, "Framework"));
        QZTest::WritePng(mDir, "strip.png", 8, 4, juce::Colour(0xFF0000FFu));
        RCPtr<LControlFactory> factory(new LControlFactory(String("App")));
        EXPECT_EQ(factory->LoadResources(String(mDir.Path().c_str()), 9), QZ::kResultOk);
        return factory;
    }

    static RCPtr<LVisualPart> PartOf(const RCPtr<LControlFactory>& factory, const char* name)
    {
        RCPtr<LVisualPartDescriptor> descriptor;
        EXPECT_TRUE(factory->FindVisualPart(String(name), descriptor)) << name;
        return descriptor ? descriptor->CreateVisualPart() : RCPtr<LVisualPart>();
    }

    QZTest::FixtureDir mDir;
};

// ImageLocX="1" with Width="2147483647" (and the same downwards): the right edge lies past the int
// range. The part is cut as any part reaching outside its image, with the cut's assertion, and the
// sane part beside it is cut as before.
TEST_F(DamagedSkins, APartWhoseEdgePassesTheIntRangeIsCutWithTheOutsideAssertion)
{
    RCPtr<LControlFactory> factory = Load(ReadFixture("PartEdgePastIntRange.xml"));
    struct Case
    {
        const char* name;
        RectT<int> rect;
        bool outside;
    };
    const Case cases[] = {
        {"beyond", {1, 0, INT_MAX, 4}, true},
        {"below", {0, 1, 4, INT_MAX}, true},
        {"sane", {4, 0, 4, 4}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssertionRecorder asserts;
        RCPtr<LVisualPart> part = PartOf(factory, c.name);
        ASSERT_TRUE(part && part->GetBitmap());
        EXPECT_EQ(part->GetBitmap()->GetRect(), c.rect);
        EXPECT_EQ(asserts.Fired(BitmapTexts::kSourcePath, BitmapTexts::kLineSubBitmapOutsideRoot), c.outside)
            << QZTest::Describe(asserts.Records());
        EXPECT_EQ(asserts.Count(), c.outside ? 1u : 0u) << QZTest::Describe(asserts.Records());
        EXPECT_EQ(part->GetBitmap()->GetPixel(0, 0).ToARGB(), 0xFF0000FFu);
    }
}

// A colourised part of 0xFFFF x 0xFFFF over an 8 x 4 image: only the image's pixels are coloured
// (there are no others), as for the part of the image's own size.
TEST_F(DamagedSkins, AColourisedPartLargerThanItsImageColoursTheImagesPixels)
{
    RCPtr<LControlFactory> factory = Load(ReadFixture("ColorizedPartPastImage.xml"));
    AssertionRecorder asserts;
    RCPtr<LVisualPart> huge = PartOf(factory, "huge");
    RCPtr<LVisualPart> sane = PartOf(factory, "sane");
    ASSERT_TRUE(huge && huge->GetBitmap() && sane && sane->GetBitmap());
    EXPECT_EQ(huge->GetBitmap()->GetRect(), RectT<int>(0, 0, 0xFFFF, 0xFFFF));
    EXPECT_TRUE(asserts.Fired(BitmapTexts::kSourcePath, BitmapTexts::kLineSubBitmapOutsideRoot));
    const juce::Image hugeImage = huge->GetBitmap()->GetRootImage();
    const juce::Image saneImage = sane->GetBitmap()->GetRootImage();
    ASSERT_EQ(hugeImage.getBounds(), saneImage.getBounds());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_EQ(hugeImage.getPixelAt(x, y).getARGB(), 0xFF00FF00u) << x << ", " << y;
            EXPECT_EQ(saneImage.getPixelAt(x, y).getARGB(), 0xFF00FF00u) << x << ", " << y;
        }
}

// NumLooks="1000000": the look list holds a million empty looks and is released with the factory
// (element by element this took minutes).
TEST_F(DamagedSkins, AMillionLooksAreReadAndReleased)
{
    RCPtr<LControlFactory> factory = Load(ReadFixture("LookListOfAMillionLooks.xml"));
    RCPtr<QZ::LookList> list = factory->FindLookList(String("many"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 1000000u);
    factory = nullptr;
    list = nullptr;
}

// Sub-controls nested 50000 deep (made here; releasing them level within level ran out of stack
// at 20000 in this build): the reader builds the whole chain, and the factory releases it. A
// descriptor that is held from elsewhere keeps its children.
TEST_F(DamagedSkins, SubControlsNestedFiftyThousandDeepAreReadAndReleased)
{
    constexpr int kDepth = 50000;
    const std::string subControl = QZTest::SubControl("A", "n");
    std::string skins = "<Resources><Skins><Skin Name=\"s\">";
    skins.reserve(static_cast<std::size_t>(kDepth) * (subControl.size() + 13) + 64);
    for (int i = 0; i < kDepth; ++i)
        skins += subControl;
    for (int i = 0; i < kDepth; ++i)
        skins += "</SubControl>";
    skins += "</Skin></Skins></Resources>";

    AssertionRecorder asserts;
    RCPtr<LControlFactory> factory = Load(skins);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    ASSERT_EQ(factory->GetSkins().GetCount(), 1u);
    int depth = 0;
    RCPtr<LControlDescriptor> kept; // a descriptor half way down, held from outside
    for (LControlDescriptor* d = factory->GetSkins()[0].Get(); d->mSubControls.GetCount() == 1;
         d = d->mSubControls[0].Get())
    {
        if (++depth == kDepth / 2)
            kept = d->mSubControls[0];
    }
    EXPECT_EQ(depth, kDepth);

    factory = nullptr;
    ASSERT_TRUE(kept);
    depth = 0;
    for (LControlDescriptor* d = kept.Get(); d->mSubControls.GetCount() == 1; d = d->mSubControls[0].Get())
        ++depth;
    EXPECT_EQ(depth, kDepth / 2);
    kept = nullptr;
}

} // namespace
