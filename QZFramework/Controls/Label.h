#pragma once
// QZ::LLabel: a text shown in the looks of its skin entry. It never takes the keyboard focus,
// whatever its skin says, so Tab navigation passes it by and a click on it focuses its nearest
// focusable ancestor. Views look labels up by name and fill them with SetText. Message thread only.

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

class LLabel : public LControl
{
public:
    LLabel(LControl* parent, const String& name);
    ~LLabel() override;

    // Makes the label non-focusable (again after a skin change); 0.
    QZRESULT PostInitialize() override;
};

} // namespace QZ
