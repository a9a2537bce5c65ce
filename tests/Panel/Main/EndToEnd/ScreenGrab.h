#pragma once
// The virtual display's whole screen as pixels, read over one X connection (XGetImage): no helper
// process, no file and no compression per look, so that watching the screen while a page works
// costs little beside a program whose audio runs in real time. Images are written as PNG only for
// the screenshots a run keeps.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>

namespace QZTest {

// How the server lays out one pixel of a screen image (from the image it returns).
struct ScreenPixelFormat
{
    bool mostSignificantByteFirst = false;
    int bitsPerPixel = 32;
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
};

// One row of a screen image in that layout, as opaque ARGB pixels (width of them). Rows of 24 or
// 32 bits per pixel only; false for any other layout.
bool ScreenRowToArgb(const ScreenPixelFormat& format, const unsigned char* row, int width, std::uint32_t* argb);

class ScreenGrab
{
public:
    // The display's name (":N"); connects at the first grab.
    explicit ScreenGrab(std::string display);
    ~ScreenGrab();
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // The root window's pixels now (an invalid image when the display cannot be read).
    juce::Image Grab();
    // Lets go of the connection (before the display ends).
    void Close();

private:
    std::string mDisplayName;
    void* mDisplay = nullptr; // the X connection
};

} // namespace QZTest
