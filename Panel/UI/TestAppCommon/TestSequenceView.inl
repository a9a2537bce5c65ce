// The bodies of LTestSequenceView<I> (TestSequenceView.h).
#pragma once

#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZ {

template <class I>
QZRESULT LTestSequenceView<I>::Initialize()
{
    using namespace TestSequenceViewTexts;
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LTestSequenceView>>(new LNotificationHandler<LTestSequenceView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoHandlerTable)
                .c_str());
    mTestSequenceExecuterRCPtr = LTestSequenceExecuter::Create();
    if (!mTestSequenceExecuterRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create test sequence executer",
                                        TestSequenceViewTexts::kSourcePath, kLineNoExecuter).c_str());
    const TestSequenceDescriptor& table = Traits::GetSequence();
    ThrowIfFailed(
        mTestSequenceExecuterRCPtr->AppendSteps(table), TestSequenceViewTexts::kSourcePath, kLineSetSequence);
    LNotificationHandler<LTestSequenceView>& handlers = *mNotificationHandlerRCPtr;
    const RCPtr<LNotificationDistributor> executer(mTestSequenceExecuterRCPtr.Get());
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnSequenceStarted, executer, NID_TEST_SEQUENCE_STARTED, 0),
                  TestSequenceViewTexts::kSourcePath, kLineBindSequenceStarted);
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnSequenceCompleted, executer, NID_TEST_SEQUENCE_COMPLETED, 0),
                  TestSequenceViewTexts::kSourcePath, kLineBindSequenceCompleted);
    for (std::uint32_t s = 0; s < table.mStepCount; ++s)
    {
        const TestSequenceStepDescriptor& step = table.mSteps[s];
        for (std::uint32_t r = 0; r < step.mBindingCount; ++r)
        {
            const TestBinding& row = step.mBindings[r];
            RCPtr<LTestStatusMultiLookLabel> label(
                dynamic_cast<LTestStatusMultiLookLabel*>(FindChildByName(String(row.mStatusLabelName)).Get()));
            if (!label)
                ThrowRuntimeError(
                    ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find test status label",
                        TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoStatusLabel)
                        .c_str());
            RCPtr<LButton> button(dynamic_cast<LButton*>(FindChildByName(String(row.mButtonName)).Get()));
            if (button)
                ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnStatusLabelClicked,
                                                  RCPtr<LNotificationDistributor>(button.Get()), NID_LEFT_CLICK, 0),
                              TestSequenceViewTexts::kSourcePath, kLineBindRowButton);
            else
                ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnStatusLabelClicked,
                                                  RCPtr<LNotificationDistributor>(label.Get()), NID_LEFT_CLICK, 0),
                              TestSequenceViewTexts::kSourcePath, kLineBindRowLabel);
            TestEntry entry;
            entry.mResultParamOffset = row.mStatusParamOffset;
            entry.mLogParamOffset = row.mLogParamOffset;
            entry.mTestEngineRCPtr = mTestSequenceExecuterRCPtr->FindTestEngine(row.mTestId);
            entry.mStatusLabelRCPtr = label;
            entry.mButtonRCPtr = button;
            mTestEntries.Append(entry);
            UpdateStatusLabel(entry, ITestModule::kTestResultUntested);
        }
    }
    if (mTestEntries.GetCount() > 0)
        mSelectedStatusLabelRCPtr = mTestEntries.GetAt(0).mStatusLabelRCPtr;
    mStartTestButtonRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String("startTestButton")).Get()));
    if (!mStartTestButtonRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : cannot find child startTestButton",
            TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoStartButton)
                              .c_str());
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnStartTestButtonClicked,
                                      RCPtr<LNotificationDistributor>(mStartTestButtonRCPtr.Get()), NID_LEFT_CLICK, 0),
                  TestSequenceViewTexts::kSourcePath, kLineBindStartButton);
    mLogListBoxRCPtr = RCPtr<LListBox>(dynamic_cast<LListBox*>(FindChildByName(String("logListBox")).Get()));
    if (!mLogListBoxRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find logListBox",
            TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoLogList)
                              .c_str());
    const RCPtr<LNotificationDistributor> center = TestSequenceViewSupport::ApplicationCenter();
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnTestStarted, center, NID_TEST_STARTED, 0),
        TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineBindTestStarted);
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnTestCompleted, center, NID_TEST_COMPLETED, 0),
        TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineBindTestCompleted);
    ThrowIfFailed(handlers.AddHandler(&LTestSequenceView::OnTestLogChanged, center, NID_TEST_LOG_CHANGED, 0),
                  TestSequenceViewTexts::kSourcePath, kLineBindLogChanged);
    mLogListBoxRCPtr->AddItem(TestSequenceViewSupport::InstructionText(*mLogListBoxRCPtr));
    return 0;
}

// ---------------------------------------------------------------- the module

template <class I>
ITestModule::TestResult LTestSequenceView<I>::GetTestResult()
{
    bool ok = false;
    const std::int8_t result = TestSequenceViewSupport::ReadInt8(this->GetFirstParamID(), ok);
    if (!ok)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineResultNoEngine);
        return static_cast<TestResult>(TestSequenceViewTexts::kResultWithoutEngine);
    }
    return static_cast<TestResult>(result);
}

template <class I>
void LTestSequenceView<I>::ResetTest()
{
    LMainControl* main = TestSequenceViewSupport::MainControlOf(this);
    if (main == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineResetNoMainControl);
        return;
    }
    RCPtr<LControl> keep(this);
    const Variant zero(static_cast<std::int8_t>(0));
    TestSequenceViewSupport::Write(main, this->GetFirstParamID(), zero, 2);
    const TestEntryArrayT<TestEntry> entries(mTestEntries);
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
        TestSequenceViewSupport::Write(main, this->GetFirstParamID() + entries.GetAt(i).mResultParamOffset, zero, 2);
}

template <class I>
std::int32_t LTestSequenceView<I>::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    RCPtr<LControl> keep(this);
    const std::int32_t offset = descriptor.mID - this->GetFirstParamID();
    TestEntry entry;
    if (mTestEntries.FindByResultParam(offset, entry))
        UpdateStatusLabel(entry, value.GetInt8());
    else if (mTestEntries.FindByLogParam(offset, entry) && entry.mStatusLabelRCPtr &&
             entry.mStatusLabelRCPtr == mSelectedStatusLabelRCPtr)
        ShowTestLog(value);
    NotifyTestResultChanged(Variant());
    return 0;
}

// ---------------------------------------------------------------- the run

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnSequenceStarted(const RCPtr<LNotificationDistributor>&,
                                                                      const ConstRCPtr<LNotification>&)
{
    if (mStartTestButtonRCPtr)
        mStartTestButtonRCPtr->SetVisible(false);
    return 1;
}

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnSequenceCompleted(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    if (mStartTestButtonRCPtr)
        mStartTestButtonRCPtr->SetVisible(true);
    return 1;
}

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnStartTestButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                             const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    ResetTest();
    if (mTestSequenceExecuterRCPtr)
        mTestSequenceExecuterRCPtr->Start();
    return 1;
}

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnTestStarted(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>& notification)
{
    const auto* payload = notification ? dynamic_cast<const LWrapper<TestStartedPayload, LRefCountedObject>*>(
                                             notification->GetPayload().Get())
                                       : nullptr;
    if (payload == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoStartedPayload);
        return 1;
    }
    TestEntry entry;
    if (mTestEntries.FindByTestName(payload->mTestId, entry))
        SetTestStatus(entry, ITestModule::kTestResultTesting);
    return 1;
}

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnTestCompleted(const RCPtr<LNotificationDistributor>&,
                                                                    const ConstRCPtr<LNotification>& notification)
{
    const auto* payload = notification ? dynamic_cast<const LWrapper<TestCompletedPayload, LRefCountedObject>*>(
                                             notification->GetPayload().Get())
                                       : nullptr;
    if (payload == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoCompletedPayload);
        return 1;
    }
    TestEntry entry;
    if (!mTestEntries.FindByTestName(payload->mTestId, entry))
        return 1;
    std::int32_t code = ITestModule::kTestResultFailed; // failed and aborted
    if (payload->mResult == 0)
        code = ITestModule::kTestResultPassed;
    else if (payload->mResult == 3)
        code = ITestModule::kTestResultInconclusive;
    SetTestStatus(entry, code);
    return 1;
}

template <class I>
void LTestSequenceView<I>::SetTestStatus(const TestEntry& entry, std::int32_t code)
{
    LMainControl* main = TestSequenceViewSupport::MainControlOf(this);
    if (main == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineStatusNoMainControl);
        return;
    }
    RCPtr<LControl> keep(this);
    const std::int32_t first = this->GetFirstParamID();
    TestSequenceViewSupport::Write(main, first + entry.mResultParamOffset, Variant(static_cast<std::int8_t>(code)), 2);
    Array<unsigned int> offsets;
    for (std::uint32_t i = 0; i < mTestEntries.GetCount(); ++i)
        offsets.Append(static_cast<unsigned int>(mTestEntries.GetAt(i).mResultParamOffset));
    TestResult combined = kTestResultUntested;
    if (!ITestModule::CombineParameterTestResults(RCPtr<LParameterizedModule>(static_cast<I*>(this)), offsets, combined))
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineCombineFailed);
        return;
    }
    TestSequenceViewSupport::Write(main, first, Variant(static_cast<std::int8_t>(combined)), 2);
}

template <class I>
void LTestSequenceView<I>::UpdateStatusLabel(const TestEntry& entry, std::int32_t code)
{
    if (!entry.mStatusLabelRCPtr)
        return;
    Traits::ShowStatus(entry.mResultParamOffset, *entry.mStatusLabelRCPtr, code, TestSequenceViewSupport::StatusText(*this, code));
}

// ---------------------------------------------------------------- logs

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnTestLogChanged(const RCPtr<LNotificationDistributor>&,
                                                                     const ConstRCPtr<LNotification>& notification)
{
    const auto* payload = notification ? dynamic_cast<const LWrapper<TestLogChangedPayload, LRefCountedObject>*>(
                                             notification->GetPayload().Get())
                                       : nullptr;
    if (payload == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineNoLogPayload);
        return 1;
    }
    TestEntry entry;
    if (!mTestEntries.FindByTestName(payload->mTestId, entry) || !entry.mTestEngineRCPtr)
        return 1;
    const Variant log = TestSequenceViewSupport::LogValue(entry.mTestEngineRCPtr->GetLog());
    LMainControl* main = TestSequenceViewSupport::MainControlOf(this);
    if (main == nullptr)
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineLogNoMainControl);
        return 1;
    }
    RCPtr<LControl> keep(this);
    TestSequenceViewSupport::Write(main, this->GetFirstParamID() + entry.mLogParamOffset, log, 0);
    return 1;
}

template <class I>
NotificationHandlerResultCode LTestSequenceView<I>::OnStatusLabelClicked(const RCPtr<LNotificationDistributor>& from,
                                                                         const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    if (auto* button = dynamic_cast<LButton*>(from.Get()))
    {
        TestEntry entry;
        if (!mTestEntries.FindByButton(button, entry))
        {
            LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineUnknownButton);
            return 1;
        }
        mSelectedStatusLabelRCPtr = entry.mStatusLabelRCPtr;
    }
    else
    {
        mSelectedStatusLabelRCPtr =
            RCPtr<LTestStatusMultiLookLabel>(dynamic_cast<LTestStatusMultiLookLabel*>(from.Get()));
    }
    ShowSelectedTestLog();
    return 1;
}

template <class I>
void LTestSequenceView<I>::ShowSelectedTestLog()
{
    TestEntry entry;
    if (!mSelectedStatusLabelRCPtr || !mTestEntries.FindByStatusLabel(mSelectedStatusLabelRCPtr.Get(), entry))
        return;
    Variant log;
    std::int32_t result = 0;
    if (!TestSequenceViewSupport::Read(this->GetFirstParamID() + entry.mLogParamOffset, log, result))
    {
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineShowLogNoEngine);
        return;
    }
    if (result < 0)
        LogAssertion(TestSequenceViewTexts::kSourcePath, TestSequenceViewTexts::kLineShowLogRead);
    ShowTestLog(log);
}

template <class I>
void LTestSequenceView<I>::ShowTestLog(const Variant& log)
{
    if (mLogListBoxRCPtr)
        TestSequenceViewSupport::ShowLog(*mLogListBoxRCPtr, log);
}

} // namespace QZ
