// The test-sequence view, on the IO group, in the window over the parameter model: start resets
// and runs the sequence, each row goes untested, testing, then its verdict as the values come back
// from the model, the group result follows the rows, and the log list shows the selected row's
// whole log. Without the model's engine, with a device that refuses writes, and with a test that
// another view started, the view shows only what the model holds.
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"

#include "AssertionRecorder.h"
#include "SequenceViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::Variant;
using QZTest::kIOFirstID;
using QZTest::kRowColours;

constexpr const char* kTestSequenceViewSource = "Panel/UI/TestAppCommon/TestSequenceView";

class IOTestView : public QZTest::SequenceViewTest<IIOTests>
{
protected:
    // The results the three tests' bodies return.
    virtual std::vector<std::int32_t> Results() const
    {
        return {QZ::LThreadedTest::kResultSucceeded, QZ::LThreadedTest::kResultFailed,
                QZ::LThreadedTest::kResultSucceeded};
    }
    virtual void RegisterTests()
    {
        const std::vector<std::int32_t> results = Results();
        mRegistries.Register("TID_IO_ETHERNET", QZTest::Body({"link up", "ping ok"}, results[0]));
        mRegistries.Register("TID_IO_BLUETOOTH", QZTest::Body({"no adapter"}, results[1]));
        mRegistries.Register("TID_IO_WIFI", QZTest::Body({"scan", "found 3", "joined"}, results[2]));
    }
    void SetUp() override
    {
        RegisterTests();
        ASSERT_TRUE(ShowView()) << SkinError();
    }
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
    mRecorder->OnValueChangedInternal(QZ::ParamDescriptor(kIOFirstID + 1), Variant(std::int8_t(2)), 2);
    mModel->Settle();
    mView->SetTestStatus(mView->GetTestEntries().GetAt(2), QZ::ITestModule::kTestResultPassed);
    mModel->Settle();
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
}

// The view writes a row's verdict inside the delivery of "NID_TEST_COMPLETED" before the executer,
// in the same delivery, starts the next step: when WiFi's test is made, both verdicts of the first
// step have been written.
class IOTestViewStepOrder : public IOTestView
{
protected:
    void RegisterTests() override
    {
        mRegistries.Register("TID_IO_ETHERNET", QZTest::Body({"link up"}, QZ::LThreadedTest::kResultSucceeded));
        mRegistries.Register("TID_IO_BLUETOOTH", QZTest::Body({"found"}, QZ::LThreadedTest::kResultFailed));
        const QZ::LTestFactory::Creator wifi = QZTest::Body({"joined"}, QZ::LThreadedTest::kResultSucceeded);
        mRegistries.Register("TID_IO_WIFI", [this, wifi] {
            mWritesAtWiFi = mRecorder->Writes();
            return wifi();
        });
    }
    std::vector<QZTest::RecordingMainControl::Write> mWritesAtWiFi;
};

TEST_F(IOTestViewStepOrder, TheVerdictsAreWrittenBeforeTheNextStepStarts)
{
    Click(Child("startTestButton"));
    ASSERT_TRUE(RunToEnd());
    auto written = [&](std::int32_t offset, int code) {
        return std::any_of(mWritesAtWiFi.begin(), mWritesAtWiFi.end(), [&](const QZTest::RecordingMainControl::Write& w) {
            return w.id == kIOFirstID + offset && w.value == Variant(std::int8_t(code));
        });
    };
    EXPECT_TRUE(written(1, 2)) << "Ethernet passed";
    EXPECT_TRUE(written(5, 1)) << "Bluetooth failed";
    EXPECT_TRUE(written(0, 1)) << "the group result of the first step";
    EXPECT_FALSE(written(3, 3)) << "WiFi not yet testing";
}

// Matching is by test id: a run of the Ethernet test that another view started shows in this
// view's row too, and the other rows stay as they are.
TEST_F(IOTestView, AnotherViewsRunOfTheSameTestUpdatesTheRow)
{
    const RCPtr<QZ::LTestEngine> other = mRegistries.Engine("TID_IO_ETHERNET");
    ASSERT_EQ(QZ::kResultOk, other->Start());
    ASSERT_TRUE(mModel->DrainUntil([&] {
        mModel->Settle();
        return LabelText("ethernetTestStatusLabel") == "Ethernet: PASSED";
    }));
    EXPECT_EQ((std::vector<int>{3, 2}), Written(1));
    EXPECT_EQ(2, mView->Codes(1).back());
    EXPECT_EQ("Bluetooth: UNTESTED", LabelText("bluetoothTestStatusLabel"));
    EXPECT_TRUE(Child("startTestButton").IsVisible()) << "this view's sequence did not run";
}

// Without the model's engine the group result is 5 and a tap shows no log; both asserted.
TEST_F(IOTestView, WithoutTheEngineTheResultIsFiveAndNoLogIsRead)
{
    const RCPtr<LRootModuleEngine> engine = QZ::ApplicationAccess::GetRootModuleEngine();
    QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
    {
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(5, mView->GetTestResult());
        EXPECT_TRUE(asserts.Fired(kTestSequenceViewSource, 227));
        Click(Child("wifiTestStatusLabel"));
        EXPECT_TRUE(asserts.Fired(kTestSequenceViewSource, 476));
        EXPECT_EQ(std::vector<std::string>{"Tap on test status label to see the test log"}, ListLines());
    }
    QZ::ApplicationAccess::SetRootModuleEngine(engine);
}

// Creation fails, with the exception of the step that failed, for a skin that lacks a child the
// view needs or gives it another class, and for a test id without an engine.
class IOTestViewCreation : public IOTestView
{
protected:
    void SetUp() override { RegisterTests(); }
};

TEST_F(IOTestViewCreation, ThrowsForWhatIsMissing)
{
    struct Case
    {
        const char* name;
        std::function<void(QZTest::SkinControl&)> change;
        std::string text;
    };
    const std::string source = " :  : Panel/UI/TestAppCommon/TestSequenceView : Line ";
    auto without = [](const char* child) {
        return [child](QZTest::SkinControl& view) {
            auto& c = view.children;
            c.erase(std::remove_if(c.begin(), c.end(), [&](const QZTest::SkinControl& s) { return s.name == child; }),
                    c.end());
        };
    };
    const Case cases[] = {
        {"noStatusLabel", without("bluetoothTestStatusLabel"),
         "Runtime Error : Null Pointer : Failed to find test status label" + source + "118"},
        {"plainLabel",
         [](QZTest::SkinControl& view) { view.children[0].classKey = "Framework.Label"; },
         "Runtime Error : Null Pointer : Failed to find test status label" + source + "118"},
        {"noStartButton", without("startTestButton"),
         "Runtime Error : Null Pointer : cannot find child startTestButton" + source + "150"},
        {"noLogList", without("logListBox"), "Runtime Error : Null Pointer : Failed to find logListBox" + source + "154"},
    };
    std::vector<QZTest::SkinControl> tops;
    for (const Case& c : cases)
    {
        tops.push_back(QZTest::SequenceViewSkin(LookName(), c.name, Rows()));
        c.change(tops.back());
    }
    ASSERT_TRUE(ReadSkin(tops, QZTest::SequenceViewResources())) << SkinError();
    auto creationError = [&](const char* name) -> std::string {
        try
        {
            Create(name);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "<created>";
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, creationError(c.name)) << c.name;

    // A table row whose test has no engine: the sequence is refused.
    QZTest::AssertionRecorder asserts;
    mRegistries.mEngines = QZ::LTestEngineFactory::Create();
    QZ::ApplicationAccess::SetTestEngineFactory(mRegistries.mEngines);
    const std::string noEngine = creationError("noStatusLabel");
    EXPECT_EQ(0u, noEngine.rfind("Failed Result : ", 0)) << noEngine;
    EXPECT_NE(std::string::npos, noEngine.find(source + "103")) << noEngine;
}

// The instruction line: the list box's own text, else the application's string, else the default.
struct InstructionCase
{
    const char* name;
    std::map<std::string, std::string> listTexts;
    const char* applicationText; // nullptr: the application has no such string
    const char* shown;
};

const InstructionCase kInstructionCases[] = {
    {"list box", {{"SHOW_TEST_LOG_INSTRUCTIONS_LABEL", "Tap a row"}}, "From the application", "Tap a row"},
    {"empty in the list box", {{"SHOW_TEST_LOG_INSTRUCTIONS_LABEL", ""}}, "From the application", "From the application"},
    {"application", {}, "From the application", "From the application"},
    {"default", {}, nullptr, "Tap on test status label to see the test log"},
};

class InstructionLine : public IOTestView, public ::testing::WithParamInterface<InstructionCase>
{
protected:
    void SetUp() override
    {
        RegisterTests();
        const InstructionCase& c = GetParam();
        if (c.applicationText != nullptr)
        {
            RCPtr<QZ::LStringTable> strings(new QZ::LStringTable());
            strings->SetString(String("SHOW_TEST_LOG_INSTRUCTIONS_LABEL"), String(c.applicationText));
            QZTest::ApplicationStrings::Set(*mApp, strings);
        }
        ASSERT_TRUE(ShowView(c.listTexts)) << SkinError();
    }
};

TEST_P(InstructionLine, StaysUntilTheFirstLogIsShown)
{
    EXPECT_EQ(std::vector<std::string>{GetParam().shown}, ListLines());
    Click(Child("bluetoothTestStatusLabel"));
    EXPECT_TRUE(ListLines().empty()) << "a row without a stored log shows an empty list";
}

INSTANTIATE_TEST_SUITE_P(Sources, InstructionLine, ::testing::ValuesIn(kInstructionCases),
                         [](const ::testing::TestParamInfo<InstructionCase>& info) {
                             return std::to_string(info.index);
                         });

} // namespace
