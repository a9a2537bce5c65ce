// The single-device routing view on the simulated routing interface (pumped): the combo boxes from
// the default configuration, streaming while the view is shown, a sample rate that restarts it, a
// frequency or level that changes only itself, a touch on a node that moves the tone (measured on
// what the interface captured through its loops), masks of another size refused, and the road of
// the device choice where alternative devices exist.
#include "Panel/UI/TestAppCommon/AudioRoutingTestView.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"
#include "../../Engine/TestAppCommon/RoutingScan.h"
#include "FixtureDir.h"
#include "RoutingPageFixture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using QZ::LAudioRoutingTestView;
using QZ::RCPtr;
using QZ::String;

// The simulated routing interface: every pump, running check and tone search in this fixture reads
// this card's delivered periods and its capture channels.
const char* const kRoutingCard = QZSim::kRoutingInterfaceName;
// The tone the capture is searched for; it matches the "1000" item the routing test picks in the
// frequency combo box, so changing one needs the other.
constexpr double kRoutingTone = 1000.0;

// Builds the view's skin: three combo boxes along the top, the routing panel below them, and the
// configurationNotSetLabel that starts hidden. The fixture passes `rows` as "9" for the main tree
// and "8" for mainEightRows, whose masks the engine refuses.
QZTest::SkinControl SingleRoutingPage(const std::string& name, const char* rows)
{
    // The child names must match what the tests look up with FindChildByName, and the routing
    // panel is found through GetRoutingPanel.
    return QZTest::Skin("TestApp.Test.AudioRoutingTestView", name, 0, 0, 480, 300,
                        {QZTest::ComboSkin("sampleRateComboBox", 4, 4), QZTest::ComboSkin("sineWaveFrequencyComboBox", 118, 4),
                         QZTest::ComboSkin("sineWaveLevelComboBox", 232, 4),
                         QZTest::Skin("Framework.Panel", "audioRoutingPanel", 4, 32, 300, 260,
                                      {QZTest::RoutingPanelSkin(0, 0, 300, 260, rows, "4")})
                             .Looks("clear"),
                         QZTest::Skin("Framework.Label", "configurationNotSetLabel", 310, 40, 160, 40)
                             .Looks("error")
                             .Place("IsVisible", "False")})
        .Looks("routingPage");
}

// Records the ids given on the "application" center.
class RoutingRequestRecorder : public QZ::LNotificationClient
{
public:
    // Only the dialog-request id is registered below, so the size of mIds counts how often the
    // view asked for the device dialog.
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.emplace_back(notification->GetId());
        return 0;
    }
    std::vector<std::string> mIds;
};

// Members are built in declaration order, so mDir must stay declared before mScope, which is
// constructed from it.
class AudioRoutingViewTest : public QZTest::ViewTest
{
protected:
    // The pumped clock means audio periods move only when Pump drives the bench. Both classes are
    // registered before ReadSkin so the skin can create them, and each test checks mSkinRead
    // first.
    AudioRoutingViewTest()
        : mScope(std::make_unique<QZTest::ProviderScope>(mDir))
        , mBench(QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped))
    {
        Register<QZ::LRoutingMatrixPanel>("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel");
        Register<LAudioRoutingTestView>("TestApp.Test.AudioRoutingTestView");
        mSkinRead = ReadSkin({QZTest::Skin("Framework.Panel", "main", 0, 0, 480, 320,
                                           {SingleRoutingPage("routingView", "9")})
                                  .Looks("routingPage"),
                              QZTest::Skin("Framework.Panel", "mainEightRows", 0, 0, 480, 320,
                                           {SingleRoutingPage("routingView", "8")})
                                  .Looks("routingPage")},
                             QZTest::RoutingResources());
        // The recorder listens on the application center, the same center that Drain delivers and
        // CloseDeviceDialog posts to.
        mRequests = RCPtr<RoutingRequestRecorder>(new RoutingRequestRecorder());
        mRequests->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(Center().Get()),
                                           QZ::NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ);
    }
    // The recorder is unregistered first, so nothing reaches it during teardown; streaming is
    // stopped before the last reference to the view is dropped.
    ~AudioRoutingViewTest() override
    {
        mRequests->UnregisterAll();
        if (mView)
            mView->StopStreaming();
        mView = RCPtr<LAudioRoutingTestView>();
    }

    static RCPtr<QZ::LNotificationCenter> Center() { return QZ::ApplicationAccess::GetApplicationNotificationCenter(); }
    static void Drain() { Center()->DeliverQueuedNotifications(false); }

    // Drain runs after Find so that notifications posted while the tree is shown, such as the
    // dialog request, are delivered before the test checks anything.
    RCPtr<LAudioRoutingTestView> ShowView(const char* tree = "main")
    {
        Show(tree);
        mView = Find<LAudioRoutingTestView>("routingView");
        Drain();
        return mView;
    }
    // Precondition: `name` must be a combo box child of the view. The cast result is dereferenced
    // without a check.
    QZ::LComboBox& Combo(const char* name) { return *dynamic_cast<QZ::LComboBox*>(mView->FindChildByName(String(name)).Get()); }
    // Returns the item texts in index order. The result is empty for a combo box with no items, as
    // after the empty alternative configuration.
    std::vector<std::string> Items(const char* name)
    {
        std::vector<std::string> items;
        for (std::int32_t i = 0; i < Combo(name).GetItemCount(); ++i)
            items.emplace_back(Combo(name).GetItemText(i).GetCString());
        return items;
    }
    // Gives "(none)" when nothing is selected (a negative index).
    std::string Selected(const char* name)
    {
        const std::int32_t index = Combo(name).GetSelectedIndex();
        return index >= 0 ? Combo(name).GetItemText(index).GetCString() : "(none)";
    }
    // Selects the item of that text, as the combo box's list does.
    void Choose(const char* name, const std::string& text)
    {
        // If the text appears twice, the last match ends up selected; if the text is absent, the
        // selection is left as it was.
        const std::vector<std::string> items = Items(name);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text)
                Combo(name).SetSelectedIndex(static_cast<std::int32_t>(i));
    }
    // Needs a running test: a null test fails the ASSERT, which returns only from this helper.
    // PumpHandled is given the card's delivered-period count and the test's processed-period count
    // to compare while advancing the bench by `periods`.
    void Pump(int periods)
    {
        const RCPtr<QZ::LAudioRoutingTest> test = mView->GetEngine()->GetTest();
        ASSERT_TRUE(test);
        ASSERT_TRUE(QZTest::PumpHandled(
            *mBench, periods, [&] { return mBench->GetDeliveredPeriods(kRoutingCard); },
            [&] { return test->GetProcessedPeriodCount(); }));
    }
    // The capture channels whose loop carries the tone (output c is looped into capture c).
    std::set<int> TonesAt(double sampleRate)
    {
        // The bench is pumped before measuring so the capture holds audio produced under the
        // routing just set.
        Pump(24);
        std::vector<QZTest::CardChannel> all;
        // All eight capture channels are searched, not only the routed one, so a tone heard on any
        // other channel makes the set larger than expected.
        for (int c = 0; c < 8; ++c)
            all.emplace_back(kRoutingCard, c);
        std::set<int> channels;
        for (const QZTest::CardChannel& found :
             QZTest::ChannelsWithTone(*mBench, all, kRoutingTone, sampleRate, 4096, 0.01))
            channels.insert(found.second);
        return channels;
    }
    // Copies the engine's input routing matrix. With the nine-row main tree it has nine entries,
    // one per row.
    std::vector<unsigned long long> EngineMasks()
    {
        QZ::Array<unsigned long long> masks;
        mView->GetEngine()->GetInputRoutingMatrix(masks);
        std::vector<unsigned long long> out;
        for (std::uint32_t i = 0; i < masks.GetCount(); ++i)
            out.push_back(masks.GetAt(i));
        return out;
    }
    // Posts the device dialog's closing as the dialog does, and delivers it.
    void CloseDeviceDialog(std::int32_t result, std::int32_t selected)
    {
        // Result 2 with selection 0 is used as the cancel, and result 1 with selection 1 as the
        // confirm.
        RCPtr<QZ::AQT2::LSelectExternalDeviceDialogClosedNotification> payload(
            new QZ::AQT2::LSelectExternalDeviceDialogClosedNotification(result, selected));
        Center()->PostNotification(QZ::LNotification::Create(QZ::NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED,
                                                             RCPtr<QZ::LRefCountedObject>(payload.Get())));
        Drain();
    }
    // Copies the standard device table and appends `count` copies of its configuration list as
    // alternative devices before resetting the provider. It must run before ShowView so the view
    // sees the alternatives.
    void UseAlternativeDevices(int count)
    {
        QZ::AQT2::ConfigurationProvider::DeviceTable table = QZ::AQT2::ConfigurationProvider::XQ36DeviceTable();
        for (int i = 0; i < count; ++i)
            table.alternativeDevices.push_back(table.configurations);
        QZ::AQT2::ConfigurationProvider::ResetInstance(table);
    }

    QZTest::FixtureDir mDir;
    std::unique_ptr<QZTest::ProviderScope> mScope;
    std::shared_ptr<QZSim::SimulatedAudioBench> mBench;
    bool mSkinRead = false;
    RCPtr<RoutingRequestRecorder> mRequests;
    RCPtr<LAudioRoutingTestView> mView;
};

TEST_F(AudioRoutingViewTest, ShownItStreamsTheDefaultConfigurationsFirstItems)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowView());
    EXPECT_EQ((std::vector<std::string>{"44100", "48000", "88200", "96000"}), Items("sampleRateComboBox"));
    EXPECT_EQ((std::vector<std::string>{"20", "50", "100", "200", "500", "1000", "2000", "5000", "10000", "20000"}),
              Items("sineWaveFrequencyComboBox"));
    EXPECT_EQ((std::vector<std::string>{"0", "-3", "-6", "-12", "-18", "-24", "-36", "-48", "-200"}),
              Items("sineWaveLevelComboBox"));
    EXPECT_EQ("44100", Selected("sampleRateComboBox"));
    EXPECT_EQ("20", Selected("sineWaveFrequencyComboBox"));
    EXPECT_EQ("0", Selected("sineWaveLevelComboBox"));
    ASSERT_TRUE(mView->GetEngine()->GetTest()) << "streaming started when shown";
    EXPECT_TRUE(mBench->IsRunning(kRoutingCard));
    double value = -1;
    EXPECT_EQ(0, mView->GetEngine()->GetSineWaveFrequency(value));
    EXPECT_EQ(20.0, value);
    EXPECT_EQ(0, mView->GetEngine()->GetSineWaveLevel(value));
    EXPECT_EQ(0.0, value);
    // Nine zero masks: no node is set when the view first appears.
    EXPECT_EQ(std::vector<unsigned long long>(9, 0), EngineMasks());
    EXPECT_TRUE(mRequests->mIds.empty()) << "no alternative device: no dialog";
    Picture("shown");

    // Visibility drives streaming: hiding drops the test object and stops the card, and showing
    // starts the card again.
    mView->SetVisible(false);
    EXPECT_FALSE(mView->GetEngine()->GetTest());
    EXPECT_FALSE(mBench->IsRunning(kRoutingCard));
    mView->SetVisible(true);
    EXPECT_TRUE(mBench->IsRunning(kRoutingCard));
}

// A touch on node (0, c) sends the generator to output c, heard on capture c through its loop; a
// rate restarts streaming with everything re-applied; a frequency or a level changes only itself.
TEST_F(AudioRoutingViewTest, TouchesRouteTheToneAndTheCombosSetTheStream)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowView());
    // Kept so later checks can tell an in-place change from a restart by comparing pointers.
    const RCPtr<QZ::LAudioRoutingTest> first = mView->GetEngine()->GetTest();
    Choose("sineWaveFrequencyComboBox", "1000");
    Choose("sineWaveLevelComboBox", "-6");
    EXPECT_EQ(first.Get(), mView->GetEngine()->GetTest().Get()) << "no restart for a frequency or a level";
    double value = 0;
    mView->GetEngine()->GetSineWaveLevel(value);
    EXPECT_EQ(-6.0, value);
    // The generator runs at 1 kHz, but nothing is routed yet, so no capture channel may carry the
    // tone.
    EXPECT_EQ(std::set<int>{}, TonesAt(44100.0));
    const RCPtr<QZ::LRoutingMatrixPanel> panel = mView->GetRoutingPanel();
    for (std::uint32_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        // A click toggles the node. The second click below clears it, so each round starts from
        // all-zero masks.
        Click(*panel->GetNodeButton(0, c));
        std::vector<unsigned long long> masks(9, 0);
        // Row 0 takes bit c; for c = 3 the expected mask is 0x8, and every other entry stays 0.
        masks[0] = 1ull << c;
        EXPECT_EQ(masks, EngineMasks()) << "sent at once";
        EXPECT_EQ(std::set<int>{static_cast<int>(c)}, TonesAt(44100.0));
        Click(*panel->GetNodeButton(0, c));
    }
    // Output 2 is left routed so the rate change below can show that the routing is kept.
    Click(*panel->GetNodeButton(0, 2));
    Picture("generator to output 2");

    // A rate change replaces the test object. Frequency, level and routing must all be applied
    // again, and the tone is then searched for at 48000 Hz.
    Choose("sampleRateComboBox", "48000");
    ASSERT_TRUE(mView->GetEngine()->GetTest());
    EXPECT_NE(first.Get(), mView->GetEngine()->GetTest().Get()) << "a new stream";
    mView->GetEngine()->GetSineWaveFrequency(value);
    EXPECT_EQ(1000.0, value);
    mView->GetEngine()->GetSineWaveLevel(value);
    EXPECT_EQ(-6.0, value);
    EXPECT_EQ(std::set<int>{2}, TonesAt(48000.0)) << "a 1 kHz tone at 48000 Hz, on the routing kept";
}

TEST_F(AudioRoutingViewTest, MasksOfAnotherRowCountAreRefused)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowView("mainEightRows"));
    ASSERT_TRUE(mView->GetEngine()->GetTest());
    // With eight panel rows against the engine's nine masks, the apply is refused; the engine
    // keeps its zero masks while the clicked node still shows as set.
    EXPECT_EQ(QZ::kResultInvalidArgument, mView->ApplyRoutingMatrix());
    Click(*mView->GetRoutingPanel()->GetNodeButton(0, 1));
    EXPECT_EQ(std::vector<unsigned long long>(9, 0), EngineMasks()) << "the engine kept its masks";
    EXPECT_TRUE(mView->GetRoutingPanel()->GetNodeButton(0, 1)->GetValue() != 0.0) << "the panel shows the touch";
}

// Alternative devices and no stored choice: the controls give way to the notice and the dialog is
// asked for once; a confirmed choice refills the combo boxes (the alternative configuration is
// empty, so nothing streams), a cancelled dialog without a choice stops streaming.
TEST_F(AudioRoutingViewTest, TheDeviceChoiceRoad)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    // Must come before ShowView, because the view decides on the alternatives when it is shown.
    UseAlternativeDevices(2);
    ASSERT_TRUE(ShowView());
    auto shown = [&](const char* name) { return mView->FindChildByName(String(name))->IsVisible(true); };
    EXPECT_FALSE(shown("sampleRateComboBox"));
    EXPECT_FALSE(shown("sineWaveLevelComboBox"));
    EXPECT_FALSE(mView->GetRoutingPanel()->IsVisible(true));
    EXPECT_TRUE(shown("configurationNotSetLabel"));
    EXPECT_FALSE(mView->GetEngine()->GetTest());
    // Three hide and show cycles still leave exactly one dialog request.
    for (int i = 0; i < 3; ++i)
    {
        mView->SetVisible(false);
        mView->SetVisible(true);
        Drain();
    }
    EXPECT_EQ(std::vector<std::string>{QZ::NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ}, mRequests->mIds);
    Picture("choice pending");

    // Cancelled while no choice is stored: nothing streams and the notice stays.
    CloseDeviceDialog(2, 0);
    EXPECT_FALSE(mView->GetEngine()->GetTest()) << "cancelled without a choice: nothing streams";
    EXPECT_TRUE(shown("configurationNotSetLabel"));

    // The dialog stores the choice, then tells: the combo boxes take the (empty) alternative lists.
    QZ::AQT2::ConfigurationProvider::GetInstance().SelectAlternativeDevice(0);
    // The choice is stored in the provider before the close is posted, in the same order the
    // dialog uses.
    CloseDeviceDialog(1, 1);
    EXPECT_TRUE(shown("sampleRateComboBox"));
    EXPECT_TRUE(mView->GetRoutingPanel()->IsVisible(true));
    EXPECT_FALSE(shown("configurationNotSetLabel"));
    EXPECT_TRUE(Items("sampleRateComboBox").empty());
    EXPECT_TRUE(Items("sineWaveFrequencyComboBox").empty());
    // Every simulated card is checked, not only the routing interface.
    for (const QZSim::SimulatedCardSpec& card : QZSim::SimulatedAudioBench::Cards())
        EXPECT_FALSE(mBench->IsRunning(card.name)) << "an empty configuration cannot stream: " << card.name;
    EXPECT_EQ(1u, mRequests->mIds.size());
}

} // namespace
