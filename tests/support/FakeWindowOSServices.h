#pragma once
// A stand-in for the OS window a root window lives in, so that a control tree runs with no
// toolkit window: a fixed client size, settable active, focus and modal flags, a settable pointer
// position and button mask, the repaints, cursors, titles, bounds and closes recorded, and a
// scripted modal loop. InvalidateRect and RefreshBounds may be called from any thread, as on the
// real window; everything else belongs to the test's thread.

#include "QZFramework/ControlBase/WindowOSServices.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QZTest {

class FakeWindowOSServices : public QZ::IWindowOSServices
{
public:
    FakeWindowOSServices(int width, int height)
        : mSize(width, height)
    {
    }

    // --- scripted state ---
    QZ::PointT<int> mSize;
    QZ::PointT<int> mScreenOrigin; // the client origin on the screen
    bool mActive = true;
    bool mFocus = true;
    QZ::PointT<int> mPointer;      // client coordinates
    std::uint32_t mButtons = 0;    // 1 left, 2 middle, 4 right
    // Runs inside RunModalLoop (after the modal flag went up) until it returns; the loop answers
    // the result given to DestroyWindow meanwhile, -1 when the window was not destroyed.
    std::function<void(FakeWindowOSServices&)> mModalScript;
    // Runs inside DestroyWindow, as the real window deletes itself there.
    std::function<void(std::int32_t)> mOnDestroy;

    // --- recorded calls ---
    std::vector<QZ::RectT<int>> Invalidations() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mInvalidations;
    }
    int RefreshCount() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRefreshes;
    }
    void ClearInvalidations()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mInvalidations.clear();
        mRefreshes = 0;
    }
    std::vector<QZ::CursorHandle> mCursors;
    std::vector<std::string> mTitles;
    std::vector<QZ::RectT<int>> mWindowRects;
    std::vector<std::int32_t> mShowCommands;
    std::vector<std::int32_t> mDestroyResults;
    std::vector<bool> mTextInput;
    int mSetFocusCalls = 0;
    int mForegroundCalls = 0;
    bool mModal = false;

    // --- IWindowOSServices ---
    QZ::QZRESULT SetTitle(const QZ::String& title) override
    {
        mTitles.emplace_back(title.GetCString());
        return 0;
    }
    QZ::QZRESULT RefreshBounds() override
    {
        std::lock_guard<std::mutex> lock(mLock);
        ++mRefreshes;
        mInvalidations.push_back(QZ::RectT<int>(0, 0, mSize.x, mSize.y));
        return 0;
    }
    QZ::QZRESULT InvalidateRect(const QZ::RectT<int>& rect) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mInvalidations.push_back(rect);
        return 0;
    }
    QZ::QZRESULT GetWindowRect(QZ::RectT<int>& rect) override
    {
        rect = QZ::RectT<int>(0, 0, mSize.x, mSize.y);
        return 0;
    }
    QZ::PointT<int> ScreenToClient(const QZ::PointT<int>& point) override
    {
        return QZ::PointT<int>(point.x - mScreenOrigin.x, point.y - mScreenOrigin.y);
    }
    QZ::PointT<int> ClientToScreen(const QZ::PointT<int>& point) override
    {
        return QZ::PointT<int>(point.x + mScreenOrigin.x, point.y + mScreenOrigin.y);
    }
    QZ::QZRESULT SetWindowRect(const QZ::RectT<int>& rect) override
    {
        mWindowRects.push_back(rect);
        mScreenOrigin = QZ::PointT<int>(rect.x, rect.y);
        mSize = QZ::PointT<int>(rect.width, rect.height);
        return 0;
    }
    QZ::QZRESULT ShowWindow(std::int32_t command) override
    {
        mShowCommands.push_back(command);
        return 0;
    }
    QZ::QZRESULT Invalidate() override { return RefreshBounds(); }
    QZ::QZRESULT SetForegroundWindow() override
    {
        ++mForegroundCalls;
        return 0;
    }
    QZ::QZRESULT BringToFront(bool) override { return 0; }
    QZ::QZRESULT DestroyWindow(std::int32_t result) override
    {
        mDestroyResults.push_back(result);
        if (mOnDestroy)
            mOnDestroy(result);
        return 0;
    }
    std::int32_t RunModalLoop() override
    {
        const std::size_t before = mDestroyResults.size();
        mModal = true;
        if (mModalScript)
            mModalScript(*this);
        mModal = false;
        return mDestroyResults.size() > before ? mDestroyResults.back() : -1;
    }
    bool IsModal() override { return mModal; }
    bool IsActiveWindow() override { return mActive; }
    bool HasFocus() override { return mFocus; }
    QZ::QZRESULT SetFocus() override
    {
        ++mSetFocusCalls;
        return 0;
    }
    QZ::CursorHandle SetCursor(QZ::CursorHandle cursor) override
    {
        const QZ::CursorHandle previous = mCursors.empty() ? nullptr : mCursors.back();
        mCursors.push_back(cursor);
        return previous;
    }
    QZ::PointT<int> GetCursorPos() override { return mPointer; }
    std::uint32_t GetMouseButtonState() override { return mButtons; }
    void* GetNativeHandle() override { return nullptr; }
    QZ::QZRESULT SetTextInputActive(bool active) override
    {
        mTextInput.push_back(active);
        return 0;
    }

private:
    mutable std::mutex mLock;
    std::vector<QZ::RectT<int>> mInvalidations;
    int mRefreshes = 0;
};

} // namespace QZTest
