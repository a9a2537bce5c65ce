#pragma once
// QZ::IWindowOSServices: what a root window and the application object need of the OS window
// that hosts a root window (rectangles, repaints, show commands, focus, the modal loop, cursor
// and pointer state). The toolkit window implements it; tests hand a root window a fake of it so
// that a tree runs without any toolkit window.
//
// Threads: InvalidateRect and RefreshBounds may be called from any thread (the toolkit window
// takes its message-manager lock inside them); everything else runs on the message thread.

#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace juce {
class MouseCursor;
}

namespace QZ {

// A cursor as the application hands it out (the toolkit's cursor object); null for none.
using CursorHandle = const juce::MouseCursor*;

class IWindowOSServices
{
public:
    virtual ~IWindowOSServices() = default;

    virtual QZRESULT SetTitle(const String& title) = 0;
    // Repaints the whole client area; any thread.
    virtual QZRESULT RefreshBounds() = 0;
    // Repaints a rectangle of the client area; any thread.
    virtual QZRESULT InvalidateRect(const RectT<int>& rect) = 0;
    // The client rectangle: x and y 0, the client width and height.
    virtual QZRESULT GetWindowRect(RectT<int>& rect) = 0;
    virtual PointT<int> ScreenToClient(const PointT<int>& point) = 0;
    virtual PointT<int> ClientToScreen(const PointT<int>& point) = 0;
    // Moves and sizes the window.
    virtual QZRESULT SetWindowRect(const RectT<int>& rect) = 0;
    // Win32-style show commands (0 hide, 3 full screen, 5 show ...).
    virtual QZRESULT ShowWindow(std::int32_t command) = 0;
    // Repaints the whole window (message thread).
    virtual QZRESULT Invalidate() = 0;
    virtual QZRESULT SetForegroundWindow() = 0;
    virtual QZRESULT BringToFront(bool activate) = 0;
    // Ends a modal loop with result when one runs, then the window goes.
    virtual QZRESULT DestroyWindow(std::int32_t result) = 0;
    // Runs a modal loop on this window until DestroyWindow; returns the result given there.
    virtual std::int32_t RunModalLoop() = 0;
    virtual bool IsModal() = 0;
    virtual bool IsActiveWindow() = 0;
    virtual bool HasFocus() = 0;
    virtual QZRESULT SetFocus() = 0;
    // Shows a cursor; returns the cursor shown before.
    virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
    // The pointer position in client coordinates.
    virtual PointT<int> GetCursorPos() = 0;
    // The mouse buttons held: 1 left, 2 middle, 4 right.
    virtual std::uint32_t GetMouseButtonState() = 0;
    virtual void* GetNativeHandle() = 0;
    // A text box gained (true) or lost (false) the focus.
    virtual QZRESULT SetTextInputActive(bool active) = 0;
};

} // namespace QZ
