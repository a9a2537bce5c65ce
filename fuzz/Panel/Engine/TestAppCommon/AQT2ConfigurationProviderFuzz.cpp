// libFuzzer entry for the audio settings (see AQT2ConfigurationProviderFuzzBody.h): each input is the
// "AppSettings.ini" of a private folder made once. Build and run as README.md ("Fuzzing") says:
//   build/fuzz/fuzz/audio_settings_fuzz fuzz/corpus/audio-settings -close_fd_mask=2
#include "AQT2ConfigurationProviderFuzzBody.h"

namespace {
std::string gFolder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = QZFuzz::MakeCheckFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QZFuzz::FuzzAudioSettingsInput(data, size, gFolder);
}
