#pragma once
// Cursor names and the wait cursor.
//
// Cursors are named by text ids "UI_CURSOR_..."; the application object turns a name into a
// cursor (LFrameworkApp::LoadCursor) and root windows show it through their OS window. The names
// are process-wide constants that live for the whole run; users pass the constants, not
// literals, so that the application can recognise them by identity.
//
// QZ::WaitCursor shows the wait cursor and a status text while a long step runs on the message
// thread (a skin change, the audio quality test's long action), and restores both at its end.

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

enum class CursorId : std::int32_t
{
    AppStarting,
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeAll,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    Hand,
    Help,
    NoDrop,
    DropMove,
    DropCopy,
    SplitV,
    SplitH,
    Rotate,
    Mag,
    MagPlus,
    MagMinus,
    Count
};

// The constant of the cursor name ("UI_CURSOR_ARROW" for CursorId::Arrow ...); the same object
// on every call.
const StringT<char, unsigned short>& GetCursorName(CursorId id);
// The cursor a root window shows when asked to show none: "UI_CURSOR_ARROW", a constant of its
// own (not the same object as GetCursorName(CursorId::Arrow)).
const StringT<char, unsigned short>& GetDefaultCursorName();

class WaitCursor
{
public:
    // Shows the wait cursor on the active root window (else root window 0) and the text in the
    // status bar, then runs one notification pass so the window shows it before the work.
    explicit WaitCursor(const String& text);
    // Restores the cursor shown before and posts the status bar's own text again.
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CursorHandle mPreviousCursor = nullptr;
    RCPtr<LRootWindow> mRootWindow;
};

} // namespace QZ
