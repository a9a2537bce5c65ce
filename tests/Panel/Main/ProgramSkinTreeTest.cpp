// The program's own skin and string tables as the program uses them: loaded from the resource
// folder through the frame's readers, the look names registered as start-up registers them, the main
// control made by name under a real root window of the panel's size, with the simulated unit and
// the parameter model behind it. The whole tree is made without a " not registered." line and
// without an assertion, each page is where the device view looks for it, and the message box the
// audio quality page makes at run time is made from the skin and drawn offscreen.

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/UI/DeviceView.h"
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"
#include "QZFramework/Controls/TabControl.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "Simulation/Unit/UnitOperator.h"

#include "AssertionRecorder.h"
#include "ProgramTreeFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ProgramSkinTree {

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 800;

class ProgramSkinTreeTest : public QZTest::ProgramTreeTest
{
protected:
    ProgramSkinTreeTest()
        : QZTest::ProgramTreeTest(kPanelWidth, kPanelHeight)
    {
        mLoaded = mFactory->LoadResources(QZ::String(QZ_PROGRAM_RESOURCES), 9);
    }

    // A page of a tab view by the tab names from the device view down ("device/audioQualityTest").
    QZ::LControl* PageAt(const std::vector<std::string>& tabs) const
    {
        std::string path = "viewDevice";
        for (const std::string& tab : tabs)
            path += "/tabControl/pageHolder/" + tab;
        return Find(path).Get();
    }

    std::int32_t mLoaded = -1;
};

TEST_F(ProgramSkinTreeTest, TheMainControlsWholeTreeIsMadeWithoutAnUnknownClassOrAnAssertion)
{
    ASSERT_EQ(0, mLoaded);
    QZTest::AssertionRecorder asserts;
    const std::string trace = MakeMainControl();
    ASSERT_TRUE(mMain);

    EXPECT_EQ(std::string::npos, trace.find(" not registered.")) << trace;
    // The audio quality page reads the alternative device from the application's settings file,
    // which only the program's own application object keeps; the harness's has none.
    std::vector<QZTest::AssertionRecorder::Record> unexpected;
    for (const QZTest::AssertionRecorder::Record& record : asserts.Records())
        if (!(record.path == QZ::AQT2::ConfigurationProvider::kSourcePath &&
              record.line == QZ::AQT2::ConfigurationProvider::kReadIndexLine))
            unexpected.push_back(record);
    EXPECT_TRUE(unexpected.empty()) << QZTest::Describe(unexpected);

    // The pages where the device view and the main control look for them.
    ASSERT_TRUE(Find<QZ::LDeviceView>("viewDevice"));
    for (const char* group : {"ui", "device", "system", "diagnostic"})
        EXPECT_NE(nullptr, PageAt({group})) << group;
    EXPECT_TRUE(Find<QZ::LPanel>("viewStatus"));
    EXPECT_TRUE(Find<QZ::LControl>("shutdownPanel"));
    EXPECT_TRUE(Find<QZ::LControl>("followFingerTest"));
    EXPECT_TRUE(Find<QZ::LControl>("matchFingerTest"));
    EXPECT_TRUE(Find<QZ::LControl>("displayTest"));
    // The device view configures the routing page while it is hidden: it is not the page shown first.
    const QZ::RCPtr<QZ::LTabControl> diagnosticTabs =
        Find<QZ::LTabControl>("viewDevice/tabControl/pageHolder/diagnostic/tabControl");
    ASSERT_TRUE(diagnosticTabs);
    EXPECT_NE(PageAt({"diagnostic", "audioRoutingTest"}), diagnosticTabs->GetSelectedPage().Get());
    // The device view shows its "diagnostic" tab, which the skin hides.
    const QZ::RCPtr<QZ::LControl> diagnosticTab = Find("viewDevice/tabControl/buttonHolder/diagnostic");
    ASSERT_TRUE(diagnosticTab);
    EXPECT_TRUE(diagnosticTab->IsVisible());
}

TEST_F(ProgramSkinTreeTest, BothPlatterRotationLabelsPassAForwardTurnALittleOverTheDeviceViewsTravel)
{
    ASSERT_EQ(0, mLoaded);
    MakeMainControl();
    ASSERT_TRUE(mMain);
    // Each deck is a panel of the platters page holding its rotation label "pot" and its touch label.
    for (const char* deck : {"platterA", "platterB"})
    {
        SCOPED_TRACE(deck);
        const QZ::RCPtr<QZ::LAbsoluteControllerTestMultiLookLabel> rotation =
            Find<QZ::LAbsoluteControllerTestMultiLookLabel>(
                "viewDevice/tabControl/pageHolder/ui/tabControl/pageHolder/platterTest/" + std::string(deck) + "/pot");
        ASSERT_TRUE(rotation);
        EXPECT_EQ(1000, rotation->GetFullCircleTravel());
        // The platter's position as the unit sends it (coarse, then fine), judged as on its page.
        const QZSim::UnitControl* disc = QZSim::FindUnitControl(deck, "pot", QZSim::UnitControlKind::Platter);
        ASSERT_NE(nullptr, disc);
        rotation->SetEnableMidiInput(true);
        const auto position = [&](int value) {
            const unsigned char status = static_cast<unsigned char>(0xB0 | disc->channel);
            const unsigned char coarse[] = {status, static_cast<unsigned char>(disc->number),
                static_cast<unsigned char>(value / 128)};
            const unsigned char fine[] = {status, static_cast<unsigned char>(disc->number2),
                static_cast<unsigned char>(value % 128)};
            for (const unsigned char* bytes : {coarse, fine})
            {
                rotation->OnMidiMessageReceived(QZ::MidiMessage(bytes, 3), 0);
                mModel->Settle();
            }
        };
        position(100);
        ASSERT_TRUE(mModel->DrainUntil([&] { return rotation->GetTestResult() == 3; })) << "a move starts the test";
        position(100);
        position(1100);
        EXPECT_TRUE(rotation->IsForwardRotationPassed()) << "1100 forward completes the forward turn";
    }
}

TEST_F(ProgramSkinTreeTest, TheAudioQualityMessageBoxIsMadeAtRunTimeAndDrawnWithItsTexts)
{
    ASSERT_EQ(0, mLoaded);
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture capture;
    // As the audio quality page asks for it: by name, without a parent.
    const QZ::RCPtr<QZ::LControl> box = Create("audioQualityTestMessageBox");
    const std::string trace = capture.Stop();
    ASSERT_TRUE(dynamic_cast<QZ::AQT2::LAudioQualityTestMessageDialog*>(box.Get()));
    EXPECT_EQ(std::string::npos, trace.find(" not registered.")) << trace;
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());

    box->FindChildByName(QZ::String("captionLabel"))->SetText(QZ::String("Audio test not possible"));
    box->FindChildByName(QZ::String("messageLabel"))->SetText(QZ::String("The measuring interface is missing."));
    Show(box);
    const auto picture = Picture("message box");
    // The box's panel, its light caption on it and the close button's blue below.
    const std::uint32_t panel = PixelOf(picture, *box, 4, 4);
    EXPECT_EQ(0xFF2E343Du, panel);
    const QZ::LControl& caption = *box->FindChildByName(QZ::String("captionLabel"));
    int light = 0;
    for (int x = 0; x < 300; ++x)
        light += (PixelOf(picture, caption, x, 20) & 0xFFu) > 0xC0u ? 1 : 0;
    EXPECT_GT(light, 10) << "the caption is drawn";
    EXPECT_EQ(0xFF35598Cu, PixelOf(picture, *box->FindChildByName(QZ::String("closeButton")), 6, 6));
}

} // namespace ProgramSkinTree
