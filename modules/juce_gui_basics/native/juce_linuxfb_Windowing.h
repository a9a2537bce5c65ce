/*
    The board's display and input backend of the toolkit: screens on DRM/KMS connectors drawn by the
    software renderer into dumb buffers and shown by page flipping (directly, or through the 2D
    rotation engine for panels mounted rotated), hardware cursors, the window peer and input from
    libinput. Included by the board build's juce_gui_basics unity file (through
    juce_linuxfb_Windowing.cpp) and by tests after <juce_gui_basics/juce_gui_basics.h>.
*/

#pragma once

#include <bitset>
#include <map>
#include <memory>
#include <set>

#include <sys/ioctl.h>
#include <sys/types.h>

#include <xf86drm.h>
#include <xf86drmMode.h>

#include "../../juce_events/native/juce_linuxfb_Messaging.h"

namespace juce
{

//==============================================================================
/** Every device call of the display backend: the DRM device, the console, the rotation engine and
    the few kernel files it reads. On the board this is libdrm and the system calls; tests install
    an in-memory stand-in (DrmDevice::setIoFactory). Results follow the calls they stand for
    (0 or a descriptor on success, negative on failure, null for a failed query).
*/
class LinuxFbDrmIo
{
public:
    virtual ~LinuxFbDrmIo() = default;

    virtual int open (const char* path, int flags) = 0;
    virtual void close (int fd) = 0;
    virtual ssize_t read (int fd, void* buffer, size_t size) = 0;
    virtual int ioctl (int fd, unsigned long request, void* argument) = 0;
    virtual void* mmap (int fd, size_t size, uint64 offset) = 0;   // MAP_FAILED on failure
    virtual void munmap (void* address, size_t size) = 0;
    virtual bool isReadable (int fd) = 0;                             // poll with time-out 0

    /** Reads a whole kernel file (devicetree properties); false when it cannot be opened. */
    virtual bool readFile (const char* path, MemoryBlock& contents) = 0;
    /** Asks the kernel to drop its caches ("3\n" to /proc/sys/vm/drop_caches); true when both bytes were taken. */
    virtual bool dropCaches() = 0;

    virtual int getCap (int fd, uint64_t capability, uint64_t* value) = 0;
    virtual int setMaster (int fd) = 0;
    virtual int dropMaster (int fd) = 0;

    virtual drmModeRes* getResources (int fd) = 0;
    virtual void freeResources (drmModeRes*) = 0;
    virtual drmModePlaneRes* getPlaneResources (int fd) = 0;
    virtual void freePlaneResources (drmModePlaneRes*) = 0;
    virtual drmModeConnector* getConnector (int fd, uint32 connectorId) = 0;
    virtual void freeConnector (drmModeConnector*) = 0;
    virtual drmModeEncoder* getEncoder (int fd, uint32 encoderId) = 0;
    virtual void freeEncoder (drmModeEncoder*) = 0;

    virtual int addFramebuffer (int fd, uint32 width, uint32 height, uint8 depth, uint8 bpp,
                                uint32 pitch, uint32 handle, uint32* fbId) = 0;
    virtual int removeFramebuffer (int fd, uint32 fbId) = 0;
    virtual int setCrtc (int fd, uint32 crtcId, uint32 fbId, uint32 x, uint32 y,
                         uint32* connectors, int numConnectors, drmModeModeInfo* mode) = 0;
    virtual int pageFlip (int fd, uint32 crtcId, uint32 fbId, uint32 flags, void* userData) = 0;
    virtual int handleEvent (int fd, drmEventContext* context) = 0;
    virtual int setCursor (int fd, uint32 crtcId, uint32 handle, uint32 width, uint32 height,
                           int32 hotspotX, int32 hotspotY) = 0;
    virtual int moveCursor (int fd, uint32 crtcId, int x, int y) = 0;
};

//==============================================================================
/** The rotation engine's requests and completion records (ioctl type 'R'). */
namespace RgaProtocol
{
    struct ImportRequest   { int32 dmaBufFd; uint32 width, height, pitch, reserved, format, bufferId; };
    struct ReleaseRequest  { uint32 bufferId, reserved; };
    struct JobRequest      { uint64 userData; uint32 sourceId, reserved0, destinationId, reserved1, rotation, reserved2; };
    struct CompletionHeader { uint32 type, length; uint64 userData; uint32 status; };

    static_assert (sizeof (ImportRequest) == 28 && sizeof (ReleaseRequest) == 8 && sizeof (JobRequest) == 32, "wire sizes");

    constexpr unsigned long importBuffer  = _IOWR ('R', 0x82, ImportRequest);
    constexpr unsigned long releaseBuffer = _IOW  ('R', 0x81, ReleaseRequest);
    constexpr unsigned long submitJob     = _IOW  ('R', 0x83, JobRequest);

    constexpr uint32 formatXRGB8888 = 0x34325258;   // "XR24"
    constexpr uint32 jobFinished = 0;
    constexpr size_t completionHeaderSize = 20;     // type, length, user data, status
}

class DrmScreen;
class DrmCursor;

//==============================================================================
/** One DRM dumb buffer (32 bits per pixel, depth 24), owned by a page flipper or a cursor. */
struct DrmBuffer
{
    explicit DrmBuffer (int drmFd) : fd (drmFd) {}
    ~DrmBuffer();

    bool create (int width, int height);
    bool addFramebuffer();
    bool mapToMemory();

    int fd;
    int width = 0, height = 0;
    uint32 pitch = 0;
    int bytesPerPixel = 4;
    uint32 handle = 0;
    uint32 fbId = 0;
    uint64 size = 0;
    uint8* map = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmBuffer)
};

//==============================================================================
/** How a finished frame reaches the display, and the screen's hardware cursor. Flip completions
    name the flipper by a serial number, never by address, so a completion that arrives after a
    rescan deleted the flipper is ignored.
*/
class DrmPageFlipper
{
public:
    virtual void onFlipComplete() = 0;

    DrmPageFlipper();
    virtual ~DrmPageFlipper();

    virtual bool initialise (int width, int height) = 0;
    virtual int getNumRenderBuffers() = 0;
    virtual DrmBuffer& getRenderBuffer (int index) = 0;
    virtual int getCurrentBufferIndex() = 0;
    virtual int getNextBufferIndex() = 0;
    /** True when a completion will follow later. */
    virtual bool flip (int index, DrmScreen& screen) = 0;
    virtual bool setCursor (uint32 crtcId, DrmCursor* cursor) = 0;
    virtual bool moveCursor (uint32 crtcId, int x, int y) = 0;
    virtual bool isModeSet() = 0;

    uint64 getSerial() const noexcept  { return serial; }
    /** The live flipper with this serial, or null (deleted meanwhile). */
    static DrmPageFlipper* findLive (uint64 serial);

private:
    uint64 serial;
};

/** Shows the frames by flipping between two dumb buffers; used without the rotation engine. */
class DrmDirectPageFlipper  : public DrmPageFlipper
{
public:
    explicit DrmDirectPageFlipper (int drmFd);

    void onFlipComplete() override;
    bool initialise (int width, int height) override;
    int getNumRenderBuffers() override                { return 2; }
    DrmBuffer& getRenderBuffer (int index) override   { return *buffers[index]; }
    int getCurrentBufferIndex() override              { return currentIndex; }
    int getNextBufferIndex() override                 { return currentIndex ^ 1; }
    bool flip (int index, DrmScreen& screen) override;
    bool setCursor (uint32 crtcId, DrmCursor* cursor) override;
    bool moveCursor (uint32 crtcId, int x, int y) override;
    bool isModeSet() override                         { return ! needsModeSet; }

private:
    int drmFd;
    DrmScreen* pendingScreen = nullptr;
    OwnedArray<DrmBuffer> buffers;
    int currentIndex = 0;
    int cursorHotspotX = 0, cursorHotspotY = 0;
    bool needsModeSet = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmDirectPageFlipper)
};

/** Draws upright into one buffer of the logical size; the rotation engine copies each frame,
    rotated by the panel rotation, into one of two scan-out buffers, which is then flipped.
*/
class DrmRgaPageFlipper  : public DrmPageFlipper
{
public:
    DrmRgaPageFlipper (int drmFd, int rgaFd, int rotationDegrees);
    ~DrmRgaPageFlipper() override;

    void onFlipComplete() override;
    bool initialise (int width, int height) override;
    int getNumRenderBuffers() override                { return 1; }
    DrmBuffer& getRenderBuffer (int index) override;
    int getCurrentBufferIndex() override              { return 0; }
    int getNextBufferIndex() override                 { return 0; }
    bool flip (int index, DrmScreen& screen) override;
    bool setCursor (uint32 crtcId, DrmCursor* cursor) override;
    bool moveCursor (uint32 crtcId, int x, int y) override;
    bool isModeSet() override                         { return ! needsModeSet; }

    /** A rotation job of this flipper finished; succeeded is false for a job the engine failed
        (the frame is then dropped and the back buffer stays the one off screen). */
    void onRgaJobDone (bool succeeded);
    DrmBuffer& getScanoutBuffer (int index)           { return *scanoutBuffers[index]; }
    int getBackIndex() const noexcept                 { return backIndex; }

private:
    bool importBuffer (DrmBuffer&, uint32& rgaId);
    bool drawRotatedCursor (DrmCursor& source, const AffineTransform&);

    int drmFd, rgaFd, rotation;
    DrmScreen* pendingScreen = nullptr;
    std::unique_ptr<DrmBuffer> renderBuffer;
    OwnedArray<DrmBuffer> scanoutBuffers;
    int backIndex = 0;
    uint32 renderRgaId = 0;
    uint32 scanoutRgaIds[2] = { 0, 0 };
    AffineTransform renderToScanout;
    ReferenceCountedObjectPtr<DrmCursor> ownCursor;
    bool needsModeSet = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmRgaPageFlipper)
};

/** Drains the rotation engine's completion records; true when at least one byte was read. */
bool readRgaCompletions();

/** Reads pending DRM events (page-flip completions); true when the DRM descriptor was readable. */
bool handleDrmEvents();

//==============================================================================
/** A hardware cursor: a 64 x 64 ARGB buffer drawn by the software renderer. Shared by counted
    references (toolkit cursor handles, peers, screens and the cursor cache).
*/
class DrmCursor  : public ReferenceCountedObject
{
public:
    using Ptr = ReferenceCountedObjectPtr<DrmCursor>;
    static constexpr int size = 64;

    explicit DrmCursor (int drmFd);
    ~DrmCursor() override;

    bool createBuffer();
    /** The buffer handle, or -1 without a buffer. */
    int getHandle() const;
    /** An image over the cursor's pixels; an image without pixels when it cannot be mapped. */
    Image mapImage();
    bool hasPixels() const noexcept  { return buffer != nullptr && buffer->map != nullptr; }

    /** The cursor for an image and hotspot (drawn unscaled, cut at 64 x 64), or null without a
        cursor buffer; asking again for the same image gives the same cursor. */
    static Ptr createFromImage (const Image& image, Point<int> hotspot);
    /** The cursor of a toolkit standard cursor type, or null for those that show the default arrow. */
    static Ptr createStandard (MouseCursor::StandardCursorType type);

    int hotspotX = 0, hotspotY = 0;

private:
    int drmFd;
    std::unique_ptr<DrmBuffer> buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmCursor)
};

//==============================================================================
/** One lit display: a connector driven by a CRTC in one mode, with its page flipper, render
    targets and hardware cursor. Windows' repaints are collected as dirty areas and drawn into the
    next render target shortly after; at most one flip is in flight. Message thread only.
*/
class DrmScreen  : private Timer
{
public:
    DrmScreen (int drmFd, DrmPageFlipper* flipper, drmModeConnector* connector, uint32 crtcId,
               const drmModeModeInfo& mode, Rectangle<int> bounds, int touchRotation);
    ~DrmScreen() override;

    bool createRenderTargets();
    void repaint (Rectangle<int> desktopArea);
    void renderAndFlip();
    void onFlipComplete();
    void setCrtc (uint32 fbId);
    bool setCursor (DrmCursor* cursor);
    void moveCursor (int x, int y);

    Rectangle<int> getBounds() const noexcept       { return bounds; }
    void setPosition (Point<int> topLeft)            { bounds.setPosition (topLeft); }
    uint32 getCrtcId() const noexcept               { return crtcId; }
    uint32 getConnectorId() const noexcept          { return connector->connector_id; }
    uint32 getConnectorType() const noexcept        { return connector->connector_type; }
    const drmModeModeInfo& getMode() const noexcept { return mode; }
    int getTouchRotation() const noexcept           { return touchRotation; }
    DrmPageFlipper& getFlipper() noexcept           { return *flipper; }
    bool isFlipPending() const noexcept             { return flipPending; }
    bool isTimerArmed() const noexcept              { return isTimerRunning(); }
    bool isCursorShown() const noexcept             { return cursorShown; }
    void setCursorShown (bool shown) noexcept       { cursorShown = shown; }
    DrmCursor* getCurrentCursor() const noexcept    { return currentCursor.get(); }
    Point<int> getCursorPosition() const noexcept   { return { cursorX, cursorY }; }
    const Image& getRenderImage (int index) const   { return renderTargets[index]->image; }

    class DrmImage;

private:
    struct RenderTarget
    {
        Image image;
        RectangleList<int> dirty;
    };

    void timerCallback() override;
    bool render (RenderTarget&);

    int drmFd;
    std::unique_ptr<DrmPageFlipper> flipper;
    drmModeConnector* connector;
    uint32 crtcId;
    drmModeModeInfo mode;
    bool flipPending = false;
    OwnedArray<RenderTarget> renderTargets;
    DrmCursor::Ptr defaultCursor, currentCursor;
    int cursorX, cursorY;
    Rectangle<int> bounds;
    int touchRotation;
    bool cursorShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmScreen)
};

//==============================================================================
/** The process-wide owner of the display hardware: the DRM device, the rotation engine, the
    console and the screens, laid out left to right at y = 0. Message thread only, except the two
    descriptor getters (system event thread).
*/
class DrmDevice
{
public:
    static DrmDevice& getInstance();
    static DrmDevice* getInstanceWithoutCreating();

    /** Replaces the board's device calls (tests); must be set before the device is opened. */
    using IoFactory = std::function<std::shared_ptr<LinuxFbDrmIo>()>;
    static void setIoFactory (IoFactory);
    static LinuxFbDrmIo& io();

    bool open();
    void rescanScreens();
    void setPointerPosition (int x, int y);
    void releasePointerDevices();
    static void shutdown();

    int getDrmFd() const noexcept   { return drmFd; }
    int getRgaFd() const noexcept   { return rgaFd; }
    Point<int> getPointerPosition() const noexcept  { return { pointerX, pointerY }; }

    int getNumScreens() const noexcept          { return screens.size(); }
    DrmScreen* getScreen (int index) const      { return screens[index]; }
    /** The first screen whose horizontal range holds x, or null. */
    DrmScreen* getScreenAtX (int x) const;

    /** Pointer devices make the hardware cursor visible (the board registers none by default). */
    void addPointerDevice (void* device)        { pointerDevices.add (device); }

    /** Rotation of the panel (degrees) and touch sensor (quarter turns) for the board. */
    struct Rotation { int panelDegrees = 0; int touchIndex = 0; };
    Rotation readRotation();

private:
    DrmDevice() = default;
    ~DrmDevice();

    void scanPass (OwnedArray<DrmScreen>& current, OwnedArray<DrmScreen>& result, bool& crtcShortage);

    int drmFd = -1, rgaFd = -1, ttyFd = -1;
    int savedKdMode = 0;
    OwnedArray<DrmScreen> screens;
    Array<void*> pointerDevices;
    int pointerX = 0, pointerY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrmDevice)
};

//==============================================================================
/** A top-level window on the board: only a rectangle of the desktop that the screens paint from.
    No native window, no frame, always focused. Message thread only.
*/
class LinuxFbComponentPeer  : public ComponentPeer
{
public:
    LinuxFbComponentPeer (Component&, int styleFlags);
    ~LinuxFbComponentPeer() override;

    void* getNativeHandle() const override                      { return nullptr; }
    void setVisible (bool) override;
    void setTitle (const String&) override                      {}
    void setBounds (const Rectangle<int>&, bool isNowFullScreen) override;
    Rectangle<int> getBounds() const override                   { return bounds; }
    Point<float> localToGlobal (Point<float> p) override        { return p + bounds.getPosition().toFloat(); }
    Point<float> globalToLocal (Point<float> p) override        { return p - bounds.getPosition().toFloat(); }
    using ComponentPeer::localToGlobal;
    using ComponentPeer::globalToLocal;
    void setMinimised (bool) override                           {}
    bool isMinimised() const override                           { return false; }
    void setFullScreen (bool) override;
    bool isFullScreen() const override                          { return fullScreen; }
    void setIcon (const Image&) override                        {}
    bool contains (Point<int> localPos, bool trueIfInAChildWindow) const override;
    OptionalBorderSize getFrameSizeIfPresent() const override  { return {}; }
    BorderSize<int> getFrameSize() const override               { return {}; }
    bool setAlwaysOnTop (bool) override                         { return true; }
    void toFront (bool) override                                {}
    void toBehind (ComponentPeer*) override                     {}
    bool isFocused() const override                             { return true; }
    void grabFocus() override                                   {}
    void textInputRequired (Point<int>, TextInputTarget&) override {}
    void repaint (const Rectangle<int>& area) override;
    void performAnyPendingRepaintsNow() override;
    void setAlpha (float) override                              {}
    StringArray getAvailableRenderingEngines() override         { return { "Software Renderer" }; }

    DrmCursor* getCursor() const noexcept                       { return cursor.get(); }
    /** Makes the toolkit ask the backend for the modifier keys and buttons held now. */
    static void installRealtimeModifiers();
    /** Stores the window's cursor and updates the screen under the pointer. */
    void showCursor (DrmCursor* c);

private:
    void repaintOnScreens (Rectangle<int> desktopArea);
    void repaintWholeWindow();

    Rectangle<int> bounds;
    DrmCursor::Ptr cursor;
    bool fullScreen = false, visible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxFbComponentPeer)
};

//==============================================================================
/** Implemented by a top-level component that takes the board's power key. */
class SystemKeyHandler
{
public:
    virtual ~SystemKeyHandler() = default;
    virtual void systemPowerKeyPressed() = 0;
    virtual void systemPowerKeyReleased() = 0;
};

/** Keyboard, pointer and touch handling of libinput events (message thread). */
namespace LinuxFbInput
{
    void createKeyboard();
    void releaseKeyboard();
    void handleInputEvent (const LinuxFbInputEvent&);
    int getCurrentModifierFlags();
}

/** True when the process runs on the board (its devicetree names the board's compatible). */
bool isRunningOnBoard();

} // namespace juce
