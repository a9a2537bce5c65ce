#pragma once
// The result labels: QZ::LTestStatusMultiLookLabel, a multi-look label that can turn
// a test-module result into its look index (each concrete class brings its translation; the label
// that tests one hardware control brings its own), and
// QZ::LFixedTestStatusMultiLookLabel<Tag>, the label whose translation a tag selects
// (TestStatusMultiLookLabelTraits.h; QZ::GenericTestStatusLabelTag for the generic result label).
//
// A view shows a result on a label with ShowTestResult: the look of the result, and the label's
// own "LABEL" creation parameter filled with the status text the view chose for the result. The
// skin text is filled literally (FillSkinText, SkinText.h), never used as a printf format.
//
// Creator: QZ::CreateControlT<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>
// (instantiated in the .cpp); the look "TestApp.MultiStateLabel.TestLabel" creates it. Message
// thread only.

#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabelTraits.h"

#include <cstdint>

namespace QZ {

namespace TestStatusMultiLookLabelTexts {
constexpr const char* kLabelParam = "LABEL";
} // namespace TestStatusMultiLookLabelTexts

class LTestStatusMultiLookLabel : public LMultiLookLabel
{
public:
    LTestStatusMultiLookLabel(LControl* parent, const String& name);
    ~LTestStatusMultiLookLabel() override;

    // The look index that shows the result.
    virtual std::int32_t GetLookForTestResult(std::int32_t result) = 0;

    // What a view does to show a result on the label: selects GetLookForTestResult(result), then
    // sets the text to the label's "LABEL" creation parameter with statusText put in for its "%s"
    // (a label without "LABEL" is asserted by the control base and shows an empty text).
    void ShowTestResult(std::int32_t result, const String& statusText);
};

template <class Tag>
class LFixedTestStatusMultiLookLabel : public LTestStatusMultiLookLabel
{
public:
    LFixedTestStatusMultiLookLabel(LControl* parent, const String& name)
        : LTestStatusMultiLookLabel(parent, name)
    {
    }
    ~LFixedTestStatusMultiLookLabel() override = default;

    std::int32_t GetLookForTestResult(std::int32_t result) override
    {
        return TestStatusMultiLookLabelTraits<Tag>::GetLookIndex(result);
    }
};

extern template class LFixedTestStatusMultiLookLabel<GenericTestStatusLabelTag>;
extern template void CreateControlT<LFixedTestStatusMultiLookLabel<GenericTestStatusLabelTag>>(
    RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
