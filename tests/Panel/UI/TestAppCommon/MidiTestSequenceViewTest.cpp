// The control-surface pages over the parameter model and the simulated unit: the switches page end
// to end (the operator presses every control in table order; each label passes, its LED output
// reaches the unit, the monitor lists what was sent), focus switching the labels' input, outputs
// and the monitor, the shared filters of the pages, the labels' ids, and the switches page's keys.
#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"

#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"
#include "Simulation/Unit/UnitOperator.h"

#include "AssertionRecorder.h"
#include "MidiPageSkin.h"
#include "StderrCapture.h"
#include "UnitViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

using QZ::LMidiCommunicatingTestModuleMultiLookLabel;
using QZ::RCPtr;
using QZ::String;
using QZTest::Hex;
using QZTest::kResultColours;
using QZTest::PageResources;
using QZTest::PageSkin;

constexpr const char* kMidiTestSequenceViewSource = "Panel/UI/TestAppCommon/MidiTestSequenceView";
constexpr std::int32_t kSwitchesMonitorID = 68;

// Counts the messages a client of the test's own hears.
class CaptureCounter : public QZ::LMidiClientCallbackReceiver
{
public:
    void OnMidiMessageReceived(const QZ::MidiMessage&, std::uint32_t) override { mHeard.fetch_add(1); }
    std::atomic<std::uint32_t> mHeard{0};
};

class ControlSurfacePage : public QZTest::UnitViewTest
{
protected:
    ControlSurfacePage()
    {
        Register<QZ::LSwitchesTestView>("TestApp.UI.SwitchTestView");
        Register<QZ::LPotsTestView>("TestApp.UI.PotTestView");
        Register<QZ::LEncodersTestView>("TestApp.UI.EncoderView");
        Register<QZ::LMidiMonitorPanel>("TestApp.MidiMonitor");
        Register<LMidiCommunicatingTestModuleMultiLookLabel>("Test.MidiLabel");
    }

    // Every group of the tables as a panel of its own class key (see PageSkin).
    void RegisterGroups(const QZ::MidiInputTestBindings& table) { QZTest::RegisterPageGroups(*this, table); }

    void ShowSwitches(std::vector<std::uint32_t> skipped = {})
    {
        RegisterGroups(QZ::MakeSwitchBindings());
        ASSERT_TRUE(ShowDevice({PageSkin("TestApp.UI.SwitchTestView", "switchesTest", QZ::MakeSwitchBindings(), skipped),
                                QZTest::Skin("Framework.Button", "elsewhere", 560, 370, 70, 26).Looks("other")},
                               PageResources()))
            << SkinError();
        mPage = Find<QZ::LSwitchesTestView>("viewDevice/switchesTest");
        ASSERT_TRUE(mPage);
        mMonitor = Find<QZ::LMidiMonitorPanel>("viewDevice/switchesTest/midiMonitor");
        ASSERT_TRUE(mMonitor);
        mMonitor->SetLocalTimeSource([] { return QZ::MidiMonitorTime{14, 30, 5}; });
        Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
        Deliver();
    }

    // The operator moves the control of the row as the unit's wiring says; waits until the label
    // has its result back from the model (or the time is up).
    void Operate(const QZ::MidiInputTestBinding& row, LMidiCommunicatingTestModuleMultiLookLabel& label, bool expectPass)
    {
        const std::string group = row.mControlNameList.GetAt(0).GetCString();
        const std::string name = row.mControlNameList.GetAt(1).GetCString();
        QZSim::UnitOperator hand(Midi());
        const QZSim::UnitControl* control = QZSim::FindUnitControl(group, name, QZSim::UnitControlKind::Button);
        QZSim::MidiBytes bytes;
        if (control != nullptr)
        {
            bytes = QZSim::UnitOperator::Press(*control);
            const QZSim::MidiBytes release = QZSim::UnitOperator::Release(*control);
            bytes.insert(bytes.end(), release.begin(), release.end());
        }
        else if ((control = QZSim::FindUnitControl(group, name, QZSim::UnitControlKind::ThreePositionSwitch)) != nullptr)
        {
            bytes = QZSim::UnitOperator::SwitchPositions(*control);
        }
        ASSERT_NE(nullptr, control) << group << "/" << name;
        mSent += static_cast<std::uint32_t>(QZSim::SplitMidiMessages(bytes.data(), bytes.size()).size());
        hand.Play(bytes);
        hand.WaitDelivered();
        if (expectPass)
        {
            mModel->DrainUntil([&] {
                mModel->Settle();
                return label.GetTestResult() == QZ::ITestModule::kTestResultPassed;
            });
        }
        else
        {
            Deliver();
        }
    }
    std::vector<std::string> MonitorRows()
    {
        std::vector<std::string> rows;
        const RCPtr<QZ::LListBox>& list = mMonitor->GetListBox();
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(static_cast<std::uint32_t>(i)).GetCString());
        return rows;
    }

    RCPtr<QZ::LSwitchesTestView> mPage;
    RCPtr<QZ::LMidiMonitorPanel> mMonitor;
    std::uint32_t mSent = 0;
};

TEST_F(ControlSurfacePage, TheSwitchesPagePassesWhenTheOperatorHasPressedEveryControl)
{
    ShowSwitches();
    const QZ::MidiInputTestBindings table = QZ::MakeSwitchBindings();
    const auto& labels = mPage->GetLabels();
    ASSERT_EQ(68u, labels.GetCount());
    for (std::uint32_t i = 0; i < labels.GetCount(); ++i)
    {
        EXPECT_EQ(static_cast<std::int32_t>(i), labels.GetAt(i)->GetFirstParamID()) << "label i at the page's id + i";
        EXPECT_FALSE(labels.GetAt(i)->IsMidiInputEnabled()) << "deaf until the page has the focus";
    }
    EXPECT_EQ(kSwitchesMonitorID, mMonitor->GetFirstParamID()) << "the monitor follows the labels";
    EXPECT_EQ(static_cast<IMidiCommunicatingTestModule*>(labels.GetAt(67).Get()),
              mPage->GetMidiCommunicatingTestModule(67u).Get());
    EXPECT_FALSE(mPage->GetMidiCommunicatingTestModule(68u)) << "past the end";

    // A page without the focus hears nothing. The MIDI service hands a captured message to the
    // clients listening when its thread gets to it, so the test's own client waits until it has
    // heard both messages: neither can then reach the page once it listens.
    const RCPtr<CaptureCounter> counter(new CaptureCounter());
    const RCPtr<QZ::LMidiClient> witness = QZ::LMidiClient::Create(
        String(QZSim::kControlSurfaceName), String(), RCPtr<QZ::LMidiClientCallbackReceiver>(counter.Get()));
    ASSERT_GE(witness->Open(), 0);
    Operate(table.GetAt(0), *labels.GetAt(0), false);
    EXPECT_TRUE(mModel->DrainUntil([&] { return counter->mHeard.load() >= mSent; }));
    witness->SetCallbackReceiver(RCPtr<QZ::LMidiClientCallbackReceiver>());
    witness->Close();
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, labels.GetAt(0)->GetTestResult());
    EXPECT_FALSE(mMonitor->IsListening());

    Midi().ClearReceived(QZSim::kControlSurfaceName);
    mPage->SetFocus();
    EXPECT_TRUE(mMonitor->IsListening());
    EXPECT_TRUE(labels.GetAt(5)->IsMidiInputEnabled());
    EXPECT_EQ(0, Leds().NoteState(2, 10)) << "the focus sent each untested label its output 0";

    mSent = 0;
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        Operate(table.GetAt(r), *labels.GetAt(r), true);
        ASSERT_EQ(QZ::ITestModule::kTestResultPassed, labels.GetAt(r)->GetTestResult()) << "row " << r;
        if (r == 30)
        {
            EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mPage->GetTestResult()) << "controls left: untested";
            Tick(20);
            mModel->Settle();
            Picture("mixed");
        }
    }
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mPage->GetTestResult());
    // Each passed button label sent its LED-on output to the unit at once.
    EXPECT_EQ(0x7F, Leds().NoteState(15, 36));
    EXPECT_EQ(0x7F, Leds().NoteState(3, 28));

    // The monitor hears on a client of its own: its last messages may come a moment after the
    // labels' results.
    auto listedRows = [&] {
        const std::vector<std::string> rows = MonitorRows();
        return static_cast<std::uint32_t>(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return !row.empty(); }));
    };
    mModel->DrainUntil([&] {
        Tick(20);
        mModel->Settle();
        return listedRows() >= mSent;
    });
    const std::vector<std::string> rows = MonitorRows();
    const std::uint32_t listed = listedRows();
    EXPECT_EQ(mSent, listed) << "one row per message the controls sent";
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("14::30::05  : 910F02", rows.back()) << "the last switch position";
    const auto picture = Picture("passed");
    EXPECT_EQ(kResultColours[2], QZTest::ViewHarness::PixelOf(picture, *labels.GetAt(0), 8, 8));

    // Leaving the page: every label deaf and sent its output 0, the monitor stops.
    Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
    EXPECT_FALSE(labels.GetAt(0)->IsMidiInputEnabled());
    EXPECT_FALSE(mMonitor->IsListening());
    EXPECT_EQ(0, Leds().NoteState(15, 36)) << "output 0 to passed labels too";
}

TEST_F(ControlSurfacePage, OneControlLeftLeavesThePageUntestedAndRefocusingResendsByResult)
{
    ShowSwitches();
    const QZ::MidiInputTestBindings table = QZ::MakeSwitchBindings();
    const auto& labels = mPage->GetLabels();
    mPage->SetFocus();
    for (std::uint32_t r = 1; r < table.GetCount(); ++r)
        Operate(table.GetAt(r), *labels.GetAt(r), true);
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mPage->GetTestResult());

    Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
    EXPECT_EQ(0, Leds().NoteState(15, 37));
    mPage->SetFocus();
    EXPECT_EQ(0x7F, Leds().NoteState(15, 37)) << "passed labels get output 1 again";
    EXPECT_EQ(0, Leds().NoteState(15, 36)) << "the untested one gets output 0";
    Operate(table.GetAt(0), *labels.GetAt(0), true);
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mPage->GetTestResult());
}

TEST_F(ControlSurfacePage, AMissingLabelIsAssertedAndThePageGoesOnWithTheOthers)
{
    QZTest::AssertionRecorder asserts;
    ShowSwitches({3});
    EXPECT_TRUE(asserts.Fired(kMidiTestSequenceViewSource, 132));
    EXPECT_TRUE(asserts.Fired(kMidiTestSequenceViewSource, 173));
    EXPECT_EQ(67u, mPage->GetLabels().GetCount());
}

TEST_F(ControlSurfacePage, TheSwitchesPageHandsTabOnAsCtrlTabAndKeepsCtrlTabAndEnter)
{
    ShowSwitches();
    const struct
    {
        std::uint32_t key;
        std::int32_t modifiers;
        QZ::QZRESULT result;
        std::int32_t codeAfter;
        const char* trace;
    } cases[] = {
        {0x09, 0, 1, 0x21090000, "handled Tab"},
        {0x09, QZ::kModifierCtrl, 0, 0x21090000, "handled Ctrl+Tab"},
        {0x0D, 0, 0, 0x200D0000, "handled Enter"},
        {0x1B, 0, 1, 0x201B0000, nullptr},
    };
    for (const auto& c : cases)
    {
        RCPtr<QZ::LKeyParam> key(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(c.key), c.modifiers), 1));
        QZTest::StderrCapture trace;
        EXPECT_EQ(c.result, mPage->ProcessKey(key)) << c.key;
        EXPECT_EQ(c.codeAfter, key->mKey.mCode) << c.key;
        const std::string text = trace.Stop();
        if (c.trace != nullptr)
        {
            EXPECT_NE(std::string::npos, text.find(std::string("LMidiTestSequenceView<ISwitchesTest>::ProcessKey ") + c.trace));
        }
    }
}

TEST_F(ControlSurfacePage, ThePotsFilterAdmitsExactControllersAndTheOthersWholeChannels)
{
    RegisterGroups(QZ::MakePotBindings());
    RegisterGroups(QZ::MakeEncoderBindings());
    ASSERT_TRUE(ShowDevice({PageSkin("TestApp.UI.PotTestView", "potsTest", QZ::MakePotBindings()),
                            PageSkin("TestApp.UI.EncoderView", "encodersTest", QZ::MakeEncoderBindings())},
                           PageResources()))
        << SkinError();
    const auto pots = Find<QZ::LPotsTestView>("viewDevice/potsTest");
    const auto encoders = Find<QZ::LEncodersTestView>("viewDevice/encodersTest");
    ASSERT_TRUE(pots && encoders);
    EXPECT_EQ(20u, pots->GetLabels().GetCount());
    auto accepts = [](const RCPtr<QZ::LMidiFilterByDenyAllowPrefixLists>& filter, std::vector<unsigned char> bytes) {
        return filter->IsAccepted(reinterpret_cast<const signed char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    };
    const struct
    {
        std::vector<unsigned char> message;
        bool pots;
    } potCases[] = {
        {{0xB0, 0x03, 0x40}, true},  // channel 1 level
        {{0xB0, 0x05, 0x40}, false}, // a controller no pot has
        {{0xB2, 0x1F, 0x10}, true},  // pitch fader, coarse
        {{0xB2, 0x4B, 0x10}, true},  // pitch fader, fine
        {{0xB2, 0x20, 0x10}, false},
        {{0x92, 0x0B, 0x7F}, false},
    };
    for (const auto& c : potCases)
        EXPECT_EQ(c.pots, accepts(pots->GetMidiFilter(), c.message)) << Hex(c.message);
    EXPECT_EQ(pots->GetMidiFilter().Get(), pots->GetLabels().GetAt(0)->GetMidiFilter().Get())
        << "the pots page gives its filter to its labels at once";

    // The encoders' expected prefixes (Bc k) less their last byte admit every controller of a channel.
    const QZ::MidiInputTestBindings encoderTable = QZ::MakeEncoderBindings();
    const QZ::MidiInputTestBinding& encoder = encoderTable.GetAt(0);
    const unsigned char status = static_cast<unsigned char>(encoder.mExpectedMessageSteps.GetAt(0).GetAt(0).GetAt(0));
    EXPECT_TRUE(accepts(encoders->GetMidiFilter(), {status, 0x7E, 0x01}));
    EXPECT_FALSE(accepts(encoders->GetMidiFilter(), {0x9E, 0x7E, 0x01}));
}

} // namespace
