#pragma once
// The routing views' combo boxes list numbers ("44100", "-3"): the number of the selected item.
// Message thread only.

#include "QZFramework/Controls/ComboBox.h"

namespace QZ {

// strtod of the selected item's text; 0 without a combo box or a selection (the empty text).
double SelectedItemNumber(LComboBox* combo);

} // namespace QZ
