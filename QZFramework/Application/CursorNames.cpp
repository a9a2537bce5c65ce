// The cursor-name constants and the wait cursor.

#include "QZFramework/Application/CursorNames.h"

#include "QZFramework/ControlBase/RootWindow.h"

namespace QZ {

namespace {

// Entries are looked up by the CursorId value used as an index, so they must stay in the enum's
// order; the static_assert below checks only that the counts agree.
constexpr const char* kCursorNames[] = {
    "UI_CURSOR_APP_STARTING", "UI_CURSOR_ARROW",     "UI_CURSOR_IBEAM",     "UI_CURSOR_WAIT",
    "UI_CURSOR_CROSS",        "UI_CURSOR_UP_ARROW",  "UI_CURSOR_SIZE_ALL",  "UI_CURSOR_SIZE_NWSE",
    "UI_CURSOR_SIZE_NESW",    "UI_CURSOR_SIZE_WE",   "UI_CURSOR_SIZE_NS",   "UI_CURSOR_HAND",
    "UI_CURSOR_HELP",         "UI_CURSOR_NO_DROP",   "UI_CURSOR_DROP_MOVE", "UI_CURSOR_DROP_COPY",
    "UI_CURSOR_SPLIT_V",      "UI_CURSOR_SPLIT_H",   "UI_CURSOR_ROTATE",    "UI_CURSOR_MAG",
    "UI_CURSOR_MAG_PLUS",     "UI_CURSOR_MAG_MINUS",
};
static_assert(sizeof(kCursorNames) / sizeof(kCursorNames[0]) == static_cast<std::size_t>(CursorId::Count),
              "one name per cursor id");

} // namespace

const StringT<char, unsigned short>& GetCursorName(CursorId id)
{
    // Never destroyed, so the names outlive every static that may still show a cursor at exit.
    static const StringT<char, unsigned short>* const names = [] {
        // Built once, inside a function-local static initialiser, which the language runs a single
        // time even when several threads arrive first together.
        auto* table = new StringT<char, unsigned short>[static_cast<std::size_t>(CursorId::Count)];
        for (std::size_t i = 0; i < static_cast<std::size_t>(CursorId::Count); ++i)
            table[i] = StringT<char, unsigned short>(kCursorNames[i]);
        return table;
    }();
    const auto index = static_cast<std::size_t>(id);
    // An id outside 0 to Count-1 falls back to the arrow: CursorId::Count (22) gives index 22,
    // which is not below 22, so names[1], "UI_CURSOR_ARROW".
    return names[index < static_cast<std::size_t>(CursorId::Count) ? index : static_cast<std::size_t>(CursorId::Arrow)];
}

const StringT<char, unsigned short>& GetDefaultCursorName()
{
    static const StringT<char, unsigned short>* const name
        = new StringT<char, unsigned short>(kCursorNames[static_cast<std::size_t>(CursorId::Arrow)]);
    return *name;
}

WaitCursor::WaitCursor(const String& text)
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    if (app == nullptr)
        return;
    mRootWindow = app->GetActiveRootWindow();
    // GetRootWindow(0) gives the shared empty pointer when there are no root windows, so the
    // cursor may stay unchanged while the status text is still sent.
    if (!mRootWindow)
        mRootWindow = app->GetRootWindow(0);
    if (mRootWindow)
        mPreviousCursor = mRootWindow->SetCursor(app->LoadCursor(GetCursorName(CursorId::Wait)));
    // With LFrameworkApp's own SetStatusText the text is dropped and kResultFailed comes back; the
    // result is not checked.
    app->SetStatusText(text, 1);
    app->ProcessNotifications(true);
}

WaitCursor::~WaitCursor()
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    if (mRootWindow)
        mRootWindow->SetCursor(mPreviousCursor);
    mRootWindow = RCPtr<LRootWindow>();
    if (app != nullptr)
        app->ResetStatusText(0);
}

} // namespace QZ
