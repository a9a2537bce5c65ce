/*
    The board's display and input backend of the toolkit (see juce_linuxfb_Windowing.h).
    Diagnostics are single lines on standard error.
*/

#include "juce_linuxfb_Windowing.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <linux/kd.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon.h>

namespace juce
{

namespace LinuxFbConstants
{
    // Opened read-write by DrmDevice::open; the rotation device also non-blocking, since
    // readRgaCompletions must not wait on it.
    static const char* const drmDevicePath   = "/dev/dri/card0";
    static const char* const rgaDevicePath   = "/dev/rga2";
    static const char* const ttyDevicePath   = "/dev/tty0";
    // Devicetree properties holding a rotation in degrees as one big-endian 32-bit cell, read by
    // readRotation; the touch property is optional and defaults to the panel's value.
    static const char* const panelRotationPath = "/sys/firmware/devicetree/base/velmora,panel-rotation";
    static const char* const touchRotationPath = "/sys/firmware/devicetree/base/velmora,touch-rotation";
    // Its text decides two things: isRunningOnBoard checks the prefix below, and readRotation
    // matches the table entries against its start.
    static const char* const compatiblePath    = "/sys/firmware/devicetree/base/compatible";
    static const char* const boardCompatiblePrefix = "velmora,";

    // Boards without the rotation properties: the first, most specific compatible entry decides.
    struct BoardRotation { const char* compatible; int panelDegrees; int touchIndex; };
    // Used by readRotation only when the panel property is missing, searched in order with a
    // prefix match; touchIndex counts quarter turns as readRotation maps 0, 90, 180 and 270
    // degrees to 0 to 3, so 270 with 3 turns panel and touch alike.
    static const BoardRotation boardRotations[] =
    {
        { "velmora,pel3", 90, 0 },  { "velmora,xq31", 90, 0 },  { "velmora,xq36", 90, 1 },
        { "velmora,pel6", 270, 3 }, { "velmora,pelq", 270, 3 }, { "velmora,pelr", 270, 3 },
        { "velmora,pelw", 270, 3 }, { "velmora,pom7", 270, 3 }, { "velmora,wt61", 270, 3 },
        { "velmora,wt62", 270, 3 }, { "velmora,wy70", 270, 3 }, { "velmora,sd44", 270, 3 },
        { "velmora,sd45", 270, 3 }, { "velmora,sd52", 270, 3 }, { "velmora,sd53", 270, 3 },
        { "velmora,sd54", 270, 3 }, { "velmora,sd55", 270, 3 }, { "velmora,ku80", 270, 3 }
    };

    // rescanScreens sorts connectors of this type ahead of all others, so they start at x 0.
    constexpr uint32 connectorTypeDsi = 16;
}

// std::endl flushes each line, so a message printed just before the process ends is not lost.
static void printError (const String& line)
{
    std::cerr << line << std::endl;
}

//==============================================================================
/** The board's device calls: libdrm and the system calls themselves. */
class LibdrmIo final  : public LinuxFbDrmIo
{
public:
    int open (const char* path, int flags) override         { return ::open (path, flags); }
    void close (int fd) override                            { ::close (fd); }
    ssize_t read (int fd, void* buffer, size_t size) override { return ::read (fd, buffer, size); }
    // Goes through libdrm's drmIoctl rather than the raw system call, for DRM and rotation-device
    // requests alike.
    int ioctl (int fd, unsigned long request, void* argument) override { return drmIoctl (fd, request, argument); }
    void* mmap (int fd, size_t size, uint64 offset) override
    {
        // A shared read-write mapping, so pixels written through it land in the buffer the display
        // reads.
        return ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t) offset);
    }
    void munmap (void* address, size_t size) override      { ::munmap (address, size); }

    bool isReadable (int fd) override
    {
        // A zero timeout makes this a check, never a wait; handleDrmEvents uses it so
        // drmHandleEvent runs only with something to read.
        pollfd p { fd, POLLIN, 0 };
        return ::poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }

    // Reads to end of file in 4096-byte chunks; a read error ends the loop like end of file, and
    // the call still returns true with what was read so far. contents is cleared only after the
    // open succeeded, so a failed open leaves it untouched.
    bool readFile (const char* path, MemoryBlock& contents) override
    {
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        contents.reset();
        char chunk[4096];

        for (;;)
        {
            const auto got = ::read (fd, chunk, sizeof (chunk));

            if (got <= 0)
                break;

            contents.append (chunk, (size_t) got);
        }

        ::close (fd);
        return true;
    }

    bool dropCaches() override
    {
        // True only when both bytes were written; DrmBuffer::create calls this once, after a
        // failed allocation, before its single retry.
        const int fd = ::open ("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        const auto written = ::write (fd, "3\n", 2);
        ::close (fd);
        return written == 2;
    }

    // Each getter that returns a libdrm structure has its free counterpart, because libdrm
    // allocates the structure; callers pair them.
    int getCap (int fd, uint64_t capability, uint64_t* value) override   { return drmGetCap (fd, capability, value); }
    int setMaster (int fd) override                                  { return drmSetMaster (fd); }
    int dropMaster (int fd) override                                 { return drmDropMaster (fd); }
    drmModeRes* getResources (int fd) override                       { return drmModeGetResources (fd); }
    void freeResources (drmModeRes* r) override                      { drmModeFreeResources (r); }
    drmModePlaneRes* getPlaneResources (int fd) override             { return drmModeGetPlaneResources (fd); }
    void freePlaneResources (drmModePlaneRes* r) override            { drmModeFreePlaneResources (r); }
    drmModeConnector* getConnector (int fd, uint32 id) override      { return drmModeGetConnector (fd, id); }
    void freeConnector (drmModeConnector* c) override                { drmModeFreeConnector (c); }
    drmModeEncoder* getEncoder (int fd, uint32 id) override          { return drmModeGetEncoder (fd, id); }
    void freeEncoder (drmModeEncoder* e) override                    { drmModeFreeEncoder (e); }

    int addFramebuffer (int fd, uint32 w, uint32 h, uint8 depth, uint8 bpp, uint32 pitch, uint32 handle, uint32* fbId) override
    {
        // The legacy call, taking depth and bits per pixel instead of a format code.
        return drmModeAddFB (fd, w, h, depth, bpp, pitch, handle, fbId);
    }

    int removeFramebuffer (int fd, uint32 fbId) override             { return drmModeRmFB (fd, fbId); }

    int setCrtc (int fd, uint32 crtcId, uint32 fbId, uint32 x, uint32 y, uint32* connectors, int count, drmModeModeInfo* mode) override
    {
        return drmModeSetCrtc (fd, crtcId, fbId, x, y, connectors, count, mode);
    }

    // userData comes back unchanged to the page-flip handler; the flippers pass their serial
    // number in it.
    int pageFlip (int fd, uint32 crtcId, uint32 fbId, uint32 flags, void* userData) override
    {
        return drmModePageFlip (fd, crtcId, fbId, flags, userData);
    }

    int handleEvent (int fd, drmEventContext* context) override      { return drmHandleEvent (fd, context); }

    int setCursor (int fd, uint32 crtcId, uint32 handle, uint32 w, uint32 h, int32 hx, int32 hy) override
    {
        // The hotspot reaches the kernel together with the image; a handle of 0 with size 0 hides
        // the cursor, which the flippers use for no cursor.
        return drmModeSetCursor2 (fd, crtcId, handle, w, h, hx, hy);
    }

    int moveCursor (int fd, uint32 crtcId, int x, int y) override    { return drmModeMoveCursor (fd, crtcId, x, y); }
};

/** Off the board the real device calls are refused: the board build must never take over a PC's
    display or console. Every call fails.
*/
class RefusingDrmIo final  : public LinuxFbDrmIo
{
public:
    // Logs the refused path and sets errno to ENODEV, so a caller reading errno after the -1 finds
    // a reason.
    int open (const char* path, int) override
    {
        printError ("Display backend: not running on the board, refusing to open " + String (path));
        errno = ENODEV;
        return -1;
    }
    void close (int) override {}
    // Every call from here fails or returns null; DrmDevice::open stops at its first open, so it
    // reaches none of the others.
    ssize_t read (int, void*, size_t) override                       { return -1; }
    int ioctl (int, unsigned long, void*) override                   { return -1; }
    // MAP_FAILED rather than null, because mapToMemory tests for MAP_FAILED.
    void* mmap (int, size_t, uint64) override                        { return MAP_FAILED; }
    void munmap (void*, size_t) override {}
    bool isReadable (int) override                                   { return false; }
    bool readFile (const char*, MemoryBlock&) override               { return false; }
    bool dropCaches() override                                       { return false; }
    int getCap (int, uint64_t, uint64_t*) override                       { return -1; }
    int setMaster (int) override                                     { return -1; }
    int dropMaster (int) override                                    { return -1; }
    drmModeRes* getResources (int) override                          { return nullptr; }
    void freeResources (drmModeRes*) override {}
    drmModePlaneRes* getPlaneResources (int) override                { return nullptr; }
    void freePlaneResources (drmModePlaneRes*) override {}
    drmModeConnector* getConnector (int, uint32) override            { return nullptr; }
    void freeConnector (drmModeConnector*) override {}
    drmModeEncoder* getEncoder (int, uint32) override                { return nullptr; }
    void freeEncoder (drmModeEncoder*) override {}
    int addFramebuffer (int, uint32, uint32, uint8, uint8, uint32, uint32, uint32*) override { return -1; }
    int removeFramebuffer (int, uint32) override                     { return -1; }
    int setCrtc (int, uint32, uint32, uint32, uint32, uint32*, int, drmModeModeInfo*) override { return -1; }
    int pageFlip (int, uint32, uint32, uint32, void*) override       { return -1; }
    int handleEvent (int, drmEventContext*) override                 { return -1; }
    int setCursor (int, uint32, uint32, uint32, uint32, int32, int32) override { return -1; }
    int moveCursor (int, uint32, int, int) override                  { return -1; }
};

// Always reads through a real LibdrmIo, whatever io factory is set, because io() calls this to
// choose between the real and the refusing calls; it runs when io() has none yet, on first use and
// after setIoFactory.
bool isRunningOnBoard()
{
    MemoryBlock compatible;
    LibdrmIo real;

    return real.readFile (LinuxFbConstants::compatiblePath, compatible)
            && compatible.toString().startsWith (LinuxFbConstants::boardCompatiblePrefix);
}

//==============================================================================
DrmBuffer::~DrmBuffer()
{
    // Each part is undone only if it was made: the mapping, then the framebuffer, then the dumb
    // buffer. size stays 0 unless create succeeded, so a buffer whose creation failed destroys
    // nothing.
    auto& io = DrmDevice::io();

    if (map != nullptr)
    {
        io.munmap (map, (size_t) size);
        map = nullptr;
    }

    if (fbId != 0)
    {
        io.removeFramebuffer (fd, fbId);
        fbId = 0;
    }

    if (size != 0)
    {
        drm_mode_destroy_dumb request {};
        request.handle = handle;
        io.ioctl (fd, DRM_IOCTL_MODE_DESTROY_DUMB, &request);
    }
}

// The kernel chooses pitch and size: for w = 800 the pitch is at least 3200 bytes and may be
// padded, and size is at least pitch times h. This object's fields change only on success.
bool DrmBuffer::create (int w, int h)
{
    auto& io = DrmDevice::io();

    drm_mode_create_dumb request {};
    request.height = (uint32) h;
    request.width = (uint32) w;
    request.bpp = 32;
    request.flags = 0;

    // If dropCaches also fails there is no retry.
    if (io.ioctl (fd, DRM_IOCTL_MODE_CREATE_DUMB, &request) != 0)
    {
        // Usually a lack of contiguous memory: let the kernel free its caches and try once more.
        if (! io.dropCaches())
            return false;

        // Rebuilt from zero, so nothing the failed call wrote back into the request reaches the
        // kernel again.
        request = {};
        request.height = (uint32) h;
        request.width = (uint32) w;
        request.bpp = 32;

        if (io.ioctl (fd, DRM_IOCTL_MODE_CREATE_DUMB, &request) != 0)
            return false;
    }

    width = w;
    height = h;
    handle = request.handle;
    pitch = request.pitch;
    size = request.size;
    // Matches the 32 bits per pixel requested.
    bytesPerPixel = 4;
    return true;
}

bool DrmBuffer::addFramebuffer()
{
    jassert (handle != 0);
    // Depth 24 at 32 bits per pixel leaves the fourth byte of each pixel unshown. fbId is what
    // setCrtc and pageFlip take; the rotating flipper's render buffer never gets one, because it
    // is never shown.
    const int result = DrmDevice::io().addFramebuffer (fd, (uint32) width, (uint32) height, 24, 32, pitch, handle, &fbId);

    if (result != 0)
    {
        printError ("drmModeAddFB error: " + String (result));
        return false;
    }

    return true;
}

bool DrmBuffer::mapToMemory()
{
    auto& io = DrmDevice::io();

    drm_mode_map_dumb request {};
    request.handle = handle;

    // The request returns an offset for mmap on the DRM descriptor; the buffer's memory is reached
    // only through that mapping.
    if (io.ioctl (fd, DRM_IOCTL_MODE_MAP_DUMB, &request) != 0)
        return false;

    void* address = io.mmap (fd, (size_t) size, request.offset);

    if (address == MAP_FAILED)
        return false;

    map = static_cast<uint8*> (address);
    // Cleared so the first frame shown holds no leftover memory contents outside the painted
    // areas.
    std::memset (map, 0, (size_t) size);
    return true;
}

//==============================================================================
namespace
{
    // Flippers by serial number: DRM events and rotation-engine completions carry the serial, so a
    // completion for a flipper that a rescan deleted finds nothing instead of a dangling pointer.
    struct FlipperRegistry
    {
        // Serials start at 1 and only grow, so an erased serial never names a later flipper.
        std::map<uint64, DrmPageFlipper*> live;
        uint64 nextSerial = 1;
    };

    FlipperRegistry& flipperRegistry()
    {
        static FlipperRegistry registry;
        return registry;
    }
}

// Registering here and erasing in the destructor keeps the map's entries to flippers that still
// exist.
DrmPageFlipper::DrmPageFlipper()
{
    auto& registry = flipperRegistry();
    serial = registry.nextSerial++;
    registry.live[serial] = this;
}

DrmPageFlipper::~DrmPageFlipper()
{
    flipperRegistry().live.erase (serial);
}

// Null for a serial whose flipper has gone, which the completion handlers treat as nothing to do.
DrmPageFlipper* DrmPageFlipper::findLive (uint64 serialNumber)
{
    auto& live = flipperRegistry().live;
    auto it = live.find (serialNumber);
    return it != live.end() ? it->second : nullptr;
}

// The serial travels as the pointer value itself; pageFlipHandler turns it back with the opposite
// cast.
static void* serialToUserData (uint64 serial)   { return reinterpret_cast<void*> ((uintptr_t) serial); }

static void pageFlipHandler (int, unsigned int, unsigned int, unsigned int, void* userData)
{
    // Sequence and timestamps are unused; only the serial in userData matters.
    if (auto* flipper = DrmPageFlipper::findLive ((uint64) reinterpret_cast<uintptr_t> (userData)))
        flipper->onFlipComplete();
}

// False without a device, without a descriptor, or with nothing readable; otherwise true even if
// drmHandleEvent reports an error, since the event was read. The readability check keeps
// drmHandleEvent's read from waiting on a descriptor opened without O_NONBLOCK.
bool handleDrmEvents()
{
    auto* device = DrmDevice::getInstanceWithoutCreating();

    if (device == nullptr)
        return false;

    auto& io = DrmDevice::io();
    const int fd = device->getDrmFd();

    if (fd < 0 || ! io.isReadable (fd))
        return false;

    // Zero-initialised, so every handler except the page-flip one is null.
    drmEventContext context {};
    context.version = 4;
    context.page_flip_handler = pageFlipHandler;

    const int result = io.handleEvent (fd, &context);

    if (result != 0)
        printError ("drmHandleEvent failed: " + String (result));

    return true;
}

//==============================================================================
DrmDirectPageFlipper::DrmDirectPageFlipper (int fd) : drmFd (fd) {}

void DrmDirectPageFlipper::onFlipComplete()
{
    // pendingScreen is cleared before the screen is told, because the screen's onFlipComplete
    // renders the next frame and may call flip, which sets it again.
    if (auto* screen = std::exchange (pendingScreen, nullptr))
        screen->onFlipComplete();
}

bool DrmDirectPageFlipper::initialise (int width, int height)
{
    // Two buffers, each created, given a framebuffer and mapped; after a failure the buffers made
    // so far stay in the array and go with the flipper.
    for (int i = 0; i < 2; ++i)
    {
        auto* buffer = buffers.add (new DrmBuffer (drmFd));

        if (! (buffer->create (width, height) && buffer->addFramebuffer() && buffer->mapToMemory()))
            return false;
    }

    return true;
}

bool DrmDirectPageFlipper::flip (int index, DrmScreen& screen)
{
    // The first frame is shown by a mode set instead of a page flip. No flip event follows a mode
    // set, so false tells the screen not to wait: frame 1 at index 0 sets the CRTC to buffer 0,
    // and frame 2 is the first page flip.
    if (needsModeSet)
    {
        currentIndex = index;
        screen.setCrtc (buffers[index]->fbId);
        needsModeSet = false;
        return false;
    }

    // Set before the request; the event that clears it is dispatched later on the message thread
    // through handleDrmEvents.
    pendingScreen = &screen;
    const int result = DrmDevice::io().pageFlip (drmFd, screen.getCrtcId(), buffers[index]->fbId,
                                                 DRM_MODE_PAGE_FLIP_EVENT, serialToUserData (getSerial()));

    // Only a queued flip makes the buffer the current one: after a failure the other buffer is
    // still on screen, and the next frame must not be drawn into it.
    if (result == 0)
    {
        currentIndex = index;
        return true;
    }

    pendingScreen = nullptr;
    printError ("drmModePageFlip failed: " + String (result));
    return false;
}

// The hotspot is stored only when the kernel took the new image, so moveCursor always subtracts
// the hotspot of the image on screen.
bool DrmDirectPageFlipper::setCursor (uint32 crtcId, DrmCursor* cursor)
{
    auto& io = DrmDevice::io();
    int result;

    if (cursor != nullptr)
    {
        result = io.setCursor (drmFd, crtcId, (uint32) cursor->getHandle(), DrmCursor::size, DrmCursor::size,
                               cursor->hotspotX, cursor->hotspotY);

        if (result == 0)
        {
            cursorHotspotX = cursor->hotspotX;
            cursorHotspotY = cursor->hotspotY;
        }
    }
    else
    {
        result = io.setCursor (drmFd, crtcId, 0, 0, 0, 0, 0);

        if (result == 0)
            cursorHotspotX = cursorHotspotY = 0;
    }

    if (result != 0)
    {
        printError ("drmModeSetCursor2 failed: " + String (result));
        return false;
    }

    return true;
}

bool DrmDirectPageFlipper::moveCursor (uint32 crtcId, int x, int y)
{
    // The kernel places the image's top-left corner, so the hotspot is subtracted: pointer (100,
    // 50) with hotspot (1, 3) puts the image at (99, 47).
    return DrmDevice::io().moveCursor (drmFd, crtcId, x - cursorHotspotX, y - cursorHotspotY) == 0;
}

//==============================================================================
DrmRgaPageFlipper::DrmRgaPageFlipper (int drm, int rga, int rotationDegrees)
    : drmFd (drm), rgaFd (rga), rotation (rotationDegrees)
{
}

DrmRgaPageFlipper::~DrmRgaPageFlipper()
{
    auto& io = DrmDevice::io();

    // Imported ids are released while the DRM buffers they refer to still exist; an id of 0 was
    // never imported.
    for (auto id : { renderRgaId, scanoutRgaIds[0], scanoutRgaIds[1] })
    {
        if (id != 0)
        {
            RgaProtocol::ReleaseRequest request { id, 0 };
            io.ioctl (rgaFd, RgaProtocol::releaseBuffer, &request);
        }
    }

    ownCursor = nullptr;
    scanoutBuffers.clear();
    renderBuffer.reset();
}

static AffineTransform rotationBy (int degrees)
{
    // Degrees to radians: 90 gives a quarter of 2π, about 1.5708.
    return AffineTransform::rotation ((float) degrees * MathConstants<float>::twoPi / 360.0f);
}

bool DrmRgaPageFlipper::initialise (int width, int height)
{
    // width and height are the panel's mode size; the render buffer has the screen's logical size,
    // swapped for 90 and 270, so a 720 x 1280 panel at 90 degrees renders into 1280 x 720.
    const bool sideways = rotation == 90 || rotation == 270;
    const int renderWidth = sideways ? height : width;
    const int renderHeight = sideways ? width : height;

    // renderToScanout rotates, then shifts so the far corner lands at positive coordinates. At 90
    // degrees with a 1280 x 720 render size, (x, y) goes to about (-y, x) and the corner to about
    // (-720, 1280), so 720 is added to x: render point (10, 20) becomes panel point (700, 10).
    auto rotate = rotationBy (rotation);
    float cx = (float) renderWidth, cy = (float) renderHeight;
    rotate.transformPoint (cx, cy);
    const int cornerX = (int) cx, cornerY = (int) cy;
    renderToScanout = rotate.translated ((float) (cornerX < 0 ? -cornerX : 0), (float) (cornerY < 0 ? -cornerY : 0));

    // Created and mapped but given no framebuffer: the software renderer draws into it and the
    // rotation engine reads it, while only scanout buffers are shown.
    renderBuffer = std::make_unique<DrmBuffer> (drmFd);

    if (! (renderBuffer->create (renderWidth, renderHeight) && renderBuffer->mapToMemory()
            && importBuffer (*renderBuffer, renderRgaId)))
        return false;

    for (int i = 0; i < 2; ++i)
    {
        auto* buffer = scanoutBuffers.add (new DrmBuffer (drmFd));

        // Scanout buffers at panel size, with framebuffers but no mapping, since only the rotation
        // engine writes them.
        if (! (buffer->create (width, height) && buffer->addFramebuffer() && importBuffer (*buffer, scanoutRgaIds[i])))
            return false;
    }

    return true;
}

// The dumb buffer is exported as a dma-buf descriptor through PRIME and handed to the rotation
// device, which returns the id that jobs name buffers by; rgaId is written only on success.
bool DrmRgaPageFlipper::importBuffer (DrmBuffer& buffer, uint32& rgaId)
{
    auto& io = DrmDevice::io();

    drm_prime_handle exportRequest {};
    exportRequest.handle = buffer.handle;
    exportRequest.flags = 0;
    exportRequest.fd = -1;

    if (io.ioctl (drmFd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &exportRequest) != 0)
    {
        printError ("Failed to export DRM buffer as FD");
        return false;
    }

    RgaProtocol::ImportRequest importRequest { exportRequest.fd, (uint32) buffer.width, (uint32) buffer.height,
                                               buffer.pitch, 0, RgaProtocol::formatXRGB8888, 0 };

    if (io.ioctl (rgaFd, RgaProtocol::importBuffer, &importRequest) != 0)
    {
        printError ("Failed to import DMA buffer to RGA");
        io.close (exportRequest.fd);   // the descriptor is ours either way
        return false;
    }

    rgaId = importRequest.bufferId;
    // Closed after a successful import too, as on the failure path.
    io.close (exportRequest.fd);
    return true;
}

DrmBuffer& DrmRgaPageFlipper::getRenderBuffer (int index)
{
    // Only one render buffer exists: each frame is copied out of it by a rotation job before the
    // next is drawn.
    jassert (index == 0);
    ignoreUnused (index);
    return *renderBuffer;
}

// One frame's chain: flip submits a rotation job, its completion in readRgaCompletions calls
// onRgaJobDone, which queues a page flip, and the DRM flip event calls onFlipComplete, which tells
// the screen. Returning true makes the screen wait for that chain.
bool DrmRgaPageFlipper::flip (int index, DrmScreen& screen)
{
    jassert (index == 0);
    ignoreUnused (index);

    pendingScreen = &screen;
    // After the toggle backIndex names the scanout buffer not on screen: with buffer 1 on screen
    // this frame rotates into buffer 0 and flips to it, and the next frame goes back to buffer 1.
    backIndex ^= 1;

    // The serial rides along as user data, so readRgaCompletions finds this flipper again, or
    // nothing once a rescan has deleted it.
    RgaProtocol::JobRequest job { getSerial(), renderRgaId, 0, scanoutRgaIds[backIndex], 0, (uint32) rotation, 0 };

    if (DrmDevice::io().ioctl (rgaFd, RgaProtocol::submitJob, &job) != 0)
    {
        backIndex ^= 1;   // the buffer on screen stays the front one
        pendingScreen = nullptr;
        printError ("Failed to submit RGA2 job");
        return false;
    }

    return true;
}

void DrmRgaPageFlipper::onRgaJobDone (bool succeeded)
{
    auto* screen = pendingScreen;

    // Null means no frame of this flipper is waiting on a job.
    if (screen == nullptr)
        return;

    if (! succeeded)
    {
        // The rotated frame is not in the back buffer: nothing is shown, the back buffer stays
        // the one off screen, and the screen goes on with its next frame.
        backIndex ^= 1;
        pendingScreen = nullptr;
        screen->onFlipComplete();
        return;
    }

    // The first completed job is shown by a mode set; no flip event follows, so the screen is
    // released here instead of in onFlipComplete.
    if (needsModeSet)
    {
        screen->setCrtc (scanoutBuffers[backIndex]->fbId);
        needsModeSet = false;
        pendingScreen = nullptr;
        screen->onFlipComplete();
        return;
    }

    const int result = DrmDevice::io().pageFlip (drmFd, screen->getCrtcId(), scanoutBuffers[backIndex]->fbId,
                                                 DRM_MODE_PAGE_FLIP_EVENT, serialToUserData (getSerial()));

    // On success pendingScreen stays set until the DRM flip event clears it through
    // onFlipComplete.
    if (result == 0)
        return;

    printError ("drmModePageFlip failed: " + String (result));
    // Toggled back because the flip never happened and the buffer on screen is still the same one.
    backIndex ^= 1;
    pendingScreen = nullptr;
    screen->onFlipComplete();
}

void DrmRgaPageFlipper::onFlipComplete()
{
    if (auto* screen = std::exchange (pendingScreen, nullptr))
        screen->onFlipComplete();
}

// Draws the source cursor's pixels through transform into this flipper's own cursor buffer,
// created on first use. The target is cleared first, so no pixels of an earlier cursor remain
// where the turned image leaves gaps.
bool DrmRgaPageFlipper::drawRotatedCursor (DrmCursor& source, const AffineTransform& transform)
{
    if (ownCursor == nullptr)
        ownCursor = new DrmCursor (drmFd);

    if (ownCursor->getHandle() < 0 && ! ownCursor->createBuffer())
    {
        printError ("Failed to initialize cursor");
        return false;
    }

    // mapImage maps each buffer on its first use and keeps that mapping.
    auto sourceImage = source.mapImage();
    auto targetImage = ownCursor->mapImage();

    if (! (source.hasPixels() && ownCursor->hasPixels()))
        return false;

    targetImage.clear (targetImage.getBounds());
    Graphics g (targetImage);
    g.drawImageTransformed (sourceImage, transform);
    return true;
}

// The image is turned about the centre of its square cell by the panel rotation and the hotspot
// turned with it, so the cursor appears upright on the rotated panel; with rotation 0 the caller's
// own buffer is shown unchanged.
bool DrmRgaPageFlipper::setCursor (uint32 crtcId, DrmCursor* cursor)
{
    auto& io = DrmDevice::io();

    if (ownCursor == nullptr)
        ownCursor = new DrmCursor (drmFd);

    if (cursor == nullptr)
    {
        const int result = io.setCursor (drmFd, crtcId, 0, 0, 0, 0, 0);

        if (result != 0)
        {
            printError ("drmModeSetCursor2 failed: " + String (result));
            return false;
        }

        ownCursor->hotspotX = ownCursor->hotspotY = 0;
        return true;
    }

    int hx = cursor->hotspotX, hy = cursor->hotspotY;
    // The integer half of DrmCursor::size, then made float.
    const float centre = DrmCursor::size / 2;
    const auto aboutCentre = AffineTransform::translation (-centre, -centre)
                                 .followedBy (rotationBy (rotation))
                                 .translated (centre, centre);
    int handle = cursor->getHandle();

    // Example at 90 degrees with a 64-pixel cell: hotspot (1, 3) shifts to (-31, -29), turns to
    // (29, -31) and shifts back to about (61, 1).
    if (! aboutCentre.isIdentity())
    {
        float fx = (float) hx, fy = (float) hy;
        aboutCentre.transformPoint (fx, fy);
        hx = (int) fx;
        hy = (int) fy;

        if (! drawRotatedCursor (*cursor, aboutCentre))
            return false;

        handle = ownCursor->getHandle();
    }

    // handle is the caller's buffer at rotation 0 and this flipper's turned copy otherwise.
    const int result = io.setCursor (drmFd, crtcId, (uint32) handle, DrmCursor::size, DrmCursor::size, hx, hy);

    if (result != 0)
    {
        printError ("drmModeSetCursor2 failed: " + String (result));
        return false;
    }

    // Stored in ownCursor in both cases, because moveCursor reads the hotspot only from there.
    ownCursor->hotspotX = hx;
    ownCursor->hotspotY = hy;
    return true;
}

bool DrmRgaPageFlipper::moveCursor (uint32 crtcId, int x, int y)
{
    // The pointer is in the screen's logical coordinates and the kernel wants panel coordinates:
    // in the 90-degree example from initialise, (10, 20) maps to (700, 10), and a hotspot of (61,
    // 1) puts the image at (639, 9).
    float fx = (float) x, fy = (float) y;
    renderToScanout.transformPoint (fx, fy);
    const int hotspotX = ownCursor != nullptr ? ownCursor->hotspotX : 0;
    const int hotspotY = ownCursor != nullptr ? ownCursor->hotspotY : 0;
    return DrmDevice::io().moveCursor (drmFd, crtcId, (int) fx - hotspotX, (int) fy - hotspotY) == 0;
}

// One non-blocking read of up to 1024 bytes, walked record by record; true when anything was read,
// even if no record matched a live flipper.
bool readRgaCompletions()
{
    auto* device = DrmDevice::getInstanceWithoutCreating();
    const int rgaFd = device != nullptr ? device->getRgaFd() : -1;

    if (rgaFd < 0)
        return false;

    uint8 buffer[1024];
    const auto got = DrmDevice::io().read (rgaFd, buffer, sizeof (buffer));

    if (got < 0)
    {
        // EAGAIN only means nothing was waiting, since the device was opened with O_NONBLOCK;
        // other errors are logged.
        if (errno != EAGAIN)
            printError ("Failed to read from RGA FD: " + String (errno));

        return false;
    }

    if (got == 0)
        return false;

    size_t offset = 0;
    const auto total = (size_t) got;

    // A record shorter than its header (a length of 0 included) or longer than what was read
    // cannot be walked past safely: the rest of the read is dropped.
    while (total - offset >= RgaProtocol::completionHeaderSize)
    {
        RgaProtocol::CompletionHeader header;
        // Copied field by field with memcpy, so a record at any offset in the byte buffer is read
        // without regard to alignment.
        std::memcpy (&header.type, buffer + offset, 4);
        std::memcpy (&header.length, buffer + offset + 4, 4);
        std::memcpy (&header.userData, buffer + offset + 8, 8);
        std::memcpy (&header.status, buffer + offset + 16, 4);

        if (header.length < RgaProtocol::completionHeaderSize || header.length > total - offset)
            break;

        if (header.type == RgaProtocol::jobFinished)
        {
            if (header.status != 0)
                printError ("Bad status from RGA2: " + String ((uint64) header.status));

            // dynamic_cast turns the serial of a direct flipper, or of one a rescan deleted, into
            // nothing.
            if (auto* flipper = dynamic_cast<DrmRgaPageFlipper*> (DrmPageFlipper::findLive (header.userData)))
                flipper->onRgaJobDone (header.status == 0);
        }

        // Advancing by the record's own length steps over any bytes a record carries past its
        // header.
        offset += header.length;
    }

    return true;
}

//==============================================================================
/** An ARGB image over mapped buffer memory (a screen's render buffer or a cursor's buffer); the
    software renderer draws straight into it. Without a mapping it reads and writes one dummy line.
*/
class MappedPixelData  : public ImagePixelData
{
public:
    // The pixels are borrowed: the buffer that owns the mapping must outlive every image made over
    // it.
    MappedPixelData (int width, int height, uint8* mapping, int stride, size_t bytes)
        : ImagePixelData (Image::ARGB, width, height), pixels (mapping), lineStride (stride), size (bytes) {}

    std::unique_ptr<LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Listeners are told before drawing starts, since a context is made only to change the
        // pixels.
        sendDataChangeMessage();
        return std::make_unique<LowLevelGraphicsSoftwareRenderer> (Image (this));
    }

    ImagePixelData::Ptr clone() override                    { jassertfalse; return {}; }
    std::unique_ptr<ImageType> createType() const override  { return std::make_unique<NativeImageType>(); }

    // The offset is y times the stride plus 4 bytes per pixel: stride 3200, x 10, y 2 gives 6400 +
    // 40 = 6440. Without a mapping the stride is 0, so every line lands on the one dummy line, a
    // cursor-wide row.
    void initialiseBitmapData (Image::BitmapData& data, int x, int y, Image::BitmapData::ReadWriteMode mode) override
    {
        static uint8 dummyLine[4 * DrmCursor::size] {};
        const bool mapped = pixels != nullptr;
        const auto offset = (size_t) y * (size_t) (mapped ? lineStride : 0) + (size_t) x * 4;

        data.data = (mapped ? pixels : dummyLine) + offset;
        data.size = (mapped ? size : sizeof (dummyLine)) - offset;
        data.pixelFormat = Image::ARGB;
        data.lineStride = mapped ? lineStride : 0;
        data.pixelStride = 4;

        // Read-only access leaves listeners uninformed, as nothing changes.
        if (mode != Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

private:
    uint8* pixels;
    int lineStride;
    size_t size;
};

/** The cursor's pixels as a 64 x 64 ARGB image over its mapped buffer. */
class DrmMappedCursor  : public MappedPixelData
{
public:
    // The byte size is the stride times the cursor's rows.
    DrmMappedCursor (uint8* mapping, int stride)
        : MappedPixelData (DrmCursor::size, DrmCursor::size, mapping, stride, (size_t) stride * DrmCursor::size) {}
};

DrmCursor::DrmCursor (int fd) : drmFd (fd) {}
DrmCursor::~DrmCursor() = default;

// Only the dumb buffer is made: the cursor plane takes its handle directly, so no framebuffer is
// needed, and mapping waits for mapImage. buffer is replaced only when creation succeeded.
bool DrmCursor::createBuffer()
{
    // A 64 x 64 dumb buffer, mapped once for the cursor's life (its pixels must survive
    // re-mapping, since the rotating flipper draws from them again).
    auto candidate = std::make_unique<DrmBuffer> (drmFd);

    if (! candidate->create (size, size))
        return false;

    buffer = std::move (candidate);
    return true;
}

int DrmCursor::getHandle() const
{
    // -1 when there is no buffer or its handle is 0; callers test for a negative handle.
    return buffer != nullptr && buffer->handle != 0 ? (int) buffer->handle : -1;
}

Image DrmCursor::mapImage()
{
    // Maps on the first call only; after a failure the image falls back to MappedPixelData's dummy
    // line.
    if (buffer != nullptr && buffer->map == nullptr && ! buffer->mapToMemory())
        printError ("Cursor buffer map failed: " + String (errno));

    return Image (new DrmMappedCursor (buffer != nullptr ? buffer->map : nullptr,
                                       buffer != nullptr ? (int) buffer->pitch : 0));
}

//==============================================================================
namespace LinuxFbCursors
{
    // A one-entry cache keyed by the identity of an image's pixel data.
    struct Cache
    {
        ImagePixelData* imageData = nullptr;   // identity of the last image made into a cursor
        Image image;                           // keeps that image alive while cached
        DrmCursor::Ptr cursor;
    };

    static Cache& cache()
    {
        static Cache c;
        return c;
    }

    // DrmDevice::shutdown calls this before the screens go, so the cached cursor's buffer is freed
    // while the DRM descriptor is still open.
    static void dropCache()
    {
        auto& c = cache();
        c.cursor = nullptr;
        c.image = {};
        c.imageData = nullptr;
    }

    /** A cursor from an image and hotspot (drawn unscaled, cut at 64 x 64), or null without a
        cursor buffer. Asking again for the same image gives the cached cursor.
    */
    static DrmCursor::Ptr createFromImage (const Image& image, Point<int> hotspot)
    {
        auto& c = cache();

        // A hit needs the very same pixel data object; an image made anew, as the standard cursors
        // are on every call, misses and replaces the cache, and an invalid image never hits.
        if (image.isValid() && image.getPixelData() == c.imageData && c.cursor != nullptr)
            return c.cursor;

        auto* device = DrmDevice::getInstanceWithoutCreating();

        // Null without a device; a screen shows its default arrow for a null cursor.
        if (device == nullptr)
            return nullptr;

        DrmCursor::Ptr cursor (new DrmCursor (device->getDrmFd()));

        if (! cursor->createBuffer())
            return nullptr;

        auto mapped = cursor->mapImage();

        // A cursor whose buffer could not be mapped ends the process here.
        if (! cursor->hasPixels())
            std::abort();

        {
            // The Graphics object has its own scope so drawing is finished before the cursor is
            // returned. The image is drawn at its own size from the top-left, so anything beyond
            // the cell's 64 x 64 falls outside.
            Graphics g (mapped);
            g.drawImageAt (image, 0, 0);
        }

        cursor->hotspotX = hotspot.x;
        cursor->hotspotY = hotspot.y;

        c.imageData = image.getPixelData();
        // Holding the image keeps its pixel data alive, so the stored pointer cannot come to name
        // another image's data.
        c.image = image;
        c.cursor = cursor;
        return cursor;
    }

    /** The usual arrow: black outline, white fill, tip at the top-left pixel; 21 x 21. */
    static Image createArrowImage (bool withCopyMark)
    {
        // Cleared to transparent; the path's tip at (1, 1) leaves a one-pixel margin for the
        // stroke.
        Image image (Image::ARGB, 21, 21, true);
        Graphics g (image);

        Path arrow;
        arrow.startNewSubPath (1.0f, 1.0f);
        arrow.lineTo (1.0f, 18.0f);
        arrow.lineTo (5.0f, 14.0f);
        arrow.lineTo (8.0f, 20.0f);
        arrow.lineTo (10.5f, 19.0f);
        arrow.lineTo (7.5f, 13.0f);
        arrow.lineTo (13.0f, 13.0f);
        arrow.closeSubPath();

        g.setColour (Colours::white);
        g.fillPath (arrow);
        g.setColour (Colours::black);
        g.strokePath (arrow, PathStrokeType (1.0f));

        // The copy mark is a black 9 x 9 square in the bottom-right corner with a white plus
        // through its middle.
        if (withCopyMark)
        {
            g.setColour (Colours::black);
            g.fillRect (12, 12, 9, 9);
            g.setColour (Colours::white);
            g.fillRect (16, 13, 1, 7);
            g.fillRect (13, 16, 7, 1);
        }

        return image;
    }

    /** A closed hand for dragging; 16 x 16. */
    static Image createDraggingHandImage()
    {
        Image image (Image::ARGB, 16, 16, true);
        Graphics g (image);

        Path hand;
        hand.addRoundedRectangle (3.0f, 5.0f, 10.0f, 9.0f, 3.0f);

        // Four finger tips 2.5 pixels apart along the top of the palm; finger 3 starts at x 11.
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRectangle (3.5f + 2.5f * (float) finger, 3.0f, 2.0f, 5.0f, 1.0f);

        g.setColour (Colours::white);
        g.fillPath (hand);
        g.setColour (Colours::black);
        g.strokePath (hand, PathStrokeType (1.0f));
        return image;
    }

    static DrmCursor::Ptr createDefaultCursor()
    {
        // The arrow with hotspot (1, 3); each call makes a new image, so each caller gets a cursor
        // of its own.
        return createFromImage (createArrowImage (false), { 1, 3 });
    }

    // Declared early because the cursor handle and the peer below call it before its definition.
    static void updateCursorUnderPointer();
}

//==============================================================================
/** A render target's image: the screen's logical size over the flipper's render buffer. */
class DrmScreen::DrmImage  : public MappedPixelData
{
public:
    // With the rotating flipper the render buffer has exactly this logical size; with the direct
    // flipper the buffers have the mode's size, which equals the logical size there.
    DrmImage (int width, int height, DrmBuffer& buffer)
        : MappedPixelData (width, height, buffer.map, (int) buffer.pitch, (size_t) buffer.size) {}
};

// The cursor starts at the screen's centre: (400, 240) on an 800 x 480 screen.
DrmScreen::DrmScreen (int fd, DrmPageFlipper* f, drmModeConnector* c, uint32 crtc,
                      const drmModeModeInfo& m, Rectangle<int> b, int touch)
    : drmFd (fd), flipper (f), connector (c), crtcId (crtc), mode (m),
      cursorX (b.getWidth() / 2), cursorY (b.getHeight() / 2), bounds (b), touchRotation (touch)
{
    // Every screen holds its own default arrow for when no other cursor is set.
    defaultCursor = LinuxFbCursors::createDefaultCursor();
    jassert (defaultCursor != nullptr);
}

DrmScreen::~DrmScreen()
{
    // The timer stops first so no render starts on targets about to go; images over the flipper's
    // buffers go before the flipper that owns them. The screen owns its connector and frees it
    // here.
    stopTimer();
    defaultCursor = nullptr;
    currentCursor = nullptr;
    renderTargets.clear();
    DrmDevice::io().freeConnector (connector);
    flipper.reset();
}

bool DrmScreen::createRenderTargets()
{
    // One render target per buffer the flipper draws into; setCursor with null then shows the
    // default arrow if the cursor is shown.
    for (int i = 0; i < flipper->getNumRenderBuffers(); ++i)
    {
        auto* target = renderTargets.add (new RenderTarget());
        target->image = Image (new DrmImage (bounds.getWidth(), bounds.getHeight(), flipper->getRenderBuffer (i)));
    }

    setCursor (nullptr);
    return true;
}

void DrmScreen::repaint (Rectangle<int> area)
{
    // area is in desktop coordinates, and a screen ignores any area that misses it.
    if (! bounds.intersects (area))
        return;

    // A 1 ms timer defers rendering to the message loop, so repaints from one turn are drawn as
    // one frame; no timer starts while a flip is pending, as onFlipComplete renders then.
    if (! flipPending && ! isTimerRunning())
        startTimer (1);

    // Every target gets the area, because each buffer must catch up on everything drawn since it
    // was last rendered into.
    for (auto* target : renderTargets)
        target->dirty.add (area);
}

void DrmScreen::timerCallback()
{
    stopTimer();
    renderAndFlip();
}

void DrmScreen::renderAndFlip()
{
    // At most one flip is outstanding; damage arriving meanwhile waits in the dirty lists.
    if (flipPending)
        return;

    const int index = flipper->getNextBufferIndex();

    // Nothing is flipped when the target had no dirty area.
    if (! render (*renderTargets[index]))
        return;

    // flip returns false for a mode set and for a failure, so the screen waits only for an event
    // that will come.
    if (flipper->flip (index, *this))
        flipPending = true;
}

bool DrmScreen::render (RenderTarget& target)
{
    RectangleList<int> dirty;
    // Swapping the list out sends areas added while painting to the next frame instead of losing
    // them.
    dirty.swapWith (target.dirty);

    if (dirty.getBounds().isEmpty())
        return false;

    auto& desktop = Desktop::getInstance();

    // Desktop components are painted in index order, so later ones end up on top.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* component = desktop.getComponent (i);

        if (component == nullptr || ! component->isShowing())
            continue;

        auto* peer = ComponentPeer::getPeerFor (component);

        if (peer == nullptr)
            continue;

        const auto peerArea = peer->getBounds();
        auto origin = peerArea.getPosition();

        // Each peer paints only the dirty parts of this screen it covers, shifted into the
        // screen's own coordinates: a screen at x 800, a peer at (900, 0) and dirty (850, 0, 100,
        // 100) give clip (100, 0, 50, 100) and origin (100, 0).
        RectangleList<int> clip (dirty);
        clip.clipTo (bounds);
        clip.clipTo (peerArea);

        if (clip.isEmpty())
            continue;

        origin -= bounds.getPosition();
        clip.offsetAll (-bounds.getPosition());

        auto context = LookAndFeel::getDefaultLookAndFeel().createGraphicsContext (target.image, origin, clip);
        peer->handlePaint (*context);
    }

    return true;
}

void DrmScreen::onFlipComplete()
{
    // Cleared first so renderAndFlip can start the next frame, drawing what became dirty during
    // the flip.
    flipPending = false;
    renderAndFlip();
}

void DrmScreen::setCrtc (uint32 fbId)
{
    uint32 connectorId = connector->connector_id;
    // Shows fbId from its top-left on this screen's one connector with the stored mode.
    const int result = DrmDevice::io().setCrtc (drmFd, crtcId, fbId, 0, 0, &connectorId, 1, &mode);

    if (result != 0)
        printError ("drmModeSetCrtc failed: " + String (result));
}

bool DrmScreen::setCursor (DrmCursor* cursor)
{
    // The requested cursor is kept even while hidden, so it comes back when the pointer returns;
    // null means the default arrow.
    currentCursor = cursor;

    DrmCursor* shown = nullptr;

    if (cursorShown)
        shown = cursor != nullptr ? cursor : defaultCursor.get();

    const bool ok = flipper->setCursor (crtcId, shown);

    // Re-applying the position places the image by the new cursor's hotspot.
    if (ok)
        moveCursor (cursorX, cursorY);

    return ok;
}

void DrmScreen::moveCursor (int x, int y)
{
    // Stored even while hidden, so the cursor appears in the right place once shown.
    cursorX = x;
    cursorY = y;

    if (cursorShown)
        flipper->moveCursor (crtcId, x, y);
}

//==============================================================================
namespace
{
    // instance is atomic so the usual lookup needs no lock; creating catches a construction that
    // asks for the instance again.
    struct DrmDeviceSingleton
    {
        CriticalSection lock;
        std::atomic<DrmDevice*> instance { nullptr };
        bool creating = false;
        DrmDevice::IoFactory ioFactory;
        std::shared_ptr<LinuxFbDrmIo> io;
    };

    DrmDeviceSingleton& drmSingleton()
    {
        static DrmDeviceSingleton s;
        return s;
    }
}

DrmDevice& DrmDevice::getInstance()
{
    auto& s = drmSingleton();

    // The fast path without the lock; the lock and the second check let only one thread construct
    // the device.
    if (auto* existing = s.instance.load())
        return *existing;

    const ScopedLock sl (s.lock);

    if (s.instance == nullptr)
    {
        jassert (! s.creating);   // made from within its own constructor
        s.creating = true;
        s.instance = new DrmDevice();
        s.creating = false;
    }

    return *s.instance;
}

DrmDevice* DrmDevice::getInstanceWithoutCreating()
{
    // Never constructs, so callers that may run before open or after shutdown get null.
    return drmSingleton().instance.load();
}

void DrmDevice::setIoFactory (IoFactory factory)
{
    auto& s = drmSingleton();
    s.ioFactory = std::move (factory);
    // Dropping the current io makes the next io() call build one from the new factory.
    s.io.reset();
}

LinuxFbDrmIo& DrmDevice::io()
{
    auto& s = drmSingleton();

    // Chosen once and kept: the factory when set, else the real calls on the board, else the
    // refusing ones.
    if (s.io == nullptr)
    {
        if (s.ioFactory)
            s.io = s.ioFactory();
        else if (isRunningOnBoard())
            s.io = std::make_shared<LibdrmIo>();
        else
            s.io = std::make_shared<RefusingDrmIo>();
    }

    return *s.io;
}

DrmDevice::~DrmDevice() = default;

DrmScreen* DrmDevice::getScreenAtX (int x) const
{
    // Screens sit side by side along x at y 0, so x alone picks the screen; a point right of the
    // last screen finds none.
    for (auto* screen : screens)
    {
        const auto b = screen->getBounds();

        if (b.getX() <= x && x < b.getRight())
            return screen;
    }

    return nullptr;
}

// Steps in order: the DRM device, its dumb-buffer capability, master rights, the optional rotation
// device, the console and its graphics mode, then the screens. A failure returns false and leaves
// descriptors already opened for shutdown to close.
bool DrmDevice::open()
{
    auto& io = DrmDevice::io();

    drmFd = io.open (LinuxFbConstants::drmDevicePath, O_RDWR | O_CLOEXEC);

    if (drmFd < 0)
        return false;

    uint64_t hasDumb = 0;

    if (io.getCap (drmFd, DRM_CAP_DUMB_BUFFER, &hasDumb) < 0 || hasDumb == 0)
        return false;

    if (io.setMaster (drmFd) != 0)
        return false;

    rgaFd = io.open (LinuxFbConstants::rgaDevicePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);

    // Not fatal: with rgaFd negative, scanPass uses direct flippers without rotation and the event
    // thread polls four descriptors instead of five.
    if (rgaFd < 0)
        printError ("Raster graphics accelerator is not available.");

    ttyFd = io.open (LinuxFbConstants::ttyDevicePath, O_RDWR | O_CLOEXEC);

    if (ttyFd < 0)
        return false;

    // The mode read here is put back by shutdown.
    io.ioctl (ttyFd, KDGETMODE, &savedKdMode);

    // In graphics mode the kernel console stops drawing text over the display; the call is skipped
    // when the console is already in that mode.
    if (savedKdMode != KD_GRAPHICS && io.ioctl (ttyFd, KDSETMODE, reinterpret_cast<void*> ((intptr_t) KD_GRAPHICS)) < 0)
        return false;

    rescanScreens();

    if (! screens.isEmpty())
    {
        // The pointer starts at the centre of the first screen.
        pointerX = screens[0]->getBounds().getWidth() / 2;
        pointerY = screens[0]->getBounds().getHeight() / 2;
    }

    return true;
}

static int readRotationCell (const MemoryBlock& cell)
{
    // Fewer than 4 bytes read as 0 degrees.
    if (cell.getSize() < 4)
        return 0;

    // Devicetree cells are big-endian: the bytes 00 00 01 0E read as 270.
    return (int) ByteOrder::bigEndianInt (cell.getData());
}

// The panel property wins when present, the table otherwise; with neither, result keeps Rotation's
// defaults.
DrmDevice::Rotation DrmDevice::readRotation()
{
    auto& io = DrmDevice::io();
    Rotation result;
    MemoryBlock panel;

    if (io.readFile (LinuxFbConstants::panelRotationPath, panel))
    {
        result.panelDegrees = readRotationCell (panel);
        MemoryBlock touch;
        // Without a touch property the touch panel takes the display panel's rotation.
        const int touchDegrees = io.readFile (LinuxFbConstants::touchRotationPath, touch) ? readRotationCell (touch)
                                                                                      : result.panelDegrees;
        switch (touchDegrees)
        {
            case 0:    result.touchIndex = 0; break;
            case 90:   result.touchIndex = 1; break;
            case 180:  result.touchIndex = 2; break;
            case 270:  result.touchIndex = 3; break;
            default:   jassertfalse; result.touchIndex = 0; break;
        }

        return result;
    }

    MemoryBlock compatible;

    if (io.readFile (LinuxFbConstants::compatiblePath, compatible))
    {
        const auto text = String::fromUTF8 (static_cast<const char*> (compatible.getData()), (int) compatible.getSize());

        // The first table entry the text starts with wins.
        for (auto& board : LinuxFbConstants::boardRotations)
        {
            if (text.startsWith (board.compatible))
            {
                result.panelDegrees = board.panelDegrees;
                result.touchIndex = board.touchIndex;
                break;
            }
        }
    }

    return result;
}

// Builds result from current: screens whose connector is still connected at the same logical size
// move over unchanged, others are made anew, and what stays in current is left for the caller to
// delete. crtcShortage is set when a connected connector found no free CRTC.
void DrmDevice::scanPass (OwnedArray<DrmScreen>& current, OwnedArray<DrmScreen>& result, bool& crtcShortage)
{
    auto& io = DrmDevice::io();
    // From here resources and planes are freed at every exit.
    auto* resources = io.getResources (drmFd);

    if (resources == nullptr)
        return;

    auto* planes = io.getPlaneResources (drmFd);

    if (planes == nullptr)
    {
        io.freeResources (resources);
        return;
    }

    // Limited to 32 CRTCs because the bitmasks below are 32 bits wide.
    auto crtcIndex = [resources] (uint32 crtcId)
    {
        for (int i = 0; i < resources->count_crtcs && i < 32; ++i)
            if (resources->crtcs[i] == crtcId)
                return i;

        return -1;
    };

    // Marks the CRTCs of every current screen, including those about to be dropped, so no new
    // connector takes them in this pass; rescanScreens runs another pass once those screens are
    // gone.
    uint32 crtcsInUse = 0;

    for (auto* screen : current)
        if (auto index = crtcIndex (screen->getCrtcId()); index >= 0)
            crtcsInUse |= 1u << index;

    crtcShortage = false;

    for (int c = 0; c < resources->count_connectors; ++c)
    {
        auto* connector = io.getConnector (drmFd, resources->connectors[c]);

        if (connector == nullptr)
            continue;

        // Disconnected or modeless connectors are freed here, since only a screen keeps a
        // connector.
        if (connector->connection != DRM_MODE_CONNECTED || connector->count_modes <= 0)
        {
            io.freeConnector (connector);
            continue;
        }

        DrmScreen* existing = nullptr;

        for (auto* screen : current)
        {
            if (screen->getConnectorId() == connector->connector_id)
            {
                existing = screen;
                break;
            }
        }

        // The preferred mode if one is flagged, else the first listed.
        const drmModeModeInfo* mode = &connector->modes[0];

        for (int m = 0; m < connector->count_modes; ++m)
        {
            if ((connector->modes[m].type & DRM_MODE_TYPE_PREFERRED) != 0)
            {
                mode = &connector->modes[m];
                break;
            }
        }

        uint32 crtcId = 0;

        // A known connector keeps its CRTC.
        if (existing != nullptr)
        {
            crtcId = existing->getCrtcId();
        }
        else
        {
            // Takes the first CRTC that one of the connector's encoders can drive and no screen
            // holds, and marks it so a later connector in this pass skips it.
            for (int e = 0; e < connector->count_encoders && crtcId == 0; ++e)
            {
                auto* encoder = io.getEncoder (drmFd, connector->encoders[e]);

                if (encoder == nullptr)
                    continue;

                for (int i = 0; i < resources->count_crtcs && i < 32; ++i)
                {
                    const uint32 bit = 1u << i;

                    if ((encoder->possible_crtcs & bit) != 0 && (crtcsInUse & bit) == 0)
                    {
                        crtcsInUse |= bit;
                        crtcId = resources->crtcs[i];
                        break;
                    }
                }

                io.freeEncoder (encoder);
            }

            if (crtcId == 0)
            {
                crtcShortage = true;
                io.freeConnector (connector);
                continue;
            }
        }

        // At origin 0; rescanScreens places the screens side by side afterwards.
        Rectangle<int> screenBounds (0, 0, mode->hdisplay, mode->vdisplay);
        std::unique_ptr<DrmPageFlipper> flipper;
        int touchIndex = 0;

        // Without the rotation device there is no rotation: a direct flipper and touch index 0.
        if (rgaFd < 0)
        {
            flipper = std::make_unique<DrmDirectPageFlipper> (drmFd);
        }
        else
        {
            const auto rotation = readRotation();
            touchIndex = rotation.touchIndex;

            // The logical size is the panel's turned sideways: a 720 x 1280 mode at 270 degrees
            // gives 1280 x 720.
            if (rotation.panelDegrees == 90 || rotation.panelDegrees == 270)
                screenBounds.setSize (screenBounds.getHeight(), screenBounds.getWidth());

            flipper = std::make_unique<DrmRgaPageFlipper> (drmFd, rgaFd, rotation.panelDegrees);
        }

        if (existing != nullptr)
        {
            // Same logical size: the old screen moves into result with its flipper and buffers as
            // they are; the flipper made above was never initialised and goes when this iteration
            // ends.
            if (existing->getBounds().withZeroOrigin() == screenBounds)
            {
                result.add (current.removeAndReturn (current.indexOf (existing)));
                io.freeConnector (connector);
                continue;
            }

            // The size changed: the old screen is deleted now and a new one built on the same
            // CRTC.
            current.removeObject (existing, true);
        }

        // The flipper gets the mode's size, the screen the logical size.
        if (flipper->initialise (mode->hdisplay, mode->vdisplay))
        {
            const auto modeCopy = *mode;
            auto screen = std::make_unique<DrmScreen> (drmFd, flipper.release(), connector, crtcId,
                                                       modeCopy, screenBounds, touchIndex);

            // On failure the unique_ptr deletes the screen, which frees its connector and flipper.
            if (screen->createRenderTargets())
                result.add (screen.release());
        }
        else
        {
            // The flipper's unique_ptr deletes it when the iteration ends.
            io.freeConnector (connector);
        }
    }

    io.freePlaneResources (planes);
    io.freeResources (resources);
}

// Scans again only when a pass was short of CRTCs and had stale screens: after the swap, scanned
// holds those screens, and deleting them frees CRTCs that the next pass can give to the connectors
// left without one.
void DrmDevice::rescanScreens()
{
    for (;;)
    {
        OwnedArray<DrmScreen> scanned;
        bool crtcShortage = false;
        scanPass (screens, scanned, crtcShortage);

        // screens now holds only those whose connector vanished or did not match
        screens.swapWith (scanned);

        const bool again = crtcShortage && ! scanned.isEmpty();
        scanned.clear (true);

        if (! again)
            break;
    }

    // DSI connectors come first in their previous order, the rest by ascending connector id;
    // sorting with retained order keeps equal items as they were.
    struct ScreenOrder
    {
        static int compareElements (DrmScreen* a, DrmScreen* b)
        {
            const bool aDsi = a->getConnectorType() == LinuxFbConstants::connectorTypeDsi;
            const bool bDsi = b->getConnectorType() == LinuxFbConstants::connectorTypeDsi;

            if (aDsi != bDsi)
                return aDsi ? -1 : 1;

            if (aDsi)
                return 0;

            return a->getConnectorId() < b->getConnectorId() ? -1 : (a->getConnectorId() > b->getConnectorId() ? 1 : 0);
        }
    };

    ScreenOrder order;
    screens.sort (order, true);

    // Left to right from x 0: an 800-wide screen then a 1280-wide one sit at x 0 and x 800. Each
    // screen is repainted whole, since a new or moved screen has nothing valid in its buffers.
    int x = 0;

    for (auto* screen : screens)
    {
        screen->setPosition ({ x, 0 });
        x += screen->getBounds().getWidth();
        screen->repaint (screen->getBounds());
    }

    // Re-applies the pointer, which after a change of layout may fall on another screen or on
    // none.
    setPointerPosition (pointerX, pointerY);
}

// The cursor shows only on the screen containing x and only while pointer devices are known; every
// other screen hides it. setCursor is re-sent only when a screen's shown state changes.
void DrmDevice::setPointerPosition (int x, int y)
{
    pointerX = x;
    pointerY = y;

    for (auto* screen : screens)
    {
        const auto b = screen->getBounds();
        bool shown = false;

        if (b.getX() <= x && x < b.getRight())
        {
            screen->moveCursor (x - b.getX(), y - b.getY());
            shown = ! pointerDevices.isEmpty();
        }

        if (screen->isCursorShown() != shown)
        {
            screen->setCursorShown (shown);
            screen->setCursor (screen->getCurrentCursor());
        }
    }
}

void DrmDevice::releasePointerDevices()
{
    // Entries are opaque device handles; on the board they would be libinput devices.
    pointerDevices.clear();
    // With no pointer devices left, this hides the cursor on every screen.
    setPointerPosition (pointerX, pointerY);
}

void DrmDevice::shutdown()
{
    // The keyboard is released first, before the lock is taken.
    LinuxFbInput::releaseKeyboard();

    auto& s = drmSingleton();
    const ScopedLock sl (s.lock);

    // Exchanged under the lock: from here getInstanceWithoutCreating returns null, so hooks that
    // run later find no device.
    if (auto* device = s.instance.exchange (nullptr))
    {
        // The cached cursor's buffer uses the DRM descriptor too, so it goes before the descriptor
        // closes.
        LinuxFbCursors::dropCache();
        auto& io = DrmDevice::io();

        // Screens go first: their buffers and cursors still use the DRM descriptor.
        device->screens.clear (true);

        if (device->drmFd >= 0)
        {
            // Dropping master lets another process take the display.
            io.dropMaster (device->drmFd);
            io.close (device->drmFd);
        }

        if (device->rgaFd >= 0)
            io.close (device->rgaFd);

        if (device->ttyFd >= 0)
        {
            // Restores the console mode saved by open, so the text console draws again.
            io.ioctl (device->ttyFd, KDSETMODE, reinterpret_cast<void*> ((intptr_t) device->savedKdMode));
            io.close (device->ttyFd);
        }

        device->pointerDevices.clear();
        delete device;
    }
}

//==============================================================================
void Displays::findDisplays (float masterScale)
{
    // Without a device no displays are added.
    auto* device = DrmDevice::getInstanceWithoutCreating();

    if (device == nullptr)
        return;

    for (int i = 0; i < device->getNumScreens(); ++i)
    {
        const auto screenBounds = device->getScreen (i)->getBounds();
        // An 800 x 480 screen at x 800 with master scale 0.5 gives the area (400, 0, 400, 240).
        const auto scaled = (screenBounds.toFloat() * masterScale).toNearestInt();

        // A screen scaled down to zero width is left out.
        if (scaled.getWidth() == 0)
            continue;

        Display d;
        // The screen at x 0 is the first after rescanScreens' sort, and that one is main.
        d.isMain = screenBounds.getX() == 0;
        d.totalArea = scaled;
        d.userArea = scaled;
        d.topLeftPhysical = screenBounds.getPosition();
        d.scale = masterScale;
        // A fixed 72 dpi; nothing here reads the panel's physical size.
        d.dpi = 72;
        displays.add (d);
    }
}

Point<float> MouseInputSource::getCurrentRawMousePosition()
{
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
        return device->getPointerPosition().toFloat();

    return {};
}

void MouseInputSource::setRawMousePosition (Point<float> newPosition)
{
    // Moves only the first screen's cursor image, taking the position as that screen's own
    // coordinates; the device's pointer position is not changed.
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
        if (device->getNumScreens() > 0)
            device->getScreen (0)->moveCursor ((int) newPosition.x, (int) newPosition.y);
}

bool MouseInputSource::SourceList::addSource()
{
    // A single mouse source; touches reach the toolkit by their touch index, which canUseTouch
    // allows.
    if (sources.isEmpty())
    {
        addSource (0, MouseInputSource::InputSourceType::mouse);
        return true;
    }

    return false;
}

bool MouseInputSource::SourceList::canUseTouch()
{
    return true;
}

//==============================================================================
LinuxFbComponentPeer::LinuxFbComponentPeer (Component& comp, int styleFlags)
    : ComponentPeer (comp, styleFlags)
{
}

LinuxFbComponentPeer::~LinuxFbComponentPeer()
{
    // The window's area is repainted so the screens draw what it covered.
    repaintWholeWindow();
    cursor = nullptr;
}

// Each screen drops the parts outside its own bounds, so the area may span screens.
void LinuxFbComponentPeer::repaintOnScreens (Rectangle<int> desktopArea)
{
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
        for (int i = 0; i < device->getNumScreens(); ++i)
            device->getScreen (i)->repaint (desktopArea);
}

void LinuxFbComponentPeer::repaintWholeWindow()
{
    repaintOnScreens (bounds);
}

void LinuxFbComponentPeer::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible == visible)
        return;

    visible = shouldBeVisible;
    // Showing and hiding both repaint the window's area.
    repaintWholeWindow();
}

void LinuxFbComponentPeer::setBounds (const Rectangle<int>& newBounds, bool isNowFullScreen)
{
    // The old area is repainted as well as the new, so what the window leaves is redrawn.
    repaintWholeWindow();
    bounds = newBounds;
    fullScreen = isNowFullScreen;
    repaintWholeWindow();
}

void LinuxFbComponentPeer::setFullScreen (bool shouldBeFullScreen)
{
    Rectangle<int> target;

    if (shouldBeFullScreen)
    {
        // Full screen takes the primary display's user area; leaving it restores the stored
        // bounds, or keeps the current ones when none are stored. An empty target changes nothing
        // but the repaint.
        if (auto* main = Desktop::getInstance().getDisplays().getPrimaryDisplay())
            target = main->userArea;
    }
    else
    {
        target = getNonFullScreenBounds();

        if (target.isEmpty())
            target = bounds;
    }

    if (! target.isEmpty())
    {
        setBounds (target, shouldBeFullScreen);
        // The window has no window system to tell it about its new size: tell it here.
        handleMovedOrResized();
    }

    component.repaint();
}

// localPos is relative to this peer. A desktop component after this one whose peer covers the
// point hides it; the loop walks down from the last index and stops at this component. For a peer
// at (100, 100), point (10, 10) is desktop (110, 110), tested on a peer at (50, 50) as (60, 60).
bool LinuxFbComponentPeer::contains (Point<int> localPos, bool) const
{
    if (! bounds.withZeroOrigin().contains (localPos))
        return false;

    auto& desktop = Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* other = desktop.getComponent (i);

        if (other == &component)
            break;

        if (auto* otherPeer = ComponentPeer::getPeerFor (other))
            if (otherPeer->contains (localPos + bounds.getPosition() - otherPeer->getBounds().getPosition(), true))
                return false;
    }

    return true;
}

void LinuxFbComponentPeer::repaint (const Rectangle<int>& area)
{
    // area is in peer coordinates: clipped to the peer, then shifted by its position into desktop
    // coordinates.
    const auto clipped = area.getIntersection (bounds.withZeroOrigin());

    if (! clipped.isEmpty())
        repaintOnScreens (clipped + bounds.getPosition());
}

void LinuxFbComponentPeer::performAnyPendingRepaintsNow()
{
    // Renders every screen now instead of waiting for its timer; a screen with a flip pending
    // skips.
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
        for (int i = 0; i < device->getNumScreens(); ++i)
            device->getScreen (i)->renderAndFlip();
}

void LinuxFbComponentPeer::installRealtimeModifiers()
{
    // The toolkit's real-time modifier query reads the flags tracked by the input handlers.
    getNativeRealtimeModifiers = [] { return ModifierKeys (LinuxFbInput::getCurrentModifierFlags()); };
}

ComponentPeer* Component::createNewPeer (int styleFlags, void*)
{
    auto* peer = new LinuxFbComponentPeer (*this, styleFlags);
    // No window manager gives focus, so each new peer takes it at once.
    peer->handleFocusGain();
    return peer;
}

//==============================================================================
class MouseCursor::PlatformSpecificHandle
{
public:
    explicit PlatformSpecificHandle (const MouseCursor::StandardCursorType type)
        : cursor (DrmCursor::createStandard (type)) {}

    explicit PlatformSpecificHandle (const CustomMouseCursorInfo& info)
        : cursor (DrmCursor::createFromImage (info.image.getImage(), info.hotspot)) {}

    // A peer of this backend records the handle's cursor, null meaning the default arrow; for any
    // other peer only the cursor under the pointer is refreshed.
    static void showInWindow (PlatformSpecificHandle* handle, ComponentPeer* peer)
    {
        if (auto* fbPeer = dynamic_cast<LinuxFbComponentPeer*> (peer))
            fbPeer->showCursor (handle != nullptr ? handle->cursor.get() : nullptr);
        else
            LinuxFbCursors::updateCursorUnderPointer();
    }

private:
    DrmCursor::Ptr cursor;

    JUCE_DECLARE_NON_COPYABLE (PlatformSpecificHandle)
    JUCE_DECLARE_NON_MOVEABLE (PlatformSpecificHandle)
};

DrmCursor::Ptr DrmCursor::createFromImage (const Image& image, Point<int> hotspot)
{
    return LinuxFbCursors::createFromImage (image, hotspot);
}

// Only three types have images of their own; every other type gives null and so the default arrow.
// NoCursor is a fully transparent 16 x 16 image, so the cursor plane stays on but shows nothing.
DrmCursor::Ptr DrmCursor::createStandard (MouseCursor::StandardCursorType type)
{
    switch (type)
    {
        case MouseCursor::NoCursor:            return createFromImage (Image (Image::ARGB, 16, 16, true), { 0, 0 });
        case MouseCursor::CopyingCursor:       return createFromImage (LinuxFbCursors::createArrowImage (true), { 1, 3 });
        case MouseCursor::DraggingHandCursor:  return createFromImage (LinuxFbCursors::createDraggingHandImage(), { 8, 7 });
        default:
            jassert ((int) type < (int) MouseCursor::NumStandardCursorTypes);
            return nullptr;   // the screen shows its default arrow
    }
}

void LinuxFbComponentPeer::showCursor (DrmCursor* c)
{
    // Recorded on the peer; it becomes visible only while this peer is under the pointer.
    cursor = c;
    LinuxFbCursors::updateCursorUnderPointer();
}

// The peer under the pointer decides the cursor of the pointer's screen, and setCursor runs only
// when that differs from what the screen holds.
void LinuxFbCursors::updateCursorUnderPointer()
{
    auto* device = DrmDevice::getInstanceWithoutCreating();

    if (device == nullptr)
        return;

    const auto pointer = device->getPointerPosition();
    auto* screen = device->getScreenAtX (pointer.x);
    auto* component = Desktop::getInstance().findComponentAt (pointer);

    if (screen == nullptr || component == nullptr)
        return;

    if (auto* fbPeer = dynamic_cast<LinuxFbComponentPeer*> (component->getPeer()))
        if (fbPeer->getCursor() != screen->getCurrentCursor())
            screen->setCursor (fbPeer->getCursor());
}

//==============================================================================
ComponentListener::~ComponentListener()
{
    // Destroyed while a component still holds it in its listener list (a component that was
    // deleted does not take itself out of this set).
    jassert (registeredWith.empty());
}

//==============================================================================
// The rest of the toolkit's platform functions.
namespace
{
    String& clipboardText()
    {
        // In-process only: text copied here is seen by this program alone.
        static String text;
        return text;
    }
}

void SystemClipboard::copyTextToClipboard (const String& text)  { clipboardText() = text; }
String SystemClipboard::getTextFromClipboard()                  { return clipboardText(); }

bool DragAndDropContainer::performExternalDragDropOfFiles (const StringArray&, bool, Component*, std::function<void()>)
{
    jassertfalse;
    return false;
}

bool DragAndDropContainer::performExternalDragDropOfText (const String&, Component*, std::function<void()>)
{
    jassertfalse;
    return false;
}

void LookAndFeel::playAlertSound()
{
    // The BEL character on standard output stands in for the alert sound.
    std::cout << "\a" << std::flush;
}

Image juce_createIconForFile (const File&)
{
    return {};
}

bool juce_areThereAnyAlwaysOnTopWindows()  { return false; }

// One program owns the display, so it is always in the foreground and there is nothing to bring
// forward or hide.
JUCE_API bool JUCE_CALLTYPE Process::isForegroundProcess()    { return true; }
JUCE_API void JUCE_CALLTYPE Process::makeForegroundProcess()  {}
JUCE_API void JUCE_CALLTYPE Process::hide()                   {}

void Desktop::setKioskComponent (Component* comp, bool enableOrDisable, bool)
{
    // Enabling sizes the component to the whole area of the display it is on; disabling leaves its
    // bounds as they are.
    if (enableOrDisable)
        comp->setBounds (getDisplays().getDisplayForRect (comp->getScreenBounds())->totalArea);
}

bool Desktop::canUseSemiTransparentWindows() noexcept  { return true; }

class Desktop::NativeDarkModeChangeDetectorImpl
{
public:
    bool isDarkModeEnabled() const noexcept  { return false; }
};

std::unique_ptr<Desktop::NativeDarkModeChangeDetectorImpl> Desktop::createNativeDarkModeChangeDetectorImpl()
{
    return std::make_unique<NativeDarkModeChangeDetectorImpl>();
}

bool Desktop::isDarkModeActive() const                              { return false; }
void Desktop::setScreenSaverEnabled (bool)                          {}
bool Desktop::isScreenSaverEnabled()                                { return false; }
// One pixel per unit; findDisplays applies the master scale.
double Desktop::getDefaultMasterScale()                             { return 1.0; }
Desktop::DisplayOrientation Desktop::getCurrentOrientation() const  { return upright; }
void Desktop::allowedOrientationsChanged()                          {}

#if JUCE_MODAL_LOOPS_PERMITTED
void JUCE_CALLTYPE NativeMessageBox::showMessageBox (MessageBoxIconType iconType, const String& title,
                                                     const String& message, Component*)
{
    // Boxes are the toolkit's own AlertWindow, drawn like any other component.
    AlertWindow::showMessageBox (iconType, title, message);
}

int JUCE_CALLTYPE NativeMessageBox::show (const MessageBoxOptions& options)
{
    AlertWindow::showMessageBox (options.getIconType(), options.getTitle(), options.getMessage(),
                                 options.getButtonText (0), options.getAssociatedComponent());
    // The result is always 0, whichever button closed the box.
    return 0;
}
#endif

void JUCE_CALLTYPE NativeMessageBox::showMessageBoxAsync (MessageBoxIconType iconType, const String& title,
                                                          const String& message, Component* associatedComponent,
                                                          ModalComponentManager::Callback* callback)
{
    AlertWindow::showMessageBoxAsync (iconType, title, message, {}, associatedComponent, callback);
}

bool JUCE_CALLTYPE NativeMessageBox::showOkCancelBox (MessageBoxIconType iconType, const String& title,
                                                      const String& message, Component* associatedComponent,
                                                      ModalComponentManager::Callback* callback)
{
    return AlertWindow::showOkCancelBox (iconType, title, message, {}, {}, associatedComponent, callback);
}

int JUCE_CALLTYPE NativeMessageBox::showYesNoCancelBox (MessageBoxIconType iconType, const String& title,
                                                        const String& message, Component* associatedComponent,
                                                        ModalComponentManager::Callback* callback)
{
    return AlertWindow::showYesNoCancelBox (iconType, title, message, {}, {}, {}, associatedComponent, callback);
}

int JUCE_CALLTYPE NativeMessageBox::showYesNoBox (MessageBoxIconType iconType, const String& title,
                                                  const String& message, Component* associatedComponent,
                                                  ModalComponentManager::Callback* callback)
{
    // Yes and No are an OK/Cancel box with those button texts.
    return AlertWindow::showOkCancelBox (iconType, title, message, TRANS ("Yes"), TRANS ("No"),
                                         associatedComponent, callback);
}

void JUCE_CALLTYPE NativeMessageBox::showAsync (const MessageBoxOptions& options, ModalComponentManager::Callback* callback)
{
    // An empty callback stands in for a null one, so AlertWindow always has one to call.
    if (callback == nullptr)
        callback = ModalCallbackFunction::create ([] (int) {});

    // Two buttons give an OK/Cancel box, three a Yes/No/Cancel box, any other count a
    // single-button box with the first button's text.
    switch (options.getNumButtons())
    {
        case 2:
            AlertWindow::showOkCancelBox (options.getIconType(), options.getTitle(), options.getMessage(),
                                          options.getButtonText (0), options.getButtonText (1),
                                          options.getAssociatedComponent(), callback);
            break;
        case 3:
            AlertWindow::showYesNoCancelBox (options.getIconType(), options.getTitle(), options.getMessage(),
                                             options.getButtonText (0), options.getButtonText (1), options.getButtonText (2),
                                             options.getAssociatedComponent(), callback);
            break;
        default:
            AlertWindow::showMessageBoxAsync (options.getIconType(), options.getTitle(), options.getMessage(),
                                              options.getButtonText (0), options.getAssociatedComponent(), callback);
            break;
    }
}

void JUCE_CALLTYPE NativeMessageBox::showAsync (const MessageBoxOptions& options, std::function<void (int)> callback)
{
    showAsync (options, ModalCallbackFunction::create (callback));
}

//==============================================================================
namespace
{
    namespace Keysyms
    {
        // Keysyms of the keys handleKey treats specially; their low byte is what the toolkit's key
        // codes use.
        constexpr uint32 shiftL = 0xFFE1, shiftR = 0xFFE2, controlL = 0xFFE3, controlR = 0xFFE4,
                         capsLock = 0xFFE5, altL = 0xFFE9, altR = 0xFFEA, numLock = 0xFF7F, scrollLock = 0xFF14;
        constexpr uint32 kpAdd = 0xFFAB, kpSubtract = 0xFFAD, kpDivide = 0xFFAF, kpMultiply = 0xFFAA,
                         kpEnter = 0xFF8D, kpInsert = 0xFF9E, kpDelete = 0xFF9F, deleteKey = 0xFFFF,
                         kpLeft = 0xFF96, kpDown = 0xFF99, left = 0xFF51, kpHome = 0xFF95, home = 0xFF50,
                         kpPageUp = 0xFF9A, kpPageDown = 0xFF9B, pageUp = 0xFF55, pageDown = 0xFF56,
                         kpEnd = 0xFF9C, end = 0xFF57, kp0 = 0xFFB0, kp9 = 0xFFB9, returnKey = 0xFF0D,
                         insert = 0xFF63, backSpace = 0xFF08, tab = 0xFF09, escape = 0xFF1B,
                         isoLeftTab = 0xFE20, f1 = 0xFFBE, f16 = 0xFFCD;
        constexpr uint32 powerOff = 0x1008FF2A, powerDown = 0x1008FF21, powerSwitch = 0x1005FF76,
                         powerSwitchShift = 0x1005FF7D;
    }

    // The same flag extendedKey sets on the KeyPress constants further down.
    constexpr int extendedKeyFlag = 0x10000000;
    // Every mouse-button modifier, cleared together when a touch lifts.
    constexpr int buttonFlags = ModifierKeys::leftButtonModifier | ModifierKeys::rightButtonModifier
                                | ModifierKeys::middleButtonModifier;

    // Keyboard and touch state shared by the input handlers, which run on the message thread.
    struct InputState
    {
        xkb_context* context = nullptr;
        xkb_keymap* keymap = nullptr;
        xkb_state* state = nullptr;
        int currentModifiers = 0;
        // Indexed by keysym, so only keysyms below 65536 are tracked.
        std::bitset<65536> keyDownMap;
        // Each touch slot's last position and target peer, kept for the events after its
        // touch-down.
        HashMap<int, Point<float>> touchPositions;
        HashMap<int, ComponentPeer*> touchPeers;
    };

    InputState& input()
    {
        static InputState s;
        return s;
    }

    bool isPowerKeysym (uint32 sym)
    {
        using namespace Keysyms;
        return sym == powerOff || sym == powerDown || sym == powerSwitch || sym == powerSwitchShift;
    }

    // Keypad keysyms become their ordinary counterparts: kp0 + 5 gives '5', kpLeft + 1 gives left
    // + 1. Power keysyms pass through unchanged for handleKey to recognise; anything else returns
    // the text character.
    int translateKeypadKey (uint32 sym, int textChar)
    {
        using namespace Keysyms;

        if (sym == kpAdd)       return '+';
        if (sym == kpSubtract)  return 0xAD;
        if (sym == kpDivide)    return '/';
        if (sym == kpMultiply)  return '*';
        if (sym == kpEnter)     return (int) returnKey;
        if (sym == kpInsert)    return (int) insert;
        if (sym == kpDelete || sym == deleteKey)  return (int) deleteKey;
        if (sym >= kpLeft && sym <= kpDown)       return (int) (left + (sym - kpLeft));
        if (sym == kpHome)      return (int) home;
        if (sym == kpPageUp)    return (int) pageUp;
        if (sym == kpPageDown)  return (int) pageDown;
        if (sym == kpEnd)       return (int) end;
        if (sym >= kp0 && sym <= kp9)             return (int) ('0' + (sym - kp0));
        if (isPowerKeysym (sym))                  return (int) sym;
        return textChar;
    }

    void setModifierFlags (int flags)
    {
        // Kept both here and in the toolkit's static, so real-time queries and event handlers
        // agree.
        input().currentModifiers = flags;
        ModifierKeys::currentModifiers = ModifierKeys (flags);
    }

    Component* componentUnderPointer()
    {
        // Keys go to the component under the pointer; there is no separate keyboard focus.
        auto* device = DrmDevice::getInstanceWithoutCreating();
        return device != nullptr ? Desktop::getInstance().findComponentAt (device->getPointerPosition()) : nullptr;
    }

    void handleKey (const LinuxFbInputEvent& event)
    {
        using namespace Keysyms;
        auto& in = input();

        // Keys are ignored before createKeyboard and after releaseKeyboard.
        if (in.state == nullptr)
            return;

        const xkb_keycode_t keycode = event.key + 8;
        const int modsBefore = in.currentModifiers;

        const uint32 sym = xkb_state_key_get_one_sym (in.state, keycode);
        char text[64] = {};
        xkb_state_key_get_utf8 (in.state, keycode, text, sizeof (text) - 1);
        // The first code point of the key's text, or 0 when the key has none.
        const auto textChar = (int) CharPointer_UTF8 (text).getAndAdvance();
        const bool down = event.pressed;

        // Up/down notifications go out for any keysym except the modifier and lock keys below.
        bool upDown = sym != 0;
        int flag = 0;

        switch (sym)
        {
            case shiftL:   case shiftR:    flag = ModifierKeys::shiftModifier; upDown = false; break;
            case controlL: case controlR:  flag = ModifierKeys::ctrlModifier;  upDown = false; break;
            case altL:     case altR:      flag = ModifierKeys::altModifier;   upDown = false; break;
            case capsLock: case numLock: case scrollLock:  upDown = false; break;
            default: break;
        }

        // Left and right share one flag, so releasing either clears it even while the other is
        // held.
        if (flag != 0)
            setModifierFlags (down ? (in.currentModifiers | flag) : (in.currentModifiers & ~flag));

        // Fed after the lookups above, so this key's own symbol and text come from the state
        // before it; a capital letter comes out because the earlier Shift press was fed in.
        xkb_state_update_key (in.state, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);

        // isKeyCurrentlyDown reads this map.
        if (sym < 65536)
            in.keyDownMap.set (sym, down);

        int keyCode = textChar;
        bool keyPressed = false, systemKey = false;

        if (down)
        {
            // Keysyms in the 0xFF00 block are function keys: Home becomes its low byte plus
            // extendedKeyFlag, matching KeyPress::homeKey; Return, Tab, Escape and Backspace keep
            // only the low byte; F1 to F16 get the flag too. Any other such key is no key press
            // unless the check below makes it one.
            if ((sym & 0xFF00) == 0xFF00 || textChar == (int) isoLeftTab)
            {
                keyPressed = true;
                keyCode = translateKeypadKey (sym, textChar);

                const auto k = (uint32) keyCode;

                if ((k >= home && k <= end) || k == insert || k == deleteKey)
                    keyCode = (keyCode & 0xFF) | extendedKeyFlag;
                else if (k == backSpace || k == tab || k == returnKey || k == escape)
                    keyCode &= 0xFF;
                else if (k == isoLeftTab)
                    keyCode = 9;
                else if (isPowerKeysym (k))
                    systemKey = true;
                else if (sym >= f1 && sym <= f16)
                    keyCode = (int) ((sym & 0xFF) | extendedKeyFlag);
                else
                    keyPressed = false;
            }

            // A key that produced text, or a Latin-1 keysym above 7, is a key press whatever the
            // block above decided.
            if (text[0] != 0 || ((sym & 0xFF00) == 0 && sym > 7))
                keyPressed = true;
        }

        auto* component = componentUnderPointer();

        // Power keys go only to a top-level component that handles system keys, never to the peer.
        if (systemKey)
        {
            auto* top = component != nullptr ? component->getTopLevelComponent() : nullptr;

            if (auto* handler = dynamic_cast<SystemKeyHandler*> (top))
                handler->systemPowerKeyPressed();
            else
                std::cerr << "**** Component failed to handle system key\n";

            return;
        }

        if (auto* peer = component != nullptr ? component->getPeer() : nullptr)
        {
            // A modifier change is reported before the key itself.
            if (in.currentModifiers != modsBefore)
                peer->handleModifierKeysChange();

            // Re-checked before each call because the previous handler may have deleted the peer.
            if (upDown && ComponentPeer::isValidPeer (peer))
                peer->handleKeyUpOrDown (down);

            if (keyPressed && ComponentPeer::isValidPeer (peer))
                peer->handleKeyPress (keyCode, (juce_wchar) textChar);
        }
    }

    void handlePointerAbsolute (const LinuxFbInputEvent& event)
    {
        auto* device = DrmDevice::getInstanceWithoutCreating();

        if (device == nullptr || device->getNumScreens() == 0)
            return;

        const auto first = device->getScreen (0)->getBounds();
        // Scaled by the first screen's size whatever screen the pointer is on: x 0.5 on an
        // 800-wide first screen gives 400.
        const int x = (int) (event.x * first.getWidth());
        const int y = (int) (event.y * first.getHeight());
        device->setPointerPosition (x, y);

        if (auto* component = Desktop::getInstance().findComponentAt ({ x, y }))
        {
            if (auto* peer = component->getPeer())
                peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse,
                                        Point<int> (x, y).toFloat() - peer->getBounds().getPosition().toFloat(),
                                        ModifierKeys (input().currentModifiers),
                                        MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation,
                                        (int64) event.timeMs);
        }

        // The cursor follows the component now under the pointer.
        LinuxFbCursors::updateCursorUnderPointer();
    }

    void handleWheel (const LinuxFbInputEvent& event)
    {
        MouseWheelDetails wheel;
        wheel.deltaX = event.hasHorizontalAxis ? (float) event.horizontalAxis : 0.0f;
        // The vertical value's sign is flipped: 15 gives a deltaY of -15.
        wheel.deltaY = event.hasVerticalAxis ? (float) -event.verticalAxis : 0.0f;
        wheel.isReversed = false;
        wheel.isSmooth = false;
        wheel.isInertial = false;

        auto* device = DrmDevice::getInstanceWithoutCreating();
        auto* component = componentUnderPointer();

        if (device == nullptr || component == nullptr)
            return;

        if (auto* peer = component->getPeer())
            peer->handleMouseWheel (MouseInputSource::InputSourceType::mouse,
                                    (device->getPointerPosition() - peer->getBounds().getPosition()).toFloat(),
                                    (int64) event.timeMs, wheel);
    }

    void handleTouch (const LinuxFbInputEvent& event)
    {
        auto* device = DrmDevice::getInstanceWithoutCreating();

        if (device == nullptr || device->getNumScreens() == 0)
            return;

        auto* screen = device->getScreen (0);

        // Touches are ignored until the flipper has done its first mode set.
        if (! screen->getFlipper().isModeSet())
            return;

        auto& in = input();
        const int slot = event.slot;
        const bool isDown = event.type == LinuxFbInputEvent::touchDown;
        const bool isMotion = event.type == LinuxFbInputEvent::touchMotion;
        Point<float> position;

        if (isDown || isMotion)
        {
            const auto w = (float) screen->getBounds().getWidth();
            const auto h = (float) screen->getBounds().getHeight();
            const auto tx = [&] (float s) { return (float) (event.x * s); };
            const auto ty = [&] (float s) { return (float) (event.y * s); };

            // Coordinates turn by touchRotation's quarter turns. With index 1 on a 1280 x 720
            // screen, event (0.25, 0.5) gives (0.5 × 1280, 720 − 0.25 × 720) = (640, 540).
            switch (screen->getTouchRotation())
            {
                case 1:   position = { ty (w), h - tx (h) }; break;
                case 2:   position = { w - tx (w), h - ty (h) }; break;
                case 3:   position = { w - ty (w), tx (h) }; break;
                default:  position = { tx (w), ty (h) }; break;
            }

            // Kept inside the screen: a fraction of 1.0 would give w, clamped to w − 1.
            position = { jmin (position.x, w - 1.0f), jmin (position.y, h - 1.0f) };
            in.touchPositions.set (slot, position);
        }
        else if (in.touchPositions.contains (slot))
        {
            // Up and cancel reuse the slot's last position; a slot never seen stays at (0, 0).
            position = in.touchPositions[slot];
        }

        const Point<int> pixel ((int) position.x, (int) position.y);

        // Slot 0 moves the pointer, and the cursor with it.
        if (slot == 0)
            device->setPointerPosition (pixel.x, pixel.y);

        ComponentPeer* peer = nullptr;

        // The peer found at touch-down gets every later event of the slot, even once the finger
        // leaves it; a touch-down outside any peer is dropped, and its later events find no peer.
        if (isDown)
        {
            auto* component = Desktop::getInstance().findComponentAt (pixel);
            peer = component != nullptr ? component->getPeer() : nullptr;

            if (peer == nullptr)
                return;

            in.touchPeers.set (slot, peer);
        }
        else
        {
            peer = in.touchPeers.contains (slot) ? in.touchPeers[slot] : nullptr;

            if (peer == nullptr || ! ComponentPeer::isValidPeer (peer))
            {
                // An invalid peer is forgotten so the slot starts clean.
                in.touchPeers.remove (slot);
                return;
            }
        }

        const auto local = (pixel - peer->getBounds().getPosition()).toFloat();
        const auto time = (int64) event.timeMs;

        // Devices without slots report -1; the toolkit's touch sources need an index of 0 or
        // more, so such a touch is delivered as the mouse.
        const auto sourceType = slot >= 0 ? MouseInputSource::InputSourceType::touch
                                          : MouseInputSource::InputSourceType::mouse;
        const int touchIndex = jmax (0, slot);

        auto send = [&] (int modifiers)
        {
            peer->handleMouseEvent (sourceType, local, ModifierKeys (modifiers), MouseInputSource::defaultPressure,
                                    MouseInputSource::defaultOrientation, time, {}, touchIndex);
        };

        if (isDown)
        {
            // The left button is set globally; the first event, without buttons, moves the source
            // to the position, and the second presses it.
            setModifierFlags ((in.currentModifiers & ~buttonFlags) | ModifierKeys::leftButtonModifier);
            send (in.currentModifiers & ~buttonFlags);

            if (ComponentPeer::isValidPeer (peer))
                send (in.currentModifiers);
        }
        else if (isMotion)
        {
            send (in.currentModifiers);
        }
        else
        {
            // Up or cancel ends the slot; the global left button is released only when no other
            // slot still holds a peer.
            in.touchPeers.remove (slot);
            const int modifiers = in.currentModifiers & ~buttonFlags;

            if (in.touchPeers.size() == 0)
                setModifierFlags (modifiers);

            send (modifiers);
        }
    }
}

void LinuxFbInput::createKeyboard()
{
    auto& in = input();
    // Any failure while building the keyboard ends the process.
    in.context = xkb_context_new (XKB_CONTEXT_NO_FLAGS);

    if (in.context == nullptr)
        std::abort();

    xkb_rule_names names {};
    // Only the model is named; fields left null take xkbcommon's defaults.
    names.model = "pc105";
    in.keymap = xkb_keymap_new_from_names (in.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);

    if (in.keymap == nullptr)
        std::abort();

    in.state = xkb_state_new (in.keymap);

    if (in.state == nullptr)
        std::abort();
}

void LinuxFbInput::releaseKeyboard()
{
    auto& in = input();

    if (in.state != nullptr)    xkb_state_unref (in.state);
    if (in.keymap != nullptr)   xkb_keymap_unref (in.keymap);
    if (in.context != nullptr)  xkb_context_unref (in.context);

    // Reset so handleKey stops at its null check after release.
    in.state = nullptr;
    in.keymap = nullptr;
    in.context = nullptr;
}

int LinuxFbInput::getCurrentModifierFlags()
{
    return input().currentModifiers;
}

void LinuxFbInput::handleInputEvent (const LinuxFbInputEvent& event)
{
    // Only the handled types are routed; every other libinput type is dropped.
    switch (event.type)
    {
        case LinuxFbInputEvent::keyboardKey:            handleKey (event); break;
        case LinuxFbInputEvent::pointerMotionAbsolute:  handlePointerAbsolute (event); break;
        case LinuxFbInputEvent::pointerAxis:            handleWheel (event); break;
        case LinuxFbInputEvent::touchDown:
        case LinuxFbInputEvent::touchUp:
        case LinuxFbInputEvent::touchMotion:
        case LinuxFbInputEvent::touchCancel:            handleTouch (event); break;
        default: break;
    }
}

//==============================================================================
// The toolkit's key codes on Linux: the low byte of the keysym, with the extended-key flag for
// keys outside the Latin-1 range.
namespace { constexpr int extendedKey (uint32 sym) { return (int) ((sym & 0xff) | 0x10000000); } }

// Latin-1 keys use the keysym's low byte alone, the others add extendedKeyFlag, matching the codes
// handleKey produces.
const int KeyPress::spaceKey = XKB_KEY_space & 0xff;
const int KeyPress::returnKey = XKB_KEY_Return & 0xff;
const int KeyPress::escapeKey = XKB_KEY_Escape & 0xff;
const int KeyPress::backspaceKey = XKB_KEY_BackSpace & 0xff;
const int KeyPress::tabKey = XKB_KEY_Tab & 0xff;
const int KeyPress::leftKey = extendedKey (XKB_KEY_Left);
const int KeyPress::rightKey = extendedKey (XKB_KEY_Right);
const int KeyPress::upKey = extendedKey (XKB_KEY_Up);
const int KeyPress::downKey = extendedKey (XKB_KEY_Down);
const int KeyPress::pageUpKey = extendedKey (XKB_KEY_Page_Up);
const int KeyPress::pageDownKey = extendedKey (XKB_KEY_Page_Down);
const int KeyPress::endKey = extendedKey (XKB_KEY_End);
const int KeyPress::homeKey = extendedKey (XKB_KEY_Home);
const int KeyPress::insertKey = extendedKey (XKB_KEY_Insert);
const int KeyPress::deleteKey = extendedKey (XKB_KEY_Delete);
const int KeyPress::F1Key = extendedKey (XKB_KEY_F1);
const int KeyPress::F2Key = extendedKey (XKB_KEY_F2);
const int KeyPress::F3Key = extendedKey (XKB_KEY_F3);
const int KeyPress::F4Key = extendedKey (XKB_KEY_F4);
const int KeyPress::F5Key = extendedKey (XKB_KEY_F5);
const int KeyPress::F6Key = extendedKey (XKB_KEY_F6);
const int KeyPress::F7Key = extendedKey (XKB_KEY_F7);
const int KeyPress::F8Key = extendedKey (XKB_KEY_F8);
const int KeyPress::F9Key = extendedKey (XKB_KEY_F9);
const int KeyPress::F10Key = extendedKey (XKB_KEY_F10);
const int KeyPress::F11Key = extendedKey (XKB_KEY_F11);
const int KeyPress::F12Key = extendedKey (XKB_KEY_F12);
const int KeyPress::F13Key = extendedKey (XKB_KEY_F13);
const int KeyPress::F14Key = extendedKey (XKB_KEY_F14);
const int KeyPress::F15Key = extendedKey (XKB_KEY_F15);
const int KeyPress::F16Key = extendedKey (XKB_KEY_F16);
const int KeyPress::F17Key = extendedKey (XKB_KEY_F17);
const int KeyPress::F18Key = extendedKey (XKB_KEY_F18);
const int KeyPress::F19Key = extendedKey (XKB_KEY_F19);
const int KeyPress::F20Key = extendedKey (XKB_KEY_F20);
const int KeyPress::F21Key = extendedKey (XKB_KEY_F21);
const int KeyPress::F22Key = extendedKey (XKB_KEY_F22);
const int KeyPress::F23Key = extendedKey (XKB_KEY_F23);
const int KeyPress::F24Key = extendedKey (XKB_KEY_F24);
const int KeyPress::F25Key = extendedKey (XKB_KEY_F25);
const int KeyPress::F26Key = extendedKey (XKB_KEY_F26);
const int KeyPress::F27Key = extendedKey (XKB_KEY_F27);
const int KeyPress::F28Key = extendedKey (XKB_KEY_F28);
const int KeyPress::F29Key = extendedKey (XKB_KEY_F29);
const int KeyPress::F30Key = extendedKey (XKB_KEY_F30);
const int KeyPress::F31Key = extendedKey (XKB_KEY_F31);
const int KeyPress::F32Key = extendedKey (XKB_KEY_F32);
const int KeyPress::F33Key = extendedKey (XKB_KEY_F33);
const int KeyPress::F34Key = extendedKey (XKB_KEY_F34);
const int KeyPress::F35Key = extendedKey (XKB_KEY_F35);
const int KeyPress::numberPad0 = extendedKey (XKB_KEY_KP_0);
const int KeyPress::numberPad1 = extendedKey (XKB_KEY_KP_1);
const int KeyPress::numberPad2 = extendedKey (XKB_KEY_KP_2);
const int KeyPress::numberPad3 = extendedKey (XKB_KEY_KP_3);
const int KeyPress::numberPad4 = extendedKey (XKB_KEY_KP_4);
const int KeyPress::numberPad5 = extendedKey (XKB_KEY_KP_5);
const int KeyPress::numberPad6 = extendedKey (XKB_KEY_KP_6);
const int KeyPress::numberPad7 = extendedKey (XKB_KEY_KP_7);
const int KeyPress::numberPad8 = extendedKey (XKB_KEY_KP_8);
const int KeyPress::numberPad9 = extendedKey (XKB_KEY_KP_9);
const int KeyPress::numberPadAdd = extendedKey (XKB_KEY_KP_Add);
const int KeyPress::numberPadSubtract = extendedKey (XKB_KEY_KP_Subtract);
const int KeyPress::numberPadMultiply = extendedKey (XKB_KEY_KP_Multiply);
const int KeyPress::numberPadDivide = extendedKey (XKB_KEY_KP_Divide);
const int KeyPress::numberPadSeparator = extendedKey (XKB_KEY_KP_Separator);
const int KeyPress::numberPadDecimalPoint = extendedKey (XKB_KEY_KP_Decimal);
const int KeyPress::numberPadEquals = extendedKey (XKB_KEY_KP_Equal);
const int KeyPress::numberPadDelete = extendedKey (XKB_KEY_KP_Delete);
const int KeyPress::playKey = ((int) 0xffeeff00) | 0x10000000;
const int KeyPress::stopKey = ((int) 0xffeeff01) | 0x10000000;
const int KeyPress::fastForwardKey = ((int) 0xffeeff02) | 0x10000000;
const int KeyPress::rewindKey = ((int) 0xffeeff03) | 0x10000000;

// Reverses handleKey's key codes into keysyms: homeKey gives 0xFF00 plus Home's low byte, the Home
// keysym; 8, 9, 13 and 27 map to the Backspace, Tab, Return and Escape keysyms by the same rule.
// Other codes from 0 to 0xFFFF are taken as keysyms.
bool KeyPress::isKeyCurrentlyDown (int keyCode)
{
    int keysym;

    if ((keyCode & extendedKeyFlag) != 0)
        keysym = 0xFF00 | (keyCode & 0xFF);
    else if (keyCode == 8 || keyCode == 9 || keyCode == 13 || keyCode == 27)
        keysym = 0xFF00 | keyCode;
    else if (keyCode > 0xFFFF || keyCode < 0)
        return false;
    else
        keysym = keyCode;

    return input().keyDownMap.test ((size_t) keysym);
}

//==============================================================================
bool LinuxFbDisplayHooks::openDisplayAndKeyboard()
{
    // The device opens first; if it fails, no keyboard is created and the caller aborts.
    if (! DrmDevice::getInstance().open())
        return false;

    LinuxFbInput::createKeyboard();
    LinuxFbComponentPeer::installRealtimeModifiers();
    return true;
}

void LinuxFbDisplayHooks::releasePointerDevices()
{
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
        device->releasePointerDevices();
}

void LinuxFbDisplayHooks::shutdownDisplayAndKeyboard()
{
    DrmDevice::shutdown();
}

int LinuxFbDisplayHooks::getDrmFd()
{
    auto* device = DrmDevice::getInstanceWithoutCreating();
    // -1 without a device, an entry poll then ignores.
    return device != nullptr ? device->getDrmFd() : -1;
}

int LinuxFbDisplayHooks::getRgaFd()
{
    auto* device = DrmDevice::getInstanceWithoutCreating();
    return device != nullptr ? device->getRgaFd() : -1;
}

bool LinuxFbDisplayHooks::handleDrmEvents()     { return juce::handleDrmEvents(); }
bool LinuxFbDisplayHooks::readRgaCompletions()  { return juce::readRgaCompletions(); }

void LinuxFbDisplayHooks::screensChanged()
{
    if (auto* device = DrmDevice::getInstanceWithoutCreating())
    {
        // Screens are rescanned before the toolkit's display list is refreshed, since the refresh
        // rebuilds that list from the screens through findDisplays; getDisplays returns a const
        // reference, hence the cast.
        device->rescanScreens();
        const_cast<Displays&> (Desktop::getInstance().getDisplays()).refresh();
    }
}

void LinuxFbDisplayHooks::handleInputEvent (const LinuxFbInputEvent& event)
{
    LinuxFbInput::handleInputEvent (event);
}

} // namespace juce
