// What root windows ask of the application object, answered by the framework's application object
// (QZ::LFrameworkApp) whenever no other answerer was installed.

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/HotKeyManager.h"

namespace QZ {

namespace {

// Forwards each question to the framework application object. None of its methods checks that
// object for null, so it is handed out through GetFrameworkApplication, which returns it only
// while that object is set.
class FrameworkAppServices : public IRootWindowApplication
{
public:
    std::uint32_t GetMillisecondCounter() override { return App()->GetMillisecondCounter(); }
    double GetTimeSeconds() override { return App()->GetTimeSeconds(); }
    PointT<int> GetCursorPos() override
    {
        PointT<int> point;
        App()->GetCursorPos(point);
        return point;
    }
    std::uint32_t GetMouseButtonState() override { return static_cast<std::uint32_t>(App()->GetMouseButtonState()); }
    bool IsKeyDown(std::int32_t virtualKey) override
    {
        // The application answers through an out parameter. Starting at false means a call that
        // leaves it unset reads as a key not held.
        bool down = false;
        App()->IsKeyDown(virtualKey, down);
        return down;
    }
    CursorHandle LoadCursor(const String& id) override { return App()->LoadCursor(id); }
    std::int32_t GetRootWindowCount() override { return App()->GetRootWindowCount(); }
    LRootWindow* GetRootWindow(std::int32_t index) override { return App()->GetRootWindow(index).Get(); }
    QZRESULT ProcessGlobalHotKey(const RCPtr<LKeyParam>& key) override
    {
        const RCPtr<LGlobalHotKeyManager>& manager = App()->GetGlobalHotKeyManager();
        // With no hot-key manager or no key, the answer is 1, the same as a key with no command
        // bound. Otherwise the manager matches the key's mKey.
        return manager && key ? manager->ProcessKey(key->mKey) : 1;
    }
    RectT<double> GetScreenArea() override
    {
        RectT<int> area;
        App()->GetScreenArea(area);
        // Converts the integer area field by field, so 0, 0, 1920, 1080 gives the same four values
        // as doubles.
        return RectT<double>(area.x, area.y, area.width, area.height);
    }
    // The layout's reference point: the screen's origin, as the application has no other.
    PointT<double> GetReferencePoint() override { return PointT<double>(); }

private:
    static LFrameworkApp* App() { return LFrameworkApp::sFrameworkApp; }
};

} // namespace

IRootWindowApplication* LRootWindow::GetFrameworkApplication()
{
    // One function-local instance, built on the first call, serves every root window.
    static FrameworkAppServices services;
    return LFrameworkApp::sFrameworkApp != nullptr ? &services : nullptr;
}

} // namespace QZ
