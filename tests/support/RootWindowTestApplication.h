#pragma once
// What the root windows under test ask of the application: a manual clock, a settable key state
// and screen pointer, cursors by id (one distinct handle per id, the ids asked for recorded), the
// list of root windows, and the global hot keys (the keys offered recorded; a key bound here
// answers 0). Installed for the length of a test.

#include "QZFramework/ControlBase/RootWindow.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QZTest {

class RootWindowTestApplication : public QZ::IRootWindowApplication
{
public:
    RootWindowTestApplication() { QZ::LRootWindow::SetApplication(this); }
    ~RootWindowTestApplication() override { QZ::LRootWindow::SetApplication(nullptr); }
    RootWindowTestApplication(const RootWindowTestApplication&) = delete;
    RootWindowTestApplication& operator=(const RootWindowTestApplication&) = delete;

    void Advance(std::uint32_t milliseconds) { mNow += milliseconds; }

    std::uint32_t GetMillisecondCounter() override { return mNow; }
    double GetTimeSeconds() override { return mNow / 1000.0; }
    QZ::PointT<int> GetCursorPos() override { return mScreenPointer; }
    std::uint32_t GetMouseButtonState() override { return mButtons; }
    bool IsKeyDown(std::int32_t virtualKey) override { return mKeysDown.count(virtualKey) != 0; }
    QZ::CursorHandle LoadCursor(const QZ::String& id) override
    {
        mCursorIds.emplace_back(id.GetCString());
        return Cursor(id.GetCString());
    }
    std::int32_t GetRootWindowCount() override { return static_cast<std::int32_t>(mRootWindows.size()); }
    QZ::LRootWindow* GetRootWindow(std::int32_t index) override
    {
        return index >= 0 && index < GetRootWindowCount() ? mRootWindows[static_cast<std::size_t>(index)] : nullptr;
    }
    QZ::QZRESULT ProcessGlobalHotKey(const QZ::RCPtr<QZ::LKeyParam>& key) override
    {
        mGlobalKeys.push_back(key->mKey.mCode);
        return mBoundKeys.count(key->mKey.mCode) != 0 ? 0 : 1;
    }
    QZ::RectT<double> GetScreenArea() override { return mScreen; }
    QZ::PointT<double> GetReferencePoint() override { return mReference; }

    // The handle LoadCursor gives for an id.
    QZ::CursorHandle Cursor(const std::string& id)
    {
        return reinterpret_cast<QZ::CursorHandle>(&mCursorTable[id]);
    }

    std::uint32_t mNow = 0;
    QZ::PointT<int> mScreenPointer;
    std::uint32_t mButtons = 0;
    std::set<std::int32_t> mKeysDown;
    std::vector<QZ::LRootWindow*> mRootWindows;
    std::set<std::int32_t> mBoundKeys;
    std::vector<std::int32_t> mGlobalKeys;
    std::vector<std::string> mCursorIds;
    QZ::RectT<double> mScreen{0.0, 0.0, 1024.0, 768.0};
    QZ::PointT<double> mReference;

private:
    std::map<std::string, char> mCursorTable;
};

} // namespace QZTest
