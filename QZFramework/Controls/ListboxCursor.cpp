// QZ::LListBox: moving the pointer through the application object. Kept in a file of its own:
// the application object's header and the root window's name two different cursor handles.
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Controls/Listbox.h"

namespace QZ {

void LListBox::MovePointerTo(const PointT<int>& screenPoint)
{
    if (LFrameworkApp::sFrameworkApp != nullptr)
        LFrameworkApp::sFrameworkApp->SetCursorPosition(screenPoint);
}

} // namespace QZ
