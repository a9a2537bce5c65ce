#pragma once
// QZ::AQT2::LConfigurationView: one tab page of the audio quality page, the page of one
// configuration. It lists the configuration's subtests as rows of its "subtestPanel" (number, name,
// limits, measured value with its verdict) and is the configuration's module in the parameter
// model (two parameters from its first id):
//
//   first id        8-bit result of the configuration: 0 untested, 1 failed, 2 passed
//   first id + 1    per subtest (sub-key = subtest index, unsigned 32-bit): [double value,
//                   8-bit result 0 untested, 1 failed, 2 passed, 3 testing]
//
// The page keeps no result of its own: the rows show what the model hands back, and the page's
// result is the fold of the stored subtest results, written through the main control and announced
// when it comes back. The limits are read from the configuration provider again every time the
// page becomes visible, so a limit changed in the settings shows then.
//
// Creator: QZ::CreateControlT<QZ::AQT2::LConfigurationView> (look
// "TestApp.Device.AutomaticAudioQualityTestConfigurationView"). Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace ConfigurationViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2ConfigurationView";
constexpr const char* kSubtestPanel = "subtestPanel";
constexpr int kLineNoSubtestPanel = 32;
// Assertions of the model's absence (the lines are our own).
constexpr int kLineNoEngine = 120;
constexpr int kLineNoMainControl = 130;
constexpr const char* kIdFormat = "%02d";
constexpr const char* kValueFormat = "%.3f";
constexpr const char* kTestingText = "TESTING";
} // namespace ConfigurationViewTexts

// The texts of the rows: a subtest number counted from 1 ("01"), a limit or value ("-0.500"), and
// the measured-value text of a stored state (empty, the value, or "TESTING").
String SubtestIdText(std::uint32_t index);
String SubtestValueText(double value);
String MeasuredValueText(double value, std::uint32_t result);

QZ_TEST_MODULE_CONTROLS_BEGIN
class LConfigurationView : public LTestModuleView, public IAudioQualityTestConfiguration2
{
public:
    LConfigurationView(LControl* parent, const String& name);
    ~LConfigurationView() override;

    // The test view's Initialize, then "subtestPanel" (missing: "Runtime Error : Null Pointer :
    // Cannot find child subtestPanel").
    QZRESULT Initialize() override;
    // Reads the limits again when the page becomes visible; then the inherited handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;

    // --- the test module ---
    // The stored result parameter; 0 without a root-module engine (asserted).
    TestResult GetTestResult() override;
    // Writes every subtest back to [0.0, untested] through the main control; each value comes back
    // through SetParamValue, which blanks its row and recomputes the result.
    void ResetTest() override;

    // --- the parameter module ---
    // Stores the module fields (instance = configuration index), then fills the rows.
    void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance) override;
    // A value the model hands back: the result announces the page's result; a subtest state is
    // shown in its row (all rows without a sub-key) and folds the result anew. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // The rows from the provider's configuration of this instance: ids, names, limits, blank values.
    void FillSubtestRows();
    // Only the limits of every row, from the provider again.
    void RefreshLimits();
    // Row i shows a stored state (any other shape of value leaves it unchanged).
    void ShowSubtestValue(std::uint32_t index, const Variant& value);
    // Folds the stored subtest results and writes the fold as the page's result.
    void UpdateTestResult();
    // Whether the stored result is already the verdict (passed or failed) of the stored subtest
    // results: the fold of their last writes has come back from the model.
    bool HasVerdictOfStoredSubtests();

    const Configuration& GetConfiguration() const { return mConfiguration; }
    const RCPtr<LSubtestListView>& GetSubtestList() const { return mSubtestListViewRCPtr; }

private:
    // The provider's configuration of this instance into mConfiguration, and the row count.
    void LoadConfiguration();
    // The rows from mConfiguration: every text (and a blank value), or only the limits.
    void ShowRows(bool limitsOnly);
    // The fold of the stored subtest results; false (asserted) without a root-module engine.
    bool FoldStoredSubtests(TestResult& fold);

    Configuration mConfiguration;
    RCPtr<LSubtestListView> mSubtestListViewRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace AQT2

extern template void CreateControlT<AQT2::LConfigurationView>(RCPtr<IControl>&, IControl*,
                                                              const RCPtr<LControlDescriptor>&);

} // namespace QZ
