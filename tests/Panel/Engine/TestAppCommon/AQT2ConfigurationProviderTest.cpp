#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "ScopedEnvironment.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using namespace QZ::AQT2;
using QZTest::FixtureDir;

namespace {
using Provider = ConfigurationProvider;

std::string Text(const QZ::String& s)
{
    return s.GetCString() != nullptr ? s.GetCString() : "";
}
} // namespace

// A first start on an empty "AppSettings.ini" writes every limit and render level of the table, as
// "%lf" texts, and the file on disk holds them.
TEST(AQT2ConfigurationProvider, FirstStartWritesTheTablesValuesAsTexts)
{
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    Provider& provider = scope.Provider();
    ASSERT_EQ(provider.GetConfigurationCount(), 10u);

    const std::vector<Configuration> table = MakeXQ36Configurations();
    int keys = 0;
    for (std::uint32_t i = 0; i < table.size(); ++i)
    {
        for (std::uint32_t j = 0; j < table[i].subtests.size(); ++j)
        {
            const SubtestDescription& d = table[i].subtests[j];
            char text[64];
            std::snprintf(text, sizeof text, "%lf", d.minValue);
            EXPECT_EQ(scope.settings->Text(Provider::MakeMinKey(i, j)), text);
            std::snprintf(text, sizeof text, "%lf", d.maxValue);
            EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(i, j)), text);
            std::snprintf(text, sizeof text, "%lf", d.signal.renderLevelDb);
            EXPECT_EQ(scope.settings->Text(Provider::MakeRenderLevelKey(i, j)), text);
            keys += 3;
        }
    }
    EXPECT_EQ(keys, 180);
    EXPECT_EQ(Text(Provider::MakeMaxKey(0, 0)), "AUDIO TEST CONFIGURATION 01 TEST 01 MAX");
    EXPECT_EQ(Text(Provider::MakeRenderLevelKey(9, 9)), "AUDIO TEST CONFIGURATION 10 TEST 10 RENDER_LEVEL_DB");
    EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(0, 0)), "-75.000000");
    EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(0, 4)), "0.050000");
    EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(8, 2)), "-0.000000");

    const std::string onDisk = dir.ReadFile("AppSettings.ini");
    EXPECT_NE(onDisk.find("AUDIO TEST CONFIGURATION 09 TEST 03 MAX"), std::string::npos);
    EXPECT_NE(onDisk.find("-0.000000"), std::string::npos);

    Configuration c;
    ASSERT_TRUE(provider.GetConfiguration(8, c));
    EXPECT_TRUE(std::signbit(c.subtests[2].maxValue));
    EXPECT_FALSE(provider.GetConfiguration(10, c));
}

// Stored values replace the table's; a text that is not one whole finite number, and a render level
// above full scale, leave the table's value in effect (traced) instead of reading as 0.0.
TEST(AQT2ConfigurationProvider, StoredValuesReplaceTheTablesWhenTheyAreNumbers)
{
    struct Case
    {
        int configuration, subtest;
        const char* suffix; // " MIN", " MAX", " RENDER_LEVEL_DB"
        const char* stored;
        double expected;
    };
    const Case cases[] = {
        {0, 0, " MIN", "-80.5", -80.5},
        {0, 0, " MAX", "abc", -75.0},            // not a number
        {0, 1, " MAX", "-20.5dB", -25.0},        // trailing text
        {0, 1, " MIN", "", -31.0},               // empty
        {0, 2, " MAX", " -7.25 ", -7.25},        // spaces around a number
        {0, 2, " RENDER_LEVEL_DB", "3.0", -18.0}, // above full scale
        {0, 3, " RENDER_LEVEL_DB", "-20", -20.0},
        {0, 4, " MAX", "nan", 0.05},
        {0, 4, " MIN", "inf", 0.0},
        {8, 2, " RENDER_LEVEL_DB", "0", 0.0},     // full scale itself is allowed
    };
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    for (const Case& c : cases)
    {
        const std::string key = Text(Provider::MakeSubtestKey(c.configuration, c.subtest)) + c.suffix;
        scope.settings->SetText(QZ::String(key.c_str()), c.stored);
    }
    QZTest::StderrCapture err;
    QZ::AQT2::ConfigurationProvider::ResetInstance();
    Provider& provider = scope.Provider();
    const std::string traces = err.Stop();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.suffix) + " " + c.stored);
        Configuration configuration;
        ASSERT_TRUE(provider.GetConfiguration(c.configuration, configuration));
        const SubtestDescription& d = configuration.subtests[c.subtest];
        const std::string suffix = c.suffix;
        const double value = suffix == " MIN" ? d.minValue : suffix == " MAX" ? d.maxValue : d.signal.renderLevelDb;
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_NE(traces.find("\"AUDIO TEST CONFIGURATION 01 TEST 01 MAX\" is not a number (\"abc\")"), std::string::npos);
    EXPECT_NE(traces.find("\"AUDIO TEST CONFIGURATION 01 TEST 03 RENDER_LEVEL_DB\" lies above full scale"),
        std::string::npos);
    // The stored texts stay as they were written.
    EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(0, 0)), "abc");
}

// The unit's table declares no alternative device: nothing to select, a private recordings folder
// in the temporary folder the environment names.
TEST(AQT2ConfigurationProvider, TheUnitsTableHasNoAlternativeDevicesAndAPrivateRecordingsFolder)
{
    FixtureDir dir;
    const QZTest::ScopedEnvironment temporary("TMPDIR", dir.MakeDir("tmp"));
    QZTest::ProviderScope scope(dir);
    QZTest::StderrCapture err;
    Provider& provider = scope.Provider();
    const std::string traces = err.Stop();
    EXPECT_EQ(provider.GetAlternativeDeviceCount(), 0);
    EXPECT_FALSE(provider.HasAlternativeConfigurationIndex());
    EXPECT_FALSE(provider.GetStartStreamingOnShow());
    EXPECT_EQ(provider.GetAudioWarmUpTimeMs(), 0);
    EXPECT_TRUE(provider.IsRecordingEnabled());

    const std::string folder = scope.RecordingsFolder();
    EXPECT_EQ(folder.rfind(dir / "tmp/aqt2-recordings-", 0), 0u) << folder;
    struct stat info;
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(traces.find("Audio quality recordings folder: " + folder), std::string::npos);

    QZTest::AssertionRecorder asserts;
    provider.SelectAlternativeDevice(0);
    EXPECT_TRUE(asserts.Fired(Provider::kSourcePath, Provider::kSelectIndexLine));
    EXPECT_EQ(provider.GetConfigurationCount(), 10u);
    EXPECT_FALSE(provider.HasAlternativeConfigurationIndex());
}

// A provider that ends with nothing recorded takes its private folder away (each run of the program
// made one more in the temporary folder); one with recordings leaves them, and its owner file, so
// that the next start knows them as the previous run's.
TEST(AQT2ConfigurationProvider, TheRecordingsFolderGoesWithTheProviderUnlessItHoldsRecordings)
{
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    Provider::DeviceTable table = Provider::XQ36DeviceTable();
    table.recordingsFolder = QZ::String(dir.Path().c_str());
    for (const bool recorded : {false, true}) {
        std::string folder;
        {
            Provider provider(table);
            folder = Text(provider.GetRecordingsFolder());
            ASSERT_EQ(folder.rfind(dir.Path() + "/aqt2-recordings-", 0), 0u) << folder;
            if (recorded)
                std::ofstream(folder + "/aqt2-config01-subtest-01.wav") << "RIFF";
        }
        struct stat info;
        EXPECT_EQ(::lstat(folder.c_str(), &info) == 0, recorded) << folder;
        EXPECT_EQ(dir.Exists(folder.substr(dir.Path().size() + 1) + "/" + QZ::VK20::kRunFolderOwnerFile), recorded);
    }
}

// The owner text of a run of this process's id, boot and namespace that started at another time
// (so it has ended), on this machine or the one named.
std::string ProviderEndedRunOwner(const std::string& start, const std::string& machine = std::string())
{
    std::istringstream fields(QZ::VK20::RunFolderOwnerText());
    std::string id, started, boot, pidNamespace, here;
    fields >> id >> started >> boot >> pidNamespace >> here;
    return id + " " + start + " " + boot + " " + pidNamespace + " " + (machine.empty() ? here : machine) + "\n";
}

// Earlier runs left their recordings folders (ended normally or killed): a start keeps the newest
// run's recordings and clears the older runs' folders, and an empty one, so that at most the
// previous run's recordings and this run's are on disk. A running copy's folder and another
// machine's (a temporary folder on shared storage) are never touched.
TEST(AQT2ConfigurationProvider, AStartKeepsOnlyTheNewestEndedRunsRecordings)
{
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    const struct
    {
        const char* name;
        std::string owner;
        bool recorded;
        bool stays;
    } cases[] = {
        {"aqt2-recordings-first", ProviderEndedRunOwner("1"), true, false},
        {"aqt2-recordings-third", ProviderEndedRunOwner("3"), true, true},
        {"aqt2-recordings-second", ProviderEndedRunOwner("2"), true, false},
        {"aqt2-recordings-empty", ProviderEndedRunOwner("4"), false, false},
        {"aqt2-recordings-running", QZ::VK20::RunFolderOwnerText(), true, true},
        {"aqt2-recordings-othermachine", ProviderEndedRunOwner("1", "another-machine"), true, true},
    };
    for (const auto& c : cases) {
        dir.WriteFile(std::string(c.name) + "/" + QZ::VK20::kRunFolderOwnerFile, c.owner);
        if (c.recorded)
            dir.WriteFile(std::string(c.name) + "/aqt2-config01-subtest-01.wav", "RIFF");
    }
    Provider::DeviceTable table = Provider::XQ36DeviceTable();
    table.recordingsFolder = QZ::String(dir.Path().c_str());
    Provider provider(table);
    for (const auto& c : cases)
        EXPECT_EQ(c.stays, dir.Exists(std::string(c.name) + "/" + QZ::VK20::kRunFolderOwnerFile)) << c.name;
    EXPECT_TRUE(dir.Exists("aqt2-recordings-third/aqt2-config01-subtest-01.wav"));
    EXPECT_TRUE(dir.Exists(Text(provider.GetRecordingsFolder()).substr(dir.Path().size() + 1) + "/" +
                           QZ::VK20::kRunFolderOwnerFile));
}

// With one alternative device: its settings file is made at the first start, selecting it replaces
// the list and stores its index, and selecting the default configurations brings the table back
// (with the stored limits) instead of an empty list.
TEST(AQT2ConfigurationProvider, AlternativeDeviceSelectionAndBackToTheDefaults)
{
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    scope.settings->SetText(Provider::MakeMaxKey(0, 0), "-81.0");

    Provider::DeviceTable table = Provider::XQ36DeviceTable();
    table.recordingsFolder = QZ::String(dir.Path().c_str());
    std::vector<Configuration> device(1, table.configurations[8]);
    device[0].subtests.resize(2);
    device[0].subtests[1].maxValue = -1.5;
    table.alternativeDevices.push_back(device);

    Provider provider(table);
    EXPECT_EQ(provider.GetAlternativeDeviceCount(), 1);
    ASSERT_TRUE(dir.Exists("AUDIO_SETTINGS_DEVICE_2.ini"));
    EXPECT_NE(dir.ReadFile("AUDIO_SETTINGS_DEVICE_2.ini").find("-1.500000"), std::string::npos);
    EXPECT_FALSE(provider.HasAlternativeConfigurationIndex());
    EXPECT_EQ(provider.GetConfigurationCount(), 10u);

    provider.SelectAlternativeDevice(0);
    EXPECT_EQ(provider.GetConfigurationCount(), 1u);
    EXPECT_EQ(provider.ReadAlternativeConfigurationIndex(), 0);
    Configuration c;
    ASSERT_TRUE(provider.GetConfiguration(0, c));
    ASSERT_EQ(c.subtests.size(), 2u);
    EXPECT_EQ(c.subtests[1].maxValue, -1.5);

    provider.SelectDefaultConfigurations();
    EXPECT_EQ(provider.GetConfigurationCount(), 10u);
    EXPECT_EQ(provider.ReadAlternativeConfigurationIndex(), -1);
    EXPECT_TRUE(provider.HasAlternativeConfigurationIndex());
    ASSERT_TRUE(provider.GetConfiguration(0, c));
    EXPECT_EQ(c.subtests[0].maxValue, -81.0);
    EXPECT_EQ(c.subtests.size(), 5u);
}

// "AppSettings.ini" is edited by hand: a stored alternative index that names no device (the int's
// largest value, a longer number that saturates to it, one past the devices, below -1) selects
// nothing at construction and, when device settings are loaded, counts as no selection: the limits
// go to "AppSettings.ini" and no settings file is made for a device that does not exist. The
// files are kept in DamagedSettings/.
TEST(AQT2ConfigurationProvider, AStoredIndexThatNamesNoDeviceSelectsNone)
{
    struct Case
    {
        const char* fixture;
        std::int32_t stored;
    };
    const Case cases[] = {
        {"IndexAtIntMax.ini", 2147483647},
        {"IndexPastInt64.ini", 2147483647},
        {"IndexOnePastTheDevices.ini", 1},
        {"IndexBelowDefault.ini", -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        FixtureDir dir;
        std::ifstream in(std::string(QZ_DAMAGED_SETTINGS) + "/" + c.fixture, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        dir.WriteFile("AppSettings.ini", text.str());
        QZTest::ProviderScope scope(dir);

        Provider::DeviceTable table = Provider::XQ36DeviceTable();
        table.recordingEnabled = false;
        std::vector<Configuration> device(1, table.configurations[8]);
        device[0].subtests.resize(2);
        table.alternativeDevices.push_back(device);

        QZTest::AssertionRecorder asserts;
        Provider provider(table);
        EXPECT_TRUE(asserts.Fired(Provider::kSourcePath, Provider::kSelectIndexLine));
        EXPECT_EQ(provider.ReadAlternativeConfigurationIndex(), c.stored);
        EXPECT_EQ(provider.GetConfigurationCount(), 10u);

        const std::int32_t loaded = provider.LoadDeviceSettings(QZ::String((dir / "Limits.ini").c_str()));
        EXPECT_GE(loaded, 0);
        EXPECT_EQ(asserts.Fired(Provider::kSourcePath, Provider::kAlternativeIndexLine), c.stored >= 0)
            << QZTest::Describe(asserts.Records());
        const std::string listing = QZTest::RunCommand("LC_ALL=C ls '" + dir.Path() + "'");
        EXPECT_EQ(listing, "AUDIO_SETTINGS_DEVICE_2.ini\nAppSettings.ini\n");
        // The limits read from the file went to "AppSettings.ini", the current selection's file.
        EXPECT_EQ(scope.settings->Text(Provider::MakeMaxKey(0, 0)), "-81.000000");
        EXPECT_NE(scope.settings->Text(Provider::MakeMaxKey(9, 0)), "");
    }
}

// Device file names are counted in 64 bits: the largest index does not wrap.
TEST(AQT2ConfigurationProvider, DeviceSettingsPathsOfTheLargestIndices)
{
    FixtureDir dir;
    QZTest::ProviderScope scope(dir);
    Provider& provider = scope.Provider();
    const struct
    {
        std::uint32_t index;
        const char* name;
    } cases[] = {
        {0u, "/AUDIO_SETTINGS_DEVICE_2.ini"},
        {2147483647u, "/AUDIO_SETTINGS_DEVICE_2147483649.ini"},
        {4294967295u, "/AUDIO_SETTINGS_DEVICE_4294967297.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(provider.GetDeviceSettingsPath(c.index)), dir.Path() + c.name);
}
