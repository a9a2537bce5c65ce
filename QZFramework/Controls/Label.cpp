// The label: a non-focusable text control.
#include "QZFramework/Controls/Label.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

namespace QZ {

String WholeTextWhileClipped(const LControl& control)
{
    // Without a shown look there is no text box to be cut off by.
    if (!control.GetText().IsEmpty() && control.GetActiveLookIndex() >= 0 && control.IsTextClipped())
        return control.GetText();
    return control.LControl::GetToolTipText();
}

LLabel::LLabel(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LLabel::~LLabel() = default;

QZRESULT LLabel::PostInitialize()
{
    SetNotFocusable(true);
    return 0;
}

String LLabel::GetToolTipText() const
{
    return WholeTextWhileClipped(*this);
}

// The views keep lists of their labels: the container instance over them, compiled whole once here.
template class Array<RCPtr<LLabel>>;

} // namespace QZ
