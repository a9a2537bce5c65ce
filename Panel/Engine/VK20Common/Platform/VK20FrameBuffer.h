#pragma once
// Direct framebuffer access past the toolkit's screen (the shutdown picture that stays on the panel
// after the program stops drawing), and single GPIO lines through the kernel's sysfs interface
// (the fan's tachometer input). Free functions and a small value type in QZ::VK20; caller's thread.

#include <cstdint>

namespace juce {
class Image;
}

namespace QZ {
namespace VK20 {

// Copies a 1280 x 800 ARGB image onto "/dev/fb0", turned into the panel's native portrait raster
// for the models that have a rotation rule. Traces progress and errors; returns nothing.
void DrawBitmapToFrameBuffer(const juce::Image& bitmap);
// Fills every visible line of the framebuffer with zero bytes.
void ClearFrameBuffer();

enum GPIODirection
{
    kGPIOIn = 0,
    kGPIOOut = 1
};

// The global GPIO number of a bank's pin, found through the controllers' labels. False (number
// untouched) when no controller carries the bank's label.
bool FindGPIONumber(int bank, int offset, int& number);
bool ExportGPIO(int number);
bool UnexportGPIO(int number);
bool ExportGPIOByBank(int bank, int offset);
bool UnexportGPIOByBank(int bank, int offset);

// One GPIO line by global number; -1 when it was not found. Leaves the line exported when it goes.
class GPIOPin
{
public:
    GPIOPin(int bank, int offset, bool exportPin);
    explicit GPIOPin(int number) : mNumber(number) {}

    int GetNumber() const { return mNumber; }
    bool Export();
    bool Unexport();
    bool SetDirection(int direction);
    bool SetValue(bool level);
    // False for a low level and for a failed read.
    bool GetValue();

private:
    int mNumber = -1;
};

} // namespace VK20
} // namespace QZ
