// The OS window: toolkit events to root-window calls, and the window services.

#include "QZFramework/Application/OSWindowJuce.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/ToolkitKeys.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Graphics/ToolkitText.h"

#include <cstdint>

namespace QZ {

namespace {

// Pointer-event modifier bits set by PointerModifiers. They are a separate set from the key
// modifier flags that KeyModifiers builds from the same toolkit state.
constexpr std::uint32_t kOSWindowJucePointerShift = 0x08;
constexpr std::uint32_t kOSWindowJucePointerCtrl = 0x01;
constexpr std::uint32_t kPointerAlt = 0x40;
// A key press's Ctrl carries the Cmd flag too.
constexpr std::int32_t kKeyCtrl = kModifierCtrl | kModifierCmd;

// The background colour handed to the toolkit window at construction.
const juce::Colour kBackground(211, 211, 211);

// Allocated once and never freed, so the address that SetCursor returns as a handle stays valid
// for the rest of the program.
juce::MouseCursor& PreviousCursorSlot()
{
    // One slot for all windows, message thread only; never destroyed.
    static auto* slot = new juce::MouseCursor();
    return *slot;
}

} // namespace

OSWindow::OSWindow()
    : juce::DocumentWindow(OSWindowTexts::kTitle, kBackground, juce::DocumentWindow::allButtons, true)
{
    // Mouse enter and exit cause no repaint; painting follows the root window's invalid region.
    setRepaintsOnMouseActivity(false);
    centreWithSize(getWidth(), getHeight());
    setUsingNativeTitleBar(true);
    // Without keyboard focus the toolkit would not call keyPressed for this window.
    setWantsKeyboardFocus(true);
}

OSWindow::~OSWindow()
{
    // The application's list is told first, while this reference still keeps the root window
    // alive.
    if (mRootWindowRCPtr && LFrameworkApp::sFrameworkApp != nullptr)
        LFrameworkApp::sFrameworkApp->RemoveRootWindow(mRootWindowRCPtr.Get());
    setMenuBar(nullptr);
    clearContentComponent();
    mRenderContextRCPtr = RCPtr<LRenderContextInfo>();
    mRendererRCPtr = RCPtr<LRenderer>();
    mRootWindowRCPtr = RCPtr<LRootWindow>();
}

std::int32_t OSWindow::NativeHandleWord()
{
    // The renderer keeps the handle in a 32-bit word; only its being non-zero matters to it.
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(GetNativeHandle()));
}

// IsMainWindow is asked only after SetRenderer has registered the root window, so it is true just
// when this window's root is the application's first. Otherwise the case is logged and the result
// is returned anyway.
std::int32_t OSWindow::CreateRenderer(std::int32_t rendererType)
{
    const RCPtr<LRenderer> renderer = LRenderer::Create(rendererType);
    const std::int32_t result = SetRenderer(renderer);
    if (!IsMainWindow())
        LogAssertion(OSWindowTexts::kSourcePath, OSWindowTexts::kLineNotMainWindow);
    return result;
}

std::int32_t OSWindow::SetRenderer(const RCPtr<LRenderer>& renderer)
{
    // A null renderer is stored too: no render context is made, but the root window is still built
    // and registered.
    mRendererRCPtr = renderer;
    RectT<int> rect;
    GetWindowRect(rect);
    if (mRendererRCPtr)
        mRendererRCPtr->CreateRenderContext(rect, NativeHandleWord(), false, mRenderContextRCPtr);
    // Each call replaces the root window and adds the new one to the application.
    mRootWindowRCPtr = RCPtr<LRootWindow>(new LRootWindow(mRendererRCPtr, this));
    // The root window delivers its own queue; that reference must not keep it alive.
    mRootWindowRCPtr->AttachDistributor(RCPtr<LNotificationDistributor>(mRootWindowRCPtr));
    mRootWindowRCPtr->AdjustContainedRefCount(1);
    if (LFrameworkApp::sFrameworkApp != nullptr)
        LFrameworkApp::sFrameworkApp->AddRootWindow(mRootWindowRCPtr.Get());
    return 0;
}

bool OSWindow::IsMainWindow() const
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    // The main window is the one whose root window sits at index 0 of the application's list.
    return app != nullptr && mRootWindowRCPtr && app->GetRootWindow(0).Get() == mRootWindowRCPtr.Get();
}

// --- pointer ---

std::uint32_t OSWindow::PointerModifiers(const juce::ModifierKeys& modifiers)
{
    // For example, Shift with Alt gives 0x48.
    std::uint32_t flags = 0;
    if (modifiers.isShiftDown())
        flags |= kOSWindowJucePointerShift;
    if (modifiers.isCtrlDown())
        flags |= kOSWindowJucePointerCtrl;
    if (modifiers.isAltDown())
        flags |= kPointerAlt;
    return flags;
}

std::int32_t OSWindow::KeyModifiers(const juce::ModifierKeys& modifiers)
{
    std::int32_t flags = 0;
    if (modifiers.isShiftDown())
        flags |= kModifierShift;
    if (modifiers.isCtrlDown())
        flags |= kKeyCtrl;
    if (modifiers.isAltDown())
        flags |= kModifierAlt;
    return flags;
}

// Left wins over right, and right wins over middle, so left and right together give 1. The values
// 1, 2 and 4 are bits that mouseDown and mouseUp set and clear in mMouseButtons.
std::int32_t OSWindow::EventButton(const juce::ModifierKeys& modifiers)
{
    if (modifiers.isLeftButtonDown())
        return 1;
    if (modifiers.isRightButtonDown())
        return 4;
    if (modifiers.isMiddleButtonDown())
        return 2;
    return 0;
}

PointT<int> OSWindow::NotePosition(const juce::MouseEvent& event)
{
    // GetCursorPos also writes mLastMousePosition.
    mLastMousePosition = PointT<int>(event.x, event.y);
    return mLastMousePosition;
}

void OSWindow::mouseMove(const juce::MouseEvent& event)
{
    if (!mRootWindowRCPtr)
        return;
    const PointT<int> point = NotePosition(event);
    mRootWindowRCPtr->ProcessMouseMove(point, PointerModifiers(event.mods),
                                       static_cast<std::uint32_t>(event.source.getIndex()));
}

void OSWindow::mouseDrag(const juce::MouseEvent& event)
{
    // No button is passed, so the root window sees a drag as a plain move.
    mouseMove(event);
}

void OSWindow::mouseDown(const juce::MouseEvent& event)
{
    if (!mRootWindowRCPtr)
        return;
    const std::int32_t button = EventButton(event.mods);
    mMouseButtons |= static_cast<std::uint32_t>(button);
    // With no focused control, the window becomes a focus container before the press is handled.
    if (!mRootWindowRCPtr->GetFocusedControl())
        setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    const PointT<int> point = NotePosition(event);
    mRootWindowRCPtr->ProcessMouseEvent(LRootWindow::kPress, button, PointerModifiers(event.mods), point,
                                        static_cast<std::uint32_t>(event.source.getIndex()));
}

void OSWindow::mouseUp(const juce::MouseEvent& event)
{
    if (!mRootWindowRCPtr)
        return;
    const std::int32_t button = EventButton(event.mods);
    // Clears the bit of the button the toolkit reports for this event; the double-click handler
    // changes no bits.
    mMouseButtons &= ~static_cast<std::uint32_t>(button);
    const PointT<int> point = NotePosition(event);
    mRootWindowRCPtr->ProcessMouseEvent(LRootWindow::kRelease, button, PointerModifiers(event.mods), point,
                                        static_cast<std::uint32_t>(event.source.getIndex()));
}

void OSWindow::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!mRootWindowRCPtr)
        return;
    const PointT<int> point = NotePosition(event);
    mRootWindowRCPtr->ProcessMouseEvent(LRootWindow::kDoubleClickPress, EventButton(event.mods),
                                        PointerModifiers(event.mods), point,
                                        static_cast<std::uint32_t>(event.source.getIndex()));
}

// --- keys ---

void OSWindow::DeliverKeyCode(const KeyCode& key)
{
    // No null check here; both callers test mRootWindowRCPtr first.
    mRootWindowRCPtr->DeliverKey(RCPtr<LKeyParam>(new LKeyParam(key, 1)));
}

bool OSWindow::keyPressed(const juce::KeyPress& key)
{
    if (!mRootWindowRCPtr)
        return false;
    const std::int32_t modifiers = KeyModifiers(key.getModifiers());
    // The virtual key first, then the character (0 for keys without one).
    DeliverKeyCode(KeyCode(VirtualKey(VirtualKeyFromToolkitKeyCode(key.getKeyCode())), modifiers));
    // Checked again so that a root window released while the first key was handled is not used for
    // the character.
    if (mRootWindowRCPtr)
        DeliverKeyCode(KeyCode(static_cast<std::uint16_t>(key.getTextCharacter()), modifiers));
    // Always false, so the toolkit treats the key as unconsumed and offers it on.
    return false;
}

// --- paint, size, close, power key ---

void OSWindow::paint(juce::Graphics& g)
{
    auto* context = dynamic_cast<LJUCERenderContextInfo*>(mRenderContextRCPtr.Get());
    // Painting needs the toolkit render context; with any other context type the call draws
    // nothing.
    if (!mRootWindowRCPtr || context == nullptr || !mRendererRCPtr)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    RgnLight region;
    mRootWindowRCPtr->TakeInvalidRegion(region);
    context->mUpdateRegion.CopyFrom(region);
    // The update region is the root window's invalid region plus the toolkit's clip rectangle,
    // with the clip converted from position and size to edges.
    context->mUpdateRegion.AddRect({clip.getX(), clip.getY(), clip.getRight(), clip.getBottom()});
    context->SetTarget(&g);
    // A failed start is logged, but painting goes on.
    if (mRendererRCPtr->RenderStart(mRenderContextRCPtr) < 0)
        LogAssertion(OSWindowTexts::kSourcePath, OSWindowTexts::kLineRenderStart);
    // The whole window when the update region is exactly the context's bounds.
    RgnEdges bounds{};
    const RectT<int>& whole = context->mBounds;
    // For example, bounds 0,0 800×600 give the edges {0,0,800,600}. A single-rectangle update
    // region equal to those edges paints with the update region; otherwise only the invalid region
    // is painted.
    const bool wholeWindow = context->mUpdateRegion.GetCount() == 1 && context->mUpdateRegion.GetBounds(bounds)
                             && bounds == RgnEdges{whole.x, whole.y, whole.x + whole.width, whole.y + whole.height};
    mRootWindowRCPtr->Paint(wholeWindow ? context->mUpdateRegion : region);
    if (mRendererRCPtr->RenderFinish(mRenderContextRCPtr) < 0)
        LogAssertion(OSWindowTexts::kSourcePath, OSWindowTexts::kLineRenderFinish);
    // The Graphics object lives only for this call, so the target is cleared before returning.
    context->SetTarget(nullptr);
}

void OSWindow::resized()
{
    if (mRootWindowRCPtr) {
        // The new size is passed as a point, with the width in x and the height in y.
        mRootWindowRCPtr->OnWindowMoved(PointT<int>(getWidth(), getHeight()));
        // The context's bounds take the full component size, whereas GetWindowRect subtracts the
        // border and title bar.
        if (mRenderContextRCPtr)
            mRenderContextRCPtr->mBounds = RectT<int>(0, 0, getWidth(), getHeight());
    }
    // The base class still lays out the title bar and content.
    juce::DocumentWindow::resized();
}

void OSWindow::closeButtonPressed()
{
    // For the main window, the close button posts an exit request to the application center
    // instead of closing; other windows let their root window handle it.
    if (IsMainWindow()) {
        LNotificationClient::PostNotification(FrameworkAppTexts::kExitRequestId, RCPtr<LRefCountedObject>(),
                                              GetApplicationCenterName());
        return;
    }
    if (mRootWindowRCPtr)
        mRootWindowRCPtr->OnCloseButtonPressed();
}

void OSWindow::systemPowerKeyPressed()
{
    gDebugTracer.TraceLine(-1, "%s", OSWindowTexts::kPowerKeyTrace);
    // IsMainWindow being true implies that sFrameworkApp is non-null.
    if (IsMainWindow())
        LFrameworkApp::sFrameworkApp->OnPowerButtonPressed();
}

// --- window services ---

QZRESULT OSWindow::SetTitle(const String& title)
{
    // Before the window has a peer the title is not set, yet 0 is returned.
    if (juce::ComponentPeer* peer = getPeer())
        peer->setTitle(ToolkitText(title.GetCString()));
    return 0;
}

QZRESULT OSWindow::RefreshBounds()
{
    RectT<int> rect;
    GetWindowRect(rect);
    return InvalidateRect(rect);
}

QZRESULT OSWindow::InvalidateRect(const RectT<int>& rect)
{
    // The message-manager lock lets other threads call this. If the lock is not gained, no repaint
    // is queued and 0 is still returned.
    const juce::MessageManagerLock lock;
    if (lock.lockWasGained())
        repaint(rect.x, rect.y, rect.width, rect.height);
    return 0;
}

QZRESULT OSWindow::GetWindowRect(RectT<int>& rect)
{
    const juce::BorderSize<int> border = getBorderThickness();
    // For example, an 800×600 window with no border and a 24-pixel title bar gives 0,0 800×576.
    rect = RectT<int>(0, 0, getWidth() - border.getLeftAndRight(),
                      getHeight() - getTitleBarHeight() - border.getTopAndBottom());
    return 0;
}

PointT<int> OSWindow::ScreenToClient(const PointT<int>& point)
{
    const juce::Point<int> local = getLocalPoint(nullptr, juce::Point<int>(point.x, point.y));
    return PointT<int>(local.x, local.y);
}

PointT<int> OSWindow::ClientToScreen(const PointT<int>& point)
{
    const juce::Point<int> screen = localPointToGlobal(juce::Point<int>(point.x, point.y));
    return PointT<int>(screen.x, screen.y);
}

QZRESULT OSWindow::SetWindowRect(const RectT<int>& rect)
{
    // The rectangle sets the whole component's bounds, title bar included.
    setBounds(rect.x, rect.y, rect.width, rect.height);
    return 0;
}

QZRESULT OSWindow::ShowWindow(std::int32_t command)
{
    // Codes 2, 7 and 11 minimise, 4 and 8 raise without activating, and 5 and 10 show. Any other
    // code does nothing and still returns 0.
    switch (command) {
    case 0: setVisible(false); break;
    case 1: setFullScreen(false); break;
    case 2:
    case 7:
    case 11: setMinimised(true); break;
    case 3: {
        setFullScreen(true);
        // A window with the native title bar is made full screen by the window manager; without
        // one (a bare X server, as in the tests) the window takes the display's area itself.
        const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        // The bounds are set only when they differ from the display's area.
        if (display != nullptr && getScreenBounds() != display->totalArea)
            setBounds(display->totalArea);
        break;
    }
    case 4:
    case 8: toFront(false); break;
    case 5:
    case 10: setVisible(true); break;
    case 9:
        // Restores one step at a time: a minimised window is un-minimised, a normal window is
        // shown, and only a full-screen window leaves full screen.
        if (isMinimised())
            setMinimised(false);
        else if (!isFullScreen())
            setVisible(true);
        else
            setFullScreen(false);
        break;
    default: break;
    }
    return 0;
}

QZRESULT OSWindow::Invalidate()
{
    repaint();
    return 0;
}

QZRESULT OSWindow::SetForegroundWindow()
{
    toFront(true);
    return 0;
}

QZRESULT OSWindow::BringToFront(bool activate)
{
    toFront(activate);
    return 0;
}

QZRESULT OSWindow::DestroyWindow(std::int32_t result)
{
    // The modal loop is ended with the result before the window is deleted; after this call the
    // caller must not touch the object.
    if (mIsModal)
        exitModalState(result);
    delete this;
    return 0;
}

std::int32_t OSWindow::RunModalLoop()
{
    // Closing the window (DestroyWindow) ends the loop and deletes the window before the loop
    // returns; the loop still hands back the result given at the close.
    juce::Component::SafePointer<OSWindow> self(this);
    // The flag is set before the loop, so a DestroyWindow call during the loop knows to end the
    // modal state.
    mIsModal = true;
    const int result = runModalLoop();
    // The SafePointer becomes null when the window was deleted inside the loop, so the flag is
    // reset only on a live window.
    if (self != nullptr)
        self->mIsModal = false;
    return result;
}

bool OSWindow::IsModal()
{
    return mIsModal;
}

bool OSWindow::IsActiveWindow()
{
    return isActiveWindow();
}

bool OSWindow::HasFocus()
{
    return hasKeyboardFocus(true);
}

QZRESULT OSWindow::SetFocus()
{
    grabKeyboardFocus();
    return 0;
}

CursorHandle OSWindow::SetCursor(CursorHandle)
{
    // The handle is not used: the window's cursor moves to the shared slot and the window shows
    // the arrow.
    juce::MouseCursor& slot = PreviousCursorSlot();
    // The slot is shared by all windows, so a second call overwrites the cursor saved by the
    // first.
    slot = getMouseCursor();
    setMouseCursor(juce::MouseCursor::NormalCursor);
    return &slot;
}

PointT<int> OSWindow::GetCursorPos()
{
    const juce::Point<float> local = getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    // Float coordinates are truncated toward zero, and the result also becomes the last known
    // mouse position.
    mLastMousePosition = PointT<int>(static_cast<int>(local.x), static_cast<int>(local.y));
    return mLastMousePosition;
}

std::uint32_t OSWindow::GetMouseButtonState()
{
    // An inactive window is only logged; the state is still returned.
    if (!isActiveWindow())
        LogAssertion(OSWindowTexts::kSourcePath, OSWindowTexts::kLineButtonsOfInactiveWindow);
    const juce::Desktop& desktop = juce::Desktop::getInstance();
    // When a dragging source is over this window, the buttons are re-read from the main mouse
    // source; for example, left and right down give 5. Otherwise the bits tracked by mouseDown and
    // mouseUp are returned.
    for (int i = 0; i < desktop.getNumDraggingMouseSources(); ++i) {
        const juce::MouseInputSource* source = desktop.getDraggingMouseSource(i);
        juce::Component* under = source != nullptr ? source->getComponentUnderMouse() : nullptr;
        if (under != nullptr && under->getTopLevelComponent() == this) {
            const juce::ModifierKeys mods = desktop.getMainMouseSource().getCurrentModifiers();
            mMouseButtons = (mods.isLeftButtonDown() ? 1u : 0u) | (mods.isMiddleButtonDown() ? 2u : 0u)
                            | (mods.isRightButtonDown() ? 4u : 0u);
            break;
        }
    }
    return mMouseButtons;
}

void* OSWindow::GetNativeHandle()
{
    juce::ComponentPeer* peer = getPeer();
    // Null without a peer, which makes NativeHandleWord return 0.
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

// The flag is ignored.
QZRESULT OSWindow::SetTextInputActive(bool)
{
    return 0;
}

} // namespace QZ
