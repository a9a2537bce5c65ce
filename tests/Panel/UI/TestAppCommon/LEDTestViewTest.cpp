// The LED test page on the simulated unit: the encoder walks all off, all on, all off, every LED's
// cycled looks and the verdict, both ways; each step is checked against the LEDs the unit decoded
// and against the look of the control on screen. The focus moves the root window makes when the
// verdict panel is shown or hidden, a reconnection and a reset keep the walk where it belongs.
#include "Panel/UI/TestAppCommon/LEDTestView.h"

#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"
#include "Panel/UI/TestAppCommon/UIUtils.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "UnitViewFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::LLEDTestView;
using QZ::RCPtr;
using QZ::String;

constexpr std::int32_t kLEDTestID = 115;
constexpr std::int32_t kVerdictID = 116;
constexpr std::uint32_t kOffColour = 0xFF303030u;

// Look i of every LED control: 0 off, 1 on, 2.. the cycled looks (meters use up to 11).
constexpr std::uint32_t kLookColours[] = {kOffColour, 0xFFFFFFFFu, 0xFFFF3030u, 0xFF30FF30u, 0xFF3060FFu, 0xFFFFFF30u,
                                     0xFF30FFFFu, 0xFFFF30FFu, 0xFFFF9030u, 0xFF9030FFu, 0xFF90FF30u, 0xFFC0C0C0u};
std::vector<QZTest::SolidLook> LEDLooks()
{
    std::vector<QZTest::SolidLook> looks;
    for (std::uint32_t colour : kLookColours)
        looks.push_back(QZTest::SolidLook{colour});
    return looks;
}

// The LED page with one group panel per group of the configuration and one small control per LED,
// laid out row by row, the verdict panel and the status label.
QZTest::SkinControl LEDPageSkin(const std::string& skipControl = "")
{
    std::map<std::string, std::vector<std::string>> groups;
    std::vector<std::string> order;
    const QZ::LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    for (std::uint32_t i = 0; i < configuration.GetCount(); ++i)
    {
        const QZ::LEDBinding::Path& path = configuration.GetAt(i).mControlPath;
        const std::string group = path.GetAt(0).GetCString();
        if (groups.find(group) == groups.end())
            order.push_back(group);
        if (path.GetAt(1) != String(skipControl.c_str()))
            groups[group].push_back(path.GetAt(1).GetCString());
    }
    QZTest::SkinControl page = QZTest::Skin("TestApp.UI.LEDTest", "ledTest", 0, 0, 640, 400).Looks("page");
    int y = 8;
    for (const std::string& group : order)
    {
        QZTest::SkinControl panel = QZTest::Skin("Framework.Panel", group, 8, y, 624, 22).Looks("group");
        int x = 3;
        for (const std::string& control : groups[group])
        {
            panel.Add(QZTest::Skin("Framework.Label", control, x, 3, 16, 16).Looks("led"));
            x += 19;
        }
        page.Add(panel);
        y += 26;
    }
    page.Add(QZTest::Skin("Framework.Label", "midiStatusLabel", 8, 200, 300, 28)
                 .Looks("status")
                 .Text("DEVICE_CONNECTED_LABEL", "Control surface connected")
                 .Text("DEVICE_DISCONNECTED_LABEL", "Control surface disconnected"));
    page.Add(QZTest::VerdictPanelSkin("manualVerificationTest", 8, 240));
    return page;
}

std::string LEDResources()
{
    return QZTest::SolidLookList("page", {QZTest::SolidLook{0xFF181C24u}}) +
           QZTest::SolidLookList("group", {QZTest::SolidLook{0xFF242A34u}}) + QZTest::SolidLookList("led", LEDLooks()) +
           QZTest::SolidLookList("status", {QZTest::SolidLook{0xFF304050u, 0, 3, 0xFFFFFFFFu}}) +
           QZTest::SolidLookList("other", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF506070u}));
}

class LEDPage : public QZTest::UnitViewTest
{
protected:
    void SetUp() override
    {
        Register<LLEDTestView>("TestApp.UI.LEDTest");
        ASSERT_TRUE(ShowDevice({LEDPageSkin(), QZTest::Skin("Framework.Button", "elsewhere", 560, 360, 70, 30).Looks("other")},
                               LEDResources()))
            << SkinError();
        mView = Find<LLEDTestView>("viewDevice/ledTest");
        ASSERT_TRUE(mView);
        mPanel = Find<QZ::LManualVerificationTestPanel>("viewDevice/ledTest/manualVerificationTest");
        ASSERT_TRUE(mPanel);
        // Only the verdict panel takes the focus inside the page, so the page itself holds it
        // while the LEDs are walked and the panel's showing and hiding move it in and out.
        for (std::uint32_t i = 0; i < mView->GetChildren().GetCount(); ++i)
        {
            QZ::LControl* child = mView->GetChildren().GetAt(i);
            if (child != mPanel.Get())
                child->SetNotFocusable(true);
        }
        // The window showed the page with the focus on it; another page has it now.
        Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
        ASSERT_EQ("elsewhere", FocusedName());
    }

    // The encoder turned one step (forward or back); waits until the page has taken the step
    // (or, for a step that changes nothing, until the unit has delivered it and the center is drained).
    void Step(bool forward)
    {
        const auto before = State();
        Midi().TurnStepEncoder(QZSim::kControlSurfaceName, forward ? 1 : -1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
        Deliver();
        while (State() == before && std::chrono::steady_clock::now() < end && !mExpectNoChange)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QZTest::ModelRoad::Drain();
        }
        if (mExpectNoChange)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            QZTest::ModelRoad::Drain();
        }
    }
    std::tuple<int, int, int, bool> State() const
    {
        return {mView->GetSubtest(), mView->GetCurrentBinding(), mView->GetCurrentLook(), mPanel->IsVisible(false)};
    }
    void Activate()
    {
        mView->SetFocus();
        ASSERT_EQ(mView.Get(), Focused());
    }
    RCPtr<QZ::LControl> Control(std::uint32_t binding)
    {
        return QZ::FindControlByNameList(mView.Get(), mView->GetLEDBindings().GetAt(binding).mControlPath);
    }
    // Every control in its off look (its on look with allOn) but the one binding (-1: none),
    // which shows `look`.
    void ExpectScreen(int binding, int look, const std::string& where, bool allOn = false)
    {
        for (std::uint32_t i = 0; i < mView->GetLEDBindings().GetCount(); ++i)
        {
            const QZ::LEDBinding& led = mView->GetLEDBindings().GetAt(i);
            const int expected = static_cast<int>(i) == binding ? look : (allOn ? led.mOnLook : led.mOffLook).mLookIndex;
            ASSERT_EQ(expected, Control(i)->GetActiveLookIndex()) << where << ", control " << i;
        }
    }
    // The unit shows exactly the LED of the binding in that cycled look: one LED lit, and the
    // last messages the unit received are the look's.
    void ExpectUnitShowsCycledLook(int binding, int look, const std::string& where)
    {
        const QZ::LEDBinding::Look& cycled =
            mView->GetLEDBindings().GetAt(static_cast<std::uint32_t>(binding)).mCycleLooks.GetAt(static_cast<std::uint32_t>(look));
        EXPECT_EQ(1u, Leds().LitCount()) << where;
        const std::vector<QZSim::MidiBytes> received = Midi().Received(QZSim::kControlSurfaceName);
        ASSERT_GE(received.size(), cycled.mMessages.GetCount()) << where;
        for (std::uint32_t i = 0; i < cycled.mMessages.GetCount(); ++i)
        {
            const QZ::MidiMessage& sent = cycled.mMessages.GetAt(i);
            const auto* data = reinterpret_cast<const unsigned char*>(sent.GetData());
            EXPECT_EQ(QZSim::MidiBytes(data, data + sent.GetCount()),
                      received[received.size() - cycled.mMessages.GetCount() + i])
                << where << ", message " << i;
        }
    }
    int LookCount(std::uint32_t binding) const
    {
        return static_cast<int>(mView->GetLEDBindings().GetAt(binding).mCycleLooks.GetCount());
    }
    std::string StatusText() { return Find<QZ::LControl>("viewDevice/ledTest/midiStatusLabel")->GetText().GetCString(); }

    bool mExpectNoChange = false;
    RCPtr<LLEDTestView> mView;
    RCPtr<QZ::LManualVerificationTestPanel> mPanel;
};

TEST_F(LEDPage, CreationLeavesTheLEDsOffThePanelHiddenAndTheClientsClosed)
{
    EXPECT_EQ(87u, mView->GetLEDBindings().GetCount());
    EXPECT_EQ(LLEDTestView::kAllOff, mView->GetSubtest());
    EXPECT_FALSE(mPanel->IsVisible(false));
    EXPECT_EQ(0u, Leds().LitCount());
    EXPECT_FALSE(Leds().TestMode()) << "the termination message ended the test mode again";
    EXPECT_EQ("Control surface disconnected", StatusText());
    const std::vector<QZSim::MidiBytes> received = Midi().Received(QZSim::kControlSurfaceName);
    const std::vector<QZSim::MidiBytes> creation = {{0x91, 0x77, 0x7F}, {0x81, 0x75, 0x00}, {0x91, 0x78, 0x7F}};
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(creation, std::vector<QZSim::MidiBytes>(received.begin() + 1, received.begin() + 4))
        << "after the identity inquiry: initialisation, all off, termination";
    ExpectScreen(-1, 0, "created");
    EXPECT_EQ(kLEDTestID, mView->GetFirstParamID());
    EXPECT_EQ(kVerdictID, mPanel->GetFirstParamID());
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
}

TEST_F(LEDPage, TheEncoderWalksEveryLookForwardAndBackAgainstTheUnit)
{
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    QZTest::StderrCapture trace;
    Activate();
    EXPECT_TRUE(Leds().TestMode()) << "activation sends the initialisation message";
    EXPECT_EQ("Control surface connected", StatusText());
    EXPECT_EQ(1u, Midi().Received(QZSim::kControlSurfaceName).size()) << "activating in step 0 sends no off messages";

    Step(true);
    EXPECT_EQ(LLEDTestView::kAllOn, mView->GetSubtest());
    EXPECT_TRUE(Leds().AllLEDsOn());
    ExpectScreen(-1, 0, "all on", true);
    Step(true);
    EXPECT_EQ(LLEDTestView::kAllOffAgain, mView->GetSubtest());
    EXPECT_EQ(0u, Leds().LitCount());
    EXPECT_FALSE(Leds().AllLEDsOn());

    const std::uint32_t bindings = mView->GetLEDBindings().GetCount();
    int steps = 0;
    for (std::uint32_t b = 0; b < bindings; ++b)
        for (int l = 0; l < LookCount(b); ++l)
        {
            Step(true);
            ++steps;
            const std::string where = "forward to LED " + std::to_string(b) + " look " + std::to_string(l);
            ASSERT_EQ(LLEDTestView::kCycling, mView->GetSubtest()) << where;
            ASSERT_EQ(static_cast<int>(b), mView->GetCurrentBinding()) << where;
            ASSERT_EQ(l, mView->GetCurrentLook()) << where;
            ExpectUnitShowsCycledLook(static_cast<int>(b), l, where);
            ExpectScreen(static_cast<int>(b), mView->GetLEDBindings().GetAt(b).mCycleLooks.GetAt(static_cast<std::uint32_t>(l)).mLookIndex,
                         where);
            if (b == 40 && l == 0)
            {
                const auto picture = Picture("walk");
                const int index = mView->GetLEDBindings().GetAt(b).mCycleLooks.GetAt(0).mLookIndex;
                EXPECT_EQ(kLookColours[index], QZTest::ViewHarness::PixelOf(picture, *Control(b), 8, 8));
                EXPECT_EQ(kOffColour, QZTest::ViewHarness::PixelOf(picture, *Control(b + 1), 8, 8));
            }
        }
    EXPECT_GT(steps, 87);

    // Past the last look: everything off, the verdict panel shown with the focus inside it.
    Step(true);
    EXPECT_EQ(LLEDTestView::kVerdict, mView->GetSubtest());
    EXPECT_TRUE(mPanel->IsVisible(false));
    EXPECT_TRUE(Focused() != nullptr && Focused()->IsDescendantOf(mPanel.Get()));
    EXPECT_EQ(0u, Leds().LitCount());
    EXPECT_TRUE(Leds().TestMode()) << "the clients stayed open";
    ExpectScreen(-1, 0, "verdict");
    const auto verdict = Picture("verdict");
    EXPECT_EQ(0xFF30A040u, QZTest::ViewHarness::PixelOf(verdict, *mPanel->FindChildByName(String("passButton")), 4, 4));
    mExpectNoChange = true;
    Step(true);
    mExpectNoChange = false;
    EXPECT_EQ(LLEDTestView::kVerdict, mView->GetSubtest()) << "forward in the verdict step changes nothing";

    // Back from the verdict: the panel goes and the last LED shows its last look.
    Step(false);
    EXPECT_EQ(LLEDTestView::kCycling, mView->GetSubtest());
    EXPECT_FALSE(mPanel->IsVisible(false));
    EXPECT_EQ(static_cast<int>(bindings - 1), mView->GetCurrentBinding());
    EXPECT_EQ(LookCount(bindings - 1) - 1, mView->GetCurrentLook());
    ExpectUnitShowsCycledLook(static_cast<int>(bindings - 1), LookCount(bindings - 1) - 1, "back from the verdict");
    EXPECT_TRUE(Leds().TestMode()) << "the encoder still listens";

    // Back through every look to the second all-off step.
    for (int b = static_cast<int>(bindings) - 1; b >= 0; --b)
        for (int l = LookCount(static_cast<std::uint32_t>(b)) - 1; l >= 0; --l)
        {
            if (b == static_cast<int>(bindings) - 1 && l == LookCount(bindings - 1) - 1)
                continue;
            Step(false);
            const std::string where = "back to LED " + std::to_string(b) + " look " + std::to_string(l);
            ASSERT_EQ(b, mView->GetCurrentBinding()) << where;
            ASSERT_EQ(l, mView->GetCurrentLook()) << where;
            ExpectUnitShowsCycledLook(b, l, where);
        }
    Step(false);
    EXPECT_EQ(LLEDTestView::kAllOffAgain, mView->GetSubtest());
    EXPECT_EQ(0u, Leds().LitCount());
    ExpectScreen(-1, 0, "back at all off");
    Step(false);
    EXPECT_EQ(LLEDTestView::kAllOn, mView->GetSubtest());
    EXPECT_TRUE(Leds().AllLEDsOn());
    mExpectNoChange = true;
    Step(false);
    mExpectNoChange = false;
    EXPECT_EQ(LLEDTestView::kAllOn, mView->GetSubtest()) << "back in step 1 changes nothing";

    // The panel's showing and hiding moved the focus between the page and the panel: each move
    // counted as an activation, and the walk still went where the steps lead.
    const std::string text = trace.Stop();
    std::size_t activations = 0;
    for (std::size_t at = text.find("LED Test activates"); at != std::string::npos; at = text.find("LED Test activates", at + 1))
        ++activations;
    EXPECT_EQ(3u, activations);
}

TEST_F(LEDPage, TheVerdictIsThePanelsAndAResetStartsOver)
{
    Activate();
    mView->GotoNextSubtest();
    mView->GotoNextSubtest();
    mView->GotoNextSubtest();
    const std::uint32_t bindings = mView->GetLEDBindings().GetCount();
    // Straight to the last look of the last LED, then on to the verdict.
    while (!(mView->GetCurrentBinding() == static_cast<int>(bindings - 1) &&
             mView->GetCurrentLook() == LookCount(bindings - 1) - 1))
        mView->GotoNextSubtest();
    mView->GotoNextSubtest();
    ASSERT_EQ(LLEDTestView::kVerdict, mView->GetSubtest());
    ASSERT_TRUE(mPanel->IsVisible(false));

    Click(*mPanel->FindChildByName(String("passButton")));
    mModel->Settle();
    EXPECT_EQ(2, mModel->Value(kVerdictID).GetInt8());
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mView->GetTestResult());
    EXPECT_EQ(LLEDTestView::kVerdict, mView->GetSubtest()) << "the click kept the focus inside the page";

    mView->ResetTest();
    mModel->Settle();
    EXPECT_EQ(LLEDTestView::kAllOff, mView->GetSubtest());
    EXPECT_FALSE(mPanel->IsVisible(false));
    EXPECT_EQ(0, mModel->Value(kVerdictID).GetInt8());
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
    EXPECT_EQ(0u, Leds().LitCount());
    Step(true);
    EXPECT_EQ(LLEDTestView::kAllOn, mView->GetSubtest()) << "the encoder listens after the reset";
}

TEST_F(LEDPage, AReconnectedControlSurfaceShowsTheStepAgainOnlyWhileThePageIsVisible)
{
    Activate();
    for (int i = 0; i < 5; ++i)
        mView->GotoNextSubtest();
    ASSERT_EQ(LLEDTestView::kCycling, mView->GetSubtest());
    const int binding = mView->GetCurrentBinding();
    const int look = mView->GetCurrentLook();

    PlugControlSurface(false);
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    PlugControlSurface(true);
    const std::vector<QZSim::MidiBytes> received = Midi().Received(QZSim::kControlSurfaceName);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ((QZSim::MidiBytes{0x81, 0x75, 0x00}), received.front()) << "all off first";
    EXPECT_EQ(LLEDTestView::kCycling, mView->GetSubtest());
    EXPECT_EQ(binding, mView->GetCurrentBinding());
    EXPECT_EQ(look, mView->GetCurrentLook());
    ExpectUnitShowsCycledLook(binding, look, "after the reconnection");

    mView->SetVisible(false);
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    QZ::RCPtr<QZ::LRefCountedObject> payload(
        new QZ::LMidiDeviceConnectionStatusChangedNotification(String(QZSim::kControlSurfaceName), 0));
    QZ::LNotificationClient::PostNotification(QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, payload,
                                              QZTest::ModelRoad::Center());
    QZTest::ModelRoad::Drain();
    EXPECT_TRUE(Midi().Received(QZSim::kControlSurfaceName).empty()) << "a hidden page sends nothing";
}

TEST_F(LEDPage, LeavingThePageTurnsTheLEDsOffAndClosesTheClients)
{
    Activate();
    for (int i = 0; i < 4; ++i)
        mView->GotoNextSubtest();
    ASSERT_EQ(1u, Leds().LitCount());
    QZTest::StderrCapture trace;
    Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
    EXPECT_NE(std::string::npos, trace.Stop().find("LED Test deactivates"));
    EXPECT_EQ(LLEDTestView::kAllOff, mView->GetSubtest());
    EXPECT_EQ(0u, Leds().LitCount());
    EXPECT_FALSE(Leds().TestMode()) << "the termination message went out";
    EXPECT_EQ("Control surface disconnected", StatusText());
    mExpectNoChange = true;
    Step(true);
    EXPECT_EQ(LLEDTestView::kAllOff, mView->GetSubtest()) << "the encoder is not heard";
}

TEST_F(LEDPage, WithoutTheControlSurfaceThePageTracesAndListensToNothing)
{
    PlugControlSurface(false);
    QZTest::StderrCapture trace;
    Activate();
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos,
              text.find(std::string("Failed to open MIDI render device \"") + QZSim::kControlSurfaceName + "\" to control LEDs"));
    EXPECT_EQ("Control surface disconnected", StatusText());
    Midi().Replug(QZSim::kControlSurfaceName);
    mExpectNoChange = true;
    Step(true);
    EXPECT_EQ(LLEDTestView::kAllOff, mView->GetSubtest()) << "the encoder listener was not started";
}

TEST_F(LEDPage, TheModuleRoutesItsIdAndThePanelsAndAssertsOthers)
{
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(static_cast<LParameterizedModule*>(mView.Get()), mView->FindModule(kLEDTestID).Get());
    EXPECT_EQ(static_cast<LParameterizedModule*>(mPanel.Get()), mView->FindModule(kVerdictID).Get());
    EXPECT_FALSE(asserts.Fired("DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface", 2594));
    EXPECT_FALSE(mView->FindModule(kVerdictID + 1));
    EXPECT_TRUE(asserts.Fired("DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface", 2594));
}

// The unit reports its stored value of the page's own parameter when it connects: the main control
// hands it to the page, which takes it without writing it back up (the main control has no
// upstream) and without changing the page.
TEST_F(LEDPage, TheUnitsReportOfThePagesOwnValueIsTakenWithoutAnAssertion)
{
    QZTest::AssertionRecorder asserts;
    const auto before = State();
    EXPECT_EQ(0, mMain->ApplyReceivedParamValue(QZ::ParamDescriptor(kLEDTestID), QZ::Variant(static_cast<std::int8_t>(0))));
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    EXPECT_EQ(before, State());
}

class LEDPageSkins : public QZTest::UnitViewTest
{
};

TEST_F(LEDPageSkins, AMissingLEDControlEndsCreation)
{
    Register<LLEDTestView>("TestApp.UI.LEDTest");
    QZTest::SkinControl page = LEDPageSkin("pad05");
    page.name = "brokenPage";
    ASSERT_TRUE(ReadSkin({page}, QZTest::ValueRoadResources() + LEDResources())) << SkinError();
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find descendent control :  : "
              "Panel/UI/TestAppCommon/LEDTestView : Line 55",
              QZTest::RaisedText([&] { Create("brokenPage"); }));
}

} // namespace
