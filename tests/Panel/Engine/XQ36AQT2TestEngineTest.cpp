#include "Panel/Engine/XQ36AQT2TestEngine.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"
#include "tests/Panel/Engine/TestAppCommon/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace QZ::AQT2;
using QZ::RCPtr;

namespace {

class XQ36EngineTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        QZSim::SimulatedUnitSettings settings = QZTest::ProcessorsOnly();
        settings.audio.clock = QZSim::SimulatedAudioBench::Clock::Pumped;
        StartUnit(settings);
        // The control surface's port comes from the MIDI manager's resolved table, as at start-up.
        ASSERT_EQ(mManager->ResolveRequiredPorts(), QZ::kResultOk);
        engine = LXQ36TestEngine::Create();
    }
    void TearDown() override
    {
        engine = RCPtr<LXQ36TestEngine>();
        QZTest::MidiUnitFixture::TearDown();
    }
    // Prepares the configuration with silent recordings in the cache and runs it.
    void RunConfiguration(std::int32_t index)
    {
        ASSERT_EQ(engine->WriteRecordings(index), 0);
        Configuration c;
        ASSERT_TRUE(ConfigurationProvider::GetInstance().GetConfiguration(static_cast<std::uint32_t>(index), c));
        QZTest::PreloadRecordings(*engine, c, std::vector<float>(16384, 0.0f));
        recorder->delivered.clear();
        ASSERT_TRUE(engine->Start());
        ASSERT_TRUE(recorder->DrainUntilCompleted());
        for (int i = 0; i < 20000 && engine->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<QZTest::MidiBytes> Received()
    {
        Midi().WaitUntilDelivered(2000);
        return Midi().Received(QZSim::kControlSurfaceName);
    }

    QZTest::FixtureDir dir;
    QZTest::ProviderScope scope{dir};
    QZTest::AQT2RecorderScope recorder;
    RCPtr<LXQ36TestEngine> engine;
};

} // namespace

// Before every run the control surface hears which microphone inputs to switch off: the one the
// configuration does not measure, or both for the auxiliary input and the measuring interface;
// a second run sends the same again, nothing switches them back on.
TEST_F(XQ36EngineTest, MicrophoneInputsOffBeforeEveryRun)
{
    using Bytes = QZTest::MidiBytes;
    const Bytes mic1On = {0x90, 0x24, 0x00}, mic1Off = {0x80, 0x24, 0x00};
    const Bytes mic2On = {0x90, 0x25, 0x00}, mic2Off = {0x80, 0x25, 0x00};
    struct Case
    {
        std::int32_t index;
        const char* status;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {0, "MIC status: disableMic1=0, disableMic2=1", {mic2On, mic2Off}},
        {3, "MIC status: disableMic1=1, disableMic2=0", {mic1On, mic1Off}},
        {4, "MIC status: disableMic1=0, disableMic2=1", {mic2On, mic2Off}},
        {6, "MIC status: disableMic1=1, disableMic2=1", {mic1On, mic1Off, mic2On, mic2Off}},
        {8, "MIC status: disableMic1=1, disableMic2=1", {mic1On, mic1Off, mic2On, mic2Off}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        for (int run = 0; run < 2; ++run)
        {
            Midi().ClearReceived(QZSim::kControlSurfaceName);
            QZTest::StderrCapture err;
            RunConfiguration(c.index);
            const std::string text = err.Stop();
            EXPECT_EQ(Received(), c.sent);
            EXPECT_NE(text.find(c.status), std::string::npos);
            EXPECT_LT(text.find("LXQ36TestEngine::ProcessPreWholeTestStarted"), text.find(c.status));
            EXPECT_NE(text.find("LXQ36TestEngine::ProcessPostWholeTestCompleted"), std::string::npos);
            EXPECT_EQ(recorder->Ids(), QZTest::RunIds(static_cast<int>(engine->GetSubtestCount())));
            EXPECT_EQ(Midi().OpenInputs(QZSim::kControlSurfaceName), 0u);
        }
    }
}

// Without a prepared configuration nothing is sent; the run still announces itself and fails.
TEST_F(XQ36EngineTest, NothingIsSentWithoutAPreparedConfiguration)
{
    QZTest::AssertionRecorder asserts;
    Midi().WaitUntilDelivered(2000);
    Midi().ClearReceived(QZSim::kControlSurfaceName); // the identity requests of the port resolution
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(recorder->DrainUntilCompleted());
    for (int i = 0; i < 20000 && engine->IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(asserts.Fired(LXQ36TestEngine::kSourcePath, LXQ36TestEngine::kNotPreparedLine));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{QZ::NID_AQT2_TEST_STARTED, QZ::NID_AQT2_TEST_COMPLETED}));
    EXPECT_EQ(engine->GetResult(), -1);
}
