// The IO test-sequence view in the window over the parameter model: start resets and runs the
// sequence, each row goes untested, testing, then its verdict as the values come back from the
// model, the group result follows the rows, and the log list shows the selected row's whole log.
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"
#include "Panel/UI/VK20Common/MemoryTestView.h"

#include "Panel/Engine/TestAppCommon/DummyTest.h"

#include "../../Engine/TestAppCommon/TestEngineSupport.h"
#include "TestModuleStandIns.h"
#include "ValueRoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::Variant;
using QZTest::kIOFirstID;

constexpr std::uint32_t kRowColours[5] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u, 0xFF4080E0u};

QZTest::SkinControl Row(const std::string& name, const std::string& format, int y)
{
    return QZTest::Skin("TestApp.MultiStateLabel.TestLabel", name, 10, y, 200, 28).Looks("row").Text("LABEL", format);
}

std::vector<QZTest::SkinControl> IOTrees()
{
    QZTest::SkinControl view =
        QZTest::Skin("TestApp.Device.IOTestView", "ioTests", 0, 0, 480, 320,
                     {Row("ethernetTestStatusLabel", "Ethernet: %s", 10), Row("wifiTestStatusLabel", "WiFi: %s (%d%%)", 44),
                      Row("bluetoothTestStatusLabel", "Bluetooth: %s", 78),
                      QZTest::Skin("Framework.Button", "startTestButton", 10, 120, 120, 36).Looks("start").Text("LABEL", "START"),
                      QZTest::Skin("Framework.ListBox", "logListBox", 230, 10, 240, 290,
                                   {QZTest::Skin("Framework.ListBoxItem", "templateItem", 0, 0, 240, 20).Looks("logRow")})
                          .Looks("list")})
            .Looks("deviceLook")
            .Text("TEST_UNTESTED_LABEL", "UNTESTED")
            .Text("TEST_FAILED_LABEL", "FAILED")
            .Text("TEST_PASSED_LABEL", "PASSED")
            .Text("TEST_TESTING_LABEL", "TESTING")
            .Text("TEST_INCONCLUSIVE_LABEL", "INCONCLUSIVE");
    return {QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320,
                         {QZTest::Skin("Test.DeviceView", "viewDevice", 0, 0, 480, 320, {view}).Looks("deviceLook")})
                .Looks("mainLook")};
}

std::string IOResources()
{
    std::vector<QZTest::SolidLook> row;
    for (std::uint32_t colour : kRowColours)
        row.push_back(QZTest::SolidLook{colour, 0, 3, 0xFF000000u});
    return QZTest::ValueRoadResources() + QZTest::SolidLookList("row", row) +
           QZTest::SolidLookList("start", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF4060A0u, 0, 3, 0xFFFFFFFFu})) +
           QZTest::SolidLookList("list", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF181820u, 0, 3, 0xFFE0E0E0u})) +
           QZTest::SolidLookList("logRow", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF181820u, 0, 3, 0xFFE0E0E0u}));
}

// A test body that logs its lines and returns its result.
QZ::LTestFactory::Creator Body(std::vector<std::string> lines, std::int32_t result)
{
    return [lines, result] {
        return RCPtr<QZ::LThreadedTest>(QZTest::MakeScripted([lines, result](QZTest::ScriptedTest& test) {
            for (const std::string& line : lines)
                test.LogMessage(String(line.c_str()));
            return result;
        }));
    };
}

class IOTestView : public QZTest::ValueRoadTest
{
protected:
    // The results the three tests' bodies return.
    virtual std::vector<std::int32_t> Results() const
    {
        return {QZ::LThreadedTest::kResultSucceeded, QZ::LThreadedTest::kResultFailed,
                QZ::LThreadedTest::kResultSucceeded};
    }
    void SetUp() override
    {
        Register<QZ::LIOTestView>("TestApp.Device.IOTestView");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        const std::vector<std::int32_t> results = Results();
        mRegistries.Register("TID_IO_ETHERNET", Body({"link up", "ping ok"}, results[0]));
        mRegistries.Register("TID_IO_BLUETOOTH", Body({"no adapter"}, results[1]));
        mRegistries.Register("TID_IO_WIFI", Body({"scan", "found 3", "joined"}, results[2]));
        ASSERT_TRUE(ReadSkin(IOTrees(), IOResources())) << SkinError();
        mMain = Show<QZ::LMainControl>("mainControl");
        mView = Find<QZ::LIOTestView>("viewDevice/ioTests");
        ASSERT_TRUE(mView);
        mModel->Settle();
        mListener->Listen(mView.Get());
    }
    void TearDown() override { mListener->UnregisterAll(); }

    std::string LabelText(const char* name)
    {
        return mView->FindChildByName(String(name))->GetText().GetCString();
    }
    std::vector<std::string> ListLines()
    {
        auto* list = dynamic_cast<QZ::LListBox*>(mView->FindChildByName(String("logListBox")).Get());
        std::vector<std::string> lines;
        for (std::int32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
            lines.push_back(list->GetItemText(static_cast<std::uint32_t>(i)).GetCString());
        return lines;
    }
    QZ::LControl& Child(const char* name) { return *mView->FindChildByName(String(name)); }
    // Drains the engines' and the model's notifications until the run has ended.
    bool RunToEnd()
    {
        const bool ended = mModel->DrainUntil([&] {
            mModel->Settle();
            return !mView->GetExecuter()->IsRunning() && Child("startTestButton").IsVisible();
        });
        // The last verdicts written on the way out come back from the device after the end.
        mModel->Settle();
        mModel->Settle();
        return ended;
    }

    QZTest::TestRegistries mRegistries;
    RCPtr<QZ::LIOTestView> mView;
    RCPtr<QZTest::ResultListener> mListener{new QZTest::ResultListener()};
};

TEST_F(IOTestView, InitializeShowsEveryRowUntestedAndTheInstructionLine)
{
    EXPECT_EQ(3u, mView->GetTestEntries().GetCount());
    EXPECT_EQ("Ethernet: UNTESTED", LabelText("ethernetTestStatusLabel"));
    EXPECT_EQ("WiFi: UNTESTED (%d%)", LabelText("wifiTestStatusLabel")) << "the skin text is filled literally";
    EXPECT_EQ(std::vector<std::string>{"Tap on test status label to see the test log"}, ListLines());
    EXPECT_EQ(kIOFirstID, mView->GetFirstParamID());
    const auto picture = Picture("untested");
    EXPECT_EQ(kRowColours[0], PixelOf(picture, Child("ethernetTestStatusLabel"), 3, 3));
}

TEST_F(IOTestView, StartRunsTheSequenceAndTheRowsFollowTheModel)
{
    Click(Child("startTestButton"));
    EXPECT_FALSE(Child("startTestButton").IsVisible()) << "hidden while the sequence runs";
    Picture("running");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ("Ethernet: PASSED", LabelText("ethernetTestStatusLabel"));
    EXPECT_EQ("Bluetooth: FAILED", LabelText("bluetoothTestStatusLabel"));
    EXPECT_EQ("WiFi: PASSED (%d%)", LabelText("wifiTestStatusLabel"));
    EXPECT_TRUE(mModel->Value(kIOFirstID + 1) == Variant(std::int8_t(2)));
    EXPECT_TRUE(mModel->Value(kIOFirstID + 5) == Variant(std::int8_t(1)));
    EXPECT_TRUE(mModel->Value(kIOFirstID + 3) == Variant(std::int8_t(2)));
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, mView->GetTestResult()) << "one failed row fails the group";
    ASSERT_FALSE(mListener->mResults.empty());
    EXPECT_EQ(1, mListener->mResults.back()) << "the parent heard the group result";

    // The first row is selected: its whole log is shown.
    const std::vector<std::string> ethernet = ListLines();
    ASSERT_FALSE(ethernet.empty());
    EXPECT_EQ("Started TID_IO_ETHERNET", ethernet.front());
    EXPECT_NE(ethernet.end(), std::find(ethernet.begin(), ethernet.end(), "ping ok"));
    const auto picture = Picture("done");
    EXPECT_EQ(kRowColours[2], PixelOf(picture, Child("ethernetTestStatusLabel"), 3, 3));
    EXPECT_EQ(kRowColours[1], PixelOf(picture, Child("bluetoothTestStatusLabel"), 3, 3));

    // A tap on another row shows its stored log.
    Click(Child("bluetoothTestStatusLabel"));
    const std::vector<std::string> bluetooth = ListLines();
    ASSERT_FALSE(bluetooth.empty());
    EXPECT_EQ("Started TID_IO_BLUETOOTH", bluetooth.front());
    EXPECT_NE(bluetooth.end(), std::find(bluetooth.begin(), bluetooth.end(), "no adapter"));

    // A second start resets every row first.
    Click(Child("startTestButton"));
    EXPECT_TRUE(mModel->Value(kIOFirstID + 5) == Variant(std::int8_t(0)) ||
                mModel->Value(kIOFirstID + 5) == Variant(std::int8_t(3)));
    ASSERT_TRUE(RunToEnd());
}

} // namespace

namespace {

// Values as the model reports them, straight into the view: what each does to the labels, the list
// and the parent.
TEST_F(IOTestView, ReportedValuesChangeOnlyTheirRowAndTheParentHearsEveryOne)
{
    struct Case
    {
        const char* what;
        std::int32_t offset;
        Variant value;
        std::string ethernet; // the Ethernet label afterwards
    };
    const Case cases[] = {
        {"a result code", 1, Variant(std::int8_t(3)), "Ethernet: TESTING"},
        {"inconclusive", 1, Variant(std::int8_t(4)), "Ethernet: INCONCLUSIVE"},
        {"a code outside 0..4", 1, Variant(std::int8_t(9)), "Ethernet: INVALID STATUS"},
        {"the group result", 0, Variant(std::int8_t(2)), "Ethernet: INVALID STATUS"},
        {"an offset of no row", 6 + 10, Variant(std::int8_t(2)), "Ethernet: INVALID STATUS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mListener->mResults.clear();
        EXPECT_EQ(0, mView->SetParamValue(QZ::ParamDescriptor(kIOFirstID + c.offset), c.value, true));
        EXPECT_EQ(c.ethernet, LabelText("ethernetTestStatusLabel"));
        EXPECT_EQ(1u, mListener->mResults.size());
    }

    // Logs: the selected (first) row's log replaces the list; another row's log waits for its tap.
    Variant ethernetLog;
    {
        Variant items[2];
        items[0].SetString("one");
        items[1] = Variant(std::int8_t(1)); // not a text: an empty line
        ethernetLog.SetArray(items, 2);
    }
    mView->SetParamValue(QZ::ParamDescriptor(kIOFirstID + 2), ethernetLog, true);
    EXPECT_EQ((std::vector<std::string>{"one", ""}), ListLines());
    Variant bluetoothLog;
    {
        Variant item;
        item.SetString("bt");
        bluetoothLog.SetArray(&item, 1);
    }
    mView->SetParamValue(QZ::ParamDescriptor(kIOFirstID + 6), bluetoothLog, true);
    EXPECT_EQ((std::vector<std::string>{"one", ""}), ListLines()) << "not the selected row";
    mView->SetParamValue(QZ::ParamDescriptor(kIOFirstID + 2), Variant(std::int8_t(1)), true);
    EXPECT_TRUE(ListLines().empty()) << "a value that is no list leaves the list empty";
}

// Aborted shows as failed, inconclusive as inconclusive; an inconclusive row without a failed one
// leaves the group untested.
class IOTestViewOtherResults : public IOTestView
{
protected:
    std::vector<std::int32_t> Results() const override
    {
        return {QZ::LThreadedTest::kResultAborted, QZ::LThreadedTest::kResultInconclusive,
                QZ::LThreadedTest::kResultSucceeded};
    }
};

TEST_F(IOTestViewOtherResults, AbortedIsFailedAndInconclusiveIsShownAsSuch)
{
    Click(Child("startTestButton"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ("Ethernet: FAILED", LabelText("ethernetTestStatusLabel"));
    EXPECT_EQ("Bluetooth: INCONCLUSIVE", LabelText("bluetoothTestStatusLabel"));
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, mView->GetTestResult());
    Picture("aborted and inconclusive");
    // With Ethernet passed, only the inconclusive row stands against a pass: the group is untested.
    mMain->OnValueChangedInternal(QZ::ParamDescriptor(kIOFirstID + 1), Variant(std::int8_t(2)), 2);
    mModel->Settle();
    mView->SetTestStatus(mView->GetTestEntries().GetAt(2), QZ::ITestModule::kTestResultPassed);
    mModel->Settle();
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
}

TEST(MemorySizeText, TheCountIsRoundedUpInSinglePrecision)
{
    struct Case
    {
        bool known;
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {true, 1ull << 32, "4 GB"},
        {true, 1900000000ull, "2 GB"},
        {true, (1ull << 31) + 1, "2 GB"},
        {true, 1, "1 GB"},
        {true, 0, "0 GB"},
        {false, 1ull << 32, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.text), QZ::MemorySizeText(c.known, c.bytes).GetCString()) << c.bytes;
}

} // namespace
