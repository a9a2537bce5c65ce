#pragma once
// The test-sequence views in the window over the parameter model (ModelRoad.h, ValueRoadFixture.h):
//
//   mainControl (Test.RecordingMainControl: the main control, recording every write it is handed)
//     viewDevice (Test.DeviceView)
//       <group> (the group's look: IO, media, memory or fan view, recording the values it receives)
//         one status label per row, "startTestButton", "logListBox" with its row template
//
// The fixture registers the four groups' looks, builds the tree of one of them and runs it: clicks,
// drains the "application" center until a run ended, reads labels, list lines and the values
// written and received. A group's tests come from the application's registries (TestRegistries):
// scripted bodies (Body, GatedBody) or the board's real hardware tests.

#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"
#include "Panel/UI/VK20Common/MemoryTestView.h"

#include "../../Engine/TestAppCommon/TestEngineSupport.h"
#include "TestModuleStandIns.h"
#include "ValueRoadFixture.h"

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QZTest {

// The main control, recording each write a view hands it before passing it on.
class RecordingMainControl : public QZ::LMainControl
{
public:
    using QZ::LMainControl::LMainControl;
    struct Write
    {
        std::int32_t id;
        QZ::Variant value;
    };
    void OnValueChangedInternal(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value,
                                std::int32_t kind) override
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mWrites.push_back({descriptor.mID, value});
        }
        QZ::LMainControl::OnValueChangedInternal(descriptor, value, kind);
    }
    std::vector<Write> Writes() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mWrites;
    }

private:
    mutable std::mutex mLock;
    std::vector<Write> mWrites;
};

// A group's view recording each value the model reports to it (offset from its first id).
QZ_TEST_MODULE_CONTROLS_BEGIN
template <class I>
class RecordingSequenceView : public QZ::LTestSequenceView<I>
{
public:
    using QZ::LTestSequenceView<I>::LTestSequenceView;
    struct Received
    {
        std::int32_t offset;
        QZ::Variant value;
        bool fromDevice;
    };
    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice) override
    {
        mReceived.push_back({descriptor.mID - this->GetFirstParamID(), value, fromDevice});
        return QZ::LTestSequenceView<I>::SetParamValue(descriptor, value, fromDevice);
    }
    // The result codes the device reported back for one offset, in order. (The model also hands
    // each written value to its owner before it writes the device; those calls are left out.) A
    // row's reports begin in the order of its writes; in a process that ran sequences before, the
    // model at times reports values of a row a second time after them.
    std::vector<int> Codes(std::int32_t offset) const
    {
        std::vector<int> codes;
        for (const Received& r : mReceived)
            if (r.fromDevice && r.offset == offset && r.value.GetType() != QZ::Variant::T_ARRAY)
                codes.push_back(r.value.GetInt8());
        return codes;
    }

    std::vector<Received> mReceived;
};
QZ_TEST_MODULE_CONTROLS_END

// The looks of the rows: untested grey, failed red, passed green, testing yellow, inconclusive blue.
constexpr std::uint32_t kRowColours[5] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u, 0xFF4080E0u};
constexpr std::uint32_t kLogListColour = 0xFF181820u;

struct SequenceRow
{
    std::string label;
    std::string format; // the label's "LABEL"
};

// One group's view as its page holds it: the rows on the left, the start button below them, the
// log list on the right. `listTexts` are the list box's own texts ("SHOW_TEST_LOG_INSTRUCTIONS_LABEL").
inline SkinControl SequenceViewSkin(const std::string& lookName, const std::string& name,
                                    const std::vector<SequenceRow>& rows,
                                    const std::map<std::string, std::string>& listTexts = {})
{
    // Rows as wide as the list's client area: a line longer than that is cut at its end only.
    SkinControl list = Skin("Framework.ListBox", "logListBox", 200, 10, 270, 300,
                            {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 0, 18)
                                 .Place("XSizeToControl", "Client")
                                 .Place("XSizeRel", "1")
                                 .Looks("logRow")})
                           .Looks("list");
    for (const auto& text : listTexts)
        list.Text(text.first, text.second);
    SkinControl view = Skin(lookName, name, 0, 0, 480, 320).Looks("deviceLook");
    int y = 10;
    for (const SequenceRow& row : rows)
    {
        view.Add(Skin("TestApp.MultiStateLabel.TestLabel", row.label, 10, y, 180, 28).Looks("row").Text("LABEL", row.format));
        y += 34;
    }
    view.Add(Skin("Framework.Button", "startTestButton", 10, y + 6, 120, 36).Looks("start").Text("LABEL", "START"));
    view.Add(list);
    return view.Text("TEST_UNTESTED_LABEL", "UNTESTED")
        .Text("TEST_FAILED_LABEL", "FAILED")
        .Text("TEST_PASSED_LABEL", "PASSED")
        .Text("TEST_TESTING_LABEL", "TESTING")
        .Text("TEST_INCONCLUSIVE_LABEL", "INCONCLUSIVE");
}

inline std::vector<SequenceRow> IORows()
{
    return {{"ethernetTestStatusLabel", "Ethernet: %s"}, {"wifiTestStatusLabel", "WiFi: %s (%d%%)"},
            {"bluetoothTestStatusLabel", "Bluetooth: %s"}};
}
inline std::vector<SequenceRow> MediaRows()
{
    return {{"topUSBPort1TestStatusLabel", "USB top 1: %s"}, {"backUSBPort2TestStatusLabel", "USB back 2: %s"},
            {"backUSBPort3TestStatusLabel", "USB back 3: %s"}, {"sataDriveTestStatusLabel", "SATA: %s"},
            {"externalSDDriveTestStatusLabel", "SD card: %s"}};
}
inline std::vector<SequenceRow> MemoryRows()
{
    return {{"ramMultiTestLabel", "RAM %s: %s"}, {"eMMCMultiTestLabel", "eMMC %s: %s"}};
}
inline std::vector<SequenceRow> FanRows()
{
    return {{"fanFullSpeedTestStatusLabel", "Full speed: %s"}, {"fanLowSpeedTestStatusLabel", "Low speed: %s"}};
}

inline std::string SequenceViewResources()
{
    std::vector<SolidLook> row;
    for (std::uint32_t colour : kRowColours)
        row.push_back(SolidLook{colour, 0, 3, 0xFF000000u});
    SolidLook logRow{kLogListColour, 0, 3, 0xFFE0E0E0u};
    logRow.hAlign = 0.0; // log lines read from their start; a long one is cut at the right only
    return ValueRoadResources() + SolidLookList("row", row) +
           SolidLookList("start", std::vector<SolidLook>(14, SolidLook{0xFF4060A0u, 0, 3, 0xFFFFFFFFu})) +
           SolidLookList("list", std::vector<SolidLook>(14, SolidLook{kLogListColour, 0, 3, 0xFFE0E0E0u})) +
           SolidLookList("logRow", std::vector<SolidLook>(14, logRow));
}

// A test body that logs its lines and returns its result.
inline QZ::LTestFactory::Creator Body(std::vector<std::string> lines, std::int32_t result)
{
    return [lines, result] {
        return QZ::RCPtr<QZ::LThreadedTest>(MakeScripted([lines, result](ScriptedTest& test) {
            for (const std::string& line : lines)
                test.LogMessage(QZ::String(line.c_str()));
            return result;
        }));
    };
}

// A gate the test opens: bodies made by GatedBody wait at it (a run stays "testing" until then).
struct Gate
{
    std::promise<void> open;
    std::shared_future<void> opened{open.get_future().share()};
    std::atomic<int> waiting{0};
    void Open() { open.set_value(); }
};

// A body that counts itself in at the gate, waits until it opens, then returns the result.
inline QZ::LTestFactory::Creator GatedBody(const std::shared_ptr<Gate>& gate, std::int32_t result)
{
    return [gate, result] {
        return QZ::RCPtr<QZ::LThreadedTest>(MakeScripted([gate, result](ScriptedTest&) {
            ++gate->waiting;
            gate->opened.wait();
            return result;
        }));
    };
}

// The application's current string table, which the fixture's application object took (empty)
// before any skin was read.
struct ApplicationStrings : QZ::LFrameworkApp
{
    static void Set(QZ::LFrameworkApp& app, const QZ::RCPtr<QZ::LStringTable>& table)
    {
        app.*(&ApplicationStrings::mStringTableRCPtr) = table;
    }
};

template <class I>
class SequenceViewTest : public ValueRoadTest
{
protected:
    using View = RecordingSequenceView<I>;

    SequenceViewTest()
    {
        Register<RecordingMainControl>("Test.RecordingMainControl");
        Register<View>(LookName());
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
    }
    ~SequenceViewTest() override { mListener->UnregisterAll(); }

    static const char* LookName();
    static const char* ViewName();
    static std::vector<SequenceRow> Rows();

    // Builds and shows the tree with the group's view; the group's tests must be registered first.
    bool ShowView(const std::map<std::string, std::string>& listTexts = {})
    {
        const SkinControl tree =
            Skin("Test.RecordingMainControl", "mainControl", 0, 0, 480, 320,
                 {Skin("Test.DeviceView", "viewDevice", 0, 0, 480, 320,
                       {SequenceViewSkin(LookName(), ViewName(), Rows(), listTexts)})
                      .Looks("deviceLook")})
                .Looks("mainLook");
        if (!ReadSkin({tree}, SequenceViewResources()))
            return false;
        mRecorder = Show<RecordingMainControl>("mainControl");
        mView = Find<View>(std::string("viewDevice/") + ViewName());
        if (!mView)
            return false;
        mModel->Settle();
        mListener->Listen(mView.Get());
        return true;
    }

    std::int32_t First() const { return mView->GetFirstParamID(); }
    QZ::LControl& Child(const std::string& name) { return *mView->FindChildByName(QZ::String(name.c_str())); }
    std::string LabelText(const std::string& name) { return Child(name).GetText().GetCString(); }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> texts;
        for (const SequenceRow& row : Rows())
            texts.push_back(LabelText(row.label));
        return texts;
    }
    std::vector<std::string> ListLines()
    {
        auto* list = dynamic_cast<QZ::LListBox*>(&Child("logListBox"));
        std::vector<std::string> lines;
        for (std::int32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
            lines.push_back(list->GetItemText(static_cast<std::uint32_t>(i)).GetCString());
        return lines;
    }
    // The result codes written for one offset, in order.
    std::vector<int> Written(std::int32_t offset) const
    {
        std::vector<int> codes;
        for (const RecordingMainControl::Write& w : mRecorder->Writes())
            if (w.id == First() + offset && w.value.GetType() != QZ::Variant::T_ARRAY)
                codes.push_back(w.value.GetInt8());
        return codes;
    }
    // Drains the engines' and the model's notifications until the run has ended and its last
    // verdicts have come back.
    bool RunToEnd()
    {
        const bool ended = mModel->DrainUntil([&] {
            mModel->Settle();
            return !mView->GetExecuter()->IsRunning() && Child("startTestButton").IsVisible();
        });
        mModel->Settle();
        mModel->Settle();
        return ended;
    }
    // The group's pixel at a point of a child.
    static std::uint32_t ColourOf(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, QZ::LControl& control)
    {
        return PixelOf(picture, control, 3, 3);
    }

    TestRegistries mRegistries;
    QZ::RCPtr<RecordingMainControl> mRecorder;
    QZ::RCPtr<View> mView;
    QZ::RCPtr<ResultListener> mListener{new ResultListener()};
};

template <>
inline const char* SequenceViewTest<IIOTests>::LookName() { return "TestApp.Device.IOTestView"; }
template <>
inline const char* SequenceViewTest<IIOTests>::ViewName() { return "ioTests"; }
template <>
inline std::vector<SequenceRow> SequenceViewTest<IIOTests>::Rows() { return IORows(); }
template <>
inline const char* SequenceViewTest<IMediaTests>::LookName() { return "TestApp.Device.MediaTestView"; }
template <>
inline const char* SequenceViewTest<IMediaTests>::ViewName() { return "mediaTests"; }
template <>
inline std::vector<SequenceRow> SequenceViewTest<IMediaTests>::Rows() { return MediaRows(); }
template <>
inline const char* SequenceViewTest<IMemoryTest>::LookName() { return "TestApp.System.MemoryTest"; }
template <>
inline const char* SequenceViewTest<IMemoryTest>::ViewName() { return "memoryTest"; }
template <>
inline std::vector<SequenceRow> SequenceViewTest<IMemoryTest>::Rows() { return MemoryRows(); }
template <>
inline const char* SequenceViewTest<IFanTest>::LookName() { return "TestApp.System.FanTestView"; }
template <>
inline const char* SequenceViewTest<IFanTest>::ViewName() { return "fanTest"; }
template <>
inline std::vector<SequenceRow> SequenceViewTest<IFanTest>::Rows() { return FanRows(); }

} // namespace QZTest
