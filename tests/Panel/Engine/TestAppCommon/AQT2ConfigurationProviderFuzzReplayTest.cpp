#include "fuzz/Panel/Engine/TestAppCommon/AQT2ConfigurationProviderFuzzBody.h"

#include "SeedFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The seeds of the audio settings' fuzz target (a first start's "AppSettings.ini" and the damaged
// files beside the provider's tests), replayed on every test run as the target reads them; the
// check leaves its folder empty.
TEST(AQT2ConfigurationProviderFuzzReplay, SeedFilesPassTheFuzzCheck)
{
    const std::string folder = QZFuzz::MakeCheckFolder();
    QZTest::ReplaySeedFiles(QZ_AUDIO_SETTINGS_FUZZ_SEEDS, 5u, [&](const std::uint8_t* data, std::size_t size) {
        QZFuzz::FuzzAudioSettingsInput(data, size, folder);
    });
    EXPECT_EQ(QZTest::SeedFiles(folder).size(), 0u);
    ::rmdir(folder.c_str());
}

} // namespace
