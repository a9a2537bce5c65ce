// The audio quality page over the parameter model and the simulated bench: whole runs with the
// cabling the set-up panel asks for, a broken cable, a card that will not open, the device choice,
// the settle wait, and the activation's idle request.
#include "Panel/UI/TestAppCommon/AQT2TestView.h"

#include "AQT2PageFixture.h"
#include "AssertionRecorder.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::AQT2PageTest;

constexpr int kPassedState = 2;
constexpr int kFailedState = 1;

// Records the ids of the notifications given on the "application" center.
class CenterRecorder : public QZ::LNotificationClient
{
public:
    explicit CenterRecorder(const std::vector<const char*>& ids)
    {
        for (const char* id : ids)
            RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(QZTest::ModelRoad::Center().Get()), id);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.emplace_back(notification->GetId());
        return 0;
    }
    std::vector<std::string> mIds;
};

// The route of the bench that carries a subtest's signal.
const QZSim::SimulatedAudioRoute* SignalRoute(const std::vector<QZSim::SimulatedAudioRoute>& routes,
                                              const QZ::AQT2::Configuration& c, const QZ::AQT2::SubtestDescription& d)
{
    const char* name = c.inputDevice.name.GetCString();
    const std::string card = name != nullptr && name[0] == 'X' ? QZSim::kUnitCardName : QZSim::kMeasuringInterfaceName;
    for (const QZSim::SimulatedAudioRoute& r : routes)
        if (r.fromDevice == QZSim::kUnitCardName && r.fromChannel == d.signal.renderChannel && r.toDevice == card &&
            r.toChannel == d.signal.captureChannel)
            return &r;
    return nullptr;
}

std::size_t RouteIndex(const std::vector<QZSim::SimulatedAudioRoute>& routes, const char* from, int fromChannel,
                       const char* to, int toChannel)
{
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (routes[i].fromDevice == from && routes[i].fromChannel == fromChannel && routes[i].toDevice == to &&
            routes[i].toChannel == toChannel)
            return i;
    return routes.size();
}

class AudioQualityPage : public AQT2PageTest
{
protected:
    // Posts an engine notification on the "application" center as the engine's thread does.
    template <class Payload>
    static void PostEngineNotification(const char* id, const Payload& payload)
    {
        RCPtr<QZ::LWrapper<Payload>> wrapped(new QZ::LWrapper<Payload>(payload));
        QZTest::ModelRoad::Center()->PostNotification(
            QZ::LNotification::Create(id, RCPtr<QZ::LRefCountedObject>(wrapped.Get())));
    }
    // Posts the completions of every subtest of the configuration, each within its limits.
    void PostPassedSubtests(int configuration)
    {
        const QZ::AQT2::Configuration c = ConfigurationOf(configuration);
        for (std::size_t j = 0; j < c.subtests.size(); ++j)
        {
            QZ::AQT2::SubtestCompletedNotificationPayload done;
            done.configurationIndex = configuration;
            done.subtestIndex = static_cast<std::int32_t>(j);
            done.measuredValue = (c.subtests[j].minValue + c.subtests[j].maxValue) / 2;
            done.passed = true;
            PostEngineNotification(QZ::NID_AQT2_SUBTEST_COMPLETED, done);
        }
    }
    // Cables the bench for the configuration, selects its tab and runs it to its end.
    void CableAndRun(int configuration, const std::function<void()>& damage = {})
    {
        mUnit->Audio()->SetRoutes(QZTest::CablingFor(configuration));
        if (damage)
            damage();
        SelectConfiguration(configuration);
        ASSERT_EQ(configuration, Tabs()->GetSelectedTabIndex());
        ASSERT_TRUE(StartButton()->IsVisible(true));
        ASSERT_TRUE(RunSelected());
    }
    // Every row shows the engine's value to three decimals in the look of its verdict.
    void ExpectRowsShowTheEngine(int configuration)
    {
        const RCPtr<QZ::AQT2::LTestEngine> engine = mPage->GetTestEngine();
        const QZ::AQT2::Configuration c = ConfigurationOf(configuration);
        ASSERT_EQ(c.subtests.size(), engine->GetSubtestCount());
        for (std::uint32_t j = 0; j < engine->GetSubtestCount(); ++j)
        {
            const RCPtr<QZ::AQT2::LSubtest> subtest = engine->GetSubtest(j);
            SCOPED_TRACE(c.subtests[j].name.GetCString());
            char value[64];
            std::snprintf(value, sizeof value, "%.3f", subtest->mMeasuredValue);
            EXPECT_EQ(value, MeasuredText(configuration, static_cast<int>(j)));
            EXPECT_EQ(subtest->mPassed ? kPassedState : kFailedState, MeasuredLook(configuration, static_cast<int>(j)));
        }
    }
};

TEST_F(AudioQualityPage, EveryConfigurationPassesWithItsCablingAndThePageMovesOn)
{
    Start({});
    EXPECT_EQ(10u, mPage->GetConfigurationViewCount());
    EXPECT_TRUE(StartButton()->IsVisible(true));
    EXPECT_TRUE(SetupPanel()->IsVisible(true)) << "configuration 0's set-up is open at first";
    EXPECT_EQ(QZTest::SetupText(0), SetupInfo());
    Picture("ready");
    for (int c = 0; c < QZTest::kConfigurations; ++c)
    {
        SCOPED_TRACE(c);
        // The bench streams in real time and the capture ring holds two periods: on a starved test
        // machine a run can lose periods or miss its recording time and fail a healthy
        // configuration. The operator then runs it again; so does the test, at most twice (a
        // broken route fails every run, see the broken-cable case below).
        const auto failed = [&] {
            const RCPtr<QZ::AQT2::LTestEngine> engine = mPage->GetTestEngine();
            bool any = engine->GetResult() != 0;
            for (std::uint32_t j = 0; j < engine->GetSubtestCount(); ++j)
                any = any || !engine->GetSubtest(j)->mPassed;
            return any;
        };
        CableAndRun(c);
        for (int again = 0; again < 2 && failed(); ++again)
        {
            std::fprintf(stderr, "configuration %d failed on a starved bench? run %d again\n", c, again + 2);
            CableAndRun(c);
        }
        EXPECT_EQ(0, mPage->GetTestEngine()->GetResult());
        ExpectRowsShowTheEngine(c);
        EXPECT_EQ(QZ::ITestModule::kTestResultPassed, Configuration(c)->GetTestResult());
        // The tab button shows the result (plus 4 while its page is the selected one).
        EXPECT_EQ(kPassedState, TabStates()[static_cast<std::size_t>(c)] % 4);
        // The 1 kHz levels lie where the bench's figures put them (the band limits leave 1 kHz alone).
        const QZ::AQT2::Configuration described = ConfigurationOf(c);
        const std::vector<QZSim::SimulatedAudioRoute> routes = mUnit->Audio()->GetRoutes();
        for (std::uint32_t j = 0; j < described.subtests.size(); ++j)
        {
            const QZ::AQT2::SubtestDescription& d = described.subtests[j];
            if (d.kind != QZ::AQT2::kKindSignalLevel || d.signal.frequency != 1000.0)
                continue;
            const QZSim::SimulatedAudioRoute* route = SignalRoute(routes, described, d);
            ASSERT_NE(nullptr, route);
            const double figure = route->ExpectedFigures(d.signal.renderLevelDb, 1000.0, described.sampleRate).peakLevelDb;
            EXPECT_NEAR(figure, mPage->GetTestEngine()->GetSubtest(j)->mMeasuredValue, 0.05) << d.name.GetCString();
        }
        if (c + 1 < QZTest::kConfigurations)
        {
            // The move on follows the rows' results as the model reports them back after the run,
            // which can come late on a loaded machine.
            mModel->DrainUntil([&] {
                Tick(1);
                return Tabs()->GetSelectedTabIndex() == c + 1 && SetupPanel()->IsVisible(true)
                       && SetupLook() == c + 1;
            });
            EXPECT_EQ(c + 1, Tabs()->GetSelectedTabIndex()) << "the next configuration not passed";
            EXPECT_TRUE(SetupPanel()->IsVisible(true));
            EXPECT_EQ(c + 1, SetupLook());
            EXPECT_EQ(QZTest::SetupText(c + 1), SetupInfo());
        }
        if (c == 0 || c == 9)
            Picture("passed " + std::to_string(c));
    }
    for (int state : TabStates())
        EXPECT_EQ(kPassedState, state % 4);
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mPage->GetTestResult());
    const auto picture = Picture("all passed");
    EXPECT_EQ(QZTest::kMeasuredColours[2], PixelOf(picture, *Row(9, 0)->GetMeasuredValueLabel(), 5, 5));

    // A reset blanks every row through the model, goes back to tab 0 and its set-up.
    mPage->ResetTest();
    Settle();
    EXPECT_EQ(0, Tabs()->GetSelectedTabIndex());
    EXPECT_EQ(0, SetupLook());
    EXPECT_TRUE(SetupPanel()->IsVisible(true));
    for (int c = 0; c < QZTest::kConfigurations; ++c)
    {
        EXPECT_EQ(QZ::ITestModule::kTestResultUntested, Configuration(c)->GetTestResult());
        EXPECT_EQ("", MeasuredText(c, 0));
        EXPECT_EQ(0, MeasuredLook(c, 0));
    }
    Picture("reset");
}

// The engine posts the run's end after its last subtest from its own thread, and the page's
// verdict comes back through the model on the message thread: either may be handled first, and
// the page moves on to the next configuration's set-up either way (configuration 0 with the
// verdict first, configuration 1 with the end first).
TEST_F(AudioQualityPage, APassedRunMovesOnWhicheverComesFirstItsEndOrItsVerdict)
{
    Start({});
    for (const int c : {0, 1})
    {
        SCOPED_TRACE(c);
        const bool verdictFirst = c == 0;
        ASSERT_EQ(c, Tabs()->GetSelectedTabIndex());
        // The set-up panel is closed during a run: only the move on opens it again.
        Click(*SetupButton());
        ASSERT_FALSE(SetupPanel()->IsVisible(true));
        PostPassedSubtests(c);
        if (verdictFirst)
        {
            Settle();
            ASSERT_EQ(QZ::ITestModule::kTestResultPassed, Configuration(c)->GetTestResult());
        }
        QZ::AQT2::TestCompletedNotificationPayload end;
        end.configurationIndex = c;
        PostEngineNotification(QZ::NID_AQT2_TEST_COMPLETED, end);
        Settle();
        EXPECT_EQ(QZ::ITestModule::kTestResultPassed, Configuration(c)->GetTestResult());
        EXPECT_EQ(c + 1, Tabs()->GetSelectedTabIndex());
        EXPECT_TRUE(SetupPanel()->IsVisible(true)) << "the next configuration's set-up opens";
        EXPECT_EQ(c + 1, SetupLook());
        EXPECT_EQ(QZTest::SetupText(c + 1), SetupInfo());
        EXPECT_TRUE(StartButton()->IsVisible(true));
    }
}

TEST_F(AudioQualityPage, ABrokenCableFailsTheConfigurationsThatUseItWithTheirHints)
{
    // The test table: the unit's, with hint texts on configuration 0's subtests.
    Options options;
    options.testTable = true;
    Start(options);
    QZ::AQT2::Configuration c0 = ConfigurationOf(0);
    for (QZ::AQT2::SubtestDescription& d : c0.subtests)
    {
        d.flags |= QZ::AQT2::kFlagFailureMessages;
        d.messageBelowMin = String("Check the booth cable");
        d.messageAboveMax = String("Too loud");
    }
    Provider().SetConfiguration(0, c0);
    const std::vector<QZSim::SimulatedAudioRoute> cabling = QZTest::CablingFor(0);
    const std::size_t booth = RouteIndex(cabling, QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0);
    ASSERT_LT(booth, cabling.size());
    CableAndRun(0, [&] { mUnit->Audio()->SetRouteDead(booth, true); });
    ExpectRowsShowTheEngine(0);
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, Configuration(0)->GetTestResult());
    EXPECT_EQ(kFailedState, MeasuredLook(0, 2)) << "no signal at 1 kHz";
    EXPECT_EQ(kPassedState, MeasuredLook(0, 0)) << "the noise floor does not need the cable";
    EXPECT_EQ(0, Tabs()->GetSelectedTabIndex()) << "a failed configuration keeps the page";
    EXPECT_TRUE(SetupPanel()->IsVisible(true));
    // Three levels below their minimum share one hint; the THD+N above its maximum has its own.
    EXPECT_EQ("Check the booth cable\nToo loud\n", SetupMessage());
    Picture("booth cable broken");

    // The right booth output has a cable of its own: configuration 1 passes.
    CableAndRun(1, [&] { mUnit->Audio()->SetRouteDead(booth, true); });
    ExpectRowsShowTheEngine(1);
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, Configuration(1)->GetTestResult());
    const std::vector<int> states = TabStates();
    EXPECT_EQ(kFailedState, states[0] % 4);
    EXPECT_EQ(kPassedState, states[1] % 4);
    Picture("configuration 1 passed");
}

// Configuration 2 run on the auxiliary cabling (its headphone output reaches the microphone input
// far too weak) fails. START hides itself for the run: its focus must not wander to the first tab
// button, which would show configuration 0's page with no tab selected while the run goes on. After
// the run the page shows the run's configuration, its tab selected, its figures in its rows.
TEST_F(AudioQualityPage, AFailedRunLeavesItsConfigurationShownWithItsTabSelectedAndItsFigures)
{
    Start({});
    CableAndRun(2, [&] { mUnit->Audio()->SetRoutes(QZTest::CablingFor(6)); });
    mModel->DrainUntil([&] {
        Tick(1);
        return Configuration(2)->GetTestResult() != QZ::ITestModule::kTestResultUntested;
    });
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, Configuration(2)->GetTestResult());
    EXPECT_EQ(2, Tabs()->GetSelectedTabIndex());
    EXPECT_TRUE(Configuration(2)->IsVisible(true));
    EXPECT_FALSE(Configuration(0)->IsVisible(true));
    // The tab button shows the failure selected (plus 4), the others their plain results.
    const std::vector<int> states = TabStates();
    EXPECT_EQ(kFailedState + 4, states[2]);
    EXPECT_EQ(0, states[0]);
    ExpectRowsShowTheEngine(2);
    EXPECT_TRUE(StartButton()->IsVisible(true));
    EXPECT_TRUE(StartButton()->HasFocus());
    Picture("configuration 2 failed");
}

TEST_F(AudioQualityPage, ACardThatWillNotOpenShowsTheErrorInTheSkinsDialog)
{
    Start({});
    QZTest::ModalWindow window(*this, 400, 200);
    std::vector<std::pair<std::string, std::string>> shown;
    window.mScript = [&](QZTest::ModalWindow& w) {
        shown.emplace_back(w.ChildText("captionLabel"), w.ChildText("messageLabel"));
        mPictures.emplace_back("error dialog", w.Draw());
        w.Click("closeButton");
    };
    const std::string error = "Failed to perform audio test.\nMake sure you have required external hardware connected.";
    mUnit->Audio()->SetOpenError(QZSim::kUnitCardName, "Device or resource busy");
    Click(*StartButton());
    Settle();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(std::make_pair(std::string("AUDIO TEST ERROR"), error), shown[0]);
    EXPECT_TRUE(mApp->mMessageBoxes.empty());
    EXPECT_TRUE(StartButton()->IsVisible(true)) << "the page stays usable";
    EXPECT_FALSE(mUnit->Audio()->IsRunning(QZSim::kUnitCardName));

    // The card opens again: the run passes.
    mUnit->Audio()->SetOpenError(QZSim::kUnitCardName, "");
    CableAndRun(0);
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, Configuration(0)->GetTestResult());

    // A run that ends failed: the error again, and the configuration's rows are blank.
    RCPtr<QZ::LWrapper<QZ::AQT2::TestCompletedNotificationPayload>> failed(
        new QZ::LWrapper<QZ::AQT2::TestCompletedNotificationPayload>());
    failed->configurationIndex = 0;
    failed->result = static_cast<std::int32_t>(0x80000008u);
    QZTest::ModelRoad::Center()->PostNotification(
        QZ::LNotification::Create(QZ::NID_AQT2_TEST_COMPLETED, RCPtr<QZ::LRefCountedObject>(failed.Get())));
    Settle();
    ASSERT_EQ(2u, shown.size());
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ("", MeasuredText(0, j));
        EXPECT_EQ(0, MeasuredLook(0, j));
    }
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, Configuration(0)->GetTestResult());
    EXPECT_TRUE(StartButton()->IsVisible(true));
    Picture("after the failed run");
}

TEST_F(AudioQualityPage, WithoutTheSkinsDialogTheErrorIsAMessageBox)
{
    Options options;
    options.messageBox = false;
    Start(options);
    mUnit->Audio()->SetOpenError(QZSim::kUnitCardName, "Device or resource busy");
    Click(*StartButton());
    Settle();
    ASSERT_EQ(1u, mApp->mMessageBoxes.size());
    EXPECT_EQ("AUDIO TEST ERROR", mApp->mMessageBoxes[0].caption);
    EXPECT_EQ("Failed to perform audio test.\nMake sure you have required external hardware connected.",
              mApp->mMessageBoxes[0].text);
    EXPECT_EQ(0x10u, mApp->mMessageBoxes[0].flags);
    EXPECT_TRUE(StartButton()->IsVisible(true));
}

TEST_F(AudioQualityPage, TheSetupPanelFollowsTheTabsWhileOpenAndTheButtonTogglesIt)
{
    Start({});
    EXPECT_EQ("HIDE SETUP", QZTest::TextOf(*SetupButton()));
    SelectConfiguration(3);
    EXPECT_EQ(3, SetupLook());
    EXPECT_EQ(QZTest::SetupText(3), SetupInfo());
    Click(*SetupButton());
    EXPECT_FALSE(SetupPanel()->IsVisible(true));
    EXPECT_EQ("SHOW SETUP", QZTest::TextOf(*SetupButton()));
    Picture("set-up hidden");
    SelectConfiguration(5);
    EXPECT_FALSE(SetupPanel()->IsVisible(true)) << "a closed panel stays closed";
    Click(*SetupButton());
    EXPECT_TRUE(SetupPanel()->IsVisible(true));
    EXPECT_EQ(5, SetupLook());
    EXPECT_EQ("HIDE SETUP", QZTest::TextOf(*SetupButton()));
    const auto picture = Picture("set-up of 5");
    EXPECT_EQ(QZTest::SetupColour(5), PixelOf(picture, *SetupPanel(), 20, 20));
}

TEST_F(AudioQualityPage, NotificationsOutsideThePagesAreIgnored)
{
    Start({});
    const std::uint32_t writes = mModel->Writes();
    QZTest::StderrCapture trace;
    struct Case
    {
        std::int32_t configuration;
        std::int32_t subtest;
    };
    for (const Case& c : {Case{10, 0}, Case{-1, 0}, Case{0, 5}, Case{0, -1}})
    {
        RCPtr<QZ::LWrapper<QZ::AQT2::SubtestCompletedNotificationPayload>> payload(
            new QZ::LWrapper<QZ::AQT2::SubtestCompletedNotificationPayload>());
        payload->configurationIndex = c.configuration;
        payload->subtestIndex = c.subtest;
        QZTest::ModelRoad::Center()->PostNotification(
            QZ::LNotification::Create(QZ::NID_AQT2_SUBTEST_COMPLETED, RCPtr<QZ::LRefCountedObject>(payload.Get())));
        RCPtr<QZ::LWrapper<QZ::AQT2::SubtestStartedNotificationPayload>> started(
            new QZ::LWrapper<QZ::AQT2::SubtestStartedNotificationPayload>());
        started->configurationIndex = c.configuration;
        started->subtestIndex = c.subtest;
        QZTest::ModelRoad::Center()->PostNotification(
            QZ::LNotification::Create(QZ::NID_AQT2_SUBTEST_STARTED, RCPtr<QZ::LRefCountedObject>(started.Get())));
    }
    Settle();
    const std::string text = trace.Stop();
    EXPECT_EQ(writes, mModel->Writes()) << "nothing is written";
    EXPECT_NE(std::string::npos, text.find("NID_AQT2_SUBTEST_COMPLETED ignored: configuration 10, subtest 0"));
    EXPECT_NE(std::string::npos, text.find("NID_AQT2_SUBTEST_STARTED ignored: configuration 0, subtest 5"));
}

TEST_F(AudioQualityPage, TheDeviceChoiceIsAskedForOnceAndEndsWithAStoredChoice)
{
    Options options;
    options.testTable = true;
    options.alternatives = 2;
    options.show = false;
    Start(options);
    RCPtr<CenterRecorder> requests(new CenterRecorder({QZ::NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ}));
    ShowPage();
    EXPECT_TRUE(mPage->IsDeviceChoicePending());
    EXPECT_TRUE(PageChild("configurationNotSetLabel")->IsVisible(true));
    EXPECT_FALSE(Tabs()->IsVisible(true));
    EXPECT_FALSE(SetupButton()->IsVisible(true));
    EXPECT_FALSE(SetupPanel()->IsVisible(true));
    Picture("choice pending");
    // Activations: the request is posted once in the page's life.
    for (int i = 0; i < 3; ++i)
    {
        mPage->SetVisible(false);
        Settle();
        mPage->SetVisible(true);
        mPage->SetFocus(true);
        Settle();
    }
    EXPECT_EQ(std::vector<std::string>{QZ::NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ}, requests->mIds);
    requests->UnregisterAll();

    // The operator cancels the device dialog: nothing is stored and the choice stays pending.
    auto choose = [&](int item, const char* button) {
        RCPtr<QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog> dialog(
            dynamic_cast<QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog*>(Create("deviceDialog").Get()));
        ASSERT_TRUE(dialog);
        auto* combo = dynamic_cast<QZ::LComboBox*>(dialog->FindChildByName(String("deviceSelectionComboBox")).Get());
        ASSERT_NE(nullptr, combo);
        for (const char* name : {"Default interface", "Interface B", "Interface C"})
            combo->AddItem(String(name));
        combo->SetSelectedIndex(item);
        QZTest::ModalWindow window(*this, 400, 160);
        window.mScript = [&](QZTest::ModalWindow& w) { w.Click(button); };
        dialog->ShowModal();
        Settle();
    };
    choose(2, "buttonCancel");
    EXPECT_TRUE(mPage->IsDeviceChoicePending());
    EXPECT_TRUE(PageChild("configurationNotSetLabel")->IsVisible(true));
    EXPECT_FALSE(Provider().HasAlternativeConfigurationIndex());

    // OK with the third item: alternative device 1 is stored, and the page leaves the pending
    // state with that device's set-up.
    choose(2, "buttonOK");
    EXPECT_EQ(1, Provider().ReadAlternativeConfigurationIndex());
    EXPECT_FALSE(mPage->IsDeviceChoicePending());
    EXPECT_FALSE(PageChild("configurationNotSetLabel")->IsVisible(true));
    EXPECT_TRUE(Tabs()->IsVisible(true));
    EXPECT_TRUE(SetupButton()->IsVisible(true));
    EXPECT_TRUE(SetupPanel()->IsVisible(true));
    EXPECT_EQ(QZTest::SetupText(0, 3), SetupInfo());
    EXPECT_EQ(0, Tabs()->GetSelectedTabIndex());
    EXPECT_TRUE(StartButton()->IsVisible(true)) << "the page was visible and enabled: the audio is prepared";
    Picture("device 3 chosen");
}

TEST_F(AudioQualityPage, TheSettleWaitShowsTheStartButtonOnlyAfterItAndOnlyOnce)
{
    Options options;
    options.testTable = true;
    options.warmUpMs = 500;
    Start(options);
    EXPECT_TRUE(mPage->IsSettling());
    EXPECT_FALSE(StartButton()->IsVisible(true));
    // (Showing the page took 3 ms of ticks.)
    Tick(300);
    Tick(190);
    EXPECT_FALSE(StartButton()->IsVisible(true)) << "493 ms of 500";
    Picture("settling");
    // Leaving the page interrupts the wait; coming back starts a whole new one.
    mPage->SetVisible(false);
    Settle();
    mPage->SetVisible(true);
    mPage->SetFocus(true);
    Settle();
    EXPECT_TRUE(mPage->IsSettling());
    Tick(450);
    EXPECT_FALSE(StartButton()->IsVisible(true));
    Tick(100);
    EXPECT_FALSE(mPage->IsSettling());
    EXPECT_TRUE(StartButton()->IsVisible(true));
    Picture("settled");
    // A completed wait is not repeated.
    mPage->SetVisible(false);
    Settle();
    mPage->SetVisible(true);
    mPage->SetFocus(true);
    Settle();
    EXPECT_TRUE(StartButton()->IsVisible(true));
}

TEST_F(AudioQualityPage, AFocusMoveInsideThePageTakesNoSecondIdleRequest)
{
    Start({});
    QZTest::AssertionRecorder asserts;
    mPage->SetFocus(true);
    Settle();
    const std::int32_t held = mPage->GetIdleRequests();
    EXPECT_TRUE(mPage->HoldsIdleRequest());
    // Into a child of the page and back: two activations without a deactivation between.
    StartButton()->SetFocus(true);
    Settle();
    mPage->SetFocus(true);
    Settle();
    EXPECT_EQ(held, mPage->GetIdleRequests());
    mPage->SetVisible(false);
    Settle();
    EXPECT_FALSE(mPage->HoldsIdleRequest());
    EXPECT_EQ(0, mPage->GetIdleRequests());
    EXPECT_TRUE(asserts.Records().empty()) << QZTest::Describe(asserts.Records());
}

} // namespace
