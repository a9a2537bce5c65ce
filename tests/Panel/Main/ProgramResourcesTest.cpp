// The program's own resources as the build puts them beside the executable: the skin, the string
// tables and the framework's strings load through the frame's readers without an assertion; every
// "LABEL" a view fills holds as many "%s" as the view supplies and no other conversion; every
// combo box's list can be touched below the combo; the pictures are the generator's current output,
// valid PNG files, and the shutdown picture is the framebuffer's size.

#include "tools/ResourcePictures/ResourcePictures.h"

#include "AssertionRecorder.h"

#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlFactory.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using QZ::String;

const std::string kResourceFolder = QZ_PROGRAM_RESOURCES;

// The top-level control names of the skin's trees.
constexpr const char* kMainControl = "mainControl";

// Visits every descriptor below the skin root with the id of its string table ("<owner>|<name>",
// the owner being the parent's class key, or the application name at the top).
void ForEachControl(const QZ::LControlFactory& factory,
                    const std::function<void(const QZ::LControlDescriptor&, const std::string&)>& visit)
{
    std::function<void(const QZ::LControlDescriptor&, const std::string&)> walk =
        [&](const QZ::LControlDescriptor& descriptor, const std::string& owner) {
            visit(descriptor, owner + "|" + descriptor.mName.GetCString());
            for (std::uint32_t i = 0; i < descriptor.mSubControls.GetCount(); ++i)
                walk(*descriptor.mSubControls.GetAt(i), descriptor.mClassKey.GetCString());
        };
    const QZ::RCPtr<QZ::LControlDescriptor> root = factory.GetCurrentSkinRoot();
    for (std::uint32_t i = 0; i < root->mSubControls.GetCount(); ++i)
        walk(*root->mSubControls.GetAt(i), factory.GetApplicationName().GetCString());
}

std::string Text(const QZ::LControlFactory& factory, const std::string& table, const char* key)
{
    const auto found = factory.GetStringTables().find(String(table.c_str()));
    if (found == factory.GetStringTables().end())
        return std::string();
    const auto entry = found->second.find(String(key));
    return entry == found->second.end() ? std::string() : std::string(entry->second.GetCString());
}

class ProgramResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLoadResult = mFactory->LoadResources(String(kResourceFolder.c_str()), 9);
        mLoadAssertions = mRecorder.Records();
    }

    QZTest::AssertionRecorder mRecorder;
    QZ::RCPtr<QZ::LControlFactory> mFactory{new QZ::LControlFactory(String())};
    std::int32_t mLoadResult = -1;
    std::vector<QZTest::AssertionRecorder::Record> mLoadAssertions;
};

TEST_F(ProgramResourcesTest, TheThreeFilesLoadThroughTheReadersWithoutAnAssertion)
{
    EXPECT_EQ(0, mLoadResult);
    EXPECT_TRUE(mLoadAssertions.empty()) << mLoadAssertions.size() << " assertions, the first at "
                                         << (mLoadAssertions.empty() ? "" : mLoadAssertions[0].path) << ":"
                                         << (mLoadAssertions.empty() ? 0 : mLoadAssertions[0].line);
    EXPECT_EQ(9, mFactory->GetLocaleId());
    EXPECT_TRUE(mFactory->IsRequestedLocale());
    EXPECT_EQ("QZFactoryTest", std::string(mFactory->GetApplicationName().GetCString()));
    EXPECT_EQ(1u, mFactory->GetSkins().GetCount());
    EXPECT_TRUE(mFactory->FindControlDescriptor(String(kMainControl)));

    // The frame's own texts (the start-up alert, the progress bar, the text box's menu) and the
    // application's instruction line.
    const QZ::RCPtr<QZ::LStringTable> framework = mFactory->GetFrameworkStringTable();
    ASSERT_TRUE(framework);
    for (const char* key : {"STARTUP_ERROR", "STARTUP_ERROR_CAPTION", "REMAINING", "SECONDS_PLURAL", "EDIT_CUT",
                            "EDIT_COPY", "EDIT_PASTE", "EDIT_DELETE"}) {
        String value;
        EXPECT_TRUE(framework->Lookup(String(key), value) && !value.IsEmpty()) << key;
    }
    const QZ::RCPtr<QZ::LStringTable> application = mFactory->GetApplicationStringTable();
    ASSERT_TRUE(application);
    String instructions;
    EXPECT_TRUE(application->Lookup(String("SHOW_TEST_LOG_INSTRUCTIONS_LABEL"), instructions));
}

// The labels whose "LABEL" a view fills, with the number of texts it supplies; every other
// control's "LABEL" is shown as it is written and must hold no "%s". Result labels are filled
// with their result (the memory rows with the size found, then the result).
int SuppliedTexts(const QZ::LControlDescriptor& control)
{
    static const std::map<std::string, int> kFilledByName = {
        {"ramMultiTestLabel", 2}, {"eMMCMultiTestLabel", 2},
        {"socVariantLabel", 1}, {"wifiBluetoothModuleLabel", 1}, {"displayPartNumberLabel", 1},
        {"touchPanelFirmwareVersionLabel", 1}, {"linuxKernelVersionLabel", 1},
        {"vk20BoardHardwareRevisionLabel", 1}, {"controlSurfaceHardwareRevisionLabel", 1},
        {"controlSurfaceFirmwareVersionLabel", 1}, {"leftWheelDisplayFirmwareVersionLabel", 1},
        {"rightWheelDisplayFirmwareVersionLabel", 1}, {"deviceSoftwareVersionLabel", 1},
        {"testAppVersionLabel", 1}, {"dateLabel", 1}, {"timeLabel", 1}, {"usbMuxStateLabel", 1},
        {"ethernetCurrentMACLabel", 1}, {"ethernetPermanentMACLabel", 1},
        {"cpu0InfoLabel", 1}, {"cpu1InfoLabel", 1}, {"cpu2InfoLabel", 1}, {"cpu3InfoLabel", 1},
        {"memoryClockLabel", 1}, {"gpuClockLabel", 1}, {"tempThermalZone1Label", 1}, {"tempThermalZone2Label", 1},
        {"activeTouchesLabel", 1},
    };
    const auto named = kFilledByName.find(control.mName.GetCString());
    if (named != kFilledByName.end())
        return named->second;
    return control.mClassKey == String("TestApp.MultiStateLabel.TestLabel") ? 1 : 0;
}

TEST_F(ProgramResourcesTest, EveryLabelHoldsExactlyTheTextsItsViewSuppliesAndNoOtherConversion)
{
    ASSERT_EQ(0, mLoadResult);
    // A "%" that a printf-style reader would take for a conversion (other than the literal "%s"
    // the views fill); a "%" followed by a space or ending the text is plain text.
    const std::regex conversion("%(?!s)[-+ #0-9.]*[a-zA-Z%]");
    int labels = 0;
    ForEachControl(*mFactory, [&](const QZ::LControlDescriptor& control, const std::string& table) {
        const std::string text = Text(*mFactory, table, "LABEL");
        ++labels;
        int count = 0;
        for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2))
            ++count;
        EXPECT_EQ(SuppliedTexts(control), count) << table << ": \"" << text << "\"";
        EXPECT_FALSE(std::regex_search(std::regex_replace(text, std::regex("%s"), ""), conversion))
            << table << ": \"" << text << "\"";
    });
    EXPECT_GT(labels, 300);
}

// The check itself finds what it is for: a label with a count or conversion of the wrong kind.
TEST(ProgramResourcesLabelCheckTest, TheCheckRefusesAWrongCountAndForeignConversions)
{
    QZ::RCPtr<QZ::LControlFactory> factory(new QZ::LControlFactory(String()));
    const std::string skin = R"(<Resources><Application Name="App"/><Skins><Skin Name="Default">)"
                             R"(<SubControl Class="TestApp.MultiStateLabel.TestLabel" Name="row"/>)"
                             R"(<SubControl Class="Framework.Label" Name="plain"/>)"
                             R"(<SubControl Class="Framework.Label" Name="ramMultiTestLabel"/>)"
                             R"(</Skin></Skins></Resources>)";
    QZTest::AssertionRecorder quiet; // the fixture leaves out the placement attributes
    ASSERT_EQ(0, factory->ParseXml(skin.data(), static_cast<std::uint32_t>(skin.size())));
    const std::regex conversion("%(?!s)[-+ #0-9.]*[a-zA-Z%]");
    struct Case
    {
        const char* name;
        const char* label;
        bool good;
    } cases[] = {
        {"row", "Result: %s", true},       {"row", "Result", false},          {"row", "%s %s", false},
        {"row", "%s at 100%d", false},     {"row", "%s (50 %)", true},        {"plain", "Start", true},
        {"plain", "Start %s", false},      {"plain", "%n", false},            {"ramMultiTestLabel", "RAM %s: %s", true},
        {"ramMultiTestLabel", "RAM %s", false},
    };
    for (const Case& c : cases) {
        const QZ::RCPtr<QZ::LControlDescriptor> control = factory->FindControlDescriptor(String(c.name));
        ASSERT_TRUE(control) << c.name;
        const std::string text = c.label;
        int count = 0;
        for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2))
            ++count;
        const bool good = count == SuppliedTexts(*control) &&
                          !std::regex_search(std::regex_replace(text, std::regex("%s"), ""), conversion);
        EXPECT_EQ(c.good, good) << c.name << ": " << c.label;
    }
}

TEST_F(ProgramResourcesTest, EveryComboBoxListLiesOutsideTheComboUnclipped)
{
    ASSERT_EQ(0, mLoadResult);
    int combos = 0;
    ForEachControl(*mFactory, [&](const QZ::LControlDescriptor& control, const std::string& table) {
        if (control.mClassKey != String("Framework.ComboBox"))
            return;
        ++combos;
        bool found = false;
        for (std::uint32_t i = 0; i < control.mSubControls.GetCount(); ++i) {
            const QZ::LControlDescriptor& child = *control.mSubControls.GetAt(i);
            if (child.mName == String("listBox")) {
                found = true;
                EXPECT_FALSE(child.mLayoutDescriptor->mClipToParent) << table;
            }
        }
        EXPECT_TRUE(found) << table << " has no listBox";
    });
    EXPECT_GE(combos, 9);
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    juce::MemoryBlock block;
    juce::File(juce::String(path.c_str())).loadFileAsData(block);
    const auto* data = static_cast<const unsigned char*>(block.getData());
    return std::vector<unsigned char>(data, data + block.getSize());
}

TEST(ProgramResourcePicturesTest, TheCommittedPicturesAreTheGeneratorsCurrentOutputAndValidPng)
{
    const std::vector<QZTools::ResourcePicture> pictures = QZTools::DrawResourcePictures(QZTools::kDefaultFontPath);
    ASSERT_EQ(10u, pictures.size()) << "the font " << QZTools::kDefaultFontPath << " is missing";
    for (const QZTools::ResourcePicture& picture : pictures) {
        SCOPED_TRACE(picture.file);
        const std::string path = kResourceFolder + "/" + picture.file;
        const std::vector<unsigned char> committed = FileBytes(path);
        const juce::MemoryBlock drawn = QZTools::EncodePng(picture.image);
        const auto* bytes = static_cast<const unsigned char*>(drawn.getData());
        EXPECT_TRUE(committed == std::vector<unsigned char>(bytes, bytes + drawn.getSize()))
            << "run tools/ResourcePictures (resource_pictures Panel/Main/Resources) and commit its output";

        juce::ChildProcess check;
        ASSERT_TRUE(check.start(juce::StringArray{"pngcheck", juce::String(path.c_str())}));
        const juce::String output = check.readAllProcessOutput();
        EXPECT_EQ(0u, check.getExitCode()) << output;
        // A screen picture is as large as the panel (the framebuffer takes exactly 1280 x 800); a
        // result mark is the small square the result looks dock beside their text.
        const bool mark = std::string(picture.file).rfind("mark-", 0) == 0;
        EXPECT_TRUE(output.contains(mark ? "(16x16, 24-bit RGB, non-interlaced" : "(1280x800, 24-bit RGB, non-interlaced"))
            << output;
    }
}

} // namespace
