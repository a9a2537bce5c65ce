// The IO, media and fan views in the window over the parameter model: the IO view runs the board's
// real hardware tests on a simulated board end to end (a failing stand-in tool fails its row), the
// media view starts its five storage tests together and the fan view its two one after the other.
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"

#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "SequenceViewFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;

// The application's Bluetooth service as the board answers it: the adapter powers up at once and
// every scan lists one named device.
class OneDeviceBluetooth : public QZ::VK20::LIBluetooth
{
public:
    class Device : public QZ::VK20::LIBluetoothDevice
    {
    public:
        String GetAddress() const override { return String("11:22:33:44:55:66"); }
        String GetName() const override { return String("Speaker"); }
        String GetAlias() const override { return GetName(); }
        std::uint32_t GetClass() const override { return 0; }
        String GetIcon() const override { return String(); }
        bool IsConnected() const override { return false; }
        bool IsPaired() const override { return false; }
        std::int16_t GetRSSI() const override { return -60; }
    };
    bool IsAvailable() override { return true; }
    bool IsPowered() override { return mPowered; }
    bool SetPowered(bool on) override
    {
        mPowered = on;
        return true;
    }
    bool IsDiscovering() override { return mDiscovering; }
    bool StartDiscovery() override
    {
        mDiscovering = true;
        return true;
    }
    void StopDiscovery() override { mDiscovering = false; }
    std::vector<RCPtr<QZ::VK20::LIBluetoothDevice>> GetDevices() override
    {
        return {RCPtr<QZ::VK20::LIBluetoothDevice>(new Device())};
    }
    RCPtr<QZ::VK20::LIBluetoothDevice> GetDevice(const String&) override { return RCPtr<QZ::VK20::LIBluetoothDevice>(); }
    void SetListener(const RCPtr<QZ::VK20::LIBluetoothListener>&) override {}
    void GetListener(RCPtr<QZ::VK20::LIBluetoothListener>& listener) override
    {
        listener = RCPtr<QZ::VK20::LIBluetoothListener>();
    }

private:
    std::atomic<bool> mPowered{false};
    std::atomic<bool> mDiscovering{false};
};

// How the board answers in one run, and what the view shows after it.
struct BoardCase
{
    const char* name;
    std::function<void(QZSim::SimulatedBoard&)> answer;
    std::vector<std::string> labels; // Ethernet, WiFi, Bluetooth
    std::vector<int> rows;           // the codes of offsets 1 (Ethernet), 5 (Bluetooth), 3 (WiFi)
    int group;
};

std::ostream& operator<<(std::ostream& out, const BoardCase& c) { return out << c.name; }

const BoardCase kBoardCases[] = {
    {"every answer good", [](QZSim::SimulatedBoard&) {},
     {"Ethernet: PASSED", "WiFi: PASSED (%d%)", "Bluetooth: PASSED"}, {2, 2, 2}, 2},
    {"ping loses a packet",
     [](QZSim::SimulatedBoard& b) { b.SetPingRuns({QZSim::SimulatedBoard::PingRun::Loss(1)}); },
     {"Ethernet: FAILED", "WiFi: PASSED (%d%)", "Bluetooth: PASSED"}, {1, 2, 2}, 1},
    {"no wlan0 interface", [](QZSim::SimulatedBoard& b) { b.SetToolAnswer("ip", "", 1); },
     {"Ethernet: PASSED", "WiFi: FAILED (%d%)", "Bluetooth: PASSED"}, {2, 2, 1}, 1},
};

class IOViewOnBoard : public QZTest::SequenceViewTest<IIOTests>, public ::testing::WithParamInterface<BoardCase>
{
protected:
    void SetUp() override
    {
        QZ::VK20::RegisterHardwareTests(*mRegistries.mTests);
        for (const char* id : {"TID_IO_ETHERNET", "TID_IO_BLUETOOTH", "TID_IO_WIFI"})
            mRegistries.RegisterEngineOnly(id);
        mBoard.WriteFile("/var/fw_env", "ethaddr=02:5A:14:00:10:01\n");
        mBoard.SetConnmanServices({"*AO Wired                ethernet_025a14001001_cable\n"
                                   "    Cafe                 wifi_00aa_6361666565_managed_psk\n"});
        RCPtr<QZ::VK20::LIBluetooth> bluetooth(new OneDeviceBluetooth());
        QZ::VK20::SetBluetoothProvider([bluetooth] { return bluetooth; });
        ASSERT_TRUE(ShowView()) << SkinError();
    }
    void TearDown() override { QZ::VK20::SetBluetoothProvider({}); }

    // The position of the first value received for an offset that satisfies the condition.
    std::size_t ReceivedAt(std::int32_t offset, const std::function<bool(int)>& condition) const
    {
        for (std::size_t i = 0; i < mView->mReceived.size(); ++i)
        {
            const auto& r = mView->mReceived[i];
            if (r.offset == offset && r.value.GetType() != QZ::Variant::T_ARRAY && condition(r.value.GetInt8()))
                return i;
        }
        return mView->mReceived.size();
    }
    std::vector<std::string> EngineLog(std::uint32_t entry) const
    {
        return QZTest::Lines(mView->GetTestEntries().GetAt(entry).mTestEngineRCPtr->GetLog());
    }

    QZTest::StderrCapture mToolNoise;
    QZSim::SimulatedBoard mBoard;
    QZSim::FakeHardwareTestCalls mCalls;
};

TEST_P(IOViewOnBoard, TheRunFollowsTheBoardsAnswers)
{
    const BoardCase& c = GetParam();
    c.answer(mBoard);
    Picture("untested");
    Click(Child("startTestButton"));
    EXPECT_FALSE(Child("startTestButton").IsVisible());
    // The start resets the group and every row, in table order, before anything else is written.
    const std::vector<QZTest::RecordingMainControl::Write> writes = mRecorder->Writes();
    ASSERT_GE(writes.size(), 4u);
    const std::int32_t resetOrder[4] = {0, 1, 5, 3};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(First() + resetOrder[i], writes[i].id);
        EXPECT_TRUE(writes[i].value == QZ::Variant(std::int8_t(0)));
    }
    ASSERT_TRUE(mModel->DrainUntil([&] { return LabelText("ethernetTestStatusLabel") == "Ethernet: TESTING"; }));
    Picture("running");
    ASSERT_TRUE(RunToEnd());
    Picture(c.group == 2 ? "passed" : "failed");

    EXPECT_EQ(c.labels, Labels());
    // Each row was written untested, testing, then its verdict, and shows the last value reported.
    const std::int32_t offsets[3] = {1, 5, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ((std::vector<int>{0, 3, c.rows[i]}), Written(offsets[i])) << "offset " << offsets[i];
        ASSERT_FALSE(mView->Codes(offsets[i]).empty());
        EXPECT_EQ(c.rows[i], mView->Codes(offsets[i]).back()) << "offset " << offsets[i];
    }
    // WiFi started only after both tests of the first step had their verdicts.
    const auto isVerdict = [](int code) { return code == 1 || code == 2; };
    const std::size_t wifiTesting = ReceivedAt(3, [](int code) { return code == 3; });
    EXPECT_GT(wifiTesting, ReceivedAt(1, isVerdict));
    EXPECT_GT(wifiTesting, ReceivedAt(5, isVerdict));
    EXPECT_EQ(c.group, mView->Codes(0).back());
    EXPECT_EQ(c.group, mView->GetTestResult());
    ASSERT_FALSE(mListener->mResults.empty());
    EXPECT_EQ(c.group, mListener->mResults.back()) << "the parent heard the group result";

    // The first row is selected: the list shows Ethernet's whole log; a tap on WiFi shows WiFi's.
    const std::vector<std::string> ethernet = EngineLog(0);
    ASSERT_GE(ethernet.size(), 3u);
    EXPECT_EQ("Started TID_IO_ETHERNET", ethernet.front());
    EXPECT_EQ(ethernet, ListLines());
    Click(Child("wifiTestStatusLabel"));
    EXPECT_EQ(EngineLog(2), ListLines());
    EXPECT_EQ("Started TID_IO_WIFI", ListLines().front());
    Picture("wifi log");
}

INSTANTIATE_TEST_SUITE_P(Answers, IOViewOnBoard, ::testing::ValuesIn(kBoardCases),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                             return std::to_string(info.index);
                         });

// The media view: the five storage tests run together, so all five rows are testing before any
// of them ends; one failed drive fails the group.
class MediaView : public QZTest::SequenceViewTest<IMediaTests>
{
};

TEST_F(MediaView, TheFiveDrivesRunTogether)
{
    auto gate = std::make_shared<QZTest::Gate>();
    for (const char* id : {"TID_MEDIA_USB_TOP_1", "TID_MEDIA_USB_BACK_2", "TID_MEDIA_USB_BACK_3", "TID_MEDIA_EXTERNAL_SD"})
        mRegistries.Register(id, QZTest::GatedBody(gate, QZ::LThreadedTest::kResultSucceeded));
    mRegistries.Register("TID_MEDIA_SATA", QZTest::GatedBody(gate, QZ::LThreadedTest::kResultFailed));
    ASSERT_TRUE(ShowView()) << SkinError();
    Picture("untested");
    Click(Child("startTestButton"));
    // The five bodies are held at the gate, so every row must come to show testing; the rows'
    // reports arrive in whatever order the five threads start.
    const std::vector<std::string> allTesting{"USB top 1: TESTING", "USB back 2: TESTING", "USB back 3: TESTING",
                                              "SATA: TESTING", "SD card: TESTING"};
    EXPECT_TRUE(mModel->DrainUntil([&] { return gate->waiting.load() == 5 && Labels() == allTesting; }));
    mModel->Settle();
    EXPECT_EQ(allTesting, Labels());
    Picture("running");
    gate->Open();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ((std::vector<std::string>{"USB top 1: PASSED", "USB back 2: PASSED", "USB back 3: PASSED",
                                        "SATA: FAILED", "SD card: PASSED"}),
              Labels());
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, mView->GetTestResult());
    Picture("failed");
}

// The fan view: low speed starts when full speed has ended.
class FanView : public QZTest::SequenceViewTest<IFanTest>
{
};

TEST_F(FanView, LowSpeedRunsAfterFullSpeed)
{
    auto gate = std::make_shared<QZTest::Gate>();
    mRegistries.Register("TID_FAN_FULL_SPEED", QZTest::GatedBody(gate, QZ::LThreadedTest::kResultSucceeded));
    mRegistries.Register("TID_FAN_LOW_SPEED", QZTest::Body({"rpm 1200"}, QZ::LThreadedTest::kResultSucceeded));
    ASSERT_TRUE(ShowView()) << SkinError();
    Picture("untested");
    Click(Child("startTestButton"));
    ASSERT_TRUE(mModel->DrainUntil([&] { return LabelText("fanFullSpeedTestStatusLabel") == "Full speed: TESTING"; }));
    mModel->Settle();
    EXPECT_EQ("Low speed: UNTESTED", LabelText("fanLowSpeedTestStatusLabel"));
    Picture("running");
    gate->Open();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ((std::vector<std::string>{"Full speed: PASSED", "Low speed: PASSED"}), Labels());
    EXPECT_EQ((std::vector<int>{0, 3, 2}), Written(3));
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mView->GetTestResult());
    Picture("passed");
}

} // namespace
