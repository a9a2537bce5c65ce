// The unit's routing page on the simulated unit: the combo boxes from the configuration, streaming
// while the page is active, the unit prepared around the active period (control-surface messages,
// multiplexer, gadget, in order), a touch on a node moving the tone, and the error shown when
// streaming cannot start.
#include "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "../../Engine/TestAppCommon/RoutingScan.h"
#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "RoutingPageFixture.h"
#include "StderrCapture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

namespace {

using QZ::LXQ36MultiDeviceAudioRoutingTestView;
using QZ::RCPtr;
using QZTest::CardChannel;

const std::string kUnit = QZSim::kUnitCardName;
const std::string kGadget = QZSim::kGadgetCardName;

QZSim::SimulatedUnitSettings PumpedUnit()
{
    QZSim::SimulatedUnitSettings settings;
    settings.midi.devices.resize(3); // the processors only: no loopback to wait for
    settings.audio.clock = QZSim::SimulatedAudioBench::Clock::Pumped;
    return settings;
}

class RoutingPage : public QZTest::ViewTest
{
protected:
    RoutingPage()
        : mUnit(QZSim::SimulatedUnit::SetUp(PumpedUnit()))
    {
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        mManager->ResolveRequiredPorts();
        mBoard.commands.AnswerEveryScript(0);
        Register<QZ::LControl>("Test.Main");
        Register<QZ::LRoutingMatrixPanel>("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel");
        Register<LXQ36MultiDeviceAudioRoutingTestView>("TestApp.Diagnostic.AudioRoutingTestView");
    }
    ~RoutingPage() override
    {
        QZ::ApplicationAccess::SetMidiManager(RCPtr<QZ::LMidiManager>());
        mManager = RCPtr<QZ::LMidiManager>();
    }

    // The page beside a button that takes the focus away, configured while hidden, then shown.
    void ShowPage(const QZ::MultiDeviceAudioRoutingTestConfiguration& configuration)
    {
        QZTest::SkinControl page = QZTest::RoutingPageSkin("TestApp.Diagnostic.AudioRoutingTestView", 480, 280);
        page.Place("IsVisible", "False");
        ASSERT_TRUE(ReadSkin({QZTest::Skin("Test.Main", "main", 0, 0, 480, 320,
                                           {page, QZTest::Skin("Framework.Button", "away", 4, 290, 80, 26).Looks("node")})
                                  .Looks("routingPage")},
                             QZTest::RoutingResources()))
            << SkinError();
        ASSERT_TRUE(Show("main"));
        mPage = Find<LXQ36MultiDeviceAudioRoutingTestView>("audioRoutingTest");
        ASSERT_TRUE(mPage);
        mPage->SetConfiguration(configuration);
        mPage->SetVisible(true);
    }
    void Enter() { Find<QZ::LControl>("audioRoutingTest/sampleRateComboBox")->SetFocus(); }
    void Leave() { Find<QZ::LControl>("away")->SetFocus(); }
    QZSim::SimulatedAudioBench& Bench() { return *mUnit->Audio(); }
    void Pump(int periods)
    {
        const RCPtr<QZ::LMultiDeviceAudioRoutingEngine> engine = mPage->GetEngine();
        ASSERT_TRUE(QZTest::PumpHandled(
            Bench(), periods, [&] { return Bench().GetDeliveredPeriods(kUnit) + Bench().GetDeliveredPeriods(kGadget); },
            [&] { return engine->GetProcessedPeriodCount(); }));
    }
    std::set<CardChannel> Arrivals()
    {
        return QZTest::ChannelsWithTone(Bench(), {{kUnit, 0}, {kUnit, 1}, {kGadget, 0}, {kGadget, 1}}, 1000.0, 44100.0,
                                        2048, 0.01);
    }

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    RCPtr<QZ::LMidiManager> mManager;
    QZTest::BoardFixture mBoard;
    RCPtr<LXQ36MultiDeviceAudioRoutingTestView> mPage;
};

std::string SelectedText(QZ::LComboBox& combo)
{
    const std::int32_t index = combo.GetSelectedIndex();
    return index >= 0 ? combo.GetItemText(index).GetCString() : "(none)";
}

TEST_F(RoutingPage, ActivationPreparesTheUnitInOrderAndLeavingUndoesIt)
{
    ShowPage(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration());
    mUnit->Midi().ClearReceived(QZSim::kControlSurfaceName);
    QZTest::StderrCapture trace;
    Enter();
    EXPECT_TRUE(Bench().IsRunning(kUnit));
    EXPECT_TRUE(Bench().IsRunning(kGadget));
    // Moving between the page's own children is no new active period: the gadget stays.
    Find<QZ::LControl>("audioRoutingTest/sineWaveLevelComboBox")->SetFocus();
    EXPECT_TRUE(mPage->IsGadgetEnabled());
    Leave();
    EXPECT_FALSE(Bench().IsRunning(kUnit));
    const std::string text = trace.Stop();

    // The control surface got the eleven messages, in order, once.
    std::vector<std::string> received;
    for (const QZSim::MidiBytes& message : mUnit->Midi().Received(QZSim::kControlSurfaceName))
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", message[0], message[1], message.size() > 2 ? message[2] : 0);
        received.push_back(hex);
    }
    EXPECT_EQ((std::vector<std::string>{"8F2800", "8F2900", "8F2A00", "8F2B00", "8F2C00", "8F2D00", "BF2000", "BF2100",
                                        "BF2200", "B00A00", "B10A00"}),
              received);
    // The board: multiplexer external, gadget, then on leaving the gadget removed and the
    // multiplexer back, each once.
    const std::vector<std::string> scripts = mBoard.commands.Scripts();
    std::vector<std::string> steps;
    for (const std::string& script : scripts)
        steps.push_back(script.find("vk20-usbmux-switch external") != std::string::npos ? "external"
                        : script.find("vk20-usbmux-switch internal") != std::string::npos ? "internal"
                        : script.find("mkdir -p usb_gadget/g1") != std::string::npos ? "gadget on"
                        : script.find("rmdir") != std::string::npos                     ? "gadget off"
                                                                                         : script);
    EXPECT_EQ((std::vector<std::string>{"external", "gadget on", "gadget off", "internal"}), steps);
    // The traces: the unit's form around the base's, in that order.
    const std::size_t xqOn = text.find("LXQ36MultiDeviceAudioRoutingTestView activates");
    const std::size_t baseOn = text.find("LMultiDeviceAudioRoutingTestView activates");
    const std::size_t baseOff = text.find("LMultiDeviceAudioRoutingTestView deactivates");
    const std::size_t xqOff = text.find("LXQ36MultiDeviceAudioRoutingTestView deactivates");
    ASSERT_NE(std::string::npos, xqOff);
    EXPECT_LT(xqOn, baseOn);
    EXPECT_LT(baseOn, baseOff);
    EXPECT_LT(baseOff, xqOff);
}

// The gadget's texts and USB ids come from "AppSettings.ini", with made-up defaults; the texts
// reach the script as quoted words.
TEST_F(RoutingPage, TheGadgetsIdentityComesFromTheSettings)
{
    QZTest::FixtureDir settings;
    ShowPage(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration());
    auto gadgetScript = [&] { // the last one that built the gadget
        std::string last;
        for (const std::string& script : mBoard.commands.Scripts())
            if (script.find("mkdir -p usb_gadget/g1") != std::string::npos)
                last = script;
        return last;
    };
    Enter();
    Leave();
    std::string script = gadgetScript();
    EXPECT_NE(std::string::npos, script.find("VID=32337")) << script; // 0x7E51
    EXPECT_NE(std::string::npos, script.find("PID=54")) << script;
    EXPECT_NE(std::string::npos, script.find("MANUFACTURER='QZ Test Instruments'")) << script;

    mApp->OpenIniFile(0, settings / "AppSettings.ini");
    QZ::IIniFileManager* manager = mApp->GetIniFileManager();
    manager->SetInt(mApp->GetIniFile(0), QZ::String("UAC2GadgetVendorID"), 4660);
    manager->SetString(mApp->GetIniFile(0), QZ::String("UAC2GadgetManufacturer"), QZ::String("Line 3; it's $HOME"));
    Enter();
    Leave();
    script = gadgetScript();
    EXPECT_NE(std::string::npos, script.find("VID=4660")) << script;
    EXPECT_NE(std::string::npos, script.find("MANUFACTURER='Line 3; it'\\''s $HOME'")) << script;
}

TEST_F(RoutingPage, ATouchOnANodeMovesTheTone)
{
    ShowPage(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration());
    EXPECT_EQ("44100", SelectedText(*Find<QZ::LComboBox>("audioRoutingTest/sampleRateComboBox")));
    EXPECT_EQ("1000", SelectedText(*Find<QZ::LComboBox>("audioRoutingTest/sineWaveFrequencyComboBox")));
    EXPECT_EQ("0", SelectedText(*Find<QZ::LComboBox>("audioRoutingTest/sineWaveLevelComboBox")));
    Enter();
    const RCPtr<QZ::LRoutingMatrixPanel> panel = mPage->GetRoutingPanel();
    Click(*panel->GetNodeButton(0, 2)); // the generator to the unit's output 2
    Pump(48);
    EXPECT_EQ((std::set<CardChannel>{{kUnit, 0}}), Arrivals());
    Picture("generator to unit output 2");
    Click(*panel->GetNodeButton(0, 2));
    Click(*panel->GetNodeButton(0, 4)); // ... to the gadget's output 0
    Pump(48);
    EXPECT_EQ((std::set<CardChannel>{{kGadget, 0}}), Arrivals());
    Leave();
}

// A default that matches no entry leaves the combo box without a selection; a device that is not
// there disables the matrix and shows the error until a later activation succeeds.
TEST_F(RoutingPage, StreamingThatCannotStartDisablesTheMatrix)
{
    QZ::MultiDeviceAudioRoutingTestConfiguration configuration = QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration();
    configuration.defaultSineWaveFrequency = 1000.0 + 1e-12;
    configuration.devices[2].name = QZ::String("NoSuchCard.*");
    ShowPage(configuration);
    EXPECT_EQ("(none)", SelectedText(*Find<QZ::LComboBox>("audioRoutingTest/sineWaveFrequencyComboBox")));
    Enter();
    EXPECT_FALSE(mPage->GetRoutingPanel()->IsEnabled(false));
    auto error = Find<QZ::LLabel>("audioRoutingTest/errorLabel");
    EXPECT_TRUE(error->IsVisible(false));
    EXPECT_EQ(std::string("Something went wrong, audio streaming initialization was not successful."),
              error->GetText().GetCString());
    const auto picture = Picture("streaming failed");
    const QZ::RectT<double> r = error->GetAbsoluteRect();
    EXPECT_EQ(QZTest::kErrorFill, Pixel(picture, static_cast<int>(r.x) + 2, static_cast<int>(r.y) + 2));
    Leave();

    // The configuration cannot change while the page is shown.
    {
        QZTest::AssertionRecorder asserts;
        mPage->SetConfiguration(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration());
        EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView", 90));
    }
    mPage->SetVisible(false);
    mPage->SetConfiguration(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration());
    mPage->SetVisible(true);
    Enter();
    EXPECT_TRUE(mPage->GetRoutingPanel()->IsEnabled(false));
    EXPECT_FALSE(error->IsVisible(false));
    Leave();
}

} // namespace
