// The first build of the configuration provider on an empty "AppSettings.ini" (the table, 180 reads
// and 180 saves of the file) beside the same 180 writes and saves made straight through the
// settings-file manager. Milliseconds per build.
#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace QZ::AQT2;

// An application whose settings file 0 lives in a private folder and starts empty on every Reset.
class BenchApplication : public IApplicationSettings
{
public:
    BenchApplication()
    {
        // mkdtemp replaces the XXXXXX in this local array. The result is copied into mFolder
        // before the array goes out of scope, and a failed call falls back to /tmp.
        char folder[] = "/tmp/aqt2-bench-XXXXXX";
        mFolder = ::mkdtemp(folder) != nullptr ? folder : "/tmp";
    }
    ~BenchApplication() override
    {
        // Saves and drops the manager before deleting the file, then removes the folder. rmdir
        // succeeds only on an empty folder.
        Close();
        std::remove(Path().c_str());
        ::rmdir(mFolder.c_str());
    }
    void Reset()
    {
        // Close saves the previous manager's files first. The file is then deleted, so every build
        // starts from an empty settings file, and the new manager stores its handle in mFile.
        Close();
        std::remove(Path().c_str());
        mManager = std::make_unique<QZ::LIniFileManager>();
        mManager->OpenIniFile(QZ::String(Path().c_str()), QZ::String("AppSettings"), QZ::String("XQ36"), mFile);
    }
    QZ::IIniFileManager* GetIniFileManager() override { return mManager.get(); }
    // Only settings file 0 exists; every other index gets null.
    QZ::IniFileHandle GetIniFile(int index) override { return index == 0 ? mFile : nullptr; }
    QZ::String GetPath(int) override { return QZ::String(mFolder.c_str()); }

private:
    std::string Path() const { return mFolder + "/AppSettings.ini"; }
    void Close()
    {
        if (mManager)
            mManager->SaveAll();
        // The handle is cleared together with the manager, so no handle outlives the manager that
        // opened it.
        mManager.reset();
        mFile = nullptr;
    }

    std::string mFolder;
    std::unique_ptr<QZ::LIniFileManager> mManager;
    QZ::IniFileHandle mFile = nullptr;
};

void BM_FirstGetInstanceOnAnEmptySettingsFile(benchmark::State& state)
{
    auto app = std::make_shared<BenchApplication>();
    SetApplicationSettings(app);
    for (auto _ : state)
    {
        // Resetting the singleton and emptying the settings file happen outside the timing, so
        // only the first GetInstance build is measured.
        state.PauseTiming();
        ConfigurationProvider::ResetInstance();
        app->Reset();
        state.ResumeTiming();
        ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
        benchmark::DoNotOptimize(&provider);
        // Removing the provider's recordings folder stays outside the timing as well.
        state.PauseTiming();
        ::rmdir(provider.GetRecordingsFolder().GetCString()); // the private folder, empty
        state.ResumeTiming();
    }
    // The singleton is reset and the settings are unregistered so that nothing after this
    // benchmark sees this application.
    ConfigurationProvider::ResetInstance();
    SetApplicationSettings(nullptr);
}
BENCHMARK(BM_FirstGetInstanceOnAnEmptySettingsFile)->Unit(benchmark::kMillisecond);

void BM_PlainWritesAndSavesOfTheSameKeys(benchmark::State& state)
{
    auto app = std::make_shared<BenchApplication>();
    // The configuration table is built once, outside the loop, so only the writes and saves are
    // timed.
    const std::vector<Configuration> table = MakeXQ36Configurations();
    for (auto _ : state)
    {
        state.PauseTiming();
        app->Reset();
        state.ResumeTiming();
        QZ::IIniFileManager* manager = app->GetIniFileManager();
        // Each subtest j of configuration i gets its min, max and render-level keys. Every single
        // write is followed by a save, as the provider does.
        for (std::uint32_t i = 0; i < table.size(); ++i)
            for (std::uint32_t j = 0; j < table[i].subtests.size(); ++j)
            {
                const SubtestDescription& d = table[i].subtests[j];
                const double values[] = {d.minValue, d.maxValue, d.signal.renderLevelDb};
                const QZ::String keys[] = {ConfigurationProvider::MakeMinKey(i, j), ConfigurationProvider::MakeMaxKey(i, j),
                    ConfigurationProvider::MakeRenderLevelKey(i, j)};
                for (int k = 0; k < 3; ++k)
                {
                    char text[64];
                    // "%lf" prints like "%f", with six decimals, so -12.0 is written as
                    // "-12.000000".
                    std::snprintf(text, sizeof text, "%lf", values[k]);
                    manager->SetString(app->GetIniFile(0), keys[k], QZ::String(text));
                    manager->SaveIniFile(app->GetIniFile(0));
                }
            }
    }
}
BENCHMARK(BM_PlainWritesAndSavesOfTheSameKeys)->Unit(benchmark::kMillisecond);

} // namespace
