// The root-window calls of the text box, the popup menu and the main menu, in a file of their own:
// the root window's header and the application's each declare the cursor handle their own way, so
// no file can include both, and these controls also need the application.
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationCenter.h"

namespace QZ {
namespace ControlsRootWindow {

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

// A receiver that posts what it is handed into the root window's queue.
RCPtr<LNotificationReceiver> CreateQueueReceiver(LRootWindow* root)
{
    if (root == nullptr)
        return RCPtr<LNotificationReceiver>();
    return RCPtr<LNotificationReceiver>(
        new LNotificationQueue::LPostingReceiver(RCPtr<LNotificationQueue>(static_cast<LNotificationQueue*>(root))));
}

LControl* GetPreviousFocusedControl(LRootWindow* root)
{
    return root != nullptr ? root->GetPreviousFocusedControl().Get() : nullptr;
}

} // namespace ControlsRootWindow
} // namespace QZ
