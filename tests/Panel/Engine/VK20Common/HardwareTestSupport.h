#pragma once
// A bench for the board's hardware tests: a fixture board (its own root, the command fake, fake
// device calls), the stand-in waits, clock and system queries, and the application's registries
// holding the hardware tests' creators with an engine per id. Run starts the id's engine, drains
// the "application" center until the run completed and hands back the engine's result and the
// body's log lines (between "Started <id>" and "Completed <id>: ...").

#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"

#include "tests/Panel/Engine/VK20Common/Platform/BoardFixture.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QZTest {

struct HardwareOutcome
{
    std::int32_t engineResult = -1;
    std::vector<std::string> body;
};

inline const std::vector<std::string>& HardwareTestIds()
{
    static const std::vector<std::string> ids = {"TID_FAN_FULL_SPEED", "TID_FAN_LOW_SPEED", "TID_MEDIA_EMMC",
        "TID_MEDIA_USB_TOP_1", "TID_MEDIA_USB_BACK_2", "TID_MEDIA_USB_BACK_3", "TID_MEDIA_SATA",
        "TID_MEDIA_EXTERNAL_SD", "TID_RAM", "TID_IO_USBB", "TID_IO_BLUETOOTH", "TID_IO_ETHERNET", "TID_IO_WIFI"};
    return ids;
}

class HardwareBench
{
public:
    HardwareBench()
    {
        QZ::VK20::RegisterHardwareTests(*registries.mTests);
        for (const std::string& id : HardwareTestIds())
            registries.RegisterEngineOnly(id);
    }

    // Registers a test of this bench's own under an id.
    void Register(const std::string& id, const QZ::LTestFactory::Creator& creator) { registries.Register(id, creator); }

    HardwareOutcome Run(const std::string& id)
    {
        engine = registries.Engine(id);
        const std::size_t before = recorder->Count(QZ::NID_TEST_COMPLETED);
        const std::size_t startedBefore = recorder->Count(QZ::NID_TEST_STARTED);
        EXPECT_EQ(QZ::kResultOk, engine->Start());
        EXPECT_TRUE(recorder->DrainCompletions(before + 1));
        EXPECT_EQ(startedBefore + 1, recorder->Count(QZ::NID_TEST_STARTED));
        HardwareOutcome outcome;
        outcome.engineResult = recorder->Last(QZ::NID_TEST_COMPLETED)->result;
        std::vector<std::string> log = Lines(engine->GetLog());
        EXPECT_GE(log.size(), 2u);
        if (log.size() >= 2) {
            EXPECT_EQ("Started " + id, log.front());
            EXPECT_EQ(0u, log.back().rfind("Completed " + id + ": ", 0));
            outcome.body.assign(log.begin() + 1, log.end() - 1);
        }
        return outcome;
    }

    BoardFixture board;
    QZSim::FakeHardwareTestCalls calls;
    TestRegistries registries;
    RecorderScope recorder;
    QZ::RCPtr<QZ::LTestEngine> engine;
};

// The lines of a log from the first one equal to from (all when absent) on.
inline std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& from)
{
    const auto start = std::find(lines.begin(), lines.end(), from);
    return std::vector<std::string>(start == lines.end() ? lines.begin() : start, lines.end());
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace QZTest
