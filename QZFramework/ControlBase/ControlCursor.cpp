// A control's own pointer cursor: shown in its window while the pointer is over the control, the
// window's earlier cursor put back when the pointer leaves or a capture ends away from it.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"

namespace QZ {

void LControl::SetCursor(CursorHandle cursor)
{
    if (mCursor == cursor)
        return;
    const bool hadCursor = mCursor != nullptr;
    mCursor = cursor;
    if (!mConditions || (mConditions->mNewConditions & kPointerOver) == 0)
        return;
    const CursorHandle previous = ApplyCursor();
    if (!hadCursor && !mCursorReplaced)
    {
        mReplacedCursor = previous;
        mCursorReplaced = true;
    }
}

CursorHandle LControl::ApplyCursor()
{
    LControl* top = GetTopLevelControl();
    LRootWindow* root = top != nullptr ? top->GetRootWindow() : nullptr;
    if (root == nullptr)
        return nullptr;
    // The root window shows the arrow for a control without a cursor of its own.
    return root->SetCursor(mCursor);
}

void LControl::UpdateCursorForConditions(std::int32_t oldBits, std::int32_t newBits)
{
    const bool cameOver = (oldBits & kPointerOver) == 0 && (newBits & kPointerOver) != 0;
    const bool left = (oldBits & kPointerOver) != 0 && (newBits & kPointerOver) == 0;
    const bool captureEnded = (oldBits & kCapture) != 0 && (newBits & kCapture) == 0;
    const bool captured = (newBits & kCapture) != 0;
    if (mCursor != nullptr && cameOver && !captured)
    {
        const CursorHandle previous = ApplyCursor();
        if (!mCursorReplaced)
        {
            mReplacedCursor = previous;
            mCursorReplaced = true;
        }
        return;
    }
    if (mCursorReplaced && ((left && !captured) || (captureEnded && (newBits & kPointerOver) == 0)))
    {
        LControl* top = GetTopLevelControl();
        if (LRootWindow* root = top != nullptr ? top->GetRootWindow() : nullptr)
            root->SetCursor(mReplacedCursor);
        mCursorReplaced = false;
        mReplacedCursor = nullptr;
    }
}

} // namespace QZ
