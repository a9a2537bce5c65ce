/*
 * Tests the control factory's creator registry and the control trees it builds from parsed skin
 * XML. The Factory fixture sets the test creators' global CreatingFactory to its factory in SetUp
 * and registers button and label creators. It clears the global in TearDown. Each test reads a
 * skin with Read and then exercises CreateRootControl, descriptor lookups, font queries and
 * ApplyDescriptorTo on that one factory. A last test loads resources and skins from files in a
 * temporary folder and checks the failure codes and thrown messages for bad paths.
 */
#include "QZFramework/ControlBase/ControlFactory.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SkinFixture.h"
#include "StderrCapture.h"
#include "TestControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using QZ::IControl;
using QZ::LControlDescriptor;
using QZ::LControlFactory;
using QZ::RCPtr;
using QZ::String;
using QZTest::AsTest;
using QZTest::AssertionRecorder;
using QZTest::SubControl;

// Source path under which the factory's assertion reports are recorded; Fired matches on it
// together with a line constant.
constexpr const char* kControlFactorySource = "QZFramework/ControlBase/ControlFactory";

// A factory with the test creators registered and a skin read.
class Factory : public ::testing::Test
{
protected:
    // Parses the skin text with its byte length and stops the test unless ParseXml answers
    // kResultOk, so later steps never run on a half-read skin.
    void Read(const std::string& skin)
    {
        ASSERT_EQ(QZ::kResultOk, mFactory->ParseXml(skin.c_str(), static_cast<std::uint32_t>(skin.size())));
    }
    void SetUp() override
    {
        // The global is set here before any creator runs and reset to null in TearDown, bracketing
        // every test that creates controls.
        QZTest::CreatingFactory() = mFactory.Get();
        mFactory->RegisterCreator(String("Framework.Button"), &QZTest::CreateTestControl<QZTest::kButtonKind>);
        mFactory->RegisterCreator(String("Framework.Label"), &QZTest::CreateTestControl<QZTest::kLabelKind>);
    }
    void TearDown() override { QZTest::CreatingFactory() = nullptr; }

    RCPtr<LControlFactory> mFactory{new LControlFactory(String("App"))};
};

TEST_F(Factory, RegistryKeepsTheFirstCreator)
{
    // Registering a key twice answers 0 both times, yet FindCreator returns the first function, so
    // a later registration never replaces an earlier one.
    EXPECT_EQ(0, mFactory->RegisterCreator(String("Framework.Panel"), &QZTest::CreateTestControl<QZTest::kPanelKind>));
    EXPECT_EQ(0, mFactory->RegisterCreator(String("Framework.Panel"), &QZTest::CreateTestControl<QZTest::kLabelKind>));
    QZ::ControlCreator creator = nullptr;
    EXPECT_EQ(0, mFactory->FindCreator(String("Framework.Panel"), creator));
    EXPECT_EQ(&QZTest::CreateTestControl<QZTest::kPanelKind>, creator);
}

TEST_F(Factory, CreatesTheTreeAndAttachesTheRootWindow)
{
    // mainControl is a button with IsVisible False holding a label title and a button ok; the
    // closing tags nest both children under mainControl.
    Read("<S><Skin Name=\"s\">" + SubControl("Framework.Button", "mainControl", {{"IsVisible", "False"}}) +
         SubControl("Framework.Label", "title") + "</SubControl>" + SubControl("Framework.Button", "ok") +
         "</SubControl></SubControl></Skin></S>");
    const RCPtr<LControlDescriptor> descriptor = mFactory->FindControlDescriptor(String("mainControl"));
    // Forced to false in the shared descriptor as well, so the later expectation that it is true
    // shows CreateRootControl writes into this descriptor itself.
    descriptor->mLayoutDescriptor->mIsVisible = false;
    // The test only compares this address with the window the root stores, so nothing is read
    // through it.
    auto* window = reinterpret_cast<QZ::LRootWindow*>(0x1000);
    AssertionRecorder asserts;
    RCPtr<IControl> root;
    mFactory->CreateRootControl(root, String("mainControl"), window);
    ASSERT_TRUE(root);
    // No assertion fires for a tree whose classes are all registered; on failure the recorded
    // reports are printed.
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    QZTest::TestControl* main = AsTest(root);
    EXPECT_EQ("button", main->mKind);
    EXPECT_EQ(window, main->mRootWindow);
    EXPECT_EQ(nullptr, main->mParent);
    EXPECT_TRUE(descriptor->mLayoutDescriptor->mIsVisible); // set in the shared descriptor
    ASSERT_EQ(2u, main->mChildren.GetCount());
    EXPECT_EQ("label", AsTest(main->mChildren[0])->mKind);
    EXPECT_EQ(main, AsTest(main->mChildren[0])->mParent);
    EXPECT_STREQ("ok", main->mChildren[1]->GetName().GetCString());
    // The creator found is kept in the descriptor.
    EXPECT_EQ(&QZTest::CreateTestControl<QZTest::kButtonKind>, descriptor->mCreator);
}

TEST_F(Factory, UnregisteredClassesBecomePanels)
{
    Read("<S><Skin Name=\"s\">" + SubControl("Framework.Button", "mainControl") +
         SubControl("TestApp.Unknown", "odd") + "</SubControl></SubControl></Skin></S>");
    // With a panel creator set, the unregistered TestApp.Unknown child is built by it, a line is
    // traced to stderr, mUnregisteredCount counts it and exactly one assertion fires.
    mFactory->SetPanelCreator(&QZTest::CreateTestControl<QZTest::kPanelKind>);
    AssertionRecorder asserts;
    QZTest::StderrCapture trace;
    RCPtr<IControl> root;
    mFactory->CreateRootControl(root, String("mainControl"), nullptr);
    EXPECT_NE(std::string::npos, trace.Stop().find("TestApp.Unknown not registered.\n"));
    ASSERT_TRUE(root);
    ASSERT_EQ(1u, AsTest(root)->mChildren.GetCount());
    EXPECT_EQ("panel", AsTest(AsTest(root)->mChildren[0])->mKind);
    EXPECT_EQ(1, mFactory->mUnregisteredCount);
    EXPECT_EQ(1, static_cast<int>(asserts.Count()));
    EXPECT_TRUE(asserts.Fired(kControlFactorySource, QZ::ControlFactoryTexts::kLineUnregisteredInTree));

    // The panel creator stays with the descriptor, even once the key is registered.
    mFactory->RegisterCreator(String("TestApp.Unknown"), &QZTest::CreateTestControl<QZTest::kLabelKind>);
    // After this second creation mUnregisteredCount is 0, so the count restarts with each
    // CreateRootControl, while the child is still a panel because the descriptor kept the creator
    // first found.
    QZTest::StderrCapture quiet;
    mFactory->CreateRootControl(root, String("mainControl"), nullptr);
    EXPECT_EQ("panel", AsTest(AsTest(root)->mChildren[0])->mKind);
    EXPECT_EQ(0, mFactory->mUnregisteredCount);
}

TEST_F(Factory, WithoutPanelCreatorAnUnregisteredClassCreatesNothing)
{
    // The root's own class is unregistered and no panel creator is set, so root stays null and
    // kLineNoCreator is reported.
    Read("<S><Skin Name=\"s\">" + SubControl("TestApp.Unknown", "mainControl") + "</SubControl></Skin></S>");
    AssertionRecorder asserts;
    QZTest::StderrCapture quiet;
    RCPtr<IControl> root;
    mFactory->CreateRootControl(root, String("mainControl"), nullptr);
    EXPECT_FALSE(root);
    EXPECT_TRUE(asserts.Fired(kControlFactorySource, QZ::ControlFactoryTexts::kLineNoCreator));
}

TEST_F(Factory, LookupsApplyAndFonts)
{
    // Skin one holds mainControl twice, with Z_Order 1 and 2, and a FontSize of 0.5; skin two
    // holds it once with Z_Order 3 and its own font name and style.
    Read("<S><Skin Name=\"one\" FontSize=\"0.5\">" + SubControl("Framework.Label", "mainControl", {{"Z_Order", "1"}}) +
         "</SubControl>" + SubControl("Framework.Label", "mainControl", {{"Z_Order", "2"}}) +
         "</SubControl></Skin><Skin Name=\"two\" FontName=\"Sans\" FontStyle=\"3\">" +
         SubControl("Framework.Label", "mainControl", {{"Z_Order", "3"}}) + "</SubControl></Skin></S>");
    // The later of two top-level descriptors of one name.
    EXPECT_EQ(2, mFactory->FindControlDescriptor(String("mainControl"))->mLayoutDescriptor->mZOrder);
    EXPECT_FALSE(mFactory->FindControlDescriptor(String("nothing")));

    String name("keep");
    float size = -1.0f;
    std::int32_t style = -7;
    // With skin one's size of 0.5, below 1, the call answers 1 and leaves name and size as the
    // caller set them.
    EXPECT_EQ(1, mFactory->GetCurrentSkinFont(name, size, style)); // a size below 1 is not copied
    EXPECT_STREQ("keep", name.GetCString());
    EXPECT_FLOAT_EQ(-1.0f, size);

    RCPtr<IControl> control;
    mFactory->CreateRootControl(control, String("mainControl"), nullptr);
    ASSERT_TRUE(control);
    // After switching to skin two, the font query answers 0 and copies Sans and style 3, and
    // ApplyDescriptorTo takes the control's descriptor by name from the new skin, giving Z_Order
    // 3.
    mFactory->SetCurrentSkinIndex(1);
    EXPECT_EQ(0, mFactory->GetCurrentSkinFont(name, size, style));
    EXPECT_STREQ("Sans", name.GetCString());
    EXPECT_EQ(3, style);
    EXPECT_EQ(0, mFactory->ApplyDescriptorTo(control));
    EXPECT_EQ(3, AsTest(control)->mDescriptor->mLayoutDescriptor->mZOrder);
    // One application at creation and one from ApplyDescriptorTo.
    EXPECT_EQ(2, AsTest(control)->mApplications);

    // A null control and a control whose name the current skin lacks both fail.
    EXPECT_EQ(QZ::kResultFailed, mFactory->ApplyDescriptorTo(RCPtr<IControl>()));
    RCPtr<IControl> stranger(new QZTest::TestControl(nullptr, String("stranger"), "label"));
    EXPECT_EQ(QZ::kResultFailed, mFactory->ApplyDescriptorTo(stranger));
    AssertionRecorder asserts;
    // An unknown root name resets the passed pointer to null and reports kLineRootNotFound.
    mFactory->CreateRootControl(control, String("stranger"), nullptr);
    EXPECT_FALSE(control);
    EXPECT_TRUE(asserts.Fired(kControlFactorySource, QZ::ControlFactoryTexts::kLineRootNotFound));
}

TEST(ControlFactoryLoading, SkinFilesAndResourceFolders)
{
    QZTest::FixtureDir dir;
    // The folder holds the application and framework string files and a one-skin file that
    // LoadResources reads; Empty.xml is only for the failing LoadSkins below.
    dir.WriteFile("StringTables.xml", QZTest::StringTables("|App", "A", 9, "a"));
    dir.WriteFile("FrameworkStrings.xml", QZTest::StringTables("Framework", "B", 9, "b"));
    dir.WriteFile("Skins.xml", "<S><Skin Name=\"s\"/></S>");
    dir.WriteFile("Empty.xml", "");
    RCPtr<LControlFactory> factory(new LControlFactory(String("App")));
    EXPECT_EQ(0, factory->LoadResources(String(dir.Path().c_str()), 9));
    // The folder is stored with a trailing slash appended.
    EXPECT_EQ(dir.Path() + "/", factory->GetResourceFolder().GetCString());
    EXPECT_EQ(1u, factory->GetSkins().GetCount());

    AssertionRecorder asserts;
    // An empty file and a missing file both answer kResultFailed.
    EXPECT_EQ(QZ::kResultFailed, factory->LoadSkins(String((dir / "Empty.xml").c_str())));
    EXPECT_EQ(QZ::kResultFailed, factory->LoadSkins(String((dir / "Missing.xml").c_str())));
    RCPtr<LControlFactory> empty(new LControlFactory(String("App")));
    // A folder that does not exist fails and leaves the new factory with no skins.
    EXPECT_EQ(QZ::kResultFailed, empty->LoadResources(String((dir / "nowhere").c_str()), 9));
    EXPECT_EQ(0u, empty->GetSkins().GetCount());

    struct Case
    {
        std::function<void(LControlFactory&)> load;
        const char* text;
    };
    // Built-in names throw instead: a folder of :: fails with the application strings path text,
    // and ::APP_SKINS given to LoadSkins fails with kBadSkinPath.
    const Case cases[] = {
        {[](LControlFactory& f) { f.LoadResources(String("::"), 9); }, QZ::ControlFactoryTexts::kBadAppStringsPath},
        {[](LControlFactory& f) { f.LoadSkins(String("::APP_SKINS")); }, QZ::ControlFactoryTexts::kBadSkinPath},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.load(*factory);
            ADD_FAILURE() << "no exception: " << c.text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(c.text, error.what());
        }
    }
}

} // namespace
