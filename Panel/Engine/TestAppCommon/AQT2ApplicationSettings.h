#pragma once
// What the audio quality test needs of the application object: its settings-file manager, its
// settings file 0 ("AppSettings.ini", opened by the application) and its folders. The application
// installs its implementation at start-up, before the first configuration is asked for; tests
// install one over a fixture folder. The configuration provider is the only caller.
//
// Threads: installed and read on the message thread.

#include "QZFramework/System/IniFileManager.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <memory>

namespace QZ {
namespace AQT2 {

class IApplicationSettings
{
public:
    // The folder ids of GetPath.
    static constexpr int kProgramFolder = 0;

    virtual ~IApplicationSettings() = default;
    // The application's settings-file manager; null when there is none.
    virtual IIniFileManager* GetIniFileManager() = 0;
    // The handle of the application's settings file with that number (0: "AppSettings.ini"),
    // opened with its manager; null when the application has none.
    virtual IniFileHandle GetIniFile(int index) = 0;
    // A folder of the program, without a trailing separator (kProgramFolder: the executable's).
    virtual StringT<char, unsigned short> GetPath(int pathId) = 0;
};

// The installed application; null until installed. Installing null lets go of it.
std::shared_ptr<IApplicationSettings> GetApplicationSettings();
void SetApplicationSettings(std::shared_ptr<IApplicationSettings> settings);

} // namespace AQT2
} // namespace QZ
