#include "ScreenGrab.h"

// The X headers define macros (None, Status, Bool) that clash with the toolkit's and the test
// framework's names: they stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <utility>

namespace QZTest {

namespace {

// Where a channel sits in a pixel value and how far it is from 8 bits wide.
struct ScreenGrabChannel
{
    explicit ScreenGrabChannel(std::uint32_t channelMask)
        : mask(channelMask)
    {
        while (mask != 0 && ((mask >> shift) & 1u) == 0)
            ++shift;
        top = mask >> shift;
    }
    // The channel of a pixel value, scaled to 0..255.
    std::uint32_t Of(std::uint32_t value) const
    {
        const std::uint32_t channel = (value & mask) >> shift;
        return top == 0xFF || top == 0 ? channel : channel * 255u / top;
    }
    std::uint32_t mask;
    int shift = 0;
    std::uint32_t top = 0;
};

// Whose first byte tells whether this machine stores the least significant byte first.
constexpr std::uint32_t kOneAsBytes = 1;

} // namespace

bool ScreenRowToArgb(const ScreenPixelFormat& format, const unsigned char* row, int width, std::uint32_t* argb)
{
    if (format.bitsPerPixel != 32 && format.bitsPerPixel != 24)
        return false;
    const int bytes = format.bitsPerPixel / 8;
    // The virtual display's own layout (and most machines'): the pixel values are the colours.
    if (bytes == 4 && !format.mostSignificantByteFirst && format.redMask == 0xFF0000 && format.greenMask == 0xFF00
        && format.blueMask == 0xFF && std::uint32_t{1} == *reinterpret_cast<const unsigned char*>(&kOneAsBytes)) {
        std::memcpy(argb, row, static_cast<std::size_t>(width) * 4);
        for (int x = 0; x < width; ++x)
            argb[x] |= 0xFF000000u;
        return true;
    }
    const ScreenGrabChannel red(format.redMask), green(format.greenMask), blue(format.blueMask);
    for (int x = 0; x < width; ++x) {
        const unsigned char* p = row + x * bytes;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = format.mostSignificantByteFirst ? (value << 8) | p[i] : value | static_cast<std::uint32_t>(p[i]) << (8 * i);
        argb[x] = 0xFF000000u | red.Of(value) << 16 | green.Of(value) << 8 | blue.Of(value);
    }
    return true;
}

ScreenGrab::ScreenGrab(std::string display)
    : mDisplayName(std::move(display))
{
}

ScreenGrab::~ScreenGrab()
{
    Close();
}

void ScreenGrab::Close()
{
    if (mDisplay != nullptr)
        XCloseDisplay(static_cast<Display*>(mDisplay));
    mDisplay = nullptr;
}

juce::Image ScreenGrab::Grab()
{
    if (mDisplay == nullptr)
        mDisplay = XOpenDisplay(mDisplayName.c_str());
    auto* display = static_cast<Display*>(mDisplay);
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes) == 0)
        return {};
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    ScreenPixelFormat format;
    format.mostSignificantByteFirst = image->byte_order == MSBFirst;
    format.bitsPerPixel = image->bits_per_pixel;
    format.redMask = static_cast<std::uint32_t>(image->red_mask);
    format.greenMask = static_cast<std::uint32_t>(image->green_mask);
    format.blueMask = static_cast<std::uint32_t>(image->blue_mask);
    juce::Image shot(juce::Image::ARGB, image->width, image->height, false);
    bool read = true;
    {
        juce::Image::BitmapData pixels(shot, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image->height && read; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
            read = ScreenRowToArgb(format, row, image->width, reinterpret_cast<std::uint32_t*>(pixels.getLinePointer(y)));
        }
    }
    XDestroyImage(image);
    return read ? shot : juce::Image();
}

} // namespace QZTest
