// The program's look table against the list of look names and the class each one must make, typed
// here from the product's list (not read back from the table): every name reaches the creator of
// its class, a repeated name keeps its first class, a name differing only in letter case falls back
// to a plain panel, and the frame's own keys are left as the frame registered them.

#include "Panel/Main/LookRegistry.h"

#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/ProgressBar.h"

#include "AssertionRecorder.h"
#include "LookNames.h"
#include "StderrCapture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

using LookNames::CreatorOf;
using LookNames::ExpectedLook;
using LookNames::ExpectedLooks;
using LookNames::kLookNameCount;
using LookNames::kPlainPanelNameCount;
using LookNames::kRegistrationCount;
using QZ::ControlCreator;

// The frame's classes registered as at start-up, then the look table.
class LookRegistryTest : public QZTest::ViewTest
{
protected:
    LookRegistryTest() { LookRegistry::RegisterLooks(*mFactory); }

    // The skin's top-level control of that name in the window, made as the program makes its main
    // control (the factory reports unregistered keys met in its tree at the end).
    QZ::RCPtr<QZ::LControl> ShowAsProgram(const char* name)
    {
        if (mRoot->SetRootControlByName(QZ::String(name)) != 0)
            return QZ::RCPtr<QZ::LControl>();
        mTops.push_back(QZ::RCPtr<QZ::LControl>(RootControl()));
        return mTops.back();
    }

    ControlCreator Registered(const char* key)
    {
        ControlCreator creator = nullptr;
        return mFactory->FindCreator(QZ::String(key), creator) == 0 ? creator : nullptr;
    }
};

TEST_F(LookRegistryTest, EveryLookNameMakesItsClass)
{
    const std::vector<ExpectedLook> looks = ExpectedLooks();
    ASSERT_EQ(kLookNameCount, looks.size());
    std::set<std::string> distinct;
    std::size_t panels = 0;
    std::size_t waiting = 0;
    for (const ExpectedLook& look : looks) {
        SCOPED_TRACE(look.lookName);
        distinct.insert(look.lookName);
        if (look.waitingFor != nullptr) {
            ++waiting;
            continue;
        }
        panels += look.creator == CreatorOf<QZ::LPanel>() ? 1 : 0;
        EXPECT_EQ(look.creator, Registered(look.lookName));
    }
    EXPECT_EQ(kLookNameCount, distinct.size());
    EXPECT_EQ(kPlainPanelNameCount, panels);
    // Nothing outside the list is registered, and the registrations come in their order.
    for (std::size_t i = 0; i < LookRegistry::kLookRegistrationCount; ++i)
        EXPECT_EQ(1u, distinct.count(LookRegistry::kLookRegistrations[i].lookName))
            << LookRegistry::kLookRegistrations[i].lookName;
    EXPECT_EQ(kRegistrationCount, LookRegistry::kLookRegistrationCount + waiting);
    EXPECT_STREQ("TestApp.MultiStateLabel.TestLabel", LookRegistry::kLookRegistrations[0].lookName);
    EXPECT_STREQ("TestApp.System.FanTestView",
                 LookRegistry::kLookRegistrations[LookRegistry::kLookRegistrationCount - 1].lookName);
}

TEST_F(LookRegistryTest, ARepeatedNameKeepsItsFirstClass)
{
    const ControlCreator first = CreatorOf<QZ::LMidiCommunicatingTestModuleMultiLookLabel>();
    ASSERT_EQ(first, Registered("TestApp.HardwareControl.LED.Single"));
    EXPECT_EQ(0, mFactory->RegisterCreator(QZ::String("TestApp.HardwareControl.LED.Single"),
                                           CreatorOf<QZ::LMultiLookLabel>()));
    EXPECT_EQ(first, Registered("TestApp.HardwareControl.LED.Single"));
}

TEST_F(LookRegistryTest, PlainPanelsAndTheFramesProgressBarAreMadeFromTheSkin)
{
    // The lower-case name is a look; the same name with a capital T is nobody's and falls back to a
    // panel with a trace line; the progress bar's overlay is a look making a panel beside the
    // frame's own progress bar.
    ASSERT_TRUE(ReadSkin({QZTest::Skin("Framework.Panel", "main", 0, 0, 480, 320,
                                       {QZTest::Skin("TestApp.HardwareControl.topLeftLEDGroup", "lower", 0, 0, 40, 40),
                                        QZTest::Skin("TestApp.HardwareControl.TopLeftLEDGroup", "upper", 40, 0, 40, 40),
                                        QZTest::Skin("Framework.ProgressBar", "bar", 0, 40, 200, 20),
                                        QZTest::Skin("Framework.ProgressBar.ActiveOverlay", "overlay", 0, 60, 200, 20)})
                              .Looks("grey")},
                         QZTest::SolidLookList("grey", {{0xFF808080u}})))
        << SkinError();
    QZTest::StderrCapture capture;
    QZTest::AssertionRecorder asserts;
    ASSERT_TRUE(ShowAsProgram("main"));
    const std::string trace = capture.Stop();

    auto exactlyPanel = [](const QZ::RCPtr<QZ::LControl>& control) {
        if (!control)
            return false;
        const QZ::LControl& found = *control;
        return typeid(found) == typeid(QZ::LPanel);
    };
    EXPECT_TRUE(exactlyPanel(Find("lower")));
    EXPECT_TRUE(exactlyPanel(Find("upper")));
    EXPECT_TRUE(exactlyPanel(Find("overlay")));
    EXPECT_TRUE(Find<QZ::LProgressBar>("bar"));
    EXPECT_NE(std::string::npos, trace.find("TestApp.HardwareControl.TopLeftLEDGroup not registered.\n")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("topLeftLEDGroup not registered")) << trace;
    // The miss is reported once more when the top-level control is finished.
    EXPECT_TRUE(asserts.Fired(QZ::ControlFactoryTexts::kSourcePath, QZ::ControlFactoryTexts::kLineUnregisteredInTree))
        << QZTest::Describe(asserts.Records());
}

TEST_F(LookRegistryTest, TheFramesKeysKeepTheFramesCreators)
{
    // A factory with only the frame's classes, as before the look table.
    QZTest::ViewHarness frameOnly;
    const std::vector<const char*> frameKeys = {
        "Framework.Button", "Framework.OverlayButton", "Framework.ListBox", "Framework.listboxNoScroll",
        "Framework.ListBoxItem", "Framework.CheckedListBox", "Framework.CheckedListBoxItem",
        "Framework.ListBoxWithIcons", "Framework.listbox2ColumnSortable", "Framework.ScrollBar",
        "Framework.ScrollChannel", "Framework.ComboBox", "Framework.ComboTextBox", "Framework.CheckedComboBox",
        "Framework.ComboBoxWithIcons", "Framework.ComboSlider", "Framework.ComboSlider.DropDownPanel",
        "Framework.Slider", "Framework.Knob", "Framework.TabControl", "Framework.Label", "Framework.TextBox",
        "Framework.NumericUpDown", "Framework.Panel", "Framework.ToolTip", "Framework.PopupMenu",
        "Framework.MenuItem", "Framework.ComboMenu", "Framework.MainMenu", "Framework.FileDropper",
        "Framework.StatusBar", "Framework.SplitterH", "Framework.SplitterV", "Framework.LevelMeter",
        "Framework.ProgressBar", "Framework.TreeView", "Framework.TreeViewItem", "Framework.Dropper",
        "Framework.CenteredSlider", "Framework.CenteredSliderBounds"};
    ASSERT_EQ(40u, frameKeys.size());
    for (const char* key : frameKeys) {
        ControlCreator before = nullptr;
        ASSERT_EQ(0, frameOnly.mFactory->FindCreator(QZ::String(key), before)) << key;
        EXPECT_EQ(before, Registered(key)) << key;
    }
    // The creators the look table shares with the frame are the frame's.
    EXPECT_EQ(Registered("Framework.Panel"), Registered("TestApp.AudioTestMonitor"));
    EXPECT_EQ(Registered("Framework.Label"),
              Registered("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView.ControlsLabel"));
    EXPECT_EQ(Registered("Framework.TabControl"), Registered("TestApp.DiagnosticPage.TabControl"));
}

} // namespace
