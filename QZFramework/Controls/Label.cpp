// The label: a non-focusable text control.
#include "QZFramework/Controls/Label.h"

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

} // namespace QZ
