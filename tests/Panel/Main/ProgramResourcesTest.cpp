// The program's own resources as the build puts them beside the executable: the skin, the string
// tables and the framework's strings load through the frame's readers without an assertion; every
// "LABEL" a view fills holds as many "%s" as the view supplies and no other conversion; every
// combo box's list can be touched below the combo; the pictures are the generator's current output,
// valid PNG files, and the shutdown picture is the framebuffer's size. The audio quality page's
// set-up texts come from the table the engine measures from and name exactly the routes measured.

#include "tools/ProgramSkin/AudioSetupTable.h"
#include "tools/ResourcePictures/ResourcePictures.h"

#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"

#include "AssertionRecorder.h"

#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlFactory.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QZ::String;

const std::string kResourceFolder = QZ_PROGRAM_RESOURCES;
const std::string kSkinToolFolder = QZ_PROGRAM_SKIN_TOOL;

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

// ---------------------------------------------------------------- the audio set-up texts

// The set-up panel's texts, on its "infoLabel".
constexpr const char* kAudioSetupTable = "TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView|infoLabel";

std::string AudioSetupFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string AudioSetupDeviceName(const QZ::AudioDeviceID& device)
{
    const std::string name = device.name.GetCString() != nullptr ? device.name.GetCString() : "";
    if (name == QZ::AQT2::XQ36TableSettings::kUnitDevicePattern)
        return "the unit";
    if (name == QZ::AQT2::XQ36TableSettings::kMeasuringInterfacePattern)
        return "the measuring interface";
    return "(" + name + ")";
}

TEST(ProgramAudioSetupTest, TheCommittedDescriptionIsTheEnginesTableNow)
{
    const std::string committed = AudioSetupFileText(kSkinToolFolder + "/" + QZTools::kAudioSetupFile);
    ASSERT_FALSE(committed.empty()) << "no " << QZTools::kAudioSetupFile << " in " << kSkinToolFolder;
    EXPECT_EQ(QZTools::AudioSetupDescription(QZ::AQT2::ConfigurationProvider::XQ36DeviceTable()), committed)
        << "run audio_setup_table tools/ProgramSkin, then tools/ProgramSkin/make_skin.py, and commit both outputs";
}

// A configuration that renders on the measuring interface into the unit, with the subtests of two
// routes interleaved: each route once, in the order of its first subtest, split at " - ".
TEST(ProgramAudioSetupTest, ARouteIsNamedOnceAsItsRowsNameItWithTheDevicesAtItsEnds)
{
    QZ::AQT2::Configuration configuration;
    configuration.outputDevice = QZ::AudioDeviceID(QZ::String(QZ::AQT2::XQ36TableSettings::kMeasuringInterfacePattern),
                                                   QZ::kAudioTypeALSA);
    configuration.inputDevice = QZ::AudioDeviceID(QZ::String(QZ::AQT2::XQ36TableSettings::kUnitDevicePattern),
                                                  QZ::kAudioTypeALSA);
    for (const char* name : {"OUT 1 - LINE IN L: Noise, dB", "OUT 2 - LINE IN R: Noise, dB",
                             "OUT 1 - LINE IN L: THDN, %", "OUT 2 - LINE IN R: Signal@1kHz, dB"}) {
        QZ::AQT2::SubtestDescription subtest;
        subtest.name = QZ::String(name);
        configuration.subtests.push_back(subtest);
    }
    const QZTools::AudioSetupConfiguration setup = QZTools::DescribeAudioSetup(configuration);
    EXPECT_EQ("the measuring interface", setup.renderDevice);
    EXPECT_EQ("the unit", setup.captureDevice);
    ASSERT_EQ(2u, setup.routes.size());
    EXPECT_EQ("OUT 1 - LINE IN L", setup.routes[0].name);
    EXPECT_EQ("OUT 1", setup.routes[0].output);
    EXPECT_EQ("LINE IN L", setup.routes[0].input);
    EXPECT_EQ("OUT 2 - LINE IN R", setup.routes[1].name);
}

// Every configuration's text (and every alternative device's) opens with its title, the routes as
// the subtest rows name them, then one line per connection: exactly the routes its subtests
// measure, from the device that renders to the device that captures.
TEST_F(ProgramResourcesTest, EveryAudioSetupTextNamesExactlyTheRoutesItsConfigurationMeasures)
{
    ASSERT_EQ(0, mLoadResult);
    const QZ::AQT2::ConfigurationProvider::DeviceTable table = QZ::AQT2::ConfigurationProvider::XQ36DeviceTable();
    struct Keyed
    {
        std::string key;
        std::size_t number;
        QZ::AQT2::Configuration configuration;
    };
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < table.configurations.size(); ++i)
        keyed.push_back(
            {QZ::AQT2::HardwareSetupTextKey(static_cast<std::int32_t>(i), -1), i + 1, table.configurations[i]});
    for (std::size_t d = 0; d < table.alternativeDevices.size(); ++d)
        for (std::size_t i = 0; i < table.alternativeDevices[d].size(); ++i)
            keyed.push_back({QZ::AQT2::HardwareSetupTextKey(static_cast<std::int32_t>(i), static_cast<std::int32_t>(d)),
                             i + 1, table.alternativeDevices[d][i]});
    ASSERT_EQ(10u, keyed.size());

    const std::regex connection("Connect (.+)'s output (.+) to (.+)'s input (.+)\\.");
    for (const Keyed& entry : keyed) {
        const std::string& key = entry.key;
        const QZ::AQT2::Configuration& configuration = entry.configuration;
        SCOPED_TRACE(key);
        std::vector<std::string> routes;
        for (const QZ::AQT2::SubtestDescription& subtest : configuration.subtests) {
            const std::string name = subtest.name.GetCString();
            const std::string route = name.substr(0, name.find(": "));
            if (std::find(routes.begin(), routes.end(), route) == routes.end())
                routes.push_back(route);
        }
        std::string title = "Configuration " + std::to_string(entry.number) + ": ";
        for (std::size_t i = 0; i < routes.size(); ++i)
            title += (i == 0 ? "" : ", ") + routes[i];

        const std::string text = Text(*mFactory, kAudioSetupTable, key.c_str());
        std::istringstream lines(text);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << "no text";
        EXPECT_EQ(title, line);
        std::vector<std::string> connected;
        while (std::getline(lines, line)) {
            std::smatch parts;
            if (!std::regex_match(line, parts, connection)) {
                ADD_FAILURE() << "not a connection: \"" << line << "\"";
                continue;
            }
            EXPECT_EQ(AudioSetupDeviceName(configuration.outputDevice), parts[1].str()) << line;
            EXPECT_EQ(AudioSetupDeviceName(configuration.inputDevice), parts[3].str()) << line;
            connected.push_back(parts[2].str() + " - " + parts[4].str());
        }
        EXPECT_EQ(routes, connected);
    }
    // No text of a configuration the table does not have.
    const auto found = mFactory->GetStringTables().find(String(kAudioSetupTable));
    ASSERT_NE(found, mFactory->GetStringTables().end());
    const std::string prefix = QZ::AQT2::HardwareSetupViewTexts::kConfigurationKeyPrefix;
    std::size_t texts = 0;
    for (const auto& text : found->second)
        texts += std::string(text.first.GetCString()).rfind(prefix, 0) == 0 ? 1 : 0;
    EXPECT_EQ(keyed.size(), texts);
}

} // namespace
