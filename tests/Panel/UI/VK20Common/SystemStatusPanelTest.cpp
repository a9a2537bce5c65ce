// The system status panel on the simulated board: each value in its label's skin text (taken
// literally), the load of a core over the interval between two "/proc/stat" readings (no tick in
// between shows the failure text), the failure text for what cannot be read, the touch count from
// the root window's contacts, and the polling cadence while shown and hidden, across the wrap of
// the millisecond counter.
#include "Panel/UI/VK20Common/SystemStatusPanel.h"

#include "Simulation/Board/SimulatedBoard.h"

#include "GraphicsTestEnvironment.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;

constexpr const char* kStatusFailed = "n/a";

// One "/proc/stat" with the aggregate line and four cores: user nice system idle iowait irq softirq.
struct CoreCounters
{
    unsigned long long user, nice, system, idle, iowait, irq, softirq;
};

std::string ProcStat(const std::vector<CoreCounters>& cores)
{
    auto line = [](const std::string& name, const CoreCounters& c) {
        return name + " " + std::to_string(c.user) + " " + std::to_string(c.nice) + " " + std::to_string(c.system) +
               " " + std::to_string(c.idle) + " " + std::to_string(c.iowait) + " " + std::to_string(c.irq) + " " +
               std::to_string(c.softirq) + " 0 0 0\n";
    };
    CoreCounters all{};
    for (const CoreCounters& c : cores)
    {
        all.user += c.user;
        all.idle += c.idle;
    }
    std::string text = line("cpu ", all);
    for (std::size_t i = 0; i < cores.size(); ++i)
        text += line("cpu" + std::to_string(i), cores[i]);
    return text + "intr 0\n";
}

QZTest::SkinControl ValueLabel(const std::string& name, int y, const std::string& format)
{
    return QZTest::Skin("Framework.Label", name, 10, y, 300, 22).Looks("statusLabel").Text("LABEL", format);
}

class SystemStatusPanelTest : public QZTest::ViewTest
{
protected:
    SystemStatusPanelTest()
    {
        Register<LSystemStatusPanel>("TestApp.SystemStatusPanel.VK20");
        WriteFirstReadings();
        std::vector<QZTest::SkinControl> labels;
        int y = 4;
        for (int core = 0; core < 4; ++core, y += 24)
            labels.push_back(ValueLabel("cpu" + std::to_string(core) + "InfoLabel", y, "CPU" + std::to_string(core) + ": %s"));
        // A format a printf would misread: only "%s" is a place.
        labels.push_back(ValueLabel("memoryClockLabel", y, "DDR %s (%d%%, 100%)"));
        labels.push_back(ValueLabel("gpuClockLabel", y += 24, "GPU %s"));
        labels.push_back(ValueLabel("tempThermalZone1Label", y += 24, "Zone 1: %s"));
        labels.push_back(ValueLabel("tempThermalZone2Label", y += 24, "Zone 2: %s"));
        labels.push_back(ValueLabel("activeTouchesLabel", y += 24, "Touches: %s"));
        auto panel = [&](const std::string& name, const std::string& leaveOut) {
            std::vector<QZTest::SkinControl> children;
            for (const QZTest::SkinControl& label : labels)
                if (label.name != leaveOut)
                    children.push_back(label);
            return QZTest::Skin("TestApp.SystemStatusPanel.VK20", name, 0, 0, 480, 320, children)
                .Looks("statusPanel")
                .Text("VALUE_FAILED_TO_READ", kStatusFailed);
        };
        mSkinRead = ReadSkin({panel("statusPanel", ""), panel("withoutGpu", "gpuClockLabel"),
                              panel("withoutZone2", "tempThermalZone2Label")},
                             QZTest::SolidLookList("statusPanel", {QZTest::SolidLook{0xFF182028u}}) +
                                 QZTest::SolidLookList("statusLabel", {QZTest::SolidLook{0xFF283038u, 0, 3, 0xFFE0E0E0u, 0.0}}));
    }

    // The files the panel reads, with the first "/proc/stat" (the one Initialize takes).
    void WriteFirstReadings()
    {
        mBoard.WriteFile("/proc/stat", ProcStat({{100, 0, 100, 800, 0, 0, 0},
                                                 {100, 0, 100, 800, 0, 0, 0},
                                                 {100, 0, 100, 800, 0, 0, 0},
                                                 {100, 0, 100, 800, 0, 0, 0}}));
        const int khz[4] = {1400000, 600000, 1800000, 1200000};
        for (int core = 0; core < 3; ++core) // core 3 has no frequency file
            mBoard.WriteFile("/sys/devices/system/cpu/cpu" + std::to_string(core) + "/cpufreq/scaling_cur_freq",
                             std::to_string(khz[core]) + "\n");
        mBoard.WriteFile("/sys/kernel/debug/clk/ddrphy/clk_rate", "528000000\n");
        mBoard.WriteFile("/sys/class/devfreq/ffa30000.gpu/cur_freq", "400000000\n");
        mBoard.WriteFile("/sys/class/thermal/thermal_zone1/temp", "45500\n");
        mBoard.WriteFile("/sys/class/thermal/thermal_zone2/temp", "51250\n");
    }
    RCPtr<LSystemStatusPanel> ShowStatusPanel()
    {
        mPanel = Show<LSystemStatusPanel>("statusPanel");
        return mPanel;
    }
    std::string Text(const char* label) { return mPanel->FindChildByName(String(label))->GetText().GetCString(); }
    void StartClockAt(std::uint32_t now)
    {
        mApp->SetMilliseconds(now);
        mRootApp.mNow = now;
    }

    QZSim::SimulatedBoard mBoard;
    bool mSkinRead = false;
    RCPtr<LSystemStatusPanel> mPanel;
};

// Every value after the first refresh, then after a refresh whose counters did not move.
TEST_F(SystemStatusPanelTest, ValuesInTheirFormatsAndTheFailureText)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowStatusPanel());
    // Over the interval: core 0 busy 37 of 100 ticks, core 1 idle throughout, core 2 busy
    // throughout, core 3 busy 50 (but without a frequency file).
    mBoard.WriteFile("/proc/stat", ProcStat({{120, 2, 110, 863, 1, 1, 3},
                                             {100, 0, 100, 900, 0, 0, 0},
                                             {150, 0, 150, 800, 0, 0, 0},
                                             {125, 0, 125, 850, 0, 0, 0}}));
    Tick(10);
    struct Expected
    {
        const char* label;
        std::string text;
    };
    const std::string failed = kStatusFailed;
    const Expected first[] = {
        {"cpu0InfoLabel", "CPU0: 1.4 GHz  37%"},
        {"cpu1InfoLabel", "CPU1: 0.6 GHz   0%"},
        {"cpu2InfoLabel", "CPU2: 1.8 GHz 100%"},
        {"cpu3InfoLabel", "CPU3: " + failed},
        {"memoryClockLabel", "DDR 528.000 MHz (%d%, 100%)"},
        {"gpuClockLabel", "GPU 400 MHz"},
        {"tempThermalZone1Label", "Zone 1: 45.5 C"},
        {"tempThermalZone2Label", "Zone 2: 51.2 C"},
        {"activeTouchesLabel", "Touches: 0"},
    };
    for (const Expected& e : first)
        EXPECT_EQ(e.text, Text(e.label)) << e.label;
    Picture("first refresh");

    // Half a second on, nothing moved: no load to show; a file gone shows the failure text too.
    std::remove(mBoard.Path("/sys/class/devfreq/ffa30000.gpu/cur_freq").c_str());
    std::remove(mBoard.Path("/sys/class/thermal/thermal_zone2/temp").c_str());
    Tick(500);
    for (const char* cpu : {"cpu0InfoLabel", "cpu1InfoLabel", "cpu2InfoLabel", "cpu3InfoLabel"})
        EXPECT_EQ(std::string("CPU") + cpu[3] + ": " + failed, Text(cpu));
    EXPECT_EQ("GPU " + failed, Text("gpuClockLabel"));
    EXPECT_EQ("Zone 2: " + failed, Text("tempThermalZone2Label"));
    EXPECT_EQ("Zone 1: 45.5 C", Text("tempThermalZone1Label"));
    Picture("nothing moved");
}

TEST_F(SystemStatusPanelTest, TheTouchCountFollowsTheContactsWithinOneTick)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowStatusPanel());
    Tick(10);
    struct Case
    {
        std::uint32_t down; // contacts 0 .. down-1 pressed
        const char* text;
    };
    const Case cases[] = {{3, "Touches: 3"}, {0, "Touches: 0"}, {1, "Touches: 1"}, {10, "Touches: 10"}, {0, "Touches: 0"}};
    std::uint32_t pressed = 0;
    for (const Case& c : cases)
    {
        for (; pressed < c.down; ++pressed)
            mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(400, 20 + 25 * pressed), pressed);
        for (; pressed > c.down; --pressed)
            mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, QZ::PointT<int>(400, 20 + 25 * (pressed - 1)),
                                     pressed - 1);
        Tick(10);
        EXPECT_EQ(c.text, Text("activeTouchesLabel")) << c.down;
    }
}

// Visibility adds and takes one idle request on top of Initialize's, and the panel keeps
// refreshing while hidden; the intervals hold across the counter's sign change and its wrap.
TEST_F(SystemStatusPanelTest, PollsWhileHiddenAndAcrossTheCountersWrap)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    for (std::uint32_t start : {0x7FFFFE00u, 0xFFFFFE00u})
    {
        SCOPED_TRACE(start);
        StartClockAt(start);
        ASSERT_TRUE(ShowStatusPanel());
        const std::int32_t shown = mPanel->GetIdleRequests();
        EXPECT_GE(shown, 1);
        mPanel->SetVisible(false);
        EXPECT_EQ(shown - 1, mPanel->GetIdleRequests());
        mPanel->SetVisible(true);
        EXPECT_EQ(shown, mPanel->GetIdleRequests());
        mPanel->SetVisible(false);
        EXPECT_GE(mPanel->GetIdleRequests(), 1) << "Initialize's request stays";

        // Full refreshes while hidden, each at least 500 ms after the last, through the wrap.
        int refreshes = 0;
        for (int tick = 0; tick < 250; ++tick)
        {
            mBoard.WriteFile("/sys/class/thermal/thermal_zone1/temp", std::to_string(tick) + "000\n");
            Tick(10);
            if (Text("tempThermalZone1Label") == "Zone 1: " + std::to_string(tick) + ".0 C")
                ++refreshes;
        }
        EXPECT_EQ(5, refreshes) << "the first tick, then every 500 ms of 2.5 s";
        // The touch count keeps going on every tick.
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(400, 300), 0);
        Tick(10);
        EXPECT_EQ("Touches: 1", Text("activeTouchesLabel"));
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, QZ::PointT<int>(400, 300), 0);
        Tick(10);
    }
}

TEST_F(SystemStatusPanelTest, AMissingLabelStopsTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    const std::pair<const char*, const char*> cases[] = {{"withoutGpu", "gpuClockLabel : Line 50"},
                                                         {"withoutZone2", "tempThermalZone2Label : Line 57"}};
    for (const auto& c : cases)
    {
        const std::string raised = QZTest::RaisedText([&] { Create(c.first); });
        const std::string what = std::string(c.second);
        const std::string name = what.substr(0, what.find(' '));
        EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child " + name +
                      " :  : Panel/UI/VK20Common/SystemStatusPanel" + what.substr(what.find(' ')),
                  raised);
    }
}

} // namespace
