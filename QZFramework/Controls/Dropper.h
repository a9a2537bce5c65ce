#pragma once
// QZ::LDropper and QZ::LFileDropper: tokens the user drags onto other controls. A press starts a
// drag that moves the token itself over the drop targets at once (no drag threshold); when the
// drag ends the token is offered to the target and removes itself from its parent. They are no
// drop targets themselves and never take the focus. They differ only in what they carry, which
// they do not read themselves. Message thread only.

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

class LDropper : public LControl
{
public:
    LDropper(LControl* parent, const String& name);
    ~LDropper() override;

    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Not focusable and visible, again after a skin change; 0.
    QZRESULT PostInitialize() override;

    RCPtr<LRefCountedObject> mPayloadRCPtr;
};

class LFileDropper : public LControl
{
public:
    LFileDropper(LControl* parent, const String& name);
    ~LFileDropper() override;

    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT PostInitialize() override;

    String mPayloadText;
};

} // namespace QZ
