/*
 * Carries out the result label's one shared step: pick the look for a result, then put the view's
 * status text into the label's "LABEL" skin text. The generic label and its creator are
 * instantiated here to match the extern declarations in the header.
 */
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"

#include "Panel/UI/TestAppCommon/SkinText.h"

namespace QZ {

template class LFixedTestStatusMultiLookLabel<GenericTestStatusLabelTag>;
template void CreateControlT<LFixedTestStatusMultiLookLabel<GenericTestStatusLabelTag>>(
    RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LTestStatusMultiLookLabel::LTestStatusMultiLookLabel(LControl* parent, const String& name)
    : LMultiLookLabel(parent, name)
{
}

LTestStatusMultiLookLabel::~LTestStatusMultiLookLabel() = default;

void LTestStatusMultiLookLabel::ShowTestResult(std::int32_t result, const String& statusText)
{
    // Holds a reference to the label itself while its look and text change.
    RCPtr<LControl> keep(this);
    SelectLook(GetLookForTestResult(result));
    SetText(FillSkinText(GetCreateParam(String(TestStatusMultiLookLabelTexts::kLabelParam)), {statusText}));
}

} // namespace QZ
