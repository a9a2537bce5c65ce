#pragma once
// QZ::LLabel: a text shown in the looks of its skin entry. It never takes the keyboard focus,
// whatever its skin says, so Tab navigation passes it by and a click on it focuses its nearest
// focusable ancestor. Views look labels up by name and fill them with SetText. A text cut off by
// its look is shown whole in the tool tip. Message thread only.

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

// The tool tip of a control that shows its own text: the whole text while the active look cuts it
// off, else the tool tip text set for the control. Labels and buttons answer this way.
String WholeTextWhileClipped(const LControl& control);

class LLabel : public LControl
{
public:
    LLabel(LControl* parent, const String& name);
    ~LLabel() override;

    // Makes the label non-focusable (again after a skin change); 0.
    QZRESULT PostInitialize() override;
    String GetToolTipText() const override;
};

} // namespace QZ
