// Stand-in for the board's display hardware behind the display backend's device-call seam
// (juce::LinuxFbDrmIo): connectors, modes, encoders and CRTCs, dumb buffers in memory, page-flip
// events on an eventfd, the console mode, devicetree files and the 2D rotation engine, which
// rotates in software and queues its completion records. Used on the message thread only; the
// descriptors it hands out are real eventfds, so the system event thread can poll them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "modules/juce_gui_basics/native/juce_linuxfb_Windowing.h"

#include <map>
#include <string>
#include <vector>

namespace QZ::Simulation
{

class FakeDrmIo : public juce::LinuxFbDrmIo
{
public:
    struct Mode { int width = 0, height = 0; bool preferred = false; };
    struct Connector
    {
        juce::uint32 id = 0;
        juce::uint32 type = DRM_MODE_CONNECTOR_HDMIA;
        bool connected = true;
        std::vector<Mode> modes;
        std::vector<juce::uint32> encoders;
    };
    struct Encoder { juce::uint32 id = 0; juce::uint32 possibleCrtcs = 0; };
    struct Flip { juce::uint32 crtc = 0, fb = 0; void* userData = nullptr; };
    struct CursorState { juce::uint32 handle = 0, width = 0, height = 0; int hotspotX = 0, hotspotY = 0, x = 0, y = 0; };

    explicit FakeDrmIo (bool withRotationEngine = false);
    ~FakeDrmIo() override;

    // --- configuration (before the device opens, or before a hot-plug) ---
    std::vector<Connector> connectors;
    std::vector<Encoder> encoders;
    std::vector<juce::uint32> crtcs;
    std::map<std::string, juce::MemoryBlock> files;     // kernel files by path
    int createDumbFailures = 0;                          // fail the next N dumb-buffer creations
    bool dropCachesResult = true;
    int pageFlipResult = 0;
    int rgaSubmitResult = 0;                             // non-zero: job submissions fail with it
    juce::uint32 rgaJobStatus = 0;                       // non-zero: jobs complete with this status, unrotated

    /** One 1280 x 800 DSI panel (or the given size) on CRTC 40 through encoder 30. */
    void addPanel (juce::uint32 connectorId, int width, int height, juce::uint32 type = DRM_MODE_CONNECTOR_DSI);
    void setRotationProperty (const char* name, juce::uint32 degrees);   // "panel-rotation" / "touch-rotation"
    void setCompatible (const std::string& text);

    // --- observation ---
    int drmFd() const noexcept  { return drmEventFd; }
    int rgaFd() const noexcept  { return rgaEventFd; }
    int getResourcesCalls = 0, setCrtcCalls = 0, pageFlipCalls = 0, createDumbCalls = 0, dropCachesCalls = 0, rgaJobs = 0;
    int kdMode = 0;                                      // the console mode (0 text, 1 graphics)
    bool master = false;
    std::vector<Flip> pendingFlips;
    std::map<juce::uint32, juce::uint32> scanout;        // CRTC -> framebuffer shown
    std::map<juce::uint32, CursorState> cursors;         // CRTC -> cursor
    int liveBuffers() const                              { return (int) buffers.size(); }

    /** The pixels the CRTC shows now, as an ARGB image (null image when nothing is shown). */
    juce::Image scannedOut (juce::uint32 crtcId) const;
    /** Size of the buffer behind a framebuffer. */
    juce::Rectangle<int> framebufferSize (juce::uint32 fbId) const;
    /** Appends raw bytes to what the next read of the rotation engine returns. */
    void queueRgaBytes (const void* data, size_t size);
    juce::uint32 rgaBufferIdForFramebuffer (juce::uint32 fbId) const;

    // --- juce::LinuxFbDrmIo ---
    int open (const char* path, int flags) override;
    void close (int fd) override;
    ssize_t read (int fd, void* buffer, size_t size) override;
    int ioctl (int fd, unsigned long request, void* argument) override;
    void* mmap (int fd, size_t size, juce::uint64 offset) override;
    void munmap (void*, size_t) override {}
    bool isReadable (int fd) override;
    bool readFile (const char* path, juce::MemoryBlock& contents) override;
    bool dropCaches() override;
    int getCap (int fd, uint64_t capability, uint64_t* value) override;
    int setMaster (int) override      { master = true; return 0; }
    int dropMaster (int) override     { master = false; return 0; }
    drmModeRes* getResources (int fd) override;
    void freeResources (drmModeRes*) override;
    drmModePlaneRes* getPlaneResources (int fd) override;
    void freePlaneResources (drmModePlaneRes*) override;
    drmModeConnector* getConnector (int fd, juce::uint32 connectorId) override;
    void freeConnector (drmModeConnector*) override;
    drmModeEncoder* getEncoder (int fd, juce::uint32 encoderId) override;
    void freeEncoder (drmModeEncoder*) override;
    int addFramebuffer (int fd, juce::uint32 width, juce::uint32 height, juce::uint8 depth, juce::uint8 bpp,
                        juce::uint32 pitch, juce::uint32 handle, juce::uint32* fbId) override;
    int removeFramebuffer (int fd, juce::uint32 fbId) override;
    int setCrtc (int fd, juce::uint32 crtcId, juce::uint32 fbId, juce::uint32 x, juce::uint32 y,
                 juce::uint32* connectorIds, int numConnectors, drmModeModeInfo* mode) override;
    int pageFlip (int fd, juce::uint32 crtcId, juce::uint32 fbId, juce::uint32 flags, void* userData) override;
    int handleEvent (int fd, drmEventContext* context) override;
    int setCursor (int fd, juce::uint32 crtcId, juce::uint32 handle, juce::uint32 width, juce::uint32 height,
                   juce::int32 hotspotX, juce::int32 hotspotY) override;
    int moveCursor (int fd, juce::uint32 crtcId, int x, int y) override;

private:
    struct Buffer { int width = 0, height = 0; juce::uint32 pitch = 0; std::vector<juce::uint8> pixels; };
    struct RgaBuffer { juce::uint32 handle = 0; };

    void rotateInSoftware (const Buffer& source, Buffer& destination, int degrees) const;

    int drmEventFd = -1, rgaEventFd = -1, ttyFd = -1;
    bool hasRga;
    juce::uint32 nextHandle = 1, nextFb = 100, nextRgaId = 1;
    std::map<juce::uint32, Buffer> buffers;              // handle -> buffer
    std::map<juce::uint32, juce::uint32> framebuffers;   // fb -> handle
    std::map<juce::uint32, RgaBuffer> rgaBuffers;        // engine id -> buffer
    std::vector<juce::uint8> rgaBytes;
};

} // namespace QZ::Simulation
