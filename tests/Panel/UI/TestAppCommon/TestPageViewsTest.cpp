// The device-tests, system-tests and UI-tests pages: every accessor answers the view on its tab,
// the system page's result leaves the serial-number page out, and, bound into the parameter model
// under the main control, every view sits at its id with its page above it; one control pressed on
// the unit reaches the switches tab, the UI page's result and its tab button.
#include "Panel/UI/TestAppCommon/TestPageViews.h"

#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"
#include "Panel/UI/TestAppCommon/SerialTestView.h"
#include "Simulation/Unit/UnitOperator.h"

#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"
#include "SerialPageSkin.h"
#include "StderrCapture.h"
#include "TestPagesFixture.h"
#include "UnitViewFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZTest::PageTabIds;
using QZTest::TestPageIds;
using QZTest::TestPageTable;

constexpr const char* kPagesSource = "Panel/UI/TestAppCommon/TabControlTestModuleView";

const TestPageIds& PageIds(const char* classKey)
{
    for (const TestPageIds& page : TestPageTable())
        if (std::string(page.classKey) == classKey)
            return page;
    return TestPageTable().front();
}

// Every accessor of the three pages, by tab name, as the module it answers.
using Accessor = std::function<const LParameterizedModule*(QZ::LTabControlTestModuleView&)>;

const std::map<std::string, Accessor>& Accessors()
{
    static const std::map<std::string, Accessor> accessors = {
        {"switchTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetSwitchesTest().Get(); }},
        {"encoderTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetEncodersTest().Get(); }},
        {"potTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetPotsTest().Get(); }},
        {"padTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetPadsTest().Get(); }},
        {"touchTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetTouchTest().Get(); }},
        {"ledTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetLEDTest().Get(); }},
        {"displayTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetDisplayTest().Get(); }},
        {"ctpTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetCTPTest().Get(); }},
        {"wheelDisplayTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetWheelDisplayTest().Get(); }},
        {"platterTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LUITestsView&>(v).GetPlattersTest().Get(); }},
        {"ioTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LDeviceTestsView&>(v).GetIOTests().Get(); }},
        {"usbbTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LDeviceTestsView&>(v).GetUSBBTest().Get(); }},
        {"mediaTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LDeviceTestsView&>(v).GetMediaTests().Get(); }},
        {"audioQualityTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LDeviceTestsView&>(v).GetAudioQualityTest2().Get(); }},
        {"memoryTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetMemoryTest().Get(); }},
        {"rtcTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetRTCTest().Get(); }},
        {"supercapTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetSuperCapTest().Get(); }},
        {"fanTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetFanTest().Get(); }},
        {"versionTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetVersionTest().Get(); }},
        {"macTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetMACTest().Get(); }},
        {"serialTest", [](QZ::LTabControlTestModuleView& v) -> const LParameterizedModule* { return dynamic_cast<QZ::LSystemTestsView&>(v).GetSerialTest().Get(); }},
    };
    return accessors;
}

// The three pages with stand-in tabs, without a model: the tests set the tabs' results.
class TestPages : public QZTest::ViewTest
{
protected:
    TestPages()
        : QZTest::ViewTest(QZTest::kPagesWidth, QZTest::kPagesHeight)
    {
        QZTest::RegisterTestPages(*this);
        Register<QZ::LControl>("Test.PagesMain");
        Register<QZTest::ScriptedPage>("Test.Page");
    }
    // Shows the device view with the pages; `extra` adds further top-level trees to the skin.
    void ShowPages(std::vector<QZTest::SkinControl> extra = {})
    {
        extra.insert(extra.begin(), QZTest::Skin("Test.PagesMain", "pagesMain", 0, 0, QZTest::kPagesWidth,
                                                 QZTest::kPagesHeight, {QZTest::PagesDeviceSkin()})
                                        .Looks("main"));
        ASSERT_TRUE(ReadSkin(extra, QZTest::TabViewResources())) << SkinError();
        ASSERT_TRUE(Show("pagesMain"));
    }
    RCPtr<QZ::LTabControlTestModuleView> PageView(const TestPageIds& page)
    {
        return Find<QZ::LTabControlTestModuleView>(QZTest::PagePath(page));
    }
    RCPtr<QZTest::ScriptedPage> Tab(const TestPageIds& page, const std::string& tab)
    {
        return Find<QZTest::ScriptedPage>(QZTest::TabPath(page, tab));
    }
    // Sets the tabs' results without a word, in the table's order, and shows them on the buttons.
    void SetResults(const TestPageIds& page, const std::vector<int>& results)
    {
        for (std::size_t i = 0; i < results.size(); ++i)
            Tab(page, page.tabs[i].tab)->SetQuietly(results[i]);
        PageView(page)->UpdateTabButtons();
    }
};

TEST_F(TestPages, EveryAccessorAnswersTheViewOnItsTab)
{
    ShowPages();
    QZTest::AssertionRecorder asserts;
    std::size_t answered = 0;
    for (const TestPageIds& page : TestPageTable())
    {
        const RCPtr<QZ::LTabControlTestModuleView> view = PageView(page);
        ASSERT_TRUE(view) << page.classKey;
        for (const PageTabIds& tab : page.tabs)
        {
            const auto* expected = dynamic_cast<const LParameterizedModule*>(Tab(page, tab.tab).Get());
            ASSERT_NE(nullptr, expected) << tab.tab;
            EXPECT_EQ(expected, Accessors().at(tab.tab)(*view)) << tab.tab;
            ++answered;
        }
        EXPECT_EQ(static_cast<std::uint32_t>(page.tabs.size()), view->GetChildTestModuleList().GetCount())
            << "every tab is a child module of its page";
    }
    EXPECT_EQ(Accessors().size(), answered) << "every accessor has its tab";
    EXPECT_TRUE(asserts.Records().empty()) << QZTest::Describe(asserts.Records());

    // The const twins answer the same.
    const auto& system = dynamic_cast<const ISystemTests&>(*PageView(PageIds("TestApp.SystemTestPage")));
    EXPECT_EQ(dynamic_cast<const LParameterizedModule*>(Tab(PageIds("TestApp.SystemTestPage"), "serialTest").Get()),
              system.GetSerialTest().Get());
    Picture("pages");
}

// A skin without a tab, or with another kind of view on it: the accessor answers nothing and says
// why.
TEST_F(TestPages, AMissingOrWrongTabIsAnEmptyAnswer)
{
    const TestPageIds& system = PageIds("TestApp.SystemTestPage");
    ShowPages({QZTest::TestPageSkin(system, "withoutMAC", 640, 400, {}, "macTest"),
               QZTest::TestPageSkin(system, "plainFan", 640, 400,
                                    {{"fanTest", QZTest::Skin("Test.Page", "fanTest", 0, 0, 640, 364).Looks("page")}})});
    const auto withoutMAC = Create("withoutMAC");
    const auto plainFan = Create("plainFan");
    QZTest::AssertionRecorder asserts;
    EXPECT_FALSE(dynamic_cast<QZ::LSystemTestsView&>(*withoutMAC).GetMACTest());
    EXPECT_TRUE(asserts.Fired(kPagesSource, 73));
    EXPECT_FALSE(dynamic_cast<QZ::LSystemTestsView&>(*plainFan).GetFanTest());
    EXPECT_TRUE(asserts.Fired(kPagesSource, 75));
    EXPECT_TRUE(dynamic_cast<QZ::LSystemTestsView&>(*plainFan).GetMACTest()) << "the other tabs still answer";
}

// The system page's result leaves the serial-number page out; its tab still shows that page's
// result and still counts as incomplete for the move to the next tab.
TEST_F(TestPages, TheSystemPageLeavesTheSerialNumbersOutOfItsResult)
{
    ShowPages();
    const TestPageIds& system = PageIds("TestApp.SystemTestPage");
    const TestPageIds& device = PageIds("TestApp.DeviceTestPage");
    struct Case
    {
        const TestPageIds* page;
        std::vector<int> tabs; // in the table's order
        int result;
    };
    const Case cases[] = {
        {&system, {2, 2, 2, 2, 2, 2, 1}, 2}, // every page passed but the serial numbers failed
        {&system, {2, 2, 2, 2, 2, 2, 0}, 2},
        {&system, {2, 2, 2, 1, 2, 2, 2}, 1}, // the fan failed, the serial numbers passed
        {&system, {2, 0, 2, 2, 2, 2, 2}, 0},
        {&device, {2, 2, 2, 0}, 0},          // the audio quality untested
        {&device, {2, 2, 2, 2}, 2},
    };
    for (const Case& c : cases)
    {
        SetResults(*c.page, c.tabs);
        EXPECT_EQ(c.result, PageView(*c.page)->GetTestResult()) << c.page->classKey << " case " << (&c - cases);
    }

    SetResults(system, {2, 2, 2, 2, 2, 2, 1});
    const RCPtr<QZ::LTabControlTestModuleView> view = PageView(system);
    view->SelectFirstIncompleteTab();
    EXPECT_EQ(6, view->GetTabControl()->GetSelectedTabIndex()) << "the serial-number tab is the incomplete one";
    const auto serialButton =
        QZ::RCPtr<QZ::LMultiStateButton>(dynamic_cast<QZ::LMultiStateButton*>(view->GetTabControl()->GetTabButton(6).Get()));
    EXPECT_EQ(1, serialButton->GetState() % 4) << "its button shows failed";
    Picture("system page, serial numbers failed");
}

// ---------------------------------------------------------------- the whole tree

class TestPagesTree : public QZTest::UnitViewTest
{
protected:
    TestPagesTree()
        : QZTest::UnitViewTest(QZTest::kPagesWidth, QZTest::kPagesHeight)
    {
        QZTest::RegisterTestPages(*this);
        Register<QZ::LSwitchesTestView>("TestApp.UI.SwitchTestView");
        Register<QZ::LMidiCommunicatingTestModuleMultiLookLabel>("Test.MidiLabel");
        Register<QZ::LMidiMonitorPanel>("TestApp.MidiMonitor");
        Register<QZ::LSerialTestView>("TestApp.System.SerialTestView");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        mBoard.commands.ExpectOutput("fw_printenv serial#", "serial#=XQ36SIM00000001\n", 0);
    }

    void ShowTree()
    {
        const QZTest::SkinControl device =
            QZTest::PagesDeviceSkin({{"switchTest", QZTest::SwitchesTabSkin(QZTest::kPagesWidth, QZTest::kPagesHeight - 72)},
                                     {"serialTest", QZTest::SerialPageSkin()}});
        const QZTest::SkinControl main = QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, QZTest::kPagesWidth,
                                                      QZTest::kPagesHeight, {device})
                                             .Looks("mainLook");
        ASSERT_TRUE(ReadSkin({main}, QZTest::BoardPageResources() + QZTest::TabViewResources())) << SkinError();
        mMain = Show<QZ::LMainControl>("mainControl");
        ASSERT_TRUE(mMain);
        for (int i = 0; i < 3; ++i)
            mModel->Settle();
        mUI = Find<QZ::LUITestsView>("viewDevice/tabControl/pageHolder/ui");
        mSwitches = Find<QZ::LSwitchesTestView>(QZTest::TabPath(PageIds("TestApp.UITestPage"), "switchTest"));
        mDevice = Find<QZTest::PagesDeviceView>("viewDevice");
        ASSERT_TRUE(mUI && mSwitches && mDevice);
    }
    int ButtonState(QZ::LTabControlTestModuleView& view, std::uint32_t index)
    {
        return dynamic_cast<QZ::LMultiStateButton&>(*view.GetTabControl()->GetTabButton(index)).GetState();
    }

    QZTest::BoardFixture mBoard;
    RCPtr<QZ::LUITestsView> mUI;
    RCPtr<QZ::LSwitchesTestView> mSwitches;
    RCPtr<QZTest::PagesDeviceView> mDevice;
};

// Bound into the model, every page and every tab view sits at its id, below its page; where the
// id is the view's own, the model finds the view there.
TEST_F(TestPagesTree, EveryViewSitsAtItsIdBelowItsPage)
{
    ShowTree();
    const auto* device = dynamic_cast<LParameterizedModule*>(mDevice.Get());
    for (const TestPageIds& page : TestPageTable())
    {
        const auto* pageModule = dynamic_cast<LParameterizedModule*>(Find(QZTest::PagePath(page)).Get());
        ASSERT_NE(nullptr, pageModule) << page.classKey;
        EXPECT_EQ(page.firstID, pageModule->GetFirstParamID()) << page.classKey;
        EXPECT_EQ(device, pageModule->GetUpstream()) << page.classKey;
        for (const PageTabIds& tab : page.tabs)
        {
            auto* module = dynamic_cast<LParameterizedModule*>(Find(QZTest::TabPath(page, tab.tab)).Get());
            ASSERT_NE(nullptr, module) << tab.tab;
            EXPECT_EQ(tab.firstID, module->GetFirstParamID()) << tab.tab;
            EXPECT_EQ(pageModule, module->GetUpstream()) << tab.tab;
            if (tab.ownsFirstID)
            {
                EXPECT_EQ(module, mMain->FindModule(tab.firstID).Get()) << tab.tab;
            }
        }
    }
    // Below the real switches page: label i at id i, the monitor at 68.
    EXPECT_EQ(static_cast<LParameterizedModule*>(mSwitches.Get()), mMain->FindModule(0)->GetUpstream());
    EXPECT_EQ(static_cast<LParameterizedModule*>(mSwitches.Get()), mMain->FindModule(67)->GetUpstream());
    EXPECT_EQ(68, mMain->FindModule(68)->GetFirstParamID());
    // The serial-number page read both places when it was bound.
    EXPECT_EQ(2, mModel->Value(180).GetInt8());
}

// One control pressed on the unit: its label passes, and with it the switches tab, the UI page's
// result and the UI page's tab button on the device view.
TEST_F(TestPagesTree, OneControlPressedOnTheUnitReachesTheUIPagesTabButton)
{
    ShowTree();
    const TestPageIds& ui = PageIds("TestApp.UITestPage");
    for (std::size_t i = 1; i < ui.tabs.size(); ++i)
        Find<QZTest::ScriptedPage>(QZTest::TabPath(ui, ui.tabs[i].tab))->SetQuietly(2);
    const QZ::MidiInputTestBindings table = QZ::MakeSwitchBindings();
    for (std::int32_t id = 1; id < static_cast<std::int32_t>(table.GetCount()); ++id)
        mMain->OnValueChangedInternal(QZ::ParamDescriptor(id), QZ::Variant(static_cast<std::int8_t>(2)), 2);
    mModel->DrainUntil([&] {
        mModel->Settle();
        return mSwitches->GetLabels().GetAt(67)->GetTestResult() == QZ::ITestModule::kTestResultPassed;
    });
    EXPECT_EQ(0, mSwitches->GetTestResult());
    EXPECT_EQ(0, mUI->GetTestResult());
    EXPECT_EQ(0, ButtonState(*mUI, 0) % 4);
    // The operator enters the UI page and its switches tab, as the tab buttons let them.
    Click(*mDevice->GetTabControl()->GetTabButton(0));
    Click(*mUI->GetTabControl()->GetTabButton(0));
    ASSERT_TRUE(mSwitches->GetLabels().GetAt(0)->IsMidiInputEnabled()) << "the switches page holds the focus";
    Picture("one control left");

    const QZ::MidiInputTestBinding& row = table.GetAt(0);
    const QZSim::UnitControl* control =
        QZSim::FindUnitControl(row.mControlNameList.GetAt(0).GetCString(), row.mControlNameList.GetAt(1).GetCString(),
                               QZSim::UnitControlKind::Button);
    ASSERT_NE(nullptr, control);
    QZSim::UnitOperator hand(Midi());
    QZSim::MidiBytes bytes = QZSim::UnitOperator::Press(*control);
    const QZSim::MidiBytes release = QZSim::UnitOperator::Release(*control);
    bytes.insert(bytes.end(), release.begin(), release.end());
    hand.Play(bytes);
    hand.WaitDelivered();
    EXPECT_TRUE(mModel->DrainUntil([&] {
        mModel->Settle();
        return mUI->GetTestResult() == QZ::ITestModule::kTestResultPassed;
    }));
    // The unit's reports of the press and the release may still be on their way: the model holds
    // the last one once everything is delivered.
    mModel->Settle();
    EXPECT_EQ(2, mSwitches->GetLabels().GetAt(0)->GetTestResult());
    EXPECT_EQ(2, mSwitches->GetTestResult());
    EXPECT_EQ(2, ButtonState(*mUI, 0) % 4) << "the switches tab shows passed";
    EXPECT_EQ(2, ButtonState(*mDevice, 0) % 4) << "the UI page's tab shows passed";
    const auto picture = Picture("switches passed");
    EXPECT_EQ(QZTest::kStateColours[ButtonState(*mDevice, 0)],
              PixelOf(picture, *mDevice->GetTabControl()->GetTabButton(0), 5, 5));
}

} // namespace
