/*
 * Reads the selected item of a combo box as a number, for the routing views' numeric lists.
 */
#include "Panel/UI/TestAppCommon/ComboBoxNumbers.h"

#include <cstdlib>

namespace QZ {

double SelectedItemNumber(LComboBox* combo)
{
    const std::int32_t index = combo != nullptr ? combo->GetSelectedIndex() : -1;
    const String text = index >= 0 ? combo->GetItemText(index) : String();
    const char* chars = text.GetCString();
    // Text that does not start with a number, such as "abc", also gives 0.
    return std::strtod(chars != nullptr ? chars : "", nullptr);
}

} // namespace QZ
