// The configuration provider: the table, the stored limits and the alternative devices.
#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"

#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/VK20Common/Platform/RunFolders.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace QZ {
namespace AQT2 {

namespace {

// Numbers configurations and subtests from 1; for example configuration 0, subtest 4 gives "AUDIO
// TEST CONFIGURATION 01 TEST 05".
constexpr const char* kKeyStemFormat = "AUDIO TEST CONFIGURATION %02d TEST %02d";
constexpr const char* kMinSuffix = " MIN";
constexpr const char* kMaxSuffix = " MAX";
constexpr const char* kRenderLevelSuffix = " RENDER_LEVEL_DB";
constexpr const char* kValueFormat = "%lf";
constexpr const char* kDeviceFileFormat = "AUDIO_SETTINGS_DEVICE_%lld.ini";
// Device files are numbered from 2, so alternative device 0 uses AUDIO_SETTINGS_DEVICE_2.ini.
constexpr int kDeviceFileNumberOffset = 2;
constexpr const char* kPathSeparator = "/";
// Both ClearLeftRunFolders and MakeRunFolder are given this prefix, so the same prefix finds
// earlier runs' folders.
constexpr const char* kRecordingsFolderPrefix = "aqt2-recordings-";
// The highest render level a stored setting may ask for: full scale.
constexpr double kMaxRenderLevelDb = 0.0;

// Six decimals, so -75.0 becomes "-75.000000". This text is both the stored form and the fallback
// handed to GetString.
String ValueText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, kValueFormat, value);
    return String(text);
}

// A null C string reads as empty, so any String can seed a std::string or a trace argument.
const char* AQT2ConfigurationProviderTextOf(const String& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

// Logs an assertion tagged with the given line for a negative result code, then lets execution go
// on.
void AssertNotNegative(std::int32_t result, int line)
{
    if (result < 0)
        LogAssertion(ConfigurationProvider::kSourcePath, line);
}

// The single instance, guarded by InstanceLock. GetInstance creates it lazily, and ResetInstance
// destroys or replaces it.
std::unique_ptr<ConfigurationProvider>& InstanceSlot()
{
    static std::unique_ptr<ConfigurationProvider> instance;
    return instance;
}

std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// ---- the one instance ----

ConfigurationProvider::DeviceTable ConfigurationProvider::XQ36DeviceTable()
{
    // The table used when none is installed: the unit's configurations and streaming and recording
    // switches, with the platform's temporary folder as the parent of the recordings folder.
    DeviceTable table;
    table.configurations = MakeXQ36Configurations();
    table.startStreamingOnShow = XQ36TableSettings::kStartStreamingOnShow;
    table.recordingEnabled = XQ36TableSettings::kRecordingEnabled;
    table.recordingsFolder = String(VK20::TemporaryFolder().c_str());
    return table;
}

ConfigurationProvider& ConfigurationProvider::GetInstance()
{
    // The lock covers creation only. The returned reference is used without it, and a later
    // ResetInstance destroys the object it refers to.
    std::lock_guard<std::mutex> lock(InstanceLock());
    std::unique_ptr<ConfigurationProvider>& instance = InstanceSlot();
    if (!instance)
        instance.reset(new ConfigurationProvider(XQ36DeviceTable()));
    return *instance;
}

void ConfigurationProvider::ResetInstance()
{
    std::lock_guard<std::mutex> lock(InstanceLock());
    InstanceSlot().reset();
}

void ConfigurationProvider::ResetInstance(const DeviceTable& table)
{
    std::lock_guard<std::mutex> lock(InstanceLock());
    // The old instance is destroyed first, so its run folder is ended before the new instance
    // clears old run folders and makes its own.
    InstanceSlot().reset();
    InstanceSlot().reset(new ConfigurationProvider(table));
}

// ---- construction ----

ConfigurationProvider::ConfigurationProvider(const DeviceTable& table)
{
    // Order matters. The table sets the lists and the device count, then the application file's
    // stored values overwrite the table's, before any device file is made or a device selected.
    LoadDeviceTable(table);
    LoadApplicationSettings(mConfigurations);
    // Makes a settings file, filled with that device's table values, for each alternative device
    // that has none yet; existing files are left as they are.
    for (std::uint32_t i = 0; i < mAlternativeDeviceCount; ++i)
    {
        if (File::Exists(GetDeviceSettingsPath(i)))
            continue;
        std::vector<Configuration> list;
        GetAlternativeConfigurations(i, list);
        AssertNotNegative(WriteSettings(GetDeviceSettingsPath(i), list), kCreateDeviceFileLine);
    }
    // With no stored index, the table list with the application values stays. A stored -1 selects
    // it explicitly and writes -1 back. Any other value goes to SelectAlternativeDevice, where a
    // negative one arrives as a huge unsigned index and is rejected.
    if (mAlternativeDeviceCount != 0 && HasAlternativeConfigurationIndex())
    {
        const std::int32_t index = ReadAlternativeConfigurationIndex();
        if (index == -1)
            SelectDefaultConfigurations();
        else
            SelectAlternativeDevice(static_cast<std::uint32_t>(index));
    }
}

void ConfigurationProvider::LoadDeviceTable(const DeviceTable& table)
{
    mConfigurations = table.configurations;
    // The list the default selection goes back to: the table itself, before stored limits.
    mDefaultConfigurations = table.configurations;
    // Copied in table order, so a device index is a position in table.alternativeDevices.
    mAlternativeConfigurations.SetCount(0);
    for (const std::vector<Configuration>& list : table.alternativeDevices)
        mAlternativeConfigurations.Add(list);
    // The count is kept in 8 bits, so it matches the table only for up to 255 alternative devices.
    mAlternativeDeviceCount = static_cast<std::uint8_t>(table.alternativeDevices.size());
    mStartStreamingOnShow = table.startStreamingOnShow;
    mAudioWarmUpTimeMs = table.audioWarmUpTimeMs;
    mRecordingEnabled = table.recordingEnabled;
    // Reads mRecordingEnabled, so it must run after that field is set above.
    MakeRecordingsFolder(table.recordingsFolder);
}

ConfigurationProvider::~ConfigurationProvider()
{
    // A folder with recordings stays, owner file included: the next start keeps it as the
    // previous run's and clears older ones.
    if (mRecordingsFolder.GetCString() != nullptr && mRecordingsFolder.GetCString()[0] != '\0')
        VK20::EndRunFolder(mRecordingsFolder.GetCString());
}

void ConfigurationProvider::MakeRecordingsFolder(const String& parent)
{
    // The recordings never go straight into a shared folder, where another user could have put a
    // link at their fixed names: a folder of our own, made fresh and closed to others.
    mRecordingsFolder = String();
    // With recording off, no folder is made and mRecordingsFolder stays empty, which also keeps
    // the destructor from ending a run folder.
    if (!mRecordingEnabled)
        return;
    const std::string parentPath = AQT2ConfigurationProviderTextOf(parent);
    // Of the folders of runs that have ended (normally or by a signal they could not catch), the
    // newest run's recordings stay and the rest go: with this run's, at most two runs' recordings
    // are on disk, as when each run replaced the previous run's.
    VK20::ClearLeftRunFolders(parentPath, kRecordingsFolderPrefix, VK20::LeftRunFolder::KeepNewest);
    const std::string folder = VK20::MakeRunFolder(parentPath, kRecordingsFolderPrefix);
    // An empty result means no folder was made; recording is then switched off for this instance.
    if (folder.empty())
    {
        gDebugTracer.TraceLine(1, "Audio quality recordings switched off: no private folder in %s: %s",
            AQT2ConfigurationProviderTextOf(parent), std::strerror(errno));
        mRecordingEnabled = false;
        return;
    }
    mRecordingsFolder = String(folder.c_str());
    gDebugTracer.TraceLine(-1, "Audio quality recordings folder: %s", folder.c_str());
}

// ---- the application's files ----

IIniFileManager* ConfigurationProvider::Manager() const
{
    // Looked up on every call, so a newly installed application takes effect at once. Null when
    // none is installed or it has no manager.
    std::shared_ptr<IApplicationSettings> app = GetApplicationSettings();
    return app ? app->GetIniFileManager() : nullptr;
}

IniFileHandle ConfigurationProvider::AppSettingsFile() const
{
    std::shared_ptr<IApplicationSettings> app = GetApplicationSettings();
    return app ? app->GetIniFile(0) : nullptr;
}

String ConfigurationProvider::ModelName() const
{
    return VK20::DeviceModelToString(VK20::GetDeviceModel());
}

String ConfigurationProvider::GetDeviceSettingsPath(std::uint32_t deviceIndex) const
{
    std::shared_ptr<IApplicationSettings> app = GetApplicationSettings();
    // Without an application the folder is empty and the path starts at the separator, e.g.
    // "/AUDIO_SETTINGS_DEVICE_2.ini".
    const String folder = app ? app->GetPath(IApplicationSettings::kProgramFolder) : String();
    char name[64];
    // In 64 bits: the index may come from a stored text, and the largest index plus the offset
    // passes the int range.
    std::snprintf(name, sizeof name, kDeviceFileFormat,
        static_cast<long long>(deviceIndex) + kDeviceFileNumberOffset);
    return String((std::string(AQT2ConfigurationProviderTextOf(folder)) + kPathSeparator + name).c_str());
}

// ---- keys and values ----

String ConfigurationProvider::MakeSubtestKey(std::uint32_t configuration, std::uint32_t subtest)
{
    // Turns the 0-based indexes into the 1-based numbers of the key. %02d pads to two digits, but
    // larger numbers still print in full.
    return String::Format(kKeyStemFormat, static_cast<int>(configuration) + 1, static_cast<int>(subtest) + 1);
}

String ConfigurationProvider::MakeMinKey(std::uint32_t configuration, std::uint32_t subtest)
{
    return String(
        (std::string(AQT2ConfigurationProviderTextOf(MakeSubtestKey(configuration, subtest))) + kMinSuffix)
            .c_str());
}

String ConfigurationProvider::MakeMaxKey(std::uint32_t configuration, std::uint32_t subtest)
{
    return String(
        (std::string(AQT2ConfigurationProviderTextOf(MakeSubtestKey(configuration, subtest))) + kMaxSuffix)
            .c_str());
}

String ConfigurationProvider::MakeRenderLevelKey(std::uint32_t configuration, std::uint32_t subtest)
{
    return String((std::string(AQT2ConfigurationProviderTextOf(MakeSubtestKey(configuration, subtest)))
        + kRenderLevelSuffix)
                      .c_str());
}

double ConfigurationProvider::ParseValue(const String& key, const String& text, double defaultValue, ValueKind kind)
{
    // A text that is not one whole number would read as 0.0, which makes a noise maximum of 0 dB
    // (every noise passes) or a render level of full scale: the table's value holds instead.
    const char* begin = AQT2ConfigurationProviderTextOf(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Trailing whitespace is allowed, so "-70 \n" reads as -70. "-70dB", "" or "abc" fall back to
    // the default, as does "1e999", which overflows to infinity.
    while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
        ++end;
    if (end == begin || end == nullptr || *end != '\0' || !std::isfinite(value))
    {
        gDebugTracer.TraceLine(1, "Audio quality setting \"%s\" is not a number (\"%s\"): %lf used",
            AQT2ConfigurationProviderTextOf(key), begin, defaultValue);
        return defaultValue;
    }
    // Only render levels have an upper bound. Limits may be any finite value, and a render level
    // of exactly 0 dB is kept.
    if (kind == ValueKind::RenderLevel && value > kMaxRenderLevelDb)
    {
        gDebugTracer.TraceLine(1, "Audio quality setting \"%s\" lies above full scale (%lf): %lf used",
            AQT2ConfigurationProviderTextOf(key), value, defaultValue);
        return defaultValue;
    }
    return value;
}

// Reads without writing back. The default's text stands when there is no manager; otherwise
// whatever text GetString leaves is parsed, with a negative result only logged.
double ConfigurationProvider::ReadValue(IniFileHandle handle, const String& key, double defaultValue, ValueKind kind)
{
    IIniFileManager* manager = Manager();
    String text = ValueText(defaultValue);
    if (manager != nullptr)
        AssertNotNegative(manager->GetString(handle, key, ValueText(defaultValue), text), kReadValueLine);
    return ParseValue(key, text, defaultValue, kind);
}

// Reads like ReadValue, then stores the raw text back and saves the file, so each key exists
// afterwards. An unparsable entry is written back as it was while the default is returned.
double ConfigurationProvider::ReadAndWriteBackValue(IniFileHandle handle, const String& key, double defaultValue,
    ValueKind kind)
{
    IIniFileManager* manager = Manager();
    String text = ValueText(defaultValue);
    if (manager != nullptr)
    {
        AssertNotNegative(manager->GetString(handle, key, ValueText(defaultValue), text), kReadBackGetLine);
        AssertNotNegative(manager->SetString(handle, key, text), kReadBackSetLine);
        AssertNotNegative(manager->SaveIniFile(handle), kReadBackSaveLine);
    }
    return ParseValue(key, text, defaultValue, kind);
}

// Saves after every value, so writing a list saves once per key. Without a manager, nothing is
// written.
void ConfigurationProvider::WriteValue(IniFileHandle handle, const String& key, double value)
{
    IIniFileManager* manager = Manager();
    if (manager == nullptr)
        return;
    AssertNotNegative(manager->SetString(handle, key, ValueText(value)), kWriteValueSetLine);
    AssertNotNegative(manager->SaveIniFile(handle), kWriteValueSaveLine);
}

// ---- lists ----

void ConfigurationProvider::LoadApplicationSettings(std::vector<Configuration>& list)
{
    // Needs both the application's file and a manager; otherwise the list keeps its values.
    const IniFileHandle handle = AppSettingsFile();
    if (handle == nullptr || Manager() == nullptr)
        return;
    for (std::uint32_t i = 0; i < list.size(); ++i)
    {
        std::vector<SubtestDescription>& subtests = list[i].subtests;
        for (std::uint32_t j = 0; j < subtests.size(); ++j)
        {
            SubtestDescription& d = subtests[j];
            // Keys follow the positions i and j in this list, so the same key means another
            // subtest once a different list is in place.
            const double minValue = ReadAndWriteBackValue(handle, MakeMinKey(i, j), d.minValue, ValueKind::Limit);
            const double maxValue = ReadAndWriteBackValue(handle, MakeMaxKey(i, j), d.maxValue, ValueKind::Limit);
            const double level =
                ReadAndWriteBackValue(handle, MakeRenderLevelKey(i, j), d.signal.renderLevelDb, ValueKind::RenderLevel);
            d.minValue = minValue;
            d.maxValue = maxValue;
            d.signal.renderLevelDb = level;
        }
    }
}

// Opens path in mSettingsFolder under the model name and writes three keys per subtest. Returns
// kResultFailed without a manager, the open's negative code, or CloseIniFile's result.
std::int32_t ConfigurationProvider::WriteSettings(const String& path, const std::vector<Configuration>& list)
{
    IIniFileManager* manager = Manager();
    if (manager == nullptr)
        return kResultFailed;
    IniFileHandle handle = nullptr;
    const std::int32_t opened = manager->OpenIniFile(path, mSettingsFolder, ModelName(), handle);
    if (opened < 0)
        return opened;
    for (std::uint32_t i = 0; i < list.size(); ++i)
    {
        for (std::uint32_t j = 0; j < list[i].subtests.size(); ++j)
        {
            const SubtestDescription& d = list[i].subtests[j];
            WriteValue(handle, MakeMinKey(i, j), d.minValue);
            WriteValue(handle, MakeMaxKey(i, j), d.maxValue);
            WriteValue(handle, MakeRenderLevelKey(i, j), d.signal.renderLevelDb);
        }
    }
    return manager->CloseIniFile(handle, true);
}

// Writes the current list, stored values included, to path.
std::int32_t ConfigurationProvider::SaveSettings(const String& path)
{
    return WriteSettings(path, mConfigurations);
}

void ConfigurationProvider::GetAlternativeConfigurations(std::uint32_t deviceIndex,
    std::vector<Configuration>& out) const
{
    // An index past the lists asserts and leaves out unchanged.
    if (deviceIndex >= mAlternativeConfigurations.GetCount())
    {
        LogAssertion(kSourcePath, kAlternativeIndexLine);
        return;
    }
    out = mAlternativeConfigurations.GetAt(deviceIndex);
}

void ConfigurationProvider::GetDefaultConfigurations(std::vector<Configuration>& out) const
{
    // The table's list before any stored values. SelectDefaultConfigurations applies the
    // application file's values over a copy of it.
    out = mDefaultConfigurations;
}

// Resized to match first, so SetConfiguration's bounds check passes for every entry.
void ConfigurationProvider::ReplaceConfigurations(const std::vector<Configuration>& list)
{
    mConfigurations.clear();
    mConfigurations.resize(list.size());
    for (std::uint32_t i = 0; i < list.size(); ++i)
        SetConfiguration(i, list[i]);
}

// Copies out. Returns false and leaves out untouched when index is past the end.
bool ConfigurationProvider::GetConfiguration(std::uint32_t index, Configuration& out) const
{
    if (index >= mConfigurations.size())
        return false;
    out = mConfigurations[index];
    return true;
}

// Replaces one entry with a copy. An out-of-range index changes nothing and returns false.
bool ConfigurationProvider::SetConfiguration(std::uint32_t index, const Configuration& configuration)
{
    if (index >= mConfigurations.size())
        return false;
    mConfigurations[index] = configuration;
    return true;
}

// ---- selections ----

std::int32_t ConfigurationProvider::ReadAlternativeConfigurationIndex()
{
    // A missing key reads as -1, the same as an explicit default selection. A failed read or a
    // missing manager asserts and also gives -1.
    IIniFileManager* manager = Manager();
    std::int32_t value = -1;
    const std::int32_t result =
        manager != nullptr ? manager->GetInt(AppSettingsFile(), String(kAlternativeIndexKey), -1, value) : kResultFailed;
    if (result < 0)
    {
        LogAssertion(kSourcePath, kReadIndexLine);
        return -1;
    }
    return value;
}

bool ConfigurationProvider::HasAlternativeConfigurationIndex()
{
    IIniFileManager* manager = Manager();
    // Uses -2 as the missing-key default, a value neither select method writes, to tell an absent
    // key from a stored -1.
    std::int32_t value = -2;
    const std::int32_t result =
        manager != nullptr ? manager->GetInt(AppSettingsFile(), String(kAlternativeIndexKey), -2, value) : kResultFailed;
    if (result < 0)
    {
        LogAssertion(kSourcePath, kHasIndexLine);
        return false;
    }
    return value != -2;
}

void ConfigurationProvider::SelectAlternativeDevice(std::uint32_t index)
{
    // Rejected before anything is written, so an invalid index leaves the stored selection and the
    // current list unchanged.
    if (index >= mAlternativeDeviceCount)
    {
        LogAssertion(kSourcePath, kSelectIndexLine);
        return;
    }
    // The selection is stored first, because LoadDeviceSettings reads it back from the application
    // file to find the selected device.
    if (IIniFileManager* manager = Manager())
    {
        AssertNotNegative(manager->SetInt(AppSettingsFile(), String(kAlternativeIndexKey), static_cast<std::int32_t>(index)),
            kSelectSetLine);
        AssertNotNegative(manager->SaveIniFile(AppSettingsFile()), kSelectSaveLine);
    }
    std::vector<Configuration> list;
    GetAlternativeConfigurations(index, list);
    // The device's table values replace the current list, then LoadDeviceSettings overlays the
    // values stored in that device's file.
    ReplaceConfigurations(list);
    AssertNotNegative(LoadDeviceSettings(GetDeviceSettingsPath(index)), kSelectLoadLine);
}

void ConfigurationProvider::SelectDefaultConfigurations()
{
    std::vector<Configuration> list;
    GetDefaultConfigurations(list);
    ReplaceConfigurations(list);
    // Stores -1 after replacing the list, then overlays the application file's stored values as at
    // construction.
    if (IIniFileManager* manager = Manager())
    {
        AssertNotNegative(manager->SetInt(AppSettingsFile(), String(kAlternativeIndexKey), -1), kDefaultSetLine);
        AssertNotNegative(manager->SaveIniFile(AppSettingsFile()), kDefaultSaveLine);
    }
    LoadApplicationSettings(mConfigurations);
}

// Reads the stored values at path into the current list. It writes each value back through a
// second handle on path when the selected device's file exists, else to the application file.
// Returns the read open's result, or kResultFailed without a manager or write target.
std::int32_t ConfigurationProvider::LoadDeviceSettings(const String& path)
{
    IIniFileManager* manager = Manager();
    IniFileHandle writeHandle = AppSettingsFile();
    std::int32_t selected = ReadAlternativeConfigurationIndex();
    // The stored index is text a person can edit: one that names no device selects none (the
    // device list asserts it), so no settings file is made for a device that does not exist.
    if (selected >= static_cast<std::int32_t>(mAlternativeDeviceCount))
    {
        LogAssertion(kSourcePath, kAlternativeIndexLine);
        selected = -1;
    }
    if (selected >= 0 && manager != nullptr)
    {
        const String devicePath = GetDeviceSettingsPath(static_cast<std::uint32_t>(selected));
        // Made from the device's table values when missing, so the check below normally finds it.
        if (!File::Exists(devicePath))
        {
            std::vector<Configuration> list;
            GetAlternativeConfigurations(static_cast<std::uint32_t>(selected), list);
            AssertNotNegative(WriteSettings(devicePath, list), kLoadCreateDeviceFileLine);
        }
        if (File::Exists(devicePath))
        {
            IniFileHandle opened = nullptr;
            if (manager->OpenIniFile(path, mSettingsFolder, ModelName(), opened) >= 0)
                writeHandle = opened;
        }
    }
    if (writeHandle == nullptr || manager == nullptr)
        return kResultFailed;
    IniFileHandle readHandle = nullptr;
    // Values missing in path keep the list's current values, and those values are then written to
    // the write target.
    const std::int32_t result = manager->OpenIniFile(path, mSettingsFolder, ModelName(), readHandle);
    // On a failed open the list is left unchanged and the failure code is returned.
    if (result >= 0)
    {
        for (std::uint32_t i = 0; i < mConfigurations.size(); ++i)
        {
            for (std::uint32_t j = 0; j < mConfigurations[i].subtests.size(); ++j)
            {
                SubtestDescription& d = mConfigurations[i].subtests[j];
                const double minValue = ReadValue(readHandle, MakeMinKey(i, j), d.minValue, ValueKind::Limit);
                // Each value is written as soon as it is read, and every write saves its file.
                WriteValue(writeHandle, MakeMinKey(i, j), minValue);
                const double maxValue = ReadValue(readHandle, MakeMaxKey(i, j), d.maxValue, ValueKind::Limit);
                WriteValue(writeHandle, MakeMaxKey(i, j), maxValue);
                const double level =
                    ReadValue(readHandle, MakeRenderLevelKey(i, j), d.signal.renderLevelDb, ValueKind::RenderLevel);
                WriteValue(writeHandle, MakeRenderLevelKey(i, j), level);
                d.minValue = minValue;
                d.maxValue = maxValue;
                d.signal.renderLevelDb = level;
            }
        }
    }
    manager->CloseIniFile(readHandle, false);
    return result;
}

} // namespace AQT2
} // namespace QZ
