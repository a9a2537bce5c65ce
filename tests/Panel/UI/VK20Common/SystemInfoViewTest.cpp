// The system information page on the simulated board: "ip addr" run as an argument vector by the
// stand-in "ip" when the focus enters the page and on the refresh button, its command line, the
// separator and its output on the label, and a result that stays untested.
#include "Panel/UI/VK20Common/SystemInfoView.h"

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "Simulation/Board/FakeCommandLauncher.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../TestAppCommon/TestModuleStandIns.h"
#include "GraphicsTestEnvironment.h"
#include "StderrCapture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::VK20::LSystemInfoView;

constexpr const char* kIpOutput =
    "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536\n    inet 127.0.0.1/8 scope host lo\n"
    "2: eth0: <BROADCAST,MULTICAST,UP> mtu 1500\n    inet 192.168.7.2/24 brd 192.168.7.255 scope global eth0\n";

// Builds a panel holding the system info view plus a sibling "away" button that can take the focus
// out of the view; the label and refresh button are optional, and a scripted result label always
// sits inside the view.
QZTest::SkinControl InfoPage(const std::string& name, bool refreshButton, bool label = true)
{
    std::vector<QZTest::SkinControl> children;
    if (label)
        children.push_back(QZTest::Skin("Framework.Label", "systemInfoLabel", 10, 50, 440, 200).Looks("infoText"));
    if (refreshButton)
        children.push_back(QZTest::Skin("Framework.Button", "refreshButton", 10, 10, 120, 30).Looks("infoButton").Text("LABEL", "Refresh"));
    children.push_back(QZTest::Skin("Test.ResultLabel", "someModule", 10, 260, 100, 20).Looks("infoText"));
    return QZTest::Skin("Framework.Panel", name, 0, 0, 480, 320,
                        {QZTest::Skin("TestApp.Diagnostic.SystemInfoView", "infoPage", 0, 0, 480, 280, children).Looks("infoPage"),
                         QZTest::Skin("Framework.Button", "away", 10, 285, 80, 30).Looks("infoButton")})
        .Looks("infoPage");
}

class SystemInfoViewTest : public QZTest::ViewTest
{
protected:
    SystemInfoViewTest()
    {
        // Both types must be registered before ReadSkin, or the skin could not resolve these type
        // names.
        Register<LSystemInfoView>("TestApp.Diagnostic.SystemInfoView");
        Register<QZTest::ScriptedLabel>("Test.ResultLabel");
        // The answer has to exist before any page is shown, since showing the page moves the focus
        // into it and that already runs the command.
        mBoard.SetToolAnswer("ip", kIpOutput, 0);
        // Each test asserts mSkinRead first, so a parse failure reports SkinError instead of
        // failing later on a missing control.
        mSkinRead = ReadSkin({InfoPage("withButton", true), InfoPage("withoutButton", false),
                              InfoPage("withoutLabel", true, false)},
                             QZTest::SolidLookList("infoPage", {QZTest::SolidLook{0xFF182028u}}) +
                                 QZTest::SolidLookList("infoText", {QZTest::SolidLook{0xFF202830u, 0, 3, 0xFFE0E0E0u, 0.0}}) +
                                 QZTest::SolidLookList("infoButton", std::vector<QZTest::SolidLook>(
                                                                         14, QZTest::SolidLook{0xFF4060A0u, 0, 3, 0xFFFFFFFFu})));
    }
    RCPtr<LSystemInfoView> ShowInfo(const char* tree)
    {
        Show(tree);
        mView = Find<LSystemInfoView>("infoPage");
        return mView;
    }
    // Reads the label through the view itself, so it fails if the label is not the view's
    // descendant.
    std::string Label() { return mView->FindChildByName(String("systemInfoLabel"))->GetText().GetCString(); }
    // Counts recorded invocations of "ip", one entry per run, each holding its argument list.
    std::size_t Runs() { return mBoard.ToolCalls("ip").size(); }

    QZSim::SimulatedBoard mBoard;
    bool mSkinRead = false;
    RCPtr<LSystemInfoView> mView;
};

TEST_F(SystemInfoViewTest, TheFocusEnteringThePageShowsTheCommandAndItsOutput)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    QZTest::StderrCapture traces;
    ASSERT_TRUE(ShowInfo("withButton"));
    ASSERT_TRUE(mView->ContainsFocus()) << FocusedName();
    // Expected layout: the command line, a colon, an empty line, then the tool's output unchanged.
    EXPECT_EQ(std::string("ip addr:\n\n") + kIpOutput, Label());
    // The tool sees only the arguments after its name, and exactly one run happened on showing.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"addr"}}), mBoard.ToolCalls("ip")) << "one run, no shell";
    Picture("addresses");

    // The refresh button runs it again; leaving the page runs nothing and traces.
    mBoard.SetToolAnswer("ip", "1: lo: <LOOPBACK>\n", 0);
    // The new answer set above proves the label comes from a fresh run, not a cached result.
    Click(*mView->FindChildByName(String("refreshButton")));
    EXPECT_EQ("ip addr:\n\n1: lo: <LOOPBACK>\n", Label());
    // Two runs: one from the focus entering on show, one from the click.
    EXPECT_EQ(2u, Runs());
    // Moving the focus to the sibling button deactivates the page but must not add a run.
    Find<QZ::LControl>("away")->SetFocus(true);
    EXPECT_EQ(2u, Runs());
    // Stop ends the capture and returns everything written to stderr since the capture began.
    const std::string lines = traces.Stop();
    EXPECT_NE(std::string::npos, lines.find("System Info Page activates"));
    EXPECT_NE(std::string::npos, lines.find("System Info Page deactivates"));
}

// Which condition changes run the command: each gain of "has focus" or "contains focus" runs it
// once; a change that only clears one of them runs nothing.
TEST_F(SystemInfoViewTest, EachGainOfTheFocusRunsTheCommandOnce)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowInfo("withoutButton")) << "the page works without a refresh button";
    struct Change
    {
        const char* what;
        std::int32_t from;
        std::int32_t to;
        std::size_t runs;
    };
    const std::int32_t has = QZ::LControl::kHasFocus;
    const std::int32_t contains = QZ::LControl::kContainsFocus;
    const std::int32_t visible = QZ::LControl::kVisible;
    // Each entry gives the condition mask before and after, and the number of runs it must add;
    // only changes that set a focus flag which was clear count.
    const Change changes[] = {
        {"gains the focus", visible, visible | has, 1},
        {"gains a focused descendant", visible, visible | contains, 1},
        {"from itself into a child", visible | has, visible | contains, 1},
        {"gains both", visible, visible | has | contains, 1},
        {"loses the focus", visible | has, visible, 0},
        {"loses one of both", visible | has | contains, visible | contains, 0},
        {"another condition", visible, visible | 0x4, 0},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        const std::size_t before = Runs();
        // Calls the handler directly with the two masks, bypassing real focus moves, so each case
        // is isolated.
        mView->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(c.from, c.to, 0, 0)));
        // Runs accumulate across cases, so each case checks its own increase.
        EXPECT_EQ(before + c.runs, Runs());
    }
    // The answer never changed, so the label still holds the original output.
    EXPECT_EQ(std::string("ip addr:\n\n") + kIpOutput, Label());
}

TEST_F(SystemInfoViewTest, TheResultStaysUntestedAndAMissingLabelStopsTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowInfo("withButton"));
    // Marking the view's child module as failed must not change the view's own result.
    Find<QZTest::ScriptedLabel>("infoPage/someModule")->Set(QZ::ITestModule::kTestResultFailed);
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
    // Creating a tree without the label raises an error naming the missing child, captured as
    // text.
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child systemInfoLabel :  : "
              "Panel/UI/VK20Common/SystemInfoView : Line 38",
              QZTest::RaisedText([&] { Create("withoutLabel"); }));
}

TEST_F(SystemInfoViewTest, ACommandThatCannotStartShowsTheCommandLineAlone)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    // With a launcher present, the command goes through it as a full argument vector including the
    // program name, rather than through the board's tool.
    QZSim::FakeCommandLauncher launcher;
    QZSim::FakeCommandLauncher::Answer refused;
    refused.openStatus = QZ::VK20::ICommandLauncher::OpenStatus::StartFailed;
    refused.openError = 2;
    launcher.Expect("ip addr", refused);
    ASSERT_TRUE(ShowInfo("withButton"));
    // A start failure leaves the label with the command line and separator only.
    EXPECT_EQ("ip addr:\n\n", Label());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"ip", "addr"}}), launcher.ArgvCalls());
}

} // namespace
