// The operator at the audio bench of the program on a PC, against the audio quality engine: every
// configuration passes with the cabling the operator puts up for it, and a configuration run on
// another's cabling fails where the configurations' limits tell the cablings apart.

#include "Simulation/PC/SimulatedPC.h"

#include "FixtureDir.h"
#include "StderrCapture.h"
#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using QZSim::OperatorCabling;

class CablingFixture : public ::testing::Test
{
protected:
    CablingFixture()
    {
        settings.commonDataFolder = dir.MakeDir("data");
        pc = QZSim::SimulatedPC::SetUp(settings);
    }
    ~CablingFixture() override
    {
        engine = QZ::RCPtr<QZ::AQT2::LTestEngine>();
        pc.reset();
    }

    // Runs a configuration: whether every subtest passed, and the failed subtests' names.
    std::pair<bool, std::string> Run(std::int32_t index)
    {
        // Long periods: on a loaded test machine a device worker that falls a whole ring of short
        // periods behind loses some, and the gap would spoil the distortion figure.
        QZ::AQT2::Configuration configuration;
        provider.Provider().GetConfiguration(static_cast<std::uint32_t>(index), configuration);
        configuration.bufferSize = 1024;
        provider.Provider().SetConfiguration(static_cast<std::uint32_t>(index), configuration);
        engine = QZ::AQT2::LTestEngine::Create();
        scope.recorder->delivered.clear();
        EXPECT_EQ(0, engine->WriteRecordings(index));
        EXPECT_TRUE(engine->Start());
        EXPECT_TRUE(scope.recorder->DrainUntilCompleted());
        for (int i = 0; i < 20000 && engine->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bool passed = true;
        std::string failed;
        const std::vector<QZTest::AQT2Delivered> completions = scope.recorder->Completions();
        for (const QZTest::AQT2Delivered& d : completions) {
            if (!d.passed) {
                passed = false;
                failed += engine->GetSubtest(static_cast<std::uint32_t>(d.subtestIndex))->GetDescription().name.GetCString()
                    + std::string(" = ") + std::to_string(d.measuredValue) + "\n";
            }
        }
        EXPECT_FALSE(completions.empty());
        return {passed && !completions.empty(), failed};
    }

    QZTest::StderrCapture capture;
    QZTest::FixtureDir dir;
    QZTest::ProviderScope provider{dir};
    QZTest::AQT2RecorderScope scope;
    QZSim::SimulatedPCSettings settings;
    std::unique_ptr<QZSim::SimulatedPC> pc;
    QZ::RCPtr<QZ::AQT2::LTestEngine> engine;
};

TEST_F(CablingFixture, EachConfigurationPassesOnItsOwnCablingAndFailsOnAnotherWhereTheLimitsDiffer)
{
    ASSERT_NE(nullptr, pc);
    ASSERT_NE(nullptr, pc->Cabling());
    // The operator re-cables for each configuration as it starts (from a wrong cabling each time).
    for (std::int32_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        pc->Unit()->Audio()->SetRoutes(OperatorCabling::CablingFor(index == 6 ? 9 : 6));
        const auto run = Run(index);
        EXPECT_TRUE(run.first) << run.second;
        EXPECT_EQ(OperatorCabling::CablingFor(index).size(), pc->Unit()->Audio()->GetRoutes().size());
    }
    // Cabled wrongly on purpose: the headphones into the auxiliary inputs for a microphone
    // configuration, into the microphone inputs for an auxiliary one, and the master's RCA outputs
    // for the balanced outputs' configuration.
    pc->Cabling()->SetRecabling(false);
    const struct
    {
        std::int32_t configuration;
        std::int32_t cabledFor;
    } wrong[] = {{4, 6}, {7, 0}, {8, 9}};
    for (const auto& w : wrong) {
        SCOPED_TRACE(std::to_string(w.configuration) + " cabled for " + std::to_string(w.cabledFor));
        pc->Unit()->Audio()->SetRoutes(OperatorCabling::CablingFor(w.cabledFor));
        EXPECT_FALSE(Run(w.configuration).first);
    }
}

} // namespace
