#pragma once
// The audio settings' fuzz check, shared by the libFuzzer target and the unit test that replays
// its seeds: any input, as the application's "AppSettings.ini" in a folder of its own, gives a
// configuration provider (part of the unit's table plus one alternative measurement device, so
// that the stored device index is used) without a crash, whose stored index can be read and which loads
// device settings from the same text as "Limits.ini". The folder is emptied afterwards.

#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "QZFramework/System/IniFileManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

namespace QZFuzz {

// The application as the provider sees it: a settings-file manager of its own with the folder's
// "AppSettings.ini" as settings file 0, and the folder as the program folder.
class FuzzApplicationSettings : public QZ::AQT2::IApplicationSettings
{
public:
    explicit FuzzApplicationSettings(const std::string& folder)
        : mFolder(folder)
    {
        mManager.OpenIniFile(QZ::String((folder + "/AppSettings.ini").c_str()), QZ::String("AppSettings"),
            QZ::String("XQ36"), mFile);
    }
    QZ::IIniFileManager* GetIniFileManager() override { return &mManager; }
    QZ::IniFileHandle GetIniFile(int index) override { return index == 0 ? mFile : nullptr; }
    QZ::String GetPath(int) override { return QZ::String(mFolder.c_str()); }

private:
    QZ::LIniFileManager mManager;
    QZ::IniFileHandle mFile = nullptr;
    std::string mFolder;
};

// A new private folder for the check, in memory where the system offers one: the provider saves
// its settings file once per value it writes back, and each save is synced, which on a disk makes a
// first start take seconds.
inline std::string MakeCheckFolder()
{
    for (const char* parent : {"/dev/shm", "/tmp"})
    {
        std::string pattern = std::string(parent) + "/audio-settings-fuzz-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr)
            return pattern;
    }
    std::abort();
}

// Removes every file of the folder (the settings files, the device files the provider made, the
// copies the settings-file manager keeps of files it could not read), so that every input starts
// from an empty folder.
inline void EmptyFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_type == DT_REG)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : names)
        ::unlink((folder + "/" + name).c_str());
}

inline int FuzzAudioSettingsInput(const std::uint8_t* data, std::size_t size, const std::string& folder)
{
    const std::string limitsPath = folder + "/Limits.ini";
    for (const std::string& path : {folder + "/AppSettings.ini", limitsPath})
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size))
            std::abort();
        std::fclose(file);
    }
    {
        QZ::AQT2::SetApplicationSettings(std::make_shared<FuzzApplicationSettings>(folder));
        // Two subtests of the unit's table are enough: every value is read, checked and written
        // back the same way, and each write back saves the whole file.
        QZ::AQT2::ConfigurationProvider::DeviceTable table = QZ::AQT2::ConfigurationProvider::XQ36DeviceTable();
        table.recordingEnabled = false;
        std::vector<QZ::AQT2::Configuration> device(1, table.configurations[8]);
        device[0].subtests.resize(2);
        table.alternativeDevices.push_back(device);
        table.configurations.resize(1);
        table.configurations[0].subtests.resize(2);
        QZ::AQT2::ConfigurationProvider provider(table);
        provider.ReadAlternativeConfigurationIndex();
        provider.HasAlternativeConfigurationIndex();
        provider.LoadDeviceSettings(QZ::String(limitsPath.c_str()));
        QZ::AQT2::Configuration configuration;
        for (std::uint32_t i = 0; i < provider.GetConfigurationCount(); ++i)
            if (!provider.GetConfiguration(i, configuration))
                std::abort();
        QZ::AQT2::SetApplicationSettings(nullptr); // the manager writes back what changed
    }
    EmptyFolder(folder);
    return 0;
}

} // namespace QZFuzz
