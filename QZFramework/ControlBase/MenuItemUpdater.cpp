// QZ::LMenuItemUpdater: the menus' link back to the control they ask for command states.
#include "QZFramework/ControlBase/MenuItemUpdater.h"

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

LMenuItemUpdater::LMenuItemUpdater(LControl* control)
    : mControlRCPtr(control)
{
    if (control != nullptr)
        control->AdjustContainedRefCount(1);
}

LMenuItemUpdater::~LMenuItemUpdater()
{
    Destroy();
}

LControl* LMenuItemUpdater::GetControl() const
{
    return mControlRCPtr.Get();
}

void LMenuItemUpdater::Destroy()
{
    if (!mControlRCPtr)
        return;
    // The count falls before the reference it stands for goes.
    mControlRCPtr->AdjustContainedRefCount(-1);
    mControlRCPtr = RCPtr<LControl>();
}

} // namespace QZ
