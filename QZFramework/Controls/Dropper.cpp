// The droppers: tokens that drag themselves at a press and leave their parent when dropped.
#include "QZFramework/Controls/Dropper.h"

namespace QZ {

LDropper::LDropper(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LDropper::~LDropper() = default;

void LDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
}

QZRESULT LDropper::PostInitialize()
{
    SetNotFocusable(true);
    SetVisible(true);
    return 0;
}

LFileDropper::LFileDropper(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LFileDropper::~LFileDropper() = default;

void LFileDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
}

QZRESULT LFileDropper::PostInitialize()
{
    SetNotFocusable(true);
    SetVisible(true);
    return 0;
}

} // namespace QZ
