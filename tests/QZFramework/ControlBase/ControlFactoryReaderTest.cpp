/*
 * Tests of LControlFactory's skin reader, which load either a temporary resource folder through
 * LoadResources or an in-memory document through ParseXml, then read back the descriptors that
 * were built: colorizers, parts, looks, look lists, skins and control trees. AssertionRecorder
 * collects every assertion the factory fires while it reads. CountFired narrows these to one line
 * of the factory's source, so a test can check for one complaint no matter what else was reported.
 * The SkinResources fixture writes a whole small application to disk, while each SkinReader test
 * feeds one short document built around SubControl, whose opening tag the caller closes with
 * "</SubControl>".
 */
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/VisualPart.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SkinFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using QZ::Color;
using QZ::LControlDescriptor;
using QZ::LControlFactory;
using QZ::LLayoutDescriptor;
using QZ::RCPtr;
using QZ::String;
using QZTest::AssertionRecorder;
using QZTest::Placement;
using QZTest::SubControl;

// The source path recorded with assertions raised by the factory; CountFired matches records
// against it, so assertions from other sources are never counted.
constexpr const char* kFactorySource = "QZFramework/ControlBase/ControlFactory";

// Parses a skin document into a new factory.
RCPtr<LControlFactory> ReadSkin(const std::string& text, QZ::QZRESULT expected = QZ::kResultOk)
{
    // No resource folder is loaded here; only the text given to ParseXml is read.
    RCPtr<LControlFactory> factory(new LControlFactory(String("Test")));
    // The length is passed explicitly, and the document is printed if the result differs. The
    // factory is returned even after a failed parse, so tests can inspect what was read before the
    // failure.
    EXPECT_EQ(expected, factory->ParseXml(text.c_str(), static_cast<std::uint32_t>(text.size()))) << text;
    return factory;
}

// Counts the records whose path is kFactorySource and whose line equals the given one. For
// example, the test of missing placement attributes expects 66 records on the missing-attribute
// line.
int CountFired(const AssertionRecorder& asserts, int line)
{
    int count = 0;
    for (const auto& record : asserts.Records())
        count += record.path == kFactorySource && record.line == line ? 1 : 0;
    return count;
}

// Collects the names in array order, so a test can compare the order of sub-controls as one
// vector.
std::vector<std::string> Names(const QZ::RCPtrArray<LControlDescriptor, 1u, 0u>& descriptors)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i)
        names.push_back(descriptors[i]->mName.GetCString());
    return names;
}

// The resources of a small application: looks built from a colorizer, an image and a mask, a look
// list, a skin with a font translation, and a control tree with creation parameters.
class SkinResources : public ::testing::Test
{
protected:
    // Writes the images, both string tables and Skins.xml before each test. The skin deliberately
    // holds a duplicate colorizer name, a radial gradient without its end colour and points, a
    // part with neither image nor colorizer, and a look list with an empty slot.
    void SetUp() override
    {
        // The image is 8 x 4, so the part "image" at ImageLocX 4 with width 4 takes the right
        // half: (4, 0, 4, 4).
        QZTest::WritePng(mDir, "parts.png", 8, 4, juce::Colour(0xFF00FF00u));
        QZTest::WritePng(mDir, "Mask.png", 4, 4, juce::Colour(0xFFFFFFFFu));
        // Both tables use locale 1033, the locale EveryElementBuildsItsRecord loads.
        mDir.WriteFile("StringTables.xml", QZTest::StringTables("|App", "TITLE", 1033, "Title"));
        mDir.WriteFile("FrameworkStrings.xml", QZTest::StringTables("Framework", "STARTUP_ERROR", 1033, "Failed"));
        // Raw strings are joined with SubControl's opening tags; the text itself holds the
        // matching closing tags, the inner control's first.
        mDir.WriteFile("Skins.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <Application Name="App"/>
  <Colorizers>
    <Colorizer Name="red" ColorType="Solid" Color="0xFFFF0000"/>
    <Colorizer Name="red" ColorType="Solid" Color="0xFF0000FF"/>
    <Colorizer Name="fade" ColorType="LinearGradient" Color="0xFF000000" GradientEndColor="0x80FFFFFF"
               GradientStartX="0" GradientStartY="0.25" GradientEndX="1" GradientEndY="0.75"/>
    <Colorizer Name="halfFade" ColorType="RadialGradient" Color="0xFF000000" GradientEndColor="0xFFFFFFFF"/>
  </Colorizers>
  <Parts>
    <Part Name="fill" Width="6" Height="6" ResizeType="Center" ColorizerName="red"/>
    <Part Name="image" Width="4" Height="4" ResizeType="Tile" ImageFile="Parts.PNG" ImageLocX="4" ImageLocY="0"
          ColorizerName="fade" ColorizerAlphaMod="0.5" ColorizerMaskFile="Mask.png" MaskLocX="0" MaskLocY="0"/>
    <Part Name="bare" Width="3" Height="3" ResizeType="Stretch" ColorizerAlphaMod="0.5"/>
  </Parts>
  <Looks>
    <Look Name="button">
      <ClientPart Name="fill" OffsetLeft="4" OffsetTop="0x4" OffsetRight="-4" OffsetBottom="-4"/>
      <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0.5"
                      TextTopRel="0" TextTopAbs="1" TextBottomRel="1" TextBottomAbs="-1" TextVAlign="0.5"
                      TextForegroundPart="fill"/>
      <NonClientParts>
        <NonClientPart Name="image" OffsetLeft="0" OffsetBottom="-2" Width="10"/>
        <NonClientPart Name="bare"/>
      </NonClientParts>
    </Look>
    <Look Name="plain"/>
  </Looks>
  <LookLists>
    <LookList Name="buttonLooks" NumLooks="3">
      <Look Name="button" Index="0"/>
      <Look Name="plain" Index="2"/>
    </LookList>
  </LookLists>
  <Skins>
    <Skin Name="Default" FontName="Sans" FontSize="12.5" FontStyle="0x0001">
      <FontLocale LCID="0x0409"/>
      <FontXLat Name="Sans" XLat="Body Sans"/>
      <FontXLat Name="Title" XLat="Heading"/>
      )" + SubControl("TestApp.Main", "mainControl", {{"TabStop", "7"}, {"IsVisible", "False"}}) +
                                         R"(
        <Skin Name="Default"/>
        )" + SubControl("Framework.Button", "okButton", {{"FontName", "Title"}, {"FontSize", "9"}, {"FontSizeIsRelative", "True"}, {"FontInheritsFromParent", "True"}, {"FontStyle", "2"}}) +
                                         R"(
          <Skin Name="Default" LookList="buttonLooks"/>
          <CreateParamList>
            <CreateParam ID="TITLE">A &amp; B</CreateParam>
            <CreateParam ID="LINES">one
two</CreateParam>
          </CreateParamList>
        </SubControl>
      </SubControl>
    </Skin>
  </Skins>
</Resources>
)");
    }

    QZTest::FixtureDir mDir;
};

TEST_F(SkinResources, EveryElementBuildsItsRecord)
{
    AssertionRecorder asserts;
    // The name given to the constructor is not the application name: the test expects "App", taken
    // from the Application element.
    RCPtr<LControlFactory> factory(new LControlFactory(String("Start")));
    ASSERT_EQ(QZ::kResultOk, factory->LoadResources(String(mDir.Path().c_str()), 1033));
    // Only the radial gradient without its end colour and points is reported: it becomes solid.
    EXPECT_EQ(1u, asserts.Count()) << QZTest::Describe(asserts.Records());
    EXPECT_EQ(1, CountFired(asserts, QZ::ControlFactoryTexts::kLineMissingAttribute));
    EXPECT_EQ(QZ::IColorizer::kSolid, factory->FindColorizer(String("halfFade"))->GetColorType());
    EXPECT_STREQ("App", factory->GetApplicationName().GetCString());
    // The locale is the one passed to LoadResources.
    EXPECT_EQ(1033, factory->GetLocaleId());

    // Colorizers: the first of a name stays; gradients keep their colours and points.
    RCPtr<QZ::LColorizer> red = factory->FindColorizer(String("red"));
    ASSERT_TRUE(red);
    EXPECT_EQ(0xFFFF0000u, red->GetStartColor().ToARGB());
    // ToString gives the colorizer's name.
    EXPECT_STREQ("red", red->ToString().GetCString());
    RCPtr<QZ::LColorizer> fade = factory->FindColorizer(String("fade"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(QZ::IColorizer::kLinearGradient, fade->GetColorType());
    EXPECT_EQ(0x80FFFFFFu, fade->GetEndColor().ToARGB());
    EXPECT_FLOAT_EQ(0.25f, fade->GetStartPoint().y);
    EXPECT_FLOAT_EQ(0.75f, fade->GetEndPoint().y);

    // Parts: the image in lower case from the resource folder, the mask as written.
    RCPtr<QZ::LVisualPartDescriptor> image;
    ASSERT_TRUE(factory->FindVisualPart(String("image"), image));
    ASSERT_TRUE(image);
    // The skin names "Parts.PNG", while the file on disk is "parts.png".
    EXPECT_EQ(mDir.Path() + "/parts.png", image->mImagePath.GetCString());
    EXPECT_EQ(mDir.Path() + "/Mask.png", image->mMaskPath.GetCString());
    // The rectangle is ImageLocX, ImageLocY, Width, Height: (4, 0, 4, 4).
    EXPECT_EQ(QZ::RectT<int>(4, 0, 4, 4), image->mImageRect);
    EXPECT_EQ(QZ::LVisualPartDescriptor::kTile, image->mResizeType);
    EXPECT_FLOAT_EQ(0.5f, image->mAlphaModifier);
    // The part refers to the very colorizer registered as "fade", not a copy.
    EXPECT_EQ(fade, image->mColorizer);
    RCPtr<QZ::LVisualPartDescriptor> bare;
    EXPECT_TRUE(factory->FindVisualPart(String("bare"), bare));
    EXPECT_FALSE(bare); // neither image nor colorizer: found, but empty

    // The look with its docked parts and text box.
    RCPtr<QZ::LLookDescriptor> button = factory->FindLook(String("button"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->mClientPart);
    // The client part gives all four offsets and 15 has four bits set. The non-client part below
    // gives only OffsetLeft and OffsetBottom and expects just those two flags.
    EXPECT_EQ(15u, button->mClientPart->mDockFlags);
    // OffsetTop was written as "0x4": offsets accept hexadecimal.
    EXPECT_EQ(4, button->mClientPart->mTop);
    EXPECT_EQ(-4, button->mClientPart->mBottom);
    EXPECT_TRUE(button->mHasText);
    EXPECT_EQ(-2, button->mText.mTextRightAbs);
    EXPECT_FLOAT_EQ(0.5f, button->mText.mTextVAlign);
    ASSERT_EQ(2u, button->mNonClientParts.GetCount());
    const QZ::LDockedPart& docked = *button->mNonClientParts[0];
    EXPECT_EQ(QZ::LDockedPart::kDockLeft | QZ::LDockedPart::kDockBottom, docked.mDockFlags);
    // Width comes from the NonClientPart's own attribute (10). Height is not given there, so the
    // test expects the named part's 4.
    EXPECT_EQ(10, docked.GetWidth());
    EXPECT_EQ(4, docked.GetHeight());
    // "bare" was found but empty, so this docked part holds no part.
    EXPECT_FALSE(button->mNonClientParts[1]->mPart);

    // The skin: root, font translated for the loaded locale, the tree and its parameters.
    ASSERT_EQ(1u, factory->GetSkins().GetCount());
    const RCPtr<LControlDescriptor> root = factory->GetSkins()[0];
    // The skin's root descriptor has class key "Application" and takes the application's name, not
    // the skin's name "Default".
    EXPECT_STREQ("Application", root->mClassKey.GetCString());
    EXPECT_STREQ("App", root->mName.GetCString());
    // "Sans" is translated through FontXLat because the FontLocale 0x0409 equals the loaded locale
    // 1033.
    EXPECT_STREQ("Body Sans", root->mSkinDescriptor->mFontName.GetCString());
    EXPECT_FLOAT_EQ(12.5f, root->mSkinDescriptor->mFontSize);
    // FontStyle="0x0001" reads as 1.
    EXPECT_EQ(1, root->mSkinDescriptor->mFontStyle);
    const RCPtr<LControlDescriptor> main = factory->FindControlDescriptor(String("mainControl"));
    ASSERT_TRUE(main);
    EXPECT_EQ(0, main->mLayoutDescriptor->mTabStop); // TabStop and IsVisible are ignored under a skin root
    EXPECT_TRUE(main->mLayoutDescriptor->mIsVisible);
    ASSERT_EQ(1u, main->mSubControls.GetCount());
    const RCPtr<LControlDescriptor> ok = main->mSubControls[0];
    // The child's parent pointer is the raw address of the descriptor that holds it.
    EXPECT_EQ(main.Get(), ok->mParent);
    const QZ::LSkinDescriptor& skin = *ok->mSkinDescriptor;
    // The control's own FontName "Title" goes through the skin's translation table as well.
    EXPECT_STREQ("Heading", skin.mFontName.GetCString());
    EXPECT_FLOAT_EQ(9.0f, skin.mFontSize);
    EXPECT_EQ(2, skin.mFontStyle);
    EXPECT_TRUE(skin.mFontSizeIsRelative);
    EXPECT_TRUE(skin.mFontInheritsFromParent);
    ASSERT_TRUE(skin.mLookList);
    // NumLooks="3" sizes the list. Entries fill indexes 0 and 2, and index 1 stays empty.
    ASSERT_EQ(3u, skin.mLookList->GetCount());
    // The list holds the same look object FindLook returns.
    EXPECT_EQ(button, (*skin.mLookList)[0]);
    EXPECT_FALSE((*skin.mLookList)[1]);
    EXPECT_STREQ("plain", (*skin.mLookList)[2]->ToString().GetCString());
    String value;
    ASSERT_TRUE(ok->mCreateParams);
    EXPECT_TRUE(ok->mCreateParams->Lookup(String("TITLE"), value));
    EXPECT_STREQ("A & B", value.GetCString()); // every piece of the text, not the last one
    EXPECT_TRUE(ok->mCreateParams->Lookup(String("LINES"), value));
    // A line break inside the parameter's text is kept.
    EXPECT_STREQ("one\ntwo", value.GetCString());
}

TEST_F(SkinResources, PartsBecomeVisualPartsWithTheirImagesAndColours)
{
    // An empty name and locale 9, which no string table holds, still load with kResultOk.
    RCPtr<LControlFactory> factory(new LControlFactory(String()));
    AssertionRecorder asserts;
    ASSERT_EQ(QZ::kResultOk, factory->LoadResources(String(mDir.Path().c_str()), 9));
    RCPtr<QZ::LVisualPartDescriptor> fill;
    ASSERT_TRUE(factory->FindVisualPart(String("fill"), fill));
    RCPtr<QZ::LVisualPart> part = fill->CreateVisualPart();
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->GetBitmap()); // a solid colour alone is drawn as a fill
    // The size comes from the part's Width and Height, 6 x 6.
    EXPECT_EQ(QZ::PointT<int>(6, 6), part->GetSize());
    EXPECT_EQ(part, fill->CreateVisualPart()); // made once, then cached
}

TEST(SkinReader, PlacementAttributesFillTheLayoutDescriptor)
{
    AssertionRecorder asserts;
    const std::string skin = "<S><Skin Name=\"s\">" + SubControl("A", "outer") +
                             SubControl("B", "inner",
                                        {{"ClipToParent", "true"}, {"Z_Order", "0x10"}, {"TabStop", "-3"},
                                         {"LayoutOrder", "0x0A"}, {"IsVisible", "False"},
                                         {"XPlacementAnchor", "0.5"}, {"YIsDocked", "True"},
                                         {"XPositionToControl", "Screen"}, {"YPositionToControl", "title"},
                                         {"XPositionRel", "0.25"}, {"YPositionAbs", "-12"},
                                         {"XSizeToControl", "Active Window"}, {"YSizeToControl", "title"},
                                         {"XSizeRel", "1.5"}, {"YSizeAbs", "22"},
                                         {"XMinSizeToControl", "Children"}, {"YMaxSizeToControl", "list"},
                                         {"YMaxSizeAbs", "300"}, {"TextDecoration", "underline"},
                                         {"TextOverflowXType", "Wrap"}, {"TextOverflowYType", "Wrap"}}) +
                             "</SubControl></SubControl></Skin></S>";
    RCPtr<LControlFactory> factory = ReadSkin(skin);
    // Not one assertion may fire, so the element SubControl writes must carry every attribute the
    // reader asks for.
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    const LLayoutDescriptor& layout =
        *factory->FindControlDescriptor(String("outer"))->mSubControls[0]->mLayoutDescriptor;
    EXPECT_FALSE(layout.mClipToParent); // only "True" is true
    EXPECT_EQ(0, layout.mZOrder);       // decimal: "0x10" reads 0
    EXPECT_EQ(-3, layout.mTabStop);
    EXPECT_EQ(10, layout.mLayoutOrder); // integer: hexadecimal
    EXPECT_FALSE(layout.mIsVisible);
    EXPECT_FLOAT_EQ(0.5f, layout.mPosition[0].mAnchor);
    EXPECT_TRUE(layout.mPosition[1].mIsDocked);
    // "Screen" gives kPositionParent.
    EXPECT_EQ(LLayoutDescriptor::kPositionParent, layout.mPosition[0].mReference);
    // A name that is not a keyword gives kPositionControl, and the name is kept.
    EXPECT_EQ(LLayoutDescriptor::kPositionControl, layout.mPosition[1].mReference);
    EXPECT_STREQ("title", layout.mPosition[1].mReferenceName.GetCString());
    EXPECT_FLOAT_EQ(0.25f, layout.mPosition[0].mRel);
    EXPECT_DOUBLE_EQ(-12.0, layout.mPosition[1].mAbs);
    // "Active Window" gives kSizeClient.
    EXPECT_EQ(LLayoutDescriptor::kSizeClient, layout.mSize[0].mReference);
    EXPECT_EQ(LLayoutDescriptor::kSizeControl, layout.mSize[1].mReference);
    EXPECT_FLOAT_EQ(1.5f, layout.mSize[0].mRel);
    EXPECT_DOUBLE_EQ(22.0, layout.mSize[1].mAbs);
    // "Children" gives kLimitNamed and keeps the text as the reference name.
    EXPECT_EQ(LLayoutDescriptor::kLimitNamed, layout.mMinSize[0].mReference);
    EXPECT_STREQ("Children", layout.mMinSize[0].mReferenceName.GetCString());
    // YMinSizeToControl was not set through the helper; it reads as kLimitSelf.
    EXPECT_EQ(LLayoutDescriptor::kLimitSelf, layout.mMinSize[1].mReference);
    EXPECT_STREQ("list", layout.mMaxSize[1].mReferenceName.GetCString());
    EXPECT_DOUBLE_EQ(300.0, layout.mMaxSize[1].mAbs);
    EXPECT_STREQ("underline", layout.mTextDecoration.GetCString());
    EXPECT_EQ(LLayoutDescriptor::kOverflowWrap, layout.mTextOverflowXType);
    EXPECT_EQ(LLayoutDescriptor::kOverflowClip, layout.mTextOverflowYType); // "Wrap" is no y keyword
}

TEST(SkinReader, MissingPlacementAttributesAreReportedAndKeepTheirDefaults)
{
    AssertionRecorder asserts;
    // Bare SubControl tags without the helper's attributes, so every placement attribute the
    // reader expects is missing.
    RCPtr<LControlFactory> factory =
        ReadSkin("<S><Skin Name=\"s\"><SubControl Class=\"A\" Name=\"top\"><SubControl Class=\"B\" Name=\"child\"/>"
                 "</SubControl></Skin></S>");
    // 34 expected attributes on the child, 32 on the top-level control (no TabStop, no IsVisible).
    EXPECT_EQ(66, CountFired(asserts, QZ::ControlFactoryTexts::kLineMissingAttribute));
    const LLayoutDescriptor& layout =
        *factory->FindControlDescriptor(String("top"))->mSubControls[0]->mLayoutDescriptor;
    const LLayoutDescriptor defaults;
    EXPECT_TRUE(layout.mClipToParent);
    EXPECT_TRUE(layout.mIsVisible);
    EXPECT_TRUE(layout.mEnabled);
    EXPECT_EQ(LLayoutDescriptor::kPositionClient, layout.mPosition[0].mReference);
    EXPECT_EQ(LLayoutDescriptor::kSizeSelf, layout.mSize[1].mReference);
    // Without size attributes the child is 16 wide and 40 high.
    EXPECT_DOUBLE_EQ(16.0, layout.mSize[0].mAbs);
    EXPECT_DOUBLE_EQ(40.0, layout.mSize[1].mAbs);
    EXPECT_EQ(LLayoutDescriptor::kLimitSelf, layout.mMaxSize[0].mReference);
}

TEST(SkinReader, AttributeValueForms)
{
    struct IntegerCase
    {
        const char* text;
        std::int32_t value;
    };
    // Accepted forms: decimal, or a lower-case "0x" prefix followed by hexadecimal digits. The
    // expectations also fix edge cases: "0x00000409" reads 0, "0xfg" stops at "g" and gives 15,
    // "0X10" gives 0, and "12abc" stops at the letters.
    const IntegerCase integers[] = {
        {"1033", 1033}, {"0x0409", 1033}, {"0x00000409", 0}, {"0x1F", 31}, {"0xfg", 15},
        {"0x", 0},      {"0X10", 0},      {"-5", -5},        {"12abc", 12}, {"", 0},
    };
    for (const IntegerCase& c : integers)
        EXPECT_EQ(c.value, LControlFactory::ParseInteger(c.text)) << c.text;

    struct ColourCase
    {
        const char* text;
        std::uint32_t argb;
    };
    const ColourCase colours[] = {
        {"0xFF102030", 0xFF102030u}, // eight digits: opaque
        {"102030", 0x00102030u},     // six digits: alpha stays 0
        {"0x80", 0x80000000u},       // two digits: alpha only
        {"0X12345", 0x00000000u},    // another length changes nothing
    };
    for (const ColourCase& c : colours)
    {
        // Each colour is read as the only colorizer of its own fresh document, so one case cannot
        // affect another.
        RCPtr<LControlFactory> factory =
            ReadSkin(std::string("<S><Colorizers><Colorizer Name=\"c\" ColorType=\"Solid\" Color=\"") + c.text +
                     "\"/></Colorizers></S>");
        ASSERT_TRUE(factory->FindColorizer(String("c"))) << c.text;
        EXPECT_EQ(c.argb, factory->FindColorizer(String("c"))->GetStartColor().ToARGB()) << c.text;
    }
}

TEST(SkinReader, DoubtfulInputIsReportedAndReadingGoesOn)
{
    struct Case
    {
        const char* what;
        std::string body;
        int line;
    };
    // Each body is wrapped in a Resources element. Keywords are case-sensitive ("tile" is a bad
    // ResizeType). Index 1 lies outside a list of NumLooks 1. A non-client part may not name a
    // part defined later.
    const Case cases[] = {
        {"unknown element", "<Frame/>", QZ::ControlFactoryTexts::kLineUnknownElement},
        {"part without height", "<Parts><Part Name=\"p\" Width=\"1\" ResizeType=\"Tile\"/></Parts>",
         QZ::ControlFactoryTexts::kLineMissingAttribute},
        {"resize keyword", "<Parts><Part Name=\"p\" Width=\"1\" Height=\"1\" ResizeType=\"tile\"/></Parts>",
         QZ::ControlFactoryTexts::kLineBadResizeType},
        {"image without location",
         "<Parts><Part Name=\"p\" Width=\"1\" Height=\"1\" ResizeType=\"Tile\" ImageFile=\"a.png\"/></Parts>",
         QZ::ControlFactoryTexts::kLineMissingAttribute},
        {"colorizer without colour", "<Colorizers><Colorizer Name=\"c\" ColorType=\"Solid\"/></Colorizers>",
         QZ::ControlFactoryTexts::kLineMissingAttribute},
        {"gradient without end colour",
         "<Colorizers><Colorizer Name=\"c\" ColorType=\"LinearGradient\" Color=\"0xFF000000\"/></Colorizers>",
         QZ::ControlFactoryTexts::kLineMissingAttribute},
        {"look list entry naming no look",
         "<LookLists><LookList Name=\"l\" NumLooks=\"1\"><Look Name=\"none\" Index=\"0\"/></LookList></LookLists>",
         QZ::ControlFactoryTexts::kLineLookNotFound},
        {"look list entry outside the list",
         "<Looks><Look Name=\"x\"/></Looks><LookLists><LookList Name=\"l\" NumLooks=\"1\"><Look Name=\"x\" "
         "Index=\"1\"/></LookList></LookLists>",
         QZ::ControlFactoryTexts::kLineOutsideCurrentObject},
        {"non-client part naming no part", "<Looks><Look Name=\"x\"><NonClientParts><NonClientPart "
                                           "Name=\"later\"/></NonClientParts></Look></Looks>",
         QZ::ControlFactoryTexts::kLinePartNotFound},
        {"client part outside a look",
         "<ClientPart Name=\"p\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>",
         QZ::ControlFactoryTexts::kLineOutsideCurrentObject},
        {"creation parameter outside a list",
         "<Skin Name=\"s\"><SubControl Class=\"A\" Name=\"a\"><CreateParam ID=\"X\">1</CreateParam></SubControl>"
         "</Skin>",
         QZ::ControlFactoryTexts::kLineNoCreateParamTable},
        {"sub-control before any skin", "<SubControl Class=\"A\" Name=\"a\"/>", QZ::ControlFactoryTexts::kLineOutsideCurrentObject},
        {"application without name", "<Application/>", QZ::ControlFactoryTexts::kLineMissingAttribute},
    };
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        RCPtr<LControlFactory> factory = ReadSkin("<Resources>" + c.body + "</Resources>");
        // At least one, not exactly one: a case may set off further complaints, such as missing
        // attributes on the same element.
        EXPECT_GE(CountFired(asserts, c.line), 1) << c.what << "\n" << QZTest::Describe(asserts.Records());
    }
}

TEST(SkinReader, DefinitionsMustPrecedeTheirUse)
{
    AssertionRecorder asserts;
    // The look comes before the colorizer and the part its client part names.
    RCPtr<LControlFactory> factory = ReadSkin(
        "<R><Looks><Look Name=\"early\"><ClientPart Name=\"p\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" "
        "OffsetBottom=\"0\"/></Look></Looks><Colorizers><Colorizer Name=\"c\" ColorType=\"Solid\" "
        "Color=\"0xFF000000\"/></Colorizers><Parts><Part Name=\"p\" Width=\"2\" Height=\"2\" ResizeType=\"Stretch\" "
        "ColorizerName=\"c\"/></Parts></R>");
    // The client part is dropped because "p" is not known yet, and exactly one part-not-found is
    // reported.
    EXPECT_FALSE(factory->FindLook(String("early"))->mClientPart);
    EXPECT_EQ(1, CountFired(asserts, QZ::ControlFactoryTexts::kLinePartNotFound));
}

TEST(SkinReader, SubControlsAreSortedByLayoutOrderExceptUnderTheSkinRoot)
{
    const std::string children = SubControl("A", "a", {{"LayoutOrder", "2"}}) + "</SubControl>" +
                                 SubControl("A", "b", {{"LayoutOrder", "1"}}) + "</SubControl>" +
                                 SubControl("A", "c", {{"LayoutOrder", "1"}}) + "</SubControl>";
    // The same three children appear once under "parent" and once directly under the skin root.
    RCPtr<LControlFactory> factory =
        ReadSkin("<Skins><Skin Name=\"s\">" + SubControl("P", "parent") + children + "</SubControl>" + children +
                 "</Skin></Skins>");
    const RCPtr<LControlDescriptor> root = factory->GetSkins()[0];
    // Under the root, controls stay in document order.
    EXPECT_EQ((std::vector<std::string>{"parent", "a", "b", "c"}), Names(root->mSubControls));
    // Under a control they are sorted by LayoutOrder, and equal orders keep document order, so b
    // comes before c.
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}),
              Names(factory->FindControlDescriptor(String("parent"))->mSubControls));
}

TEST(SkinReader, SecondSkinAndNestedSkinElements)
{
    // A Skin element inside a SubControl gives that control its skin descriptor and adds no third
    // skin.
    RCPtr<LControlFactory> factory = ReadSkin(
        "<Skins><Skin Name=\"one\">" + SubControl("A", "a") + "<Skin Name=\"one\"/></SubControl></Skin>"
        "<Skin Name=\"two\" FontSize=\"3\">" + SubControl("A", "a") + "</SubControl></Skin></Skins>");
    ASSERT_EQ(2u, factory->GetSkins().GetCount());
    EXPECT_STREQ("two", factory->GetSkins()[1]->mSkinDescriptor->mName.GetCString());
    // FontStyle is -1 when the attribute is absent.
    EXPECT_EQ(-1, factory->GetSkins()[1]->mSkinDescriptor->mFontStyle);
    EXPECT_STREQ("one", factory->GetSkins()[0]->mSubControls[0]->mSkinDescriptor->mName.GetCString());
    // Reading a second skin leaves the current skin at index 0.
    EXPECT_EQ(0, factory->GetCurrentSkinIndex());
}

TEST(SkinReader, InlineLookListsAreSharedByName)
{
    AssertionRecorder asserts;
    // Both controls declare an inline look list named "inline"; the second declaration must not
    // make a new list.
    RCPtr<LControlFactory> factory = ReadSkin(
        "<R><Looks><Look Name=\"x\"/><Look Name=\"y\"/></Looks><Skin Name=\"s\"><FontXLat Name=\"Sans\" "
        "XLat=\"Other\"/>" + SubControl("A", "first", {{"FontName", "Sans"}}) +
        "<Skin Name=\"s\"/><LookList Name=\"inline\" NumLooks=\"1\"><Look Name=\"x\" Index=\"0\"/></LookList>"
        "</SubControl>" + SubControl("A", "second") +
        "<Skin Name=\"s\"/><LookList Name=\"inline\" NumLooks=\"1\"><Look Name=\"y\" Index=\"0\"/></LookList>"
        "</SubControl></Skin></R>");
    // The repeated list name is not reported.
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    const RCPtr<LControlDescriptor> first = factory->FindControlDescriptor(String("first"));
    const RCPtr<LControlDescriptor> second = factory->FindControlDescriptor(String("second"));
    ASSERT_TRUE(first->mSkinDescriptor->mLookList);
    EXPECT_EQ(first->mSkinDescriptor->mLookList, second->mSkinDescriptor->mLookList);
    EXPECT_STREQ("x", (*first->mSkinDescriptor->mLookList)[0]->ToString().GetCString()); // the second's entry is ignored
    EXPECT_STREQ("inline", first->mSkinDescriptor->mLookList->ToString().GetCString());
    // A FontXLat before any FontLocale matches no locale.
    EXPECT_STREQ("Sans", first->mSkinDescriptor->mFontName.GetCString());
}

// A SubControl lacking Class or Name makes ParseXml return kResultFailed and stops reading.
TEST(SkinReader, SubControlWithoutClassOrNameEndsTheParse)
{
    for (const char* element : {"<SubControl Name=\"x\"/>", "<SubControl Class=\"X\"/>"})
    {
        AssertionRecorder asserts;
        RCPtr<LControlFactory> factory =
            ReadSkin(std::string("<R><Looks><Look Name=\"kept\"/></Looks><Skin Name=\"s\">") + element +
                         "</Skin><Looks><Look Name=\"never\"/></Looks></R>",
                     QZ::kResultFailed);
        // Looks read before the bad element are kept, and the Looks after it are never read.
        EXPECT_TRUE(factory->FindLook(String("kept")));
        EXPECT_FALSE(factory->FindLook(String("never")));
    }
}

TEST(SkinReader, SyntaxErrorKeepsTheErrorAndWhatWasRead)
{
    // The Look "broken" is opened but closed by "</Looks>" on the third line.
    RCPtr<LControlFactory> factory =
        ReadSkin("<R>\n<Looks><Look Name=\"kept\"/></Looks>\n<Looks><Look Name=\"broken\"></Looks>\n</R>",
                 QZ::kResultFailed);
    EXPECT_TRUE(factory->FindLook(String("kept")));
    // The XML error text and its line stay on the factory after the failed parse.
    EXPECT_STREQ("mismatched tag", factory->GetLastXmlError().GetCString());
    EXPECT_EQ(3, factory->GetLastXmlErrorLine());
}

TEST(SkinReader, OutermostElementIsNeverInterpreted)
{
    AssertionRecorder asserts;
    // Only the inner Skin becomes a skin: the outer element carries a Skin name but is not read,
    // and nothing is reported.
    RCPtr<LControlFactory> factory = ReadSkin("<Skin Name=\"outer\"><Skin Name=\"inner\"/></Skin>");
    ASSERT_EQ(1u, factory->GetSkins().GetCount());
    EXPECT_STREQ("inner", factory->GetSkins()[0]->mSkinDescriptor->mName.GetCString());
    EXPECT_EQ(0u, asserts.Count());
}

} // namespace
