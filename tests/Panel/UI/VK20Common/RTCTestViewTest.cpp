// The clock page in the window over the parameter model, on a clock device at the device-call seam
// that answers as the kernel's clock drivers do: the labels show the clock month first, once a
// second while the page is shown; the combos set the clock (the years reach 2099) unless one is
// empty or the driver refuses the date; the verdict is the verification panel's.
#include "Panel/UI/VK20Common/RTCTestView.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "QZFramework/Controls/ComboBox.h"

#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "BoardPageFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <linux/rtc.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kRTCFirstID;

constexpr const char* kRTCTestViewSource = "Panel/UI/VK20Common/RTCTestView";

// A clock device with the kernel's rules for a time to set (rtc(4): a day the month has, a
// month, hour, minute and second in range).
struct FakeClock
{
    rtc_time now{};
    bool readFails = false;
    int sets = 0;

    static bool Valid(const rtc_time& t)
    {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int year = t.tm_year + 1900;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_year < 70)
            return false;
        const int inMonth = days[t.tm_mon] + (t.tm_mon == 1 && leap ? 1 : 0);
        return t.tm_mday >= 1 && t.tm_mday <= inMonth && t.tm_hour >= 0 && t.tm_hour <= 23 && t.tm_min >= 0 &&
               t.tm_min <= 59 && t.tm_sec >= 0 && t.tm_sec <= 59;
    }
    int operator()(unsigned long request, void* argument)
    {
        auto* record = static_cast<rtc_time*>(argument);
        if (request == RTC_RD_TIME && !readFails)
        {
            *record = now;
            return 0;
        }
        if (request == RTC_SET_TIME && Valid(*record))
        {
            now = *record;
            ++sets;
            return 0;
        }
        errno = EINVAL;
        return -1;
    }
    void Set(int year, int month, int day, int hour, int minute, int second)
    {
        now = rtc_time{};
        now.tm_year = year - 1900;
        now.tm_mon = month - 1;
        now.tm_mday = day;
        now.tm_hour = hour;
        now.tm_min = minute;
        now.tm_sec = second;
    }
};

QZTest::SkinControl Combo(const std::string& name, int x)
{
    return QZTest::Skin("Framework.ComboBox", name, x, 0, 60, 26,
                        {QZTest::Skin("Framework.ListBox", "listBox", 0, 26, 60, 100,
                                      {QZTest::Skin("Framework.ListBoxItem", "templateItem", 0, 0, 60, 18).Looks("listRow")})
                             .Looks("list")})
        .Looks("button");
}

QZTest::SkinControl RTCPage()
{
    return QZTest::Skin("TestApp.System.RTCTestView", "rtcTest", 10, 10, 460, 300,
                        {QZTest::PlainLabel("dateLabel", 10, 10, 220).Text("LABEL", "Date %s"),
                         QZTest::PlainLabel("timeLabel", 240, 10, 220).Text("LABEL", "Time %s (24h, 100%)"),
                         QZTest::Skin("Framework.Panel", "setDatePanel", 10, 50, 220, 26,
                                      {Combo("month", 0), Combo("day", 70), Combo("year", 140)})
                             .Looks("deviceLook"),
                         QZTest::Skin("Framework.Panel", "setTimePanel", 240, 50, 220, 26,
                                      {Combo("hour", 0), Combo("minute", 70), Combo("second", 140)})
                             .Looks("deviceLook"),
                         QZTest::Button("setDateTimeButton", 10, 100, 120, "SET"),
                         QZTest::VerdictPanelSkin("manualVerificationTest", 10, 200)})
        .Looks("deviceLook");
}

class RTCPageTest : public QZTest::BoardPageTest
{
protected:
    void SetUp() override
    {
        mClock.Set(2020, 1, 31, 13, 5, 9);
        mBoard.devices.AddDevice(mBoard.Host("/dev/rtc")).ioctl = std::ref(mClock);
        Register<LRTCTestView>("TestApp.System.RTCTestView");
        ASSERT_TRUE(ShowPage(RTCPage())) << SkinError();
        mView = Find<LRTCTestView>("viewDevice/rtcTest");
        ASSERT_TRUE(mView);
        mModel->Settle();
    }

    std::string Text(const char* path) { return Find<QZ::LControl>("viewDevice/rtcTest/" + std::string(path))->GetText().GetCString(); }
    RCPtr<QZ::LComboBox> ComboBox(const char* path) { return Find<QZ::LComboBox>("viewDevice/rtcTest/" + std::string(path)); }
    std::vector<std::string> Items(const char* path)
    {
        std::vector<std::string> items;
        const RCPtr<QZ::LComboBox> combo = ComboBox(path);
        for (std::int32_t i = 0; i < combo->GetItemCount(); ++i)
            items.push_back(combo->GetItemText(i).GetCString());
        return items;
    }
    // Selects the six combos' items by text ("" leaves a combo without a selection) and presses set.
    void SetClock(const std::string& month, const std::string& day, const std::string& year, const std::string& hour,
                  const std::string& minute, const std::string& second)
    {
        const std::pair<const char*, std::string> picks[] = {
            {"setDatePanel/month", month}, {"setDatePanel/day", day},       {"setDatePanel/year", year},
            {"setTimePanel/hour", hour},   {"setTimePanel/minute", minute}, {"setTimePanel/second", second}};
        for (const auto& pick : picks)
            ComboBox(pick.first)->SetText(String(pick.second.c_str()));
        Click(*Find<QZ::LControl>("viewDevice/rtcTest/setDateTimeButton"));
    }

    QZTest::StderrCapture mTraces;
    QZTest::BoardFixture mBoard;
    FakeClock mClock;
    RCPtr<LRTCTestView> mView;
};

std::vector<std::string> Numbers(int first, int last)
{
    std::vector<std::string> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(std::to_string(n));
    return numbers;
}

TEST_F(RTCPageTest, TheCombosOfferTheirRangesAndTheLabelsShowTheClockMonthFirst)
{
    EXPECT_EQ(Numbers(1, 12), Items("setDatePanel/month"));
    EXPECT_EQ(Numbers(1, 31), Items("setDatePanel/day"));
    EXPECT_EQ(Numbers(2016, 2099), Items("setDatePanel/year"));
    EXPECT_EQ(Numbers(0, 23), Items("setTimePanel/hour"));
    EXPECT_EQ(Numbers(0, 59), Items("setTimePanel/minute"));
    EXPECT_EQ(Numbers(0, 59), Items("setTimePanel/second"));
    const std::pair<const char*, const char*> initial[] = {{"setDatePanel/month", ""}, {"setDatePanel/day", ""},
                                                           {"setDatePanel/year", "2020"}, {"setTimePanel/hour", "12"},
                                                           {"setTimePanel/minute", "0"}, {"setTimePanel/second", "0"}};
    for (const auto& combo : initial)
        EXPECT_EQ(combo.second, Text(combo.first)) << combo.first;

    Tick(10);
    EXPECT_EQ("Date 01/31/2020", Text("dateLabel")) << "the first refresh on the first idle tick";
    EXPECT_EQ("Time 13:05:09 (24h, 100%)", Text("timeLabel")) << "the skin text is filled literally";
    Picture("clock");

    mClock.Set(2031, 7, 4, 3, 2, 1);
    Tick(999);
    EXPECT_EQ("Date 01/31/2020", Text("dateLabel")) << "refreshed at most once a second";
    Tick(1);
    EXPECT_EQ("Date 07/04/2031", Text("dateLabel"));
    EXPECT_EQ("Time 03:02:01 (24h, 100%)", Text("timeLabel"));

    mClock.readFails = true;
    Tick(1000);
    EXPECT_EQ("Date Failed to read", Text("dateLabel"));
    EXPECT_EQ("Time Failed to read (24h, 100%)", Text("timeLabel"));
    Picture("unreadable");
}

// The clock takes what the driver takes: a leap day, a year past the old list's 2025; a day the
// month lacks leaves it as it was (asserted); an empty combo only asserts, and nothing is written.
TEST_F(RTCPageTest, TheSetButtonSetsWhatTheDriverTakes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> picks; // month, day, year, hour, minute, second
        bool set;
        int assertionLine;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"leap day", {"2", "29", "2024", "23", "59", "58"}, true, 0, "Date 02/29/2024", "Time 23:59:58 (24h, 100%)"},
        {"a later year", {"12", "31", "2099", "0", "0", "0"}, true, 0, "Date 12/31/2099", "Time 00:00:00 (24h, 100%)"},
        {"31 February", {"2", "31", "2025", "12", "0", "0"}, false, 199, "Date 12/31/2099", "Time 00:00:00 (24h, 100%)"},
        {"29 February 2025", {"2", "29", "2025", "12", "0", "0"}, false, 199, "Date 12/31/2099", "Time 00:00:00 (24h, 100%)"},
        {"no month", {"", "3", "2030", "12", "0", "0"}, false, 189, "Date 12/31/2099", "Time 00:00:00 (24h, 100%)"},
        {"no day", {"3", "", "2030", "12", "0", "0"}, false, 189, "Date 12/31/2099", "Time 00:00:00 (24h, 100%)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QZTest::AssertionRecorder asserts;
        const int setsBefore = mClock.sets;
        SetClock(c.picks[0], c.picks[1], c.picks[2], c.picks[3], c.picks[4], c.picks[5]);
        EXPECT_EQ(setsBefore + (c.set ? 1 : 0), mClock.sets);
        EXPECT_EQ(c.assertionLine != 0, asserts.Fired(kRTCTestViewSource, c.assertionLine));
        Tick(1000);
        EXPECT_EQ(c.date, Text("dateLabel"));
        EXPECT_EQ(c.time, Text("timeLabel"));
    }
    Picture("set");
}

// Off the unit's board and any simulated board, the set button writes no clock: the host's own
// clock device is never set (the labels still read it).
TEST_F(RTCPageTest, OnTheHostTheSetButtonTouchesNoClock)
{
    QZ::VK20::SetBoardRoot("/");
    QZSim::FakeDeviceCalls hostDevices;
    int hostSets = 0;
    hostDevices.AddDevice("/dev/rtc").ioctl = [&hostSets](unsigned long request, void*) {
        hostSets += request == RTC_SET_TIME ? 1 : 0;
        return 0;
    };
    QZTest::AssertionRecorder asserts;
    SetClock("3", "3", "2030", "12", "0", "0");
    EXPECT_EQ(0, hostSets);
    EXPECT_TRUE(asserts.Fired(kRTCTestViewSource, 199));
}

// Hidden (after being shown) the page lets its idle request go and reads no clock; shown again it
// refreshes on the next tick.
TEST_F(RTCPageTest, AHiddenPageReadsNoClock)
{
    Tick(10);
    mView->SetVisible(false);
    EXPECT_EQ(0, mView->GetIdleRequests());
    mClock.Set(2030, 3, 3, 3, 3, 3);
    Tick(5000);
    EXPECT_EQ("Date 01/31/2020", Text("dateLabel"));
    mView->SetVisible(true);
    EXPECT_EQ(1, mView->GetIdleRequests());
    Tick(10);
    EXPECT_EQ("Date 03/03/2030", Text("dateLabel"));
}

// The refresh goes on across the counter's sign change and its wrap.
TEST_F(RTCPageTest, TheRefreshGoesOnAcrossTheCountersSignAndWrap)
{
    for (std::uint32_t start : {0x7FFFFE00u, 0xFFFFFE00u})
    {
        SCOPED_TRACE(start);
        StartClockAt(start);
        Tick(1000);
        int refreshed = 0;
        for (int second = 0; second < 4; ++second)
        {
            mClock.Set(2030, 1, 1, 0, 0, second);
            Tick(1000);
            refreshed += Text("timeLabel") == "Time 00:00:0" + std::to_string(second) + " (24h, 100%)" ? 1 : 0;
        }
        EXPECT_EQ(4, refreshed);
    }
}

// The page's result is the verification panel's; a reset resets the panel.
TEST_F(RTCPageTest, TheVerdictIsThePanels)
{
    const RCPtr<QZ::LControl> panel = Find<QZ::LControl>("viewDevice/rtcTest/manualVerificationTest");
    EXPECT_EQ(panel.Get(), dynamic_cast<QZ::LControl*>(mView->GetManualVerificationTest().Get()));
    EXPECT_EQ(kRTCFirstID, mView->GetManualVerificationTest()->GetFirstParamID());
    Click(*panel->FindChildByName(String("passButton")));
    EXPECT_TRUE(mModel->DrainUntil([&] { return mView->GetTestResult() == 2; }));
    Click(*panel->FindChildByName(String("failButton")));
    EXPECT_TRUE(mModel->DrainUntil([&] { return mView->GetTestResult() == 1; }));
    Picture("failed");
    mView->ResetTest();
    EXPECT_TRUE(mModel->DrainUntil([&] { return mView->GetTestResult() == 0; }));
    EXPECT_EQ(0, ModelResult(kRTCFirstID));
}

} // namespace
