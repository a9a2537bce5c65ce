#pragma once
// What the audio quality tests share: the application's settings over a fixture folder (its own
// settings-file manager, "AppSettings.ini" as settings file 0, the folder as the program folder),
// recordings made of given samples, and a reader of WAV files through Python's wave module.

#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/AQT2DataRecorder.h"
#include "QZFramework/System/IniFileManager.h"

#include "FixtureDir.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QZTest {

// Runs a command and returns what it printed ("" and ok false when it failed).
inline std::string RunCommand(const std::string& command, bool* ok = nullptr)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        if (ok != nullptr)
            *ok = false;
        return text;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, n);
    const int status = pclose(pipe);
    if (ok != nullptr)
        *ok = status == 0;
    return text;
}

class FixtureApplicationSettings : public QZ::AQT2::IApplicationSettings
{
public:
    explicit FixtureApplicationSettings(const std::string& folder)
        : mFolder(folder)
    {
        mManager.OpenIniFile(QZ::String((folder + "/AppSettings.ini").c_str()), QZ::String("AppSettings"),
            QZ::String("XQ36"), mFile);
    }
    ~FixtureApplicationSettings() override { mManager.SaveAll(); }

    QZ::IIniFileManager* GetIniFileManager() override { return &mManager; }
    QZ::IniFileHandle GetIniFile(int index) override { return index == 0 ? mFile : nullptr; }
    QZ::String GetPath(int) override { return QZ::String(mFolder.c_str()); }

    // The stored text of a key of "AppSettings.ini" ("" when missing).
    std::string Text(const QZ::String& key)
    {
        QZ::String text;
        mManager.GetString(mFile, key, QZ::String(), text);
        return text.GetCString() != nullptr ? text.GetCString() : "";
    }
    void SetText(const QZ::String& key, const std::string& text)
    {
        mManager.SetString(mFile, key, QZ::String(text.c_str()));
        mManager.SaveIniFile(mFile);
    }

    QZ::LIniFileManager mManager;
    QZ::IniFileHandle mFile = nullptr;
    std::string mFolder;
};

// Installs the fixture's application and builds the one provider anew from its "AppSettings.ini"
// (the table's recordings go into a private folder below the fixture); undoes both.
class ProviderScope
{
public:
    explicit ProviderScope(const FixtureDir& dir)
        : settings(std::make_shared<FixtureApplicationSettings>(dir.Path()))
    {
        QZ::AQT2::SetApplicationSettings(settings);
        QZ::AQT2::ConfigurationProvider::ResetInstance();
    }
    ~ProviderScope()
    {
        made.push_back(RecordingsFolder());
        QZ::AQT2::ConfigurationProvider::ResetInstance();
        QZ::AQT2::SetApplicationSettings(nullptr);
        RemoveRecordings();
    }
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    static QZ::AQT2::ConfigurationProvider& Provider() { return QZ::AQT2::ConfigurationProvider::GetInstance(); }
    // The one provider's private recordings folder (made in the system's temporary folder).
    static std::string RecordingsFolder()
    {
        const QZ::String folder = Provider().GetRecordingsFolder();
        return folder.GetCString() != nullptr ? folder.GetCString() : "";
    }
    // Removes the private folders the providers made (they hold no other files).
    void RemoveRecordings()
    {
        for (const std::string& folder : made)
            if (folder.find("/aqt2-recordings-") != std::string::npos)
                RunCommand("rm -rf '" + folder + "'");
    }
    // Remembers the current provider's folder for removal (before a test builds another).
    void Track() { made.push_back(RecordingsFolder()); }

    std::shared_ptr<FixtureApplicationSettings> settings;
    std::vector<std::string> made;
};

// A recording of the samples, as the acquisition keeps one.
inline QZ::AQT2::AudioQualityTestData MakeRecording(const QZ::AQT2::SignalParameters& signal,
    const std::vector<float>& samples, double sampleRate = 44100.0)
{
    QZ::AQT2::AudioQualityTestData data;
    data.signal = signal;
    data.sampleRate = sampleRate;
    QZ::LByteBuffer::Create(data.samples, static_cast<std::uint32_t>(samples.size() * sizeof(float)));
    if (!samples.empty())
        std::memcpy(data.samples->GetData(), samples.data(), samples.size() * sizeof(float));
    return data;
}

// A WAV file as Python's wave module reads it: the format and every sample scaled to +-1.0.
struct WavFile
{
    bool ok = false;
    int channels = 0;
    int sampleWidth = 0;
    int rate = 0;
    long frames = 0;
    std::vector<double> samples;
};

inline WavFile ReadWavWithPython(const FixtureDir& dir, const std::string& path)
{
    const std::string script = dir.WriteFile("read_wav.py", R"(import sys, wave
with wave.open(sys.argv[1], 'rb') as w:
    ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
    data = w.readframes(n)
print(ch, width, rate, n)
scale = float(1 << (8 * width - 1))
for i in range(0, len(data), width):
    print(repr(int.from_bytes(data[i:i + width], 'little', signed=True) / scale))
)");
    bool ok = false;
    const std::string text = RunCommand("python3 '" + script + "' '" + path + "' 2>/dev/null", &ok);
    WavFile wav;
    if (!ok)
        return wav;
    std::istringstream in(text);
    in >> wav.channels >> wav.sampleWidth >> wav.rate >> wav.frames;
    double v;
    while (in >> v)
        wav.samples.push_back(v);
    wav.ok = true;
    return wav;
}

} // namespace QZTest

#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include <chrono>
#include <thread>

namespace QZTest {

// One audio quality notification as delivered.
struct AQT2Delivered
{
    std::string id;
    std::int32_t configurationIndex = -100;
    std::int32_t subtestIndex = -1;
    std::int32_t result = -1;
    double measuredValue = 0.0;
    bool passed = false;
};

// Records the four audio quality notifications of the "application" center in delivery order; the
// test drains the center itself.
class AQT2NotificationRecorder : public QZ::LNotificationClient
{
public:
    static QZ::RCPtr<AQT2NotificationRecorder> Create()
    {
        QZ::RCPtr<AQT2NotificationRecorder> recorder(new AQT2NotificationRecorder());
        QZ::RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
        center->DiscardQueuedNotifications();
        for (const char* id : {QZ::NID_AQT2_TEST_STARTED, QZ::NID_AQT2_SUBTEST_STARTED, QZ::NID_AQT2_SUBTEST_COMPLETED,
                 QZ::NID_AQT2_TEST_COMPLETED})
            recorder->RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(center), id);
        return recorder;
    }

    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        using namespace QZ::AQT2;
        AQT2Delivered d;
        d.id = notification->GetId();
        QZ::LRefCountedObject* payload = notification->GetPayload().Get();
        if (auto* p = dynamic_cast<QZ::LWrapper<TestStartedNotificationPayload>*>(payload))
            d.configurationIndex = p->configurationIndex;
        if (auto* p = dynamic_cast<QZ::LWrapper<TestCompletedNotificationPayload>*>(payload))
        {
            d.configurationIndex = p->configurationIndex;
            d.result = p->result;
        }
        if (auto* p = dynamic_cast<QZ::LWrapper<SubtestStartedNotificationPayload>*>(payload))
        {
            d.configurationIndex = p->configurationIndex;
            d.subtestIndex = p->subtestIndex;
        }
        if (auto* p = dynamic_cast<QZ::LWrapper<SubtestCompletedNotificationPayload>*>(payload))
        {
            d.configurationIndex = p->configurationIndex;
            d.subtestIndex = p->subtestIndex;
            d.result = p->result;
            d.measuredValue = p->measuredValue;
            d.passed = p->passed;
        }
        delivered.push_back(d);
        return 0;
    }

    // Drains the center until a test completion has come (up to 60 s); false if none came.
    bool DrainUntilCompleted()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false);
            for (const AQT2Delivered& d : delivered)
                if (d.id == QZ::NID_AQT2_TEST_COMPLETED)
                    return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const AQT2Delivered& d : delivered)
            ids.push_back(d.id);
        return ids;
    }
    std::vector<AQT2Delivered> Completions() const
    {
        std::vector<AQT2Delivered> out;
        for (const AQT2Delivered& d : delivered)
            if (d.id == QZ::NID_AQT2_SUBTEST_COMPLETED)
                out.push_back(d);
        return out;
    }

    std::vector<AQT2Delivered> delivered;
};

struct AQT2RecorderScope
{
    QZ::RCPtr<AQT2NotificationRecorder> recorder = AQT2NotificationRecorder::Create();
    ~AQT2RecorderScope()
    {
        recorder->UnregisterAll();
        QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
    }
    AQT2NotificationRecorder* operator->() const { return recorder.Get(); }
};

// Puts a recording of the samples into the engine's cache for every signal its prepared
// configuration asks for, so that a run measures them without audio.
inline void PreloadRecordings(QZ::AQT2::LTestEngine& engine, const QZ::AQT2::Configuration& configuration,
    const std::vector<float>& samples, double sampleRate = 44100.0)
{
    for (const QZ::AQT2::SubtestDescription& d : configuration.subtests)
        if (engine.GetAcquisition().FindRecording(d.signal) < 0)
            engine.GetAcquisition().KeepRecording(MakeRecording(d.signal, samples, sampleRate));
}

// The expected notification ids of a complete run of n subtests.
inline std::vector<std::string> RunIds(int n)
{
    std::vector<std::string> ids = {QZ::NID_AQT2_TEST_STARTED};
    for (int i = 0; i < n; ++i)
    {
        ids.push_back(QZ::NID_AQT2_SUBTEST_STARTED);
        ids.push_back(QZ::NID_AQT2_SUBTEST_COMPLETED);
    }
    ids.push_back(QZ::NID_AQT2_TEST_COMPLETED);
    return ids;
}

} // namespace QZTest
