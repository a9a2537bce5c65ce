// The MIDI monitor panel on the control surface's input over the parameter model: what the unit
// sends is appended on the MIDI thread and merged into the model's list once per idle tick (oldest
// dropped past the maximum), the rows read their texts from the model with the panel's clock, and
// listening follows SetListening, visibility and the input device's connection.
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "UnitViewFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using QZ::LMidiMonitorPanel;
using QZ::MidiMonitorTime;
using QZ::RCPtr;
using QZ::String;
using QZ::Variant;

constexpr std::int32_t kMonitorID = 68; // the switches group's monitor
constexpr const char* kMidiMonitorPanelSource = "Panel/UI/TestAppCommon/MidiMonitorPanel";

// A page that is the switches module and whose monitor is its child "midiMonitor".
QZ_TEST_MODULE_CONTROLS_BEGIN
class MonitorPage : public QZ::LPanel, public ISwitchesTest
{
public:
    using QZ::LPanel::LPanel;
    QZ::RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t) override
    {
        return QZ::RCPtr<IMidiCommunicatingTestModule>();
    }
    QZ::RCPtr<IMidiMonitor> GetMidiMonitor() override
    {
        return QZ::FindMidiMonitor(QZ::RCPtr<QZ::LControl>(this), String("midiMonitor"));
    }
};
QZ_TEST_MODULE_CONTROLS_END

// A main control that runs a step of the test's at its next write, on the writing thread, before
// the write goes to the model (where the device's write may take its time).
class WriteStepMainControl : public QZ::LMainControl
{
public:
    using QZ::LMainControl::LMainControl;
    void OnValueChangedInternal(const QZ::ParamDescriptor& descriptor, const Variant& value, std::int32_t flags) override
    {
        if (std::function<void()> step = std::exchange(mStepOnNextWrite, nullptr))
            step();
        QZ::LMainControl::OnValueChangedInternal(descriptor, value, flags);
    }
    std::function<void()> mStepOnNextWrite;
};

// The clock on which the model ages the writes that wait for their report: it stands still, so a
// report a test sends after a write is never old enough to count as the unit's own change, however
// slow the machine.
std::uint64_t StandingClock()
{
    return 0;
}

Variant Entry(int h, int m, int s, std::vector<unsigned char> bytes)
{
    return LMidiMonitorPanel::MakeEntry(MidiMonitorTime{h, m, s},
                                        QZ::MidiMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

std::vector<std::string> MonitorTexts(const Variant& list)
{
    std::vector<std::string> texts;
    Variant entry;
    for (unsigned i = 0; list.GetArrayItem(i, entry) == 0; ++i)
        texts.push_back(QZ::MidiMonitorEntryText(entry).GetCString());
    return texts;
}

TEST(MidiMonitorRows, EntryTextIsTheTimeThenTheBytesInHex)
{
    Variant notAnEntry;
    notAnEntry.SetString("");
    const struct
    {
        Variant entry;
        const char* text;
    } cases[] = {
        {Entry(9, 5, 7, {0x90, 0x3C, 0x7F}), "09::05::07  : 903C7F"},
        {Entry(23, 59, 0, {0xC2, 0x05}), "23::59::00  : C205"},
        {Entry(0, 0, 1, {0xF0, 0x00, 0x7E, 0x51, 0xF7}), "00::00::01  : F0007E51F7"},
        {notAnEntry, ""},
        {Variant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, std::string(QZ::MidiMonitorEntryText(c.entry).GetCString()));
}

TEST(MidiMonitorRows, MergeKeepsTheNewestAndAtMostTheMaximum)
{
    auto list = [](int first, int count) {
        std::vector<Variant> entries;
        for (int i = first; i < first + count; ++i)
            entries.push_back(Entry(0, 0, i, {0x90, static_cast<unsigned char>(i), 0x7F}));
        return entries;
    };
    auto packed = [](const std::vector<Variant>& entries) {
        Variant v;
        v.SetArray(entries.data(), static_cast<unsigned>(entries.size()));
        return v;
    };
    auto seconds = [](const Variant& merged) {
        std::vector<int> out;
        for (const std::string& text : MonitorTexts(merged))
            out.push_back(std::stoi(text.substr(8, 2)));
        return out;
    };
    const struct
    {
        int current;
        int fresh;
        int maximum;
        std::vector<int> expected; // the seconds kept: current entries 0.., new ones 30..
    } cases[] = {
        {10, 3, 10, {3, 4, 5, 6, 7, 8, 9, 30, 31, 32}},           // the three oldest go
        {0, 12, 10, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41}},     // the last ten new ones
        {3, 2, 10, {0, 1, 2, 30, 31}},                             // room for all
        {5, 20, 10, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49}},     // none of the old ones
        {4, 0, 10, {0, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Variant> fresh = list(30, c.fresh);
        const Variant merged = LMidiMonitorPanel::MergeEntries(packed(list(0, c.current)), fresh.data(),
                                                               static_cast<std::uint32_t>(fresh.size()), c.maximum);
        EXPECT_EQ(c.expected, seconds(merged)) << c.current << " + " << c.fresh << " max " << c.maximum;
    }
    // The model's first list is one empty text before the messages: it is no message and makes no
    // empty first row; three messages and two new ones with a maximum of 4 keep the newest four.
    Variant emptyText;
    emptyText.SetString("");
    std::vector<Variant> first = list(0, 3);
    first.insert(first.begin(), emptyText);
    const std::vector<Variant> fresh = list(30, 2);
    EXPECT_EQ((std::vector<int>{1, 2, 30, 31}),
              seconds(LMidiMonitorPanel::MergeEntries(packed(first), fresh.data(), 2, 4)));
}

class MonitorPanel : public QZTest::UnitViewTest
{
protected:
    void SetUp() override
    {
        Register<MonitorPage>("Test.MonitorPage");
        Register<LMidiMonitorPanel>("TestApp.MidiMonitor");
        mModel->mEngine->GetRootModule()->SetClock(&StandingClock);
    }

    // The page with a monitor of those creation parameters.
    void ShowMonitor(std::map<std::string, std::string> params)
    {
        QZTest::SkinControl monitor =
            QZTest::Skin("TestApp.MidiMonitor", "midiMonitor", 10, 10, 300, 200,
                         {QZTest::Skin("Framework.ListBox", "listBox", 0, 30, 300, 170,
                                       {QZTest::Skin("Framework.ListBoxItem", "templateItem", 0, 0, 300, 20).Looks("row")})
                              .Looks("list"),
                          QZTest::Skin("Framework.Label", "midiStatusLabel", 0, 0, 300, 28)
                              .Looks("status")
                              .Text("LABEL_MIDI_CONNECTED", "MIDI connected")
                              .Text("LABEL_MIDI_DISCONNECTED", "MIDI disconnected")})
                .Looks("panel");
        monitor.params = std::move(params);
        ASSERT_TRUE(ShowDevice({QZTest::Skin("Test.MonitorPage", "switchesTest", 0, 0, 320, 220, {monitor}).Looks("panel")},
                               Resources()))
            << SkinError();
        mPanel = Find<LMidiMonitorPanel>("viewDevice/switchesTest/midiMonitor");
        ASSERT_TRUE(mPanel);
        mPanel->SetLocalTimeSource([this] { return mNow; });
    }
    static std::string Resources()
    {
        return QZTest::SolidLookList("panel", {QZTest::SolidLook{0xFF202830u}}) +
               QZTest::SolidLookList("status", {QZTest::SolidLook{0xFF304050u, 0, 3, 0xFFFFFFFFu}}) +
               QZTest::SolidLookList("list", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF101418u})) +
               QZTest::SolidLookList("row", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF101418u, 0, 3, 0xFF60F060u}));
    }

    // The unit's control surface sends the messages; waits until the panel holds them all.
    void Send(const QZSim::MidiBytes& bytes, std::uint32_t messages, const char* port = QZSim::kControlSurfaceName)
    {
        const std::uint32_t before = mPanel->GetPendingCount();
        Midi().SendFromDevice(port, bytes);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mPanel->GetPendingCount() < before + messages && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One idle tick, then the model's answer.
    void TickAndSettle()
    {
        Tick(20);
        mModel->Settle();
    }
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        const RCPtr<QZ::LListBox>& list = mPanel->GetListBox();
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(list->GetItemText(static_cast<std::uint32_t>(i)).GetCString());
        return texts;
    }
    // The device reports the list; the model has taken the report in when this returns.
    void SendReport(const Variant& list)
    {
        const Variant item[] = {list, Variant(kMonitorID), Variant()};
        Variant entry;
        entry.SetArray(item, 3);
        Variant values;
        values.SetArray(&entry, 1);
        mModel->mStandIn->SendValues(&values);
        mModel->Settle();
    }
    // The device reports the list, as it does after a write; waits until the model holds it.
    void ReportFromDevice(const Variant& list)
    {
        SendReport(list);
        mModel->DrainUntil([&] { return mModel->Value(kMonitorID) == list; });
        mModel->Settle();
    }
    std::string StatusText() { return Find<QZ::LControl>("viewDevice/switchesTest/midiMonitor/midiStatusLabel")->GetText().GetCString(); }

    MidiMonitorTime mNow{9, 5, 7};
    RCPtr<LMidiMonitorPanel> mPanel;
};

const std::map<std::string, std::string> kOnControlSurface = {
    {"MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName}};

TEST_F(MonitorPanel, ListensWhenAskedAndMergesOncePerTick)
{
    ShowMonitor(kOnControlSurface);
    EXPECT_EQ(250, mPanel->GetMaxNumOfMessages());
    EXPECT_EQ(kMonitorID, mPanel->GetFirstParamID());
    ASSERT_TRUE(mPanel->GetMidiClient());
    EXPECT_FALSE(mPanel->IsClientOpen()) << "not listening until asked";
    EXPECT_EQ(1, mPanel->SetListening(false)) << "nothing to stop";

    EXPECT_EQ(0, mPanel->SetListening(true));
    EXPECT_TRUE(mPanel->IsListening());
    EXPECT_TRUE(mPanel->IsClientOpen());
    EXPECT_EQ("MIDI connected", StatusText());
    EXPECT_EQ(1, mPanel->SetListening(true)) << "already listening";

    const std::uint32_t writes = mModel->Writes();
    Send({0x90, 0x3C, 0x7F, 0x80, 0x3C, 0x00}, 2);
    EXPECT_EQ(writes, mModel->Writes()) << "the MIDI thread only appends";
    TickAndSettle();
    EXPECT_EQ(writes + 1, mModel->Writes()) << "both messages in one write";
    EXPECT_EQ(0u, mPanel->GetPendingCount());
    const std::vector<std::string> rows = RowTexts();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ("09::05::07  : 903C7F", rows[rows.size() - 2]);
    EXPECT_EQ("09::05::07  : 803C00", rows.back());

    mNow = MidiMonitorTime{10, 0, 59};
    Send({0xB0, 0x10, 0x01}, 1);
    TickAndSettle();
    EXPECT_EQ("10::00::59  : B01001", RowTexts().back());
    EXPECT_EQ(writes + 2, mModel->Writes());
    TickAndSettle();
    EXPECT_EQ(writes + 2, mModel->Writes()) << "a tick without messages writes nothing";

    EXPECT_EQ(0, mPanel->SetListening(false));
    EXPECT_FALSE(mPanel->IsClientOpen());
    Send({0x90, 0x40, 0x7F}, 0);
    Deliver();
    TickAndSettle();
    EXPECT_EQ(0u, mPanel->GetPendingCount()) << "a closed client hears nothing";
    EXPECT_EQ("10::00::59  : B01001", RowTexts().back()) << "the list lives on in the model";
    Picture("rows");
}

TEST_F(MonitorPanel, TheMaximumDropsTheOldestAndTheNewestRowIsLast)
{
    ShowMonitor({{"MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName}, {"MAX_NUM_OF_MESSAGES", "10"}});
    EXPECT_EQ(10, mPanel->GetMaxNumOfMessages());
    mPanel->SetListening(true);
    QZSim::MidiBytes bytes;
    for (unsigned char i = 0; i < 12; ++i)
        bytes.insert(bytes.end(), {0x90, i, 0x7F});
    Send(bytes, 12);
    TickAndSettle();
    std::vector<std::string> rows = RowTexts();
    ASSERT_EQ(10u, rows.size()) << "the last ten of twelve";
    EXPECT_EQ("09::05::07  : 90027F", rows.front());
    EXPECT_EQ("09::05::07  : 900B7F", rows.back());

    Send({0x90, 0x20, 0x7F, 0x90, 0x21, 0x7F, 0x90, 0x22, 0x7F}, 3);
    TickAndSettle();
    rows = RowTexts();
    ASSERT_EQ(10u, rows.size());
    EXPECT_EQ("09::05::07  : 90057F", rows.front()) << "the three oldest went";
    EXPECT_EQ("09::05::07  : 90227F", rows.back());
    const RCPtr<QZ::LListBox>& list = mPanel->GetListBox();
    const QZ::RectT<double> last = list->GetItemRect(9);
    EXPECT_LE(last.y + last.height - list->GetScrollOffset().y, list->GetClientRect().height + 0.5)
        << "the newest row is in view";

    // The model's list emptied: every row goes.
    Variant empty;
    empty.SetArray(static_cast<const Variant*>(nullptr), 0);
    mMain->OnValueChangedInternal(QZ::ParamDescriptor(kMonitorID), empty, 2);
    mModel->Settle();
    EXPECT_TRUE(RowTexts().empty());

    // The model's first list, one empty text, is no message and makes no (empty) row.
    Send({0x90, 0x30, 0x7F}, 1);
    TickAndSettle();
    ASSERT_EQ(1u, RowTexts().size());
    Variant emptyText;
    emptyText.SetString("");
    Variant first;
    first.SetArray(&emptyText, 1);
    mMain->OnValueChangedInternal(QZ::ParamDescriptor(kMonitorID), first, 2);
    mModel->Settle();
    EXPECT_TRUE(RowTexts().empty());
}

// Each write comes back from the device a moment later, and a report may come only after the
// panel's next write: the model keeps the newer list, and the next merge goes onto it. A list set
// from elsewhere is the model's to merge onto.
TEST_F(MonitorPanel, ALateReportOfAnOlderWriteLosesNoEntries)
{
    ShowMonitor(kOnControlSurface);
    mPanel->SetListening(true);
    mModel->mStandIn->SetEchoWrites(0); // the device reports only what the test sends
    Send({0x90, 0x01, 0x7F}, 1);
    TickAndSettle();
    const Variant first = mModel->Value(kMonitorID);
    Send({0x90, 0x02, 0x7F}, 1);
    TickAndSettle();
    const Variant second = mModel->Value(kMonitorID);
    ASSERT_NE(first, second);
    SendReport(first);
    ASSERT_EQ(second, mModel->Value(kMonitorID)) << "the late report of the first write was taken";

    Send({0x90, 0x03, 0x7F}, 1);
    TickAndSettle();
    // The model's first list, one empty text, is no message and left out.
    const std::vector<std::string> all = {"09::05::07  : 90017F", "09::05::07  : 90027F", "09::05::07  : 90037F"};
    EXPECT_EQ(all, MonitorTexts(mModel->Value(kMonitorID)));
    EXPECT_EQ(all, RowTexts());

    const Variant one = Entry(8, 0, 0, {0xB0, 0x07, 0x10});
    Variant elsewhere;
    elsewhere.SetArray(&one, 1);
    ReportFromDevice(elsewhere);
    Send({0x90, 0x04, 0x7F}, 1);
    TickAndSettle();
    EXPECT_EQ((std::vector<std::string>{"08::00::00  : B00710", "09::05::07  : 90047F"}),
              MonitorTexts(mModel->Value(kMonitorID)));
}

// The panel writes its list without its lock held: a message that the MIDI thread delivers
// during the write is taken at once (every delivery of the MIDI service waits for this one) and
// listed at the next tick.
TEST_F(MonitorPanel, ADeliveryDuringTheWriteIsTakenAtOnce)
{
    Register<WriteStepMainControl>("Test.WriteStepMainControl");
    mMainControlClass = "Test.WriteStepMainControl";
    ShowMonitor(kOnControlSurface);
    auto* const main = dynamic_cast<WriteStepMainControl*>(mMain.Get());
    ASSERT_NE(main, nullptr);
    mPanel->SetListening(true);
    LMidiMonitorPanel* const panel = mPanel.Get();
    std::unique_ptr<QZTest::CallOnAnotherThread> delivering;
    bool deliveredInTime = false;
    Send({0x90, 0x49, 0x7F}, 1);
    main->mStepOnNextWrite = [&] {
        delivering = std::make_unique<QZTest::CallOnAnotherThread>(
            [panel] { panel->OnMidiMessageReceived(QZ::MidiMessage::FromHexString(String("904A7F")), 0); });
        deliveredInTime = delivering->ReturnedWithin(std::chrono::seconds(5));
    };
    TickAndSettle();
    ASSERT_NE(delivering, nullptr) << "the tick wrote nothing";
    delivering.reset();
    EXPECT_TRUE(deliveredInTime) << "the delivery waited for the panel's write";
    EXPECT_EQ(std::vector<std::string>{"09::05::07  : 90497F"}, RowTexts());
    EXPECT_EQ(1u, mPanel->GetPendingCount()) << "the message delivered during the write waits for the next tick";

    mNow = MidiMonitorTime{9, 5, 8};
    TickAndSettle();
    EXPECT_EQ((std::vector<std::string>{"09::05::07  : 90497F", "09::05::08  : 904A7F"}), RowTexts());
}

TEST_F(MonitorPanel, AMaximumBelowOneIsAssertedAndTheDefaultTaken)
{
    QZTest::AssertionRecorder asserts;
    ShowMonitor({{"MAX_NUM_OF_MESSAGES", "0"}});
    EXPECT_TRUE(asserts.Fired(kMidiMonitorPanelSource, 200));
    EXPECT_EQ(250, mPanel->GetMaxNumOfMessages());
    asserts.Clear();
    mPanel->SetMaxNumOfMessages(-3);
    EXPECT_TRUE(asserts.Fired(kMidiMonitorPanelSource, 200));
    EXPECT_EQ(250, mPanel->GetMaxNumOfMessages());
}

TEST_F(MonitorPanel, WithoutAnInputNameThereIsNoClientAndNothingIsListed)
{
    ShowMonitor({});
    EXPECT_FALSE(mPanel->GetMidiClient());
    EXPECT_EQ(1, mPanel->SetListening(true));
    EXPECT_TRUE(mPanel->IsListening()) << "listening is requested even without a client";
    EXPECT_EQ(0, mPanel->GetIdleRequests());
}

TEST_F(MonitorPanel, AutoListeningFollowsVisibilityInAnyLetterCase)
{
    ShowMonitor({{"MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName},
                 {"AUTO_SET_LISTENING_ON_VISIBILITY_CHANGE", "TrUe"}});
    EXPECT_TRUE(mPanel->GetAutoListeningOnVisibilityChange());
    EXPECT_TRUE(mPanel->IsClientOpen()) << "visible when created into the shown window";
    mPanel->SetVisible(false);
    EXPECT_FALSE(mPanel->IsListening());
    EXPECT_FALSE(mPanel->IsClientOpen());
    mPanel->SetVisible(true);
    EXPECT_TRUE(mPanel->IsClientOpen());
}

TEST_F(MonitorPanel, ANewInputNameReplacesTheClientAndKeepsListening)
{
    ShowMonitor(kOnControlSurface);
    mPanel->SetListening(true);
    const RCPtr<QZ::LMidiClient> first = mPanel->GetMidiClient();
    mPanel->SetMidiInputDeviceName(String(QZSim::kControlSurfaceName));
    EXPECT_EQ(first.Get(), mPanel->GetMidiClient().Get()) << "the same name changes nothing";

    mPanel->SetMidiInputDeviceName(String(QZSim::kJogDisplayLeftName));
    ASSERT_TRUE(mPanel->GetMidiClient());
    EXPECT_NE(first.Get(), mPanel->GetMidiClient().Get());
    EXPECT_EQ(std::string(QZSim::kJogDisplayLeftName), mPanel->GetMidiClient()->GetInputPortName().GetCString());
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(mPanel->IsListening());
    EXPECT_TRUE(mPanel->IsClientOpen());
    Send({0x90, 0x41, 0x7F}, 0);
    Send({0xB1, 0x02, 0x03}, 1, QZSim::kJogDisplayLeftName);
    Deliver();
    TickAndSettle();
    const std::vector<std::string> rows = RowTexts();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("09::05::07  : B10203", rows.back()) << "only the new port is heard";
}

TEST_F(MonitorPanel, ConnectionNotificationsCloseAndReopenTheClientWhileListening)
{
    ShowMonitor(kOnControlSurface);
    mPanel->SetListening(true);
    PlugControlSurface(false);
    EXPECT_FALSE(mPanel->IsClientOpen());
    EXPECT_TRUE(mPanel->IsListening()) << "listening stays requested";
    EXPECT_EQ("MIDI disconnected", StatusText());
    PlugControlSurface(true);
    EXPECT_TRUE(mPanel->IsClientOpen());
    EXPECT_EQ("MIDI connected", StatusText());

    // Not listening: a connection opens nothing.
    mPanel->SetListening(false);
    PlugControlSurface(false);
    PlugControlSurface(true);
    EXPECT_FALSE(mPanel->IsClientOpen());
}

TEST_F(MonitorPanel, CreationNeedsTheListBox)
{
    ASSERT_TRUE(ReadSkin({QZTest::Skin("TestApp.MidiMonitor", "bare", 0, 0, 100, 100)}, Resources()));
    EXPECT_EQ("Runtime Error : Null Pointer : Can not find child listBox :  : "
              "Panel/UI/TestAppCommon/MidiMonitorPanel : Line 56",
              QZTest::RaisedText([&] { Create("bare"); }));
}

} // namespace
