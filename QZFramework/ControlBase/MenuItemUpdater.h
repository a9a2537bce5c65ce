#pragma once
// QZ::LMenuItemUpdater: the link from a control's menus back to the control they ask about their
// items' enabled and checked states. A control makes one on first use
// (LControl::EnsureMenuItemUpdater) and hands it to its popup menus, which hand it on to their
// sub-menus; a menu may outlive the control, so the control cuts the link when it is destroyed.
//
// The updater's reference to its control is one of the control's contained references: the
// control holds the updater and the updater the control, and the control breaks that cycle itself
// (Destroy, or the last outside release). Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"

namespace QZ {

class LControl;

class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    // Takes one reference to the control and counts it among the control's contained references.
    explicit LMenuItemUpdater(LControl* control);
    ~LMenuItemUpdater() override;

    // The control asked for command states; null once the link has been cleared.
    LControl* GetControl() const;
    // Clears the link: the contained reference is removed, then the reference itself is let go.
    // Nothing when the link is already clear.
    void Destroy();

private:
    RCPtr<LControl> mControlRCPtr;
};

} // namespace QZ
