// Writes the set-up description of the unit's audio quality configurations for make_skin.py:
//   audio_setup_table [FOLDER]   (default: the working folder) writes FOLDER/audio_setup.json
// Run it from the repository root with tools/ProgramSkin, then make_skin.py, and commit both.
#include "tools/ProgramSkin/AudioSetupTable.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string path = folder + "/" + QZTools::kAudioSetupFile;
    const std::string text =
        QZTools::AudioSetupDescription(QZ::AQT2::ConfigurationProvider::XQ36DeviceTable());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
    {
        std::fprintf(stderr, "audio_setup_table: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
