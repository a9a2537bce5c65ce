/*
 * Tests that DrawBitmapToFrameBuffer and ClearFrameBuffer fill the panel's framebuffer correctly,
 * using a fake /dev/fb0 whose memory, screen-info answers and call failures the test controls. A
 * landscape 1280 x 800 picture is turned onto the portrait 800 x 1280 buffer, clockwise or
 * counter-clockwise depending on the devicetree model, and pixels are checked by decoding where
 * they came from. Further tests cover line padding, alpha, refusal for an unknown model, a wrong
 * size or off-board use, and the error text when open, ioctl, mmap, munmap or close fails. The
 * last test finds GPIO line numbers from controller labels and drives the pins through sysfs.
 */
#include "Panel/Engine/VK20Common/Platform/VK20FrameBuffer.h"

#include "AssertionRecorder.h"
#include "BoardFixture.h"
#include "StderrCapture.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <linux/fb.h>

using namespace QZ::VK20;
using QZSim::FakeDeviceCalls;

namespace {

// 800 pixels of 4 bytes each: the line length without padding.
constexpr int kLineLength = 3200;
constexpr int kLines = 1280;

// A framebuffer device of the panel's geometry (800 x 1280, 32 bits) at /dev/fb0 of the board.
void AddFrameBuffer(QZTest::BoardFixture& board, int lineLength = kLineLength)
{
    FakeDeviceCalls::Device& fb = board.devices.AddDevice(board.Host("/dev/fb0"));
    // Filled with 0xEE, so bytes the drawing code never wrote stay recognisable.
    fb.memory.assign(static_cast<size_t>(lineLength) * kLines, 0xEE);
    // Answers only the two screen-info requests; any other request fails with -1.
    fb.ioctl = [lineLength](unsigned long request, void* argument) {
        if (request == FBIOGET_VSCREENINFO) {
            auto* var = static_cast<fb_var_screeninfo*>(argument);
            var->xres_virtual = 800;
            var->yres_virtual = kLines;
            var->bits_per_pixel = 32;
            return 0;
        }
        if (request == FBIOGET_FSCREENINFO) {
            static_cast<fb_fix_screeninfo*>(argument)->line_length = static_cast<__u32>(lineLength);
            return 0;
        }
        return -1;
    };
}

// A picture whose every pixel tells where it came from: red = x / 8, green = y / 4, blue = x % 8 * 32 + y % 4.
juce::Image MakePicture()
{
    // Landscape source, while the framebuffer is portrait, so every draw turns it.
    juce::Image image(juce::Image::ARGB, 1280, 800, false);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) {
            auto* p = reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y));
            // The channels encode the position: x = red * 8 + blue / 32 and y = green * 4 + blue %
            // 32. For (517, 676), red is 64, green 169 and blue 160, which decode back to 517 and
            // 676.
            p->setARGB(0xFF, static_cast<juce::uint8>(x / 8), static_cast<juce::uint8>(y / 4),
                static_cast<juce::uint8>(x % 8 * 32 + y % 4));
        }
    return image;
}

std::array<unsigned char, 4> Expected(int x, int y)
{
    // Bytes in the order they land in the framebuffer: red, green, blue, then 0 in place of alpha.
    return {static_cast<unsigned char>(x / 8), static_cast<unsigned char>(y / 4),
        static_cast<unsigned char>(x % 8 * 32 + y % 4), 0};
}

std::array<unsigned char, 4> At(const std::vector<unsigned char>& memory, int line, int column, int lineLength = kLineLength)
{
    // Offsets use the line length rather than 800 * 4, so padded lines are addressed correctly.
    const unsigned char* p = memory.data() + static_cast<size_t>(line) * lineLength + column * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(FrameBuffer, RotatesThePictureByModel)
{
    const juce::Image picture = MakePicture();
    {
        QZTest::BoardFixture board;
        AddFrameBuffer(board);
        board.Write("/sys/firmware/devicetree/base/compatible", "velmora,pel3");
        DrawBitmapToFrameBuffer(picture);
        const auto& memory = board.devices.FindDevice(board.Host("/dev/fb0"))->memory;
        // Clockwise: destination line x, column 799 - y holds source (x, y).
        EXPECT_EQ(At(memory, 0, 0), Expected(0, 799));
        EXPECT_EQ(At(memory, 0, 799), Expected(0, 0));
        EXPECT_EQ(At(memory, 1279, 0), Expected(1279, 799));
        EXPECT_EQ(At(memory, 517, 123), Expected(517, 799 - 123));
    }
    {
        QZTest::BoardFixture board;
        AddFrameBuffer(board);
        board.Write("/sys/firmware/devicetree/base/compatible", "velmora,ku80");
        DrawBitmapToFrameBuffer(picture);
        const auto& memory = board.devices.FindDevice(board.Host("/dev/fb0"))->memory;
        // Counter-clockwise: destination line 1279 - x, column y holds source (x, y).
        EXPECT_EQ(At(memory, 0, 0), Expected(1279, 0));
        EXPECT_EQ(At(memory, 0, 799), Expected(1279, 799));
        EXPECT_EQ(At(memory, 1279, 0), Expected(0, 0));
        EXPECT_EQ(At(memory, 517, 123), Expected(1279 - 517, 123));
    }
}

TEST(FrameBuffer, PixelBytesDropAlphaAndLinesFollowTheLineLength)
{
    // Cleared to transparent black, so only the two set pixels carry values.
    juce::Image picture(juce::Image::ARGB, 1280, 800, true);
    {
        juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
        reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(0, 799))->setARGB(0x80, 0x12, 0x34, 0x56);
        reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(1, 799))->setARGB(0xFF, 1, 2, 3);
    }
    QZTest::BoardFixture board;
    const int padded = 3264; // a driver that pads its lines
    AddFrameBuffer(board, padded);
    board.Write("/sys/firmware/devicetree/base/compatible", "velmora,pel3");
    DrawBitmapToFrameBuffer(picture);
    const auto& memory = board.devices.FindDevice(board.Host("/dev/fb0"))->memory;
    EXPECT_EQ(At(memory, 0, 0, padded), (std::array<unsigned char, 4>{0x12, 0x34, 0x56, 0x00}));
    EXPECT_EQ(At(memory, 1, 0, padded), (std::array<unsigned char, 4>{1, 2, 3, 0}));
    EXPECT_EQ(memory[3200], 0xEE) << "the padding after a line is not written";
}

TEST(FrameBuffer, UnknownModelWrongSizeAndFailedStepsWriteNothing)
{
    const juce::Image picture = MakePicture();
    {
        QZTest::BoardFixture board;
        AddFrameBuffer(board);
        // This model has no rotation, so the device is opened and closed but nothing is drawn.
        board.Write("/sys/firmware/devicetree/base/compatible", "velmora,xq36");
        QZTest::StderrCapture err;
        DrawBitmapToFrameBuffer(picture);
        const std::string text = err.Stop();
        // The open is reported before the model error, and the close after it.
        EXPECT_NE(text.find("INFO: Framebuffer device /dev/fb0 opened\ndstPtr="), std::string::npos);
        EXPECT_NE(text.find("ERROR: Unknown VK20 device\nINFO: Framebuffer device /dev/fb0 closed\n"), std::string::npos);
        EXPECT_EQ(board.devices.FindDevice(board.Host("/dev/fb0"))->memory[0], 0xEE);
        // No descriptor is left open after the early exit.
        EXPECT_EQ(board.devices.OpenDescriptors(), 0);
    }
    {
        QZTest::BoardFixture board;
        AddFrameBuffer(board);
        QZTest::AssertionRecorder asserts;
        // A 1280 x 720 image does not fit the panel; the size check asserts before any device
        // call.
        DrawBitmapToFrameBuffer(juce::Image(juce::Image::ARGB, 1280, 720, true));
        EXPECT_EQ(asserts.Count(), 1u);
        EXPECT_TRUE(board.devices.Calls().empty()) << "the device is not opened";
    }
    // FailAt(step, n) lets the first n calls of that step succeed and fails the next. The three
    // ioctl rows show the order the draw uses: variable screen info, then fixed info, then
    // variable info again.
    const struct
    {
        FakeDeviceCalls::Step step;
        int successes;
        const char* trace;
    } failures[] = {
        {FakeDeviceCalls::Step::Open, 0, "ERROR: Failed to open /dev/fb0: ret=-1"},
        {FakeDeviceCalls::Step::Ioctl, 0, "ERROR: FBIOGET_VSCREENINFO (1) ioctl failed: ret=-1"},
        {FakeDeviceCalls::Step::Ioctl, 1, "ERROR: FBIOGET_FSCREENINFO ioctl failed: ret=-1"},
        {FakeDeviceCalls::Step::Ioctl, 2, "ERROR: FBIOGET_VSCREENINFO (2) ioctl failed: ret=-1"},
        {FakeDeviceCalls::Step::Mmap, 0, "ERROR: Failed to mmap /dev/fb0"},
        {FakeDeviceCalls::Step::Munmap, 0, "ERROR: Failed to munmap /dev/fb0: ret=-1"},
        {FakeDeviceCalls::Step::Close, 0, "ERROR: Failed to close /dev/fb0: ret= -1"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.trace);
        QZTest::BoardFixture board;
        AddFrameBuffer(board);
        board.Write("/sys/firmware/devicetree/base/compatible", "velmora,pel3");
        board.devices.FailAt(f.step, f.successes);
        QZTest::StderrCapture err;
        DrawBitmapToFrameBuffer(picture);
        EXPECT_NE(err.Stop().find(f.trace), std::string::npos);
        // Pixels are left behind only when the failure comes after a successful mmap, at munmap or
        // close.
        const bool mapped = f.step == FakeDeviceCalls::Step::Munmap || f.step == FakeDeviceCalls::Step::Close;
        EXPECT_EQ(board.devices.FindDevice(board.Host("/dev/fb0"))->memory[0] != 0xEE, mapped)
            << "nothing is written after a failed open, ioctl or mmap";
    }
}

TEST(FrameBuffer, ClearZeroesVisibleLinesAndIsRefusedOffTheBoard)
{
    {
        QZTest::BoardFixture board;
        // With 3264-byte lines, clearing zeroes the 3200 visible bytes of each line and skips the
        // padding.
        AddFrameBuffer(board, 3264);
        ClearFrameBuffer();
        const auto& memory = board.devices.FindDevice(board.Host("/dev/fb0"))->memory;
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[3199], 0);
        EXPECT_EQ(memory[3200], 0xEE);
        EXPECT_EQ(memory[3264], 0);
    }
    // With the fixture gone, both calls are refused instead of touching a framebuffer of the
    // machine running the tests.
    QZTest::StderrCapture err;
    DrawBitmapToFrameBuffer(MakePicture());
    ClearFrameBuffer();
    EXPECT_NE(err.Stop().find("Refused off the board: framebuffer write"), std::string::npos);
}

TEST(GPIO, FindsLinesByControllerLabelAndDrivesThem)
{
    QZTest::BoardFixture board;
    // Eight controllers whose directory names carry their base number (0, 32, up to 224) and whose
    // labels name the bank.
    for (int bank = 0; bank < 8; ++bank)
        board.Write("/sys/class/gpio/gpiochip" + std::to_string(bank * 32) + "/label", "gpio" + std::to_string(bank) + "\n");
    board.Write("/sys/class/gpio/export", "");
    board.Write("/sys/class/gpio/unexport", "");

    GPIOPin fan(7, 22, true);
    EXPECT_EQ(fan.GetNumber(), 246);
    EXPECT_EQ(board.Read("/sys/class/gpio/export"), "246");
    board.Write("/sys/class/gpio/gpio246/direction", "");
    board.Write("/sys/class/gpio/gpio246/value", "1\n");
    EXPECT_TRUE(fan.GetValue());
    EXPECT_TRUE(fan.SetDirection(kGPIOIn));
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio246/direction"), "in");
    // A direction code outside the known ones writes empty text over the earlier in.
    EXPECT_TRUE(fan.SetDirection(7));
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio246/direction"), "");
    EXPECT_TRUE(fan.SetValue(false));
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio246/value"), "0");
    EXPECT_FALSE(fan.GetValue());
    // Unexport looks up the number again from bank and line.
    EXPECT_TRUE(UnexportGPIOByBank(7, 22));
    EXPECT_EQ(board.Read("/sys/class/gpio/unexport"), "246");

    // No controller is labelled gpio9, so the pin gets -1 and every call on it fails.
    GPIOPin missing(9, 1, true);
    EXPECT_EQ(missing.GetNumber(), -1);
    EXPECT_FALSE(missing.Export());
    EXPECT_FALSE(missing.SetValue(true));
    EXPECT_FALSE(missing.GetValue());
    EXPECT_FALSE(ExportGPIOByBank(9, 1));
    // The unexport file still holds 246, so nothing was written for the missing pin.
    EXPECT_EQ(board.Read("/sys/class/gpio/unexport"), "246");

    board.Write("/sys/class/gpio/gpiochip/label", "gpio8");
    int number = -1;
    EXPECT_TRUE(FindGPIONumber(8, 5, number));
    EXPECT_EQ(number, 5) << "no digits after the prefix: base 0";
}
