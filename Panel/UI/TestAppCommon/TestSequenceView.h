#pragma once
// LTestSequenceView<I>: the view of a group of hardware tests that run as one sequence (IO, media,
// memory, fan). It is a test view on its page and, at the same time, the group's module I in the
// parameter model: the group result (offset 0) and one result and one log parameter per test are
// its parameters. A press on "startTestButton" resets the group and runs the sequence through its
// own executer. Progress, verdicts and logs of the test engines are written as parameter values
// through the main control; the status labels, the log list ("logListBox") and the group result
// follow only the values the model reports back (SetParamValue), so the screen shows what the
// model holds.
//
// A row's status text is the label's "LABEL" skin text with the status text put in literally
// (FillSkinText), never used as a printf format.
//
// What differs between the four groups (parameter count, table, how a row's label is filled) is
// given by TestSequenceViewTraits<I> (TestSequenceViews.h). Message thread only; engine
// notifications arrive through the "application" center's queue.

#include "DeviceControlClient/Inc/ParamContainers.h"
#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/Engine/TestAppCommon/TestSequenceExecuter.h"
#include "Panel/UI/TestAppCommon/TestEntry.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Listbox.h"

#include <cstdint>

namespace QZ {
class LMainControl;

namespace TestSequenceViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/TestSequenceView";
constexpr int kLineNoHandlerTable = 99;
constexpr int kLineNoExecuter = 102;
constexpr int kLineSetSequence = 103;
constexpr int kLineBindSequenceStarted = 105;
constexpr int kLineBindSequenceCompleted = 106;
constexpr int kLineNoStatusLabel = 118;
constexpr int kLineBindRowButton = 123;
constexpr int kLineBindRowLabel = 128;
constexpr int kLineNoStartButton = 150;
constexpr int kLineBindStartButton = 151;
constexpr int kLineNoLogList = 154;
constexpr int kLineBindTestStarted = 156;
constexpr int kLineBindTestCompleted = 157;
constexpr int kLineBindLogChanged = 158;
constexpr int kLineResultNoEngine = 227;
constexpr int kLineResetNoMainControl = 241;
constexpr int kLineUnknownButton = 301;
constexpr int kLineNoStartedPayload = 337;
constexpr int kLineNoCompletedPayload = 355;
constexpr int kLineNoLogPayload = 373;
constexpr int kLineLogNoMainControl = 390;
constexpr int kLineStatusNoMainControl = 405;
constexpr int kLineCombineFailed = 414;
constexpr int kLineShowLogNoEngine = 476;
constexpr int kLineShowLogRead = 480;
constexpr const char* kDefaultInstructions = "Tap on test status label to see the test log";
constexpr const char* kInvalidStatus = "INVALID STATUS";
constexpr const char* kStatusParams[5] = {"TEST_UNTESTED_LABEL", "TEST_FAILED_LABEL", "TEST_PASSED_LABEL",
                                          "TEST_TESTING_LABEL", "TEST_INCONCLUSIVE_LABEL"};
constexpr std::int32_t kResultWithoutEngine = 5;
} // namespace TestSequenceViewTexts

// Filled in per group (TestSequenceViews.h).
template <class I>
struct TestSequenceViewTraits;

// The operations the template's code shares, compiled once (TestSequenceView.cpp).
namespace TestSequenceViewSupport {
// The main control of the view's tree; null when the top-level control is none.
LMainControl* MainControlOf(LControl* view);
// Writes through the main control (nothing without one).
void Write(LMainControl* mainControl, std::int32_t id, const Variant& value, std::int32_t kind);
// One int8 parameter read through the engine: 0 for an empty value; `ok` false without engine.
std::int8_t ReadInt8(std::int32_t id, bool& ok);
// A parameter read through the engine; false without engine (asserted by the caller).
bool Read(std::int32_t id, Variant& value, std::int32_t& result);
// The "application" center as a sender.
RCPtr<LNotificationDistributor> ApplicationCenter();
// The instruction line: the list box's parameter, the application's string, or the default.
String InstructionText(LControl& listBox);
// The status text of a code: the view's parameter of the code, "INVALID STATUS" outside 0..4.
String StatusText(LControl& view, std::int32_t code);
// One list value of the log lines, oldest first.
Variant LogValue(const StringArrayT<char, unsigned short>& lines);
// Replaces the list's items by the texts of the list value (an item that is no text: an empty
// line), then scrolls to the last.
void ShowLog(LListBox& list, const Variant& log);
} // namespace TestSequenceViewSupport

QZ_TEST_MODULE_CONTROLS_BEGIN
template <class I>
class LTestSequenceView : public LTestModuleView, public I
{
public:
    using Traits = TestSequenceViewTraits<I>;

    LTestSequenceView(LControl* parent, const String& name)
        : LTestModuleView(parent, name)
        , I(Traits::kParamCount)
    {
    }
    ~LTestSequenceView() override
    {
        mStartTestButtonRCPtr = RCPtr<LButton>();
        mLogListBoxRCPtr = RCPtr<LListBox>();
        mSelectedStatusLabelRCPtr = RCPtr<LTestStatusMultiLookLabel>();
        mTestEntries.Clear();
        mTestSequenceExecuterRCPtr = RCPtr<LTestSequenceExecuter>();
        mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LTestSequenceView>>();
    }

    QZRESULT Initialize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>&) override {}
    void ProcessIdle() override {}
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTestSequenceView<I>, QZ::LTestModuleView, mCreated)

    // The group result as the model holds it; 5 (asserted) without a root-module engine.
    ITestModule::TestResult GetTestResult() override;
    // Writes 0 to the group result and to every row's result (logs stay).
    void ResetTest() override;
    // A value of one of the group's parameters: a row's result shows on its label, the selected
    // row's log in the list; the parent hears of the result in every case. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    NotificationHandlerResultCode OnSequenceStarted(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnSequenceCompleted(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnStartTestButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                           const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnStatusLabelClicked(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnTestStarted(const RCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTestCompleted(const RCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTestLogChanged(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>& notification);

    void SetTestStatus(const TestEntry& entry, std::int32_t code);
    void UpdateStatusLabel(const TestEntry& entry, std::int32_t code);
    void ShowTestLog(const Variant& log);
    void ShowSelectedTestLog();

    const TestEntryArrayT<TestEntry>& GetTestEntries() const { return mTestEntries; }
    const RCPtr<LTestSequenceExecuter>& GetExecuter() const { return mTestSequenceExecuterRCPtr; }

protected:
    RCPtr<LNotificationHandler<LTestSequenceView>> mNotificationHandlerRCPtr;
    RCPtr<LTestSequenceExecuter> mTestSequenceExecuterRCPtr;
    TestEntryArrayT<TestEntry> mTestEntries;
    RCPtr<LTestStatusMultiLookLabel> mSelectedStatusLabelRCPtr;
    RCPtr<LListBox> mLogListBoxRCPtr;
    RCPtr<LButton> mStartTestButtonRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace QZ

#include "Panel/UI/TestAppCommon/TestSequenceView.inl"
