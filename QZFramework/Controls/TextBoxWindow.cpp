// The text box's calls on its root window (text input, pointer position, cursor).
#include "QZFramework/ControlBase/RootWindow.h"

namespace QZ {
namespace TextBoxWindow {

void SetTextInputActive(LRootWindow* root, bool active, LControl* control)
{
    if (root != nullptr)
        root->SetTextInputActive(active, control);
}

PointT<int> GetMousePosition(LRootWindow* root)
{
    return root != nullptr ? root->GetMousePosition() : PointT<int>();
}

void SetCursorById(LRootWindow* root, const String& id)
{
    if (root != nullptr)
        root->SetCursorById(id);
}

} // namespace TextBoxWindow
} // namespace QZ
