#pragma once
// The one process-wide owner of the audio quality test configurations: built on first use from the
// unit's table, with every subtest's limits and render level taken from "AppSettings.ini" (missing
// keys are written there with the table's values), it hands out copies by index and holds the
// recording switch and folder, the warm-up time and the start-streaming-on-show switch. It also
// carries the machinery for alternative measurement devices (lists that replace the default ones,
// each with a settings file of its own); the unit's table declares none.
//
// Recordings go into a private folder the provider makes (mkdtemp, mode 0700) inside the table's
// recordings folder, never straight into a shared folder. The provider takes the folder away again
// when it ends with nothing recorded in it; recordings stay for whoever looks at them until a
// later start: it keeps the newest ended run's recordings and clears older runs' folders.
//
// Threads: no lock; every caller runs on the message thread. The application (settings file 0, the
// settings-file manager and the program folder) comes through AQT2ApplicationSettings.h.

#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "QZFramework/System/IniFileManager.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>
#include <vector>

namespace QZ {
namespace AQT2 {

class ConfigurationProvider
{
public:
    // What a device table brings: the configurations and, per alternative measurement device,
    // its own list.
    struct DeviceTable
    {
        std::vector<Configuration> configurations;
        std::vector<std::vector<Configuration>> alternativeDevices;
        bool startStreamingOnShow = false;
        bool recordingEnabled = true;
        String recordingsFolder; // the parent of the private recordings folder
        std::int32_t audioWarmUpTimeMs = 0; // the settle wait after a preparation (0: none)
    };
    static DeviceTable XQ36DeviceTable();

    // The one provider, built on first use from the unit's table (needs the application settings
    // installed to read the stored limits; without them the table's values hold).
    static ConfigurationProvider& GetInstance();
    // Lets go of the one provider: the next GetInstance builds it anew. For tests and the
    // benchmark, which change "AppSettings.ini" between builds; never while a caller holds it.
    static void ResetInstance();
    // Makes the one provider anew over the table given (tests of a device with alternative
    // measurement devices or a settle wait); ResetInstance goes back to the unit's table.
    static void ResetInstance(const DeviceTable& table);

    // A provider of its own over a table (the one instance uses the unit's table).
    explicit ConfigurationProvider(const DeviceTable& table);
    ~ConfigurationProvider();
    ConfigurationProvider(const ConfigurationProvider&) = delete;
    ConfigurationProvider& operator=(const ConfigurationProvider&) = delete;

    std::uint32_t GetConfigurationCount() const { return static_cast<std::uint32_t>(mConfigurations.size()); }
    // False (out untouched) for an index past the end.
    bool GetConfiguration(std::uint32_t index, Configuration& out) const;
    bool SetConfiguration(std::uint32_t index, const Configuration& configuration);

    bool IsRecordingEnabled() const { return mRecordingEnabled; }
    String GetRecordingsFolder() const { return mRecordingsFolder; }
    std::int32_t GetAudioWarmUpTimeMs() const { return mAudioWarmUpTimeMs; }
    bool GetStartStreamingOnShow() const { return mStartStreamingOnShow; }
    std::uint8_t GetAlternativeDeviceCount() const { return mAlternativeDeviceCount; }

    // The stored "Alternative Device Configuration Index": -1 when missing (or unreadable).
    std::int32_t ReadAlternativeConfigurationIndex();
    bool HasAlternativeConfigurationIndex();
    void SelectAlternativeDevice(std::uint32_t index);
    void SelectDefaultConfigurations();
    // Reads the limits of the active list from the file at path and writes them to the file of
    // the current selection. 0 or 1, 0x80000008 without a file to write to, or the open's failure.
    std::int32_t LoadDeviceSettings(const String& path);
    std::int32_t SaveSettings(const String& path);

    String GetDeviceSettingsPath(std::uint32_t deviceIndex) const;
    static String MakeSubtestKey(std::uint32_t configuration, std::uint32_t subtest);
    static String MakeMinKey(std::uint32_t configuration, std::uint32_t subtest);
    static String MakeMaxKey(std::uint32_t configuration, std::uint32_t subtest);
    static String MakeRenderLevelKey(std::uint32_t configuration, std::uint32_t subtest);

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider";
    static constexpr int kCreateDeviceFileLine = 38;
    static constexpr int kLoadCreateDeviceFileLine = 147;
    static constexpr int kReadValueLine = 294;
    static constexpr int kWriteValueSetLine = 306;
    static constexpr int kWriteValueSaveLine = 307;
    static constexpr int kReadBackGetLine = 318;
    static constexpr int kReadBackSetLine = 319;
    static constexpr int kReadBackSaveLine = 320;
    static constexpr int kSelectIndexLine = 352;
    static constexpr int kSelectSetLine = 356;
    static constexpr int kSelectSaveLine = 357;
    static constexpr int kSelectLoadLine = 370;
    static constexpr int kDefaultSetLine = 394;
    static constexpr int kDefaultSaveLine = 395;
    static constexpr int kReadIndexLine = 413;
    static constexpr int kHasIndexLine = 429;
    static constexpr int kAlternativeIndexLine = 436;

    static constexpr const char* kAlternativeIndexKey = "Alternative Device Configuration Index";

private:
    // Which stored value a key holds: render levels must not lie above full scale.
    enum class ValueKind
    {
        Limit,
        RenderLevel,
    };

    void LoadDeviceTable(const DeviceTable& table);
    void MakeRecordingsFolder(const String& parent);
    void LoadApplicationSettings(std::vector<Configuration>& list);
    std::int32_t WriteSettings(const String& path, const std::vector<Configuration>& list);
    void GetAlternativeConfigurations(std::uint32_t deviceIndex, std::vector<Configuration>& out) const;
    void GetDefaultConfigurations(std::vector<Configuration>& out) const;
    void ReplaceConfigurations(const std::vector<Configuration>& list);

    double ReadValue(IniFileHandle handle, const String& key, double defaultValue, ValueKind kind);
    double ReadAndWriteBackValue(IniFileHandle handle, const String& key, double defaultValue, ValueKind kind);
    void WriteValue(IniFileHandle handle, const String& key, double value);
    // The stored text as a value: the default for a text that is not wholly one finite number,
    // or a render level above 0 dB (traced).
    static double ParseValue(const String& key, const String& text, double defaultValue, ValueKind kind);

    IIniFileManager* Manager() const;
    IniFileHandle AppSettingsFile() const;
    String ModelName() const;

    std::vector<Configuration> mConfigurations;
    std::int32_t mAudioWarmUpTimeMs = 0;
    bool mStartStreamingOnShow = true;
    bool mRecordingEnabled = false;
    String mRecordingsFolder;
    String mSettingsFolder;
    std::uint8_t mAlternativeDeviceCount = 0;
    std::vector<Configuration> mDefaultConfigurations;
    Array<std::vector<Configuration>> mAlternativeConfigurations;
};

} // namespace AQT2
} // namespace QZ
