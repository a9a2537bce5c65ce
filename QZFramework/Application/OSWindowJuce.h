#pragma once
// QZ::OSWindow: the framework's top-level window on the toolkit, hosting exactly one root window.
// It turns the toolkit's pointer, key, paint, resize and close events into root-window calls and
// offers the root window and the application object the window services (QZ::IWindowOSServices).
// On the board it also takes the unit's power key from the toolkit backend and hands it to the
// application; on a PC nothing sends that key, and tests call the same entry.
//
// Keys reach the root window twice per press: first the virtual key (translated from the
// toolkit's key code, ToolkitKeys.h), then the character. Message thread only, except
// InvalidateRect and RefreshBounds (any thread, under the toolkit's message-manager lock).

#include "QZFramework/ControlBase/WindowOSServices.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if QZ_BOARD_TOOLKIT
#include "modules/juce_gui_basics/native/juce_linuxfb_Windowing.h"
#endif

#include <cstdint>

namespace QZ {

class LRenderContextInfo;
class LRenderer;
class LRootWindow;

namespace OSWindowTexts {
constexpr const char* kSourcePath = "QZFramework/Application/OSWindowJuce";
constexpr const char* kTitle = "Root window";
constexpr const char* kPowerKeyTrace = "OSWindow::systemPowerKeyPressed";
constexpr int kLineNotMainWindow = 130;
constexpr int kLineButtonsOfInactiveWindow = 424;
constexpr int kLineRenderStart = 745;
constexpr int kLineRenderFinish = 760;
} // namespace OSWindowTexts

#if QZ_BOARD_TOOLKIT
using SystemKeyHandlerBase = juce::SystemKeyHandler;
#else
// The board backend's power-key interface; the desktop toolkit has none, so the window offers the
// same two entries on its own.
class SystemKeyHandlerBase
{
public:
    virtual ~SystemKeyHandlerBase() = default;
    virtual void systemPowerKeyPressed() = 0;
    virtual void systemPowerKeyReleased() = 0;
};
#endif

class OSWindow : public juce::DocumentWindow, public SystemKeyHandlerBase, private IWindowOSServices
{
public:
    // Placed on the desktop at once (not yet visible), titled "Root window", light grey.
    OSWindow();
    // Takes the root window out of the application's list, then releases the render context, the
    // renderer and the root window.
    ~OSWindow() override;

    // The main window's renderer of that type (3, the toolkit renderer; others throw), then
    // SetRenderer. Its result.
    virtual std::int32_t CreateRenderer(std::int32_t rendererType);
    // Takes the renderer, makes the window's render context and root window and registers the
    // root window with the application. 0.
    virtual std::int32_t SetRenderer(const RCPtr<LRenderer>& renderer);

    IWindowOSServices* GetServices() { return this; }
    const RCPtr<LRootWindow>& GetRootWindow() const { return mRootWindowRCPtr; }
    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    // Whether this window's root window is the application's root window 0.
    bool IsMainWindow() const;

    // --- the toolkit's events ---
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseMagnify(const juce::MouseEvent&, float) override {}
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void moved() override {}
    void closeButtonPressed() override;
    // The unit's power key: on the main window the application's OnPowerButtonPressed.
    void systemPowerKeyPressed() override;
    void systemPowerKeyReleased() override {}

    // The framework's modifier flags of a pointer event (Shift 0x08, Ctrl 0x01, Alt 0x40) and of a
    // key press (Shift 0x0008, Ctrl 0x0201 with the Cmd flag, Alt 0x0040).
    static std::uint32_t PointerModifiers(const juce::ModifierKeys& modifiers);
    static std::int32_t KeyModifiers(const juce::ModifierKeys& modifiers);
    // One button per event, left first: 1 left, 4 right, 2 middle, 0 none.
    static std::int32_t EventButton(const juce::ModifierKeys& modifiers);

private:
    // --- window services ---
    QZRESULT SetTitle(const String& title) override;
    QZRESULT RefreshBounds() override;
    QZRESULT InvalidateRect(const RectT<int>& rect) override;
    QZRESULT GetWindowRect(RectT<int>& rect) override;
    PointT<int> ScreenToClient(const PointT<int>& point) override;
    PointT<int> ClientToScreen(const PointT<int>& point) override;
    QZRESULT SetWindowRect(const RectT<int>& rect) override;
    QZRESULT ShowWindow(std::int32_t command) override;
    QZRESULT Invalidate() override;
    QZRESULT SetForegroundWindow() override;
    QZRESULT BringToFront(bool activate) override;
    QZRESULT DestroyWindow(std::int32_t result) override;
    std::int32_t RunModalLoop() override;
    bool IsModal() override;
    bool IsActiveWindow() override;
    bool HasFocus() override;
    QZRESULT SetFocus() override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    PointT<int> GetCursorPos() override;
    std::uint32_t GetMouseButtonState() override;
    void* GetNativeHandle() override;
    QZRESULT SetTextInputActive(bool active) override;

    // Position of a pointer event, noted as the last pointer position.
    PointT<int> NotePosition(const juce::MouseEvent& event);
    void DeliverKeyCode(const KeyCode& key);
    std::int32_t NativeHandleWord();

    RCPtr<LRootWindow> mRootWindowRCPtr;
    RCPtr<LRenderer> mRendererRCPtr;
    RCPtr<LRenderContextInfo> mRenderContextRCPtr;
    PointT<int> mLastMousePosition;
    std::uint32_t mMouseButtons = 0;
    bool mIsModal = false;
};

} // namespace QZ
