// One subtest row of an audio quality configuration page.
#include "Panel/UI/TestAppCommon/AQT2SubtestView.h"

#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"

namespace QZ {

// Explicit instantiation of this row's factory creator.
template void CreateControlT<AQT2::LSubtestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace SubtestViewTexts;

LSubtestView::LSubtestView(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LSubtestView::~LSubtestView() = default;

QZRESULT LSubtestView::Initialize()
{
    // On a negative base result the labels are not looked up and the pointers stay empty, so every
    // setter below does nothing.
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    // The five labels are required in turn, and the first missing one throws; the order only
    // decides which name the exception reports.
    mIdLabelRCPtr = RequireChild<LLabel>(*this, kIdLabel, kCannotFindChild, kSourcePath, kLineNoIdLabel);
    mNameLabelRCPtr = RequireChild<LLabel>(*this, kNameLabel, kCannotFindChild, kSourcePath, kLineNoNameLabel);
    mMinValueLabelRCPtr =
        RequireChild<LLabel>(*this, kMinValueLabel, kCannotFindChild, kSourcePath, kLineNoMinValueLabel);
    mMaxValueLabelRCPtr =
        RequireChild<LLabel>(*this, kMaxValueLabel, kCannotFindChild, kSourcePath, kLineNoMaxValueLabel);
    mMeasuredValueLabelRCPtr = RequireChild<LMultiLookLabel>(*this, kMeasuredValueLabel, kCannotFindChild,
                                                             kSourcePath, kLineNoMeasuredValueLabel);
    return base;
}

// Each setter checks its label, so calls on a row whose Initialize did not finish are ignored.
void LSubtestView::SetId(const String& text)
{
    if (mIdLabelRCPtr)
        mIdLabelRCPtr->SetText(text);
}

// Only the description's name is shown here; the limits reach the row through SetMinValue and
// SetMaxValue as finished texts.
void LSubtestView::SetName(const SubtestDescription& description)
{
    if (mNameLabelRCPtr)
        mNameLabelRCPtr->SetText(description.name);
}

void LSubtestView::SetMinValue(const String& text)
{
    if (mMinValueLabelRCPtr)
        mMinValueLabelRCPtr->SetText(text);
}

void LSubtestView::SetMaxValue(const String& text)
{
    if (mMaxValueLabelRCPtr)
        mMaxValueLabelRCPtr->SetText(text);
}

void LSubtestView::SetMeasuredValue(const String& text, std::int32_t result)
{
    if (!mMeasuredValueLabelRCPtr)
        return;
    // The text is set before the look is switched, so the new look shows the new value. The look
    // index is the result code, for example 2 for passed.
    mMeasuredValueLabelRCPtr->SetText(text);
    mMeasuredValueLabelRCPtr->SelectLook(result);
}

} // namespace AQT2
} // namespace QZ
