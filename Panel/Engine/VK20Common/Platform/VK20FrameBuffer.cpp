/*
 * Shows a 1280x800 image on the framebuffer device, clears the device, and drives GPIO lines
 * through sysfs. MappedFrameBuffer opens, queries and maps the device for one call and unmaps and
 * closes it on scope exit. The draw turns the image a quarter turn into the panel's 800-pixel
 * lines, with the direction chosen by board model, at 4 bytes per pixel. GPIO lines are found by
 * chip label plus offset, then exported and read or written through their sysfs files, which
 * ExportGPIO also creates on a simulated board.
 */
#include "Panel/Engine/VK20Common/Platform/VK20FrameBuffer.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kVK20FrameBufferSourcePath = "Panel/Engine/VK20Common/Platform/VK20FrameBuffer";
// Passed to LogAssertion with the source path for the width and height checks.
constexpr int kLineWrongWidth = 44;
constexpr int kLineWrongHeight = 45;

constexpr const char* kFrameBufferDevice = "/dev/fb0";
constexpr int kBitmapWidth = 1280;
constexpr int kBitmapHeight = 800;
// The image is landscape while panel lines are 800 pixels long, so each image column becomes one
// panel line.
constexpr int kPanelLinePixels = 800;

constexpr const char* kGPIOClass = "/sys/class/gpio";

// The open, mapped framebuffer for one call (steps 3 to 7 and 9 of both operations).
class MappedFrameBuffer
{
public:
    explicit MappedFrameBuffer(bool traceAddress)
    {
        IDeviceCalls& calls = GetDeviceCalls();
        // On failure mFd stays negative, which the destructor takes as nothing to undo.
        mFd = calls.Open(BoardPath(kFrameBufferDevice), O_RDWR);
        if (mFd < 0) {
            gDebugTracer.TraceLine(-1, "ERROR: Failed to open /dev/fb0: ret=%d", mFd);
            return;
        }
        // Without the screen information the geometry is unknown: the device is then not mapped
        // or written (the failures are still traced step by step).
        bool geometryKnown = true;
        int ret = calls.Ioctl(mFd, FBIOGET_VSCREENINFO, &mVar);
        if (ret != 0) {
            gDebugTracer.TraceLine(-1, "ERROR: FBIOGET_VSCREENINFO (1) ioctl failed: ret=%d", ret);
            geometryKnown = false;
        }
        ret = calls.Ioctl(mFd, FBIOGET_FSCREENINFO, &mFix);
        if (ret != 0) {
            gDebugTracer.TraceLine(-1, "ERROR: FBIOGET_FSCREENINFO ioctl failed: ret=%d", ret);
            geometryKnown = false;
        }
        mVar.xoffset = 0;
        ret = calls.Ioctl(mFd, FBIOGET_VSCREENINFO, &mVar);
        if (ret != 0) {
            gDebugTracer.TraceLine(-1, "ERROR: FBIOGET_VSCREENINFO (2) ioctl failed: ret=%d", ret);
            geometryKnown = false;
        }
        if (!geometryKnown) {
            gDebugTracer.TraceLine(-1, "ERROR: No screen information, /dev/fb0 not mapped");
            if (traceAddress)
                gDebugTracer.TraceLine(-1, "dstPtr=%p", static_cast<void*>(mAddress));
            return;
        }
        // The mapping covers every virtual line; e.g. 1280 lines of 3200 bytes map 4096000 bytes.
        mLength = static_cast<size_t>(mVar.yres_virtual) * mFix.line_length;
        void* address = calls.Mmap(mLength, PROT_READ | PROT_WRITE, MAP_SHARED, mFd, 0);
        // mAddress stays null on failure, which both callers check before writing; the descriptor
        // is still closed later.
        if (address == MAP_FAILED) {
            gDebugTracer.TraceLine(-1, "ERROR: Failed to mmap /dev/fb0");
        } else {
            mAddress = static_cast<unsigned char*>(address);
            gDebugTracer.TraceLine(-1, "INFO: Framebuffer device /dev/fb0 opened");
        }
        if (traceAddress)
            gDebugTracer.TraceLine(-1, "dstPtr=%p", static_cast<void*>(mAddress));
    }

    ~MappedFrameBuffer()
    {
        if (mFd < 0)
            return;
        IDeviceCalls& calls = GetDeviceCalls();
        // Unmapped before the descriptor it came from is closed.
        if (mAddress != nullptr) {
            int ret = calls.Munmap(mAddress, mLength);
            if (ret != 0)
                gDebugTracer.TraceLine(-1, "ERROR: Failed to munmap /dev/fb0: ret=%d", ret);
        }
        int ret = calls.Close(mFd);
        if (ret != 0)
            gDebugTracer.TraceLine(-1, "ERROR: Failed to close /dev/fb0: ret= %d", ret);
        gDebugTracer.TraceLine(-1, "INFO: Framebuffer device /dev/fb0 closed");
    }

    // Null when the device did not open or map: nothing may be written then.
    unsigned char* Data() const { return mAddress; }
    size_t Length() const { return mLength; }
    const fb_var_screeninfo& Var() const { return mVar; }
    const fb_fix_screeninfo& Fix() const { return mFix; }

private:
    int mFd = -1;
    fb_var_screeninfo mVar{};
    fb_fix_screeninfo mFix{};
    size_t mLength = 0;
    unsigned char* mAddress = nullptr;
};

// Writes red, green, blue and a zero byte, and advances out by 4 so successive calls fill a line.
void WritePixel(unsigned char*& out, juce::PixelARGB pixel)
{
    out[0] = pixel.getRed();
    out[1] = pixel.getGreen();
    out[2] = pixel.getBlue();
    out[3] = 0;
    out += 4;
}

// The source pixel without alpha premultiplication (the image's stored bytes as they are).
juce::PixelARGB SourcePixel(const juce::Image::BitmapData& data, int x, int y)
{
    return *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y));
}

// e.g. 69 and "value" give /sys/class/gpio/gpio69/value; an empty name gives the folder with a
// trailing slash.
String GPIOFile(int number, const char* name) { return String::Format("%s/gpio%d/%s", kGPIOClass, number, name); }

} // namespace

void DrawBitmapToFrameBuffer(const juce::Image& bitmap)
{
    // Size mismatches are logged and the device is never opened.
    if (bitmap.getWidth() != kBitmapWidth) {
        LogAssertion(kVK20FrameBufferSourcePath, kLineWrongWidth);
        return;
    }
    if (bitmap.getHeight() != kBitmapHeight) {
        LogAssertion(kVK20FrameBufferSourcePath, kLineWrongHeight);
        return;
    }
    // Refused off the board before the conversion or the device are touched.
    if (!MayChangeBoard("framebuffer write"))
        return;
    // Converted so that SourcePixel reads the same 4-byte ARGB layout whatever the caller's
    // format.
    const juce::Image argb = bitmap.convertedToFormat(juce::Image::ARGB);
    const juce::Image::BitmapData source(argb, juce::Image::BitmapData::readOnly);

    MappedFrameBuffer frameBuffer(true);
    unsigned char* data = frameBuffer.Data();
    // The panel's raster is 1280 lines of 800 pixels; each line starts at its line length (a
    // driver may pad lines), and a smaller framebuffer is not written at all.
    const size_t stride = frameBuffer.Fix().line_length;
    if (data != nullptr
        && (stride < static_cast<size_t>(kPanelLinePixels) * 4 || frameBuffer.Var().yres_virtual < kBitmapWidth)) {
        gDebugTracer.TraceLine(-1, "ERROR: Framebuffer too small for the panel: line_length=%u, yres_virtual=%u",
            frameBuffer.Fix().line_length, frameBuffer.Var().yres_virtual);
        // Clearing data skips the loop while the device is still closed normally.
        data = nullptr;
    }
    const int model = GetDeviceModel();
    const bool clockwise = model == kModelPEL3;
    const bool counterClockwise = model == kModelPEL6 || model == kModelSD44 || model == kModelKU80;
    // Only PEL3, PEL6, SD44 and KU80 have a known turn; any other model returns without writing,
    // and the destructor still unmaps and closes.
    if (!clockwise && !counterClockwise) {
        gDebugTracer.TraceLine(-1, "ERROR: Unknown VK20 device");
        return;
    }
    // Destination line L, column c: a quarter turn clockwise takes source (L, 799 - c), counter-
    // clockwise source (1279 - L, c).
    for (int line = 0; data != nullptr && line < kBitmapWidth; ++line) {
        // Each line starts at a multiple of the stride, not of 3200, so driver padding is skipped.
        unsigned char* out = data + static_cast<size_t>(line) * stride;
        for (int column = 0; column < kPanelLinePixels; ++column) {
            const juce::PixelARGB pixel = clockwise ? SourcePixel(source, line, kBitmapHeight - 1 - column)
                                                    : SourcePixel(source, kBitmapWidth - 1 - line, column);
            WritePixel(out, pixel);
        }
    }
}

void ClearFrameBuffer()
{
    if (!MayChangeBoard("framebuffer write"))
        return;
    MappedFrameBuffer frameBuffer(false);
    unsigned char* data = frameBuffer.Data();
    // Nothing to do when the device did not open or map.
    if (data == nullptr)
        return;
    const fb_var_screeninfo& var = frameBuffer.Var();
    // e.g. xres_virtual 800 at 32 bits per pixel gives 3200 bytes.
    const size_t lineBytes = static_cast<size_t>(var.xres_virtual) * var.bits_per_pixel / 8;
    const size_t stride = frameBuffer.Fix().line_length;
    // A line wider than the stride would overlap the next line and run past the mapping's end.
    const size_t clear = std::min(lineBytes, stride);
    // Only each line's pixel bytes are zeroed; any padding after them is left as it is.
    for (std::uint32_t line = 0; line < var.yres_virtual; ++line)
        std::memset(data + line * stride, 0, clear);
}

bool FindGPIONumber(int bank, int offset, int& number)
{
    const String wanted = String::Format("gpio%d", bank);
    StringArray chips;
    // Only folders whose names start with "gpiochip" are listed, as full board paths.
    ListDirectory(kGPIOClass, false, true, "gpiochip", chips);
    for (std::uint32_t i = 0; i < chips.GetCount(); ++i) {
        const String& chip = chips.GetAt(i);
        String label;
        ReadFileToString(String::Format("%s/label", chip.GetCString()), label);
        // Chips are matched by label; e.g. bank 2 looks for "gpio2".
        if (label != wanted)
            continue;
        const char* name = std::strrchr(chip.GetCString(), '/');
        name = name != nullptr ? name + 1 : chip.GetCString();
        // Skips the 8 letters of "gpiochip" to reach the chip's base; e.g. gpiochip64 with offset
        // 5 gives 69.
        const char* digits = std::strlen(name) >= 8 ? name + 8 : "";
        number = static_cast<int>(std::strtol(digits, nullptr, 10)) + offset;
        // The first matching chip wins; with none, number is left untouched and false returned.
        return true;
    }
    return false;
}

bool ExportGPIO(int number)
{
    // Refused off the board like every write, and then no files are made.
    if (!WriteStringToFile(String::Format("%s/export", kGPIOClass), String::Format("%d", number)))
        return false;
    // The kernel answers an export with the line's folder and its "direction" and "value" files;
    // a simulated board's tree is plain files, so they are made here as the kernel would (an
    // input, low), keeping any already there.
    if (IsSimulatedBoard()) {
        // The folder path ends in "/", so each file name is appended directly.
        const std::string line = BoardPath(GPIOFile(number, "").GetCString());
        std::error_code ignored;
        std::filesystem::create_directories(line, ignored);
        const std::pair<const char*, const char*> files[] = {{"direction", "in\n"}, {"value", "0\n"}};
        for (const auto& file : files) {
            if (!std::filesystem::exists(line + file.first, ignored))
                std::ofstream(line + file.first) << file.second;
        }
    }
    return true;
}

bool UnexportGPIO(int number)
{
    return WriteStringToFile(String::Format("%s/unexport", kGPIOClass), String::Format("%d", number));
}

bool ExportGPIOByBank(int bank, int offset)
{
    int number = -1;
    // Export is reached only when a chip matched and number was set.
    return FindGPIONumber(bank, offset, number) && ExportGPIO(number);
}

bool UnexportGPIOByBank(int bank, int offset)
{
    int number = -1;
    return FindGPIONumber(bank, offset, number) && UnexportGPIO(number);
}

GPIOPin::GPIOPin(int bank, int offset, bool exportPin)
{
    // On failure mNumber keeps its earlier value, and every method below refuses while it is
    // negative.
    FindGPIONumber(bank, offset, mNumber);
    // The export's result is discarded here; call Export() to see it.
    if (exportPin)
        Export();
}

bool GPIOPin::Export() { return mNumber >= 0 && ExportGPIO(mNumber); }

bool GPIOPin::Unexport() { return mNumber >= 0 && UnexportGPIO(mNumber); }

bool GPIOPin::SetDirection(int direction)
{
    if (mNumber < 0)
        return false;
    // kGPIOIn writes "in", kGPIOOut writes "out".
    const char* text = direction == kGPIOIn ? "in" : direction == kGPIOOut ? "out" : "";
    return WriteStringToFile(GPIOFile(mNumber, "direction"), text);
}

bool GPIOPin::SetValue(bool level)
{
    return mNumber >= 0 && WriteStringToFile(GPIOFile(mNumber, "value"), level ? "1" : "0");
}

bool GPIOPin::GetValue()
{
    if (mNumber < 0)
        return false;
    String text;
    if (!ReadFileToString(GPIOFile(mNumber, "value"), text))
        return false;
    // Any nonzero number reads as high; false also comes back for an unusable pin or a failed
    // read, which cannot be told apart from a low line.
    return std::strtol(text.GetCString(), nullptr, 10) != 0;
}

} // namespace VK20
} // namespace QZ
