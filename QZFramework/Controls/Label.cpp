// The label: a non-focusable text control.
#include "QZFramework/Controls/Label.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

namespace QZ {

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

// The views keep lists of their labels: the container instance over them, compiled whole once here.
template class Array<RCPtr<LLabel>>;

} // namespace QZ
