// One configuration page of the audio quality page: its rows and its result over the model.
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

namespace QZ {

// Explicit instantiation of the creator declared extern in the header.
template void CreateControlT<AQT2::LConfigurationView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace ConfigurationViewTexts;

namespace {

// Offsets of the two parameters below the first id: the configuration's result and the per-subtest
// state.
constexpr std::int32_t kResultOffset = 0;
constexpr std::int32_t kSubtestOffset = 1;

// The descriptor of subtest i's state below a configuration's first id.
ParamDescriptor SubtestDescriptor(std::int32_t firstParamID, std::uint32_t index)
{
    // For example, with first id 100 and index 3, the descriptor has id 101 and sub-key 3.
    return ParamDescriptor(firstParamID + kSubtestOffset, Variant(index));
}

} // namespace

String SubtestIdText(std::uint32_t index)
{
    // Counted from 1 with two digits: index 0 gives "01" and index 11 gives "12".
    return String::Format(kIdFormat, static_cast<int>(index) + 1);
}

String SubtestValueText(double value)
{
    // Three decimals, for example -0.5 gives "-0.500".
    return String::Format(kValueFormat, value);
}

String MeasuredValueText(double value, std::uint32_t result)
{
    // Failed and passed show the measured value, testing shows "TESTING", and untested or any
    // other code gives an empty text.
    switch (result) {
    case ITestModule::kTestResultFailed:
    case ITestModule::kTestResultPassed:
        return SubtestValueText(value);
    case ITestModule::kTestResultTesting:
        return String(kTestingText);
    default:
        return String();
    }
}

LConfigurationView::LConfigurationView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LConfigurationView::~LConfigurationView() = default;

QZRESULT LConfigurationView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mSubtestListViewRCPtr =
        RequireChild<LSubtestListView>(*this, kSubtestPanel, kCannotFindChild, kSourcePath, kLineNoSubtestPanel);
    return base;
}

void LConfigurationView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // The limits are refreshed only when the page turns from hidden to visible, that is when the
    // new conditions have kVisible and the old ones lacked it. This happens before the inherited
    // handling.
    if (conditions && (conditions->mNewConditions & kVisible) != 0 && (conditions->mOldConditions & kVisible) == 0)
        RefreshLimits();
    LTestModuleView::OnConditionsChanged(conditions);
}

// ---------------------------------------------------------------- the rows

void LConfigurationView::LoadConfiguration()
{
    // GetInstance() is the instance stored by Init and serves as the configuration index. The row
    // count is set before ShowRows asks the list for rows.
    ConfigurationProvider::GetInstance().GetConfiguration(static_cast<std::uint32_t>(GetInstance()), mConfiguration);
    if (mSubtestListViewRCPtr)
        mSubtestListViewRCPtr->SetSubtestCount(static_cast<std::uint32_t>(mConfiguration.subtests.size()));
}

void LConfigurationView::FillSubtestRows()
{
    ShowRows(false);
}

void LConfigurationView::RefreshLimits()
{
    ShowRows(true);
}

void LConfigurationView::ShowRows(bool limitsOnly)
{
    // Holds a reference to this view for the length of the update.
    RCPtr<LControl> keep(this);
    LoadConfiguration();
    if (!mSubtestListViewRCPtr)
        return;
    for (std::uint32_t i = 0; i < mConfiguration.subtests.size(); ++i)
    {
        const RCPtr<LSubtestView> row = mSubtestListViewRCPtr->GetSubtestView(i);
        // A row the list does not give is skipped, and the others are still filled.
        if (!row)
            continue;
        const SubtestDescription& description = mConfiguration.subtests[i];
        if (!limitsOnly)
        {
            row->SetId(SubtestIdText(i));
            row->SetName(description);
        }
        row->SetMinValue(SubtestValueText(description.minValue));
        row->SetMaxValue(SubtestValueText(description.maxValue));
        // A full fill blanks the measured value as untested. A limits-only refresh leaves the
        // measured values as they are.
        if (!limitsOnly)
            row->SetMeasuredValue(String(), kTestResultUntested);
    }
}

void LConfigurationView::ShowSubtestValue(std::uint32_t index, const Variant& value)
{
    double measured = 0.0;
    std::uint32_t result = 0;
    // A value that ReadSubtestState rejects leaves the row unchanged.
    if (!mSubtestListViewRCPtr || !ReadSubtestState(value, measured, result))
        return;
    const RCPtr<LSubtestView> row = mSubtestListViewRCPtr->GetSubtestView(index);
    if (row)
        row->SetMeasuredValue(MeasuredValueText(measured, result), static_cast<std::int32_t>(result));
}

// ---------------------------------------------------------------- the module

void LConfigurationView::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)
{
    // The module fields are stored first because LoadConfiguration, which FillSubtestRows calls,
    // reads GetInstance().
    IAudioQualityTestConfiguration2::Init(upstream, firstParamID, instance);
    FillSubtestRows();
}

std::int32_t LConfigurationView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    RCPtr<LControl> keep(this);
    // For example, with first id 100, id 100 is the result and id 101 a subtest state. Any other
    // offset is ignored and still answers 0.
    const std::int32_t offset = descriptor.mID - GetFirstParamID();
    if (offset == kResultOffset)
    {
        // The result coming back is only announced, with an empty Variant. Nothing is written
        // here, so the result's own write does not loop back.
        NotifyTestResultChanged(Variant());
    }
    else if (offset == kSubtestOffset)
    {
        // With a sub-key only that row changes. Without one every row is read from the store, and
        // the first failed read is asserted and ends the loop.
        if (descriptor.mSubKey.GetType() != Variant::T_NONE)
        {
            ShowSubtestValue(descriptor.mSubKey.GetUInt32(), value);
        }
        else
        {
            for (std::uint32_t i = 0; i < mConfiguration.subtests.size(); ++i)
            {
                Variant stored;
                if (!ReadStoredValue(SubtestDescriptor(GetFirstParamID(), i), stored))
                {
                    LogAssertion(kSourcePath, kLineNoEngine);
                    break;
                }
                ShowSubtestValue(i, stored);
            }
        }
        // Every subtest value, including a rejected one, writes the fold again as the result. That
        // write has a different id from the subtest being applied.
        UpdateTestResult();
    }
    return 0;
}

ITestModule::TestResult LConfigurationView::GetTestResult()
{
    Variant stored;
    // The stored 8-bit value is cast straight to TestResult.
    if (!ReadStoredValue(ParamDescriptor(GetFirstParamID() + kResultOffset), stored))
    {
        LogAssertion(kSourcePath, kLineNoEngine);
        return kTestResultUntested;
    }
    return static_cast<TestResult>(stored.GetInt8());
}

bool LConfigurationView::FoldStoredSubtests(TestResult& fold)
{
    // One entry per subtest of mConfiguration. A state that cannot be read counts as untested,
    // while a failed store read returns false with fold untouched.
    Array<TestResult> results;
    for (std::uint32_t i = 0; i < mConfiguration.subtests.size(); ++i)
    {
        Variant stored;
        if (!ReadStoredValue(SubtestDescriptor(GetFirstParamID(), i), stored))
        {
            LogAssertion(kSourcePath, kLineNoEngine);
            return false;
        }
        double measured = 0.0;
        std::uint32_t result = kTestResultUntested;
        if (!ReadSubtestState(stored, measured, result))
            result = kTestResultUntested;
        results.Add(static_cast<TestResult>(result));
    }
    // FoldTestResults combines the list into fold, which starts as untested.
    fold = kTestResultUntested;
    FoldTestResults(results, fold);
    return true;
}

bool LConfigurationView::HasVerdictOfStoredSubtests()
{
    TestResult fold = kTestResultUntested;
    // True only when the fold is readable, is not untested and equals the stored result. For
    // example, a fold of passed while the stored result is still untested gives false until the
    // write comes back.
    return FoldStoredSubtests(fold) && fold != kTestResultUntested && fold == GetTestResult();
}

void LConfigurationView::UpdateTestResult()
{
    TestResult fold = kTestResultUntested;
    if (!FoldStoredSubtests(fold))
        return;
    // Without a main control the missing control is asserted and no result is written.
    LMainControl* main = MainControlOf(*this);
    if (main == nullptr)
    {
        LogAssertion(kSourcePath, kLineNoMainControl);
        return;
    }
    main->OnValueChangedInternal(ParamDescriptor(GetFirstParamID() + kResultOffset),
                                 Variant(static_cast<std::int8_t>(fold)));
}

void LConfigurationView::ResetTest()
{
    LMainControl* main = MainControlOf(*this);
    if (main == nullptr)
    {
        LogAssertion(kSourcePath, kLineNoMainControl);
        return;
    }
    RCPtr<LControl> keep(this);
    // Each subtest is written as [0.0, untested] through the main control. The rows change only
    // when those values come back through SetParamValue.
    for (std::uint32_t i = 0; i < mConfiguration.subtests.size(); ++i)
        main->OnValueChangedInternal(SubtestDescriptor(GetFirstParamID(), i),
                                     SubtestState(0.0, static_cast<std::int8_t>(kTestResultUntested)));
}

} // namespace AQT2
} // namespace QZ
