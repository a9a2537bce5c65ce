/*
 * Simulates the jog wheel's display as a SysEx receiver. Receive checks the framing, the
 * manufacturer, device and product ids, and the length field, then updates the element mask and
 * artwork slot, the element colours and the brightness. It also runs picture uploads: a begin,
 * 7-bit packed data chunks at offsets, and a commit checked by a sum, which stores the PNG bytes
 * in a slot. A rejected message adds a text to the refusal list instead of failing. Image renders
 * the slot's picture and the rings the mask enables, scaled by brightness, and WritePng saves that
 * render. One mutex guards the state, so the getters can run on threads other than Receive's.
 */
#include "Simulation/Unit/UnitJogDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QZSim {

namespace {

constexpr unsigned char kUnitJogDisplaySysExStart = 0xF0;
constexpr unsigned char kUnitJogDisplaySysExEnd = 0xF7;

constexpr unsigned char kEnableElements = 0x0A;
constexpr unsigned char kElementColor = 0x0B;
constexpr unsigned char kBeginUpload = 0x0C;
constexpr unsigned char kUploadData = 0x0D;
constexpr unsigned char kCommitUpload = 0x0E;
constexpr unsigned char kEnableDecoding = 0x10;
constexpr unsigned char kFirmwareUpdate = 0x72;
constexpr unsigned char kBrightness = 0x7C;

constexpr int kMaxLevel = 127;
constexpr int kRingStep = 9;
constexpr double kRingWidth = 4.0;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Reads three 7-bit bytes, most significant first, into 21 bits. For example, 01 00 05 gives 16384
// + 5 = 16389.
std::uint32_t Size21(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 14) | (static_cast<std::uint32_t>(p[1]) << 7) | p[2];
}

// Takes the low nibble of each of eight bytes, first byte most significant. For example, 0F 0F 00
// 00 00 00 00 00 gives 0xFF000000.
std::uint32_t Nibbles(const unsigned char* p)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 4) | (p[i] & 0x0F);
    return value;
}

std::string UnitJogDisplayHex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

std::size_t JogWheelUnpackedCount(std::size_t packedCount)
{
    // This is the floor of 7/8 of the packed count. For example, 8 packed bytes give 7 and 10 give
    // 8.
    return packedCount * 7 / 8;
}

bool UnpackJogWheel7(const unsigned char* packed, std::size_t packedCount, std::size_t byteCount, JogBytes& out)
{
    // The packed count must be the rounded-up number of 7-bit groups. For example, 8 bytes are 64
    // bits, needing (64 + 6) / 7 = 10 packed bytes, which leaves 6 padding bits.
    if (packedCount != (8 * byteCount + 6) / 7)
        return false;
    JogBytes bytes(byteCount, 0);
    // Bit b of the stream (0 the first) is bit 6 - b % 7 of packed byte b / 7.
    unsigned accumulator = 0;
    int bits = 0;
    std::size_t next = 0;
    for (std::size_t j = 0; j < packedCount; ++j) {
        if ((packed[j] & 0x80) != 0)
            return false;
        accumulator = (accumulator << 7) | packed[j];
        bits += 7;
        // Each input adds 7 bits to at most 7 held ones, so at most 14 are held and one byte out
        // per input always keeps up.
        if (bits >= 8 && next < byteCount) {
            bits -= 8;
            bytes[next++] = static_cast<unsigned char>(accumulator >> bits);
            accumulator &= (1u << bits) - 1;
        }
    }
    // What is left are the padding bits of the last group.
    if (next != byteCount || accumulator != 0)
        return false;
    // out is changed only on success, so a refused chunk leaves the caller's buffer as it was.
    out.swap(bytes);
    return true;
}

JogDisplayImage DecodeJogPicture(const JogBytes& png)
{
    JogDisplayImage image;
    // Empty or undecodable bytes give a 0 by 0 image with no pixels, which Image then draws as
    // black.
    if (png.empty())
        return image;
    juce::PNGImageFormat format;
    juce::MemoryInputStream stream(png.data(), png.size(), false);
    const juce::Image decoded = format.decodeImage(stream);
    if (!decoded.isValid())
        return image;
    image.width = decoded.getWidth();
    image.height = decoded.getHeight();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const juce::Image::BitmapData data(decoded, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = data.getPixelColour(x, y).getARGB() | kOpaqueBlack;
    return image;
}

JogDisplayImage ScaleJogImage(const JogDisplayImage& image, int level)
{
    JogDisplayImage scaled = image;
    for (std::uint32_t& pixel : scaled.pixels) {
        std::uint32_t out = kOpaqueBlack;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((pixel >> shift) & 0xFF) * static_cast<std::uint32_t>(level)) / kMaxLevel) << shift;
        pixel = out;
    }
    return scaled;
}

UnitJogDisplay::UnitJogDisplay(std::vector<unsigned char> manufacturerID, unsigned char productID, unsigned char deviceID)
    : mManufacturerID(std::move(manufacturerID))
    , mProductID(productID)
    , mDeviceID(deviceID)
{
}

void UnitJogDisplay::Refuse(const std::string& why)
{
    mRefusals.push_back(why);
}

std::vector<JogBytes> UnitJogDisplay::Receive(const JogBytes& message)
{
    std::vector<JogBytes> replies;
    const std::size_t idLength = mManufacturerID.size();
    // The header is F0, the manufacturer id, then device, product, message id and two length
    // bytes. With a 3-byte id the header is 9 bytes, and the shortest message, with an empty
    // payload and F7, is 10.
    const std::size_t header = 1 + idLength + 5;
    if (message.size() < header + 1 || message.front() != kUnitJogDisplaySysExStart
        || message.back() != kUnitJogDisplaySysExEnd
        || !std::equal(mManufacturerID.begin(), mManufacturerID.end(), message.begin() + 1))
        return replies;
    const unsigned char* fields = message.data() + 1 + idLength;
    if (fields[0] != mDeviceID || fields[1] != mProductID)
        return replies;
    const unsigned char id = fields[2];
    // The length field is 14 bits, two 7-bit bytes, most significant first, and must equal the
    // number of bytes between the header and F7.
    const std::size_t length = (static_cast<std::size_t>(fields[3]) << 7) | fields[4];
    const unsigned char* payload = fields + 5;
    const std::size_t count = message.size() - header - 1;

    std::lock_guard<std::mutex> lock(mMutex);
    if (length != count) {
        Refuse("message " + UnitJogDisplayHex(id) + ": length field " + std::to_string(length) + ", payload "
            + std::to_string(count));
        if (id == kUploadData)
            mUpload.damaged = true;
        return replies;
    }
    switch (id) {
    case kEnableElements:
        if (count == 4) {
            // The payload is the mask in two bytes, low byte first, then the artwork slot. The
            // fourth byte is not read, and a payload of any other size is ignored without a
            // refusal.
            mMask = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
            mSlot = payload[2];
        }
        break;
    case kElementColor:
        if (count == 9 && payload[0] < kElementCount)
            mColors[payload[0]] = Nibbles(payload + 1);
        break;
    case kBrightness:
        if (count == 1)
            mBrightness = payload[0];
        break;
    case kEnableDecoding:
        ++mDecodeCommands;
        // The decoding command is counted and echoed back unchanged as the only reply Receive ever
        // gives.
        replies.push_back(message);
        break;
    case kBeginUpload:
        Begin(payload, count);
        break;
    case kUploadData:
        Data(payload, count);
        break;
    case kCommitUpload:
        Commit(payload, count);
        break;
    case kFirmwareUpdate:
        break;
    default:
        Refuse("unknown message " + UnitJogDisplayHex(id));
        break;
    }
    return replies;
}

void UnitJogDisplay::Begin(const unsigned char* payload, std::size_t count)
{
    if (mUpload.active)
        Refuse("upload of " + std::to_string(mUpload.size) + " bytes abandoned by a new begin");
    mUpload = Upload();
    // A payload that is not 3 bytes is given a size above the limit, so it is refused the same way
    // as an oversized begin.
    const std::uint32_t size = count == 3 ? Size21(payload) : kMaxPictureSize + 1;
    if (size > kMaxPictureSize) {
        Refuse("begin: size " + std::to_string(size) + " above the limit");
        // After a refusal the upload stays inactive, so the following data and commit messages are
        // refused too.
        return;
    }
    mUpload.active = true;
    mUpload.size = size;
    mUpload.bytes.assign(size, 0);
    mUpload.filled.assign(size, false);
}

void UnitJogDisplay::Data(const unsigned char* payload, std::size_t count)
{
    if (!mUpload.active) {
        Refuse("data without a begin");
        return;
    }
    if (count < 3) {
        mUpload.damaged = true;
        Refuse("data: no offset");
        return;
    }
    const std::uint32_t offset = Size21(payload);
    // The first 3 payload bytes are the offset, and the rest is packed picture data whose unpacked
    // length follows from its size.
    const std::size_t bytes = JogWheelUnpackedCount(count - 3);
    JogBytes chunk;
    if (!UnpackJogWheel7(payload + 3, count - 3, bytes, chunk)) {
        mUpload.damaged = true;
        Refuse("data at " + std::to_string(offset) + ": packing broken");
        return;
    }
    // The offset is checked first, so mUpload.size - offset cannot wrap around.
    if (offset > mUpload.size || chunk.size() > mUpload.size - offset) {
        mUpload.damaged = true;
        Refuse("data at " + std::to_string(offset) + ": " + std::to_string(chunk.size()) + " bytes beyond the size "
            + std::to_string(mUpload.size));
        return;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // A byte written twice marks the upload damaged, but it is still overwritten. This stops
        // duplicates from making received match size while gaps remain.
        if (mUpload.filled[offset + i])
            mUpload.damaged = true;
        mUpload.filled[offset + i] = true;
        mUpload.bytes[offset + i] = chunk[i];
    }
    mUpload.received += static_cast<std::uint32_t>(chunk.size());
}

void UnitJogDisplay::Commit(const unsigned char* payload, std::size_t count)
{
    // The upload is taken out and reset before any check, so every commit, accepted or refused,
    // ends the upload.
    Upload upload = std::move(mUpload);
    mUpload = Upload();
    if (!upload.active) {
        Refuse("commit without a begin");
        return;
    }
    if (count != 9) {
        Refuse("commit: payload of " + std::to_string(count) + " bytes");
        return;
    }
    const int slot = payload[0];
    std::uint32_t sum = 0;
    // The checksum is the plain 32-bit sum of the picture bytes. For example, 10 20 sums to 48,
    // sent as nibbles 0 0 0 0 0 0 3 0.
    for (unsigned char byte : upload.bytes)
        sum += byte;
    const std::uint32_t checksum = Nibbles(payload + 1);
    if (upload.damaged || upload.received != upload.size) {
        Refuse("commit to slot " + std::to_string(slot) + ": " + std::to_string(upload.received) + " of "
            + std::to_string(upload.size) + " bytes arrived intact");
        return;
    }
    if (sum != checksum) {
        Refuse("commit to slot " + std::to_string(slot) + ": checksum " + std::to_string(checksum) + ", bytes sum to "
            + std::to_string(sum));
        return;
    }
    // A commit replaces any picture already stored in that slot.
    mPictures[slot] = std::move(upload.bytes);
}

std::uint16_t UnitJogDisplay::ElementMask() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMask;
}

int UnitJogDisplay::ArtworkSlot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlot;
}

int UnitJogDisplay::Brightness() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBrightness;
}

std::uint32_t UnitJogDisplay::ElementColor(int element) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return element >= 0 && element < kElementCount ? mColors[static_cast<std::size_t>(element)] : 0;
}

JogBytes UnitJogDisplay::Picture(int slot) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mPictures.find(slot);
    return found != mPictures.end() ? found->second : JogBytes();
}

int UnitJogDisplay::DecodeCommands() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDecodeCommands;
}

std::vector<std::string> UnitJogDisplay::Refusals() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefusals;
}

JogDisplayImage UnitJogDisplay::Image() const
{
    std::uint16_t mask;
    int level;
    std::array<std::uint32_t, kElementCount> colors;
    JogBytes picture;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mask = mMask;
        level = mBrightness;
        colors = mColors;
        const auto found = mPictures.find(mSlot);
        if (found != mPictures.end())
            picture = found->second;
    }
    JogDisplayImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kOpaqueBlack);
    // Bit 0 of the mask enables the picture. A larger picture is cropped to the display, and a
    // smaller one leaves black around it.
    if ((mask & 1) != 0) {
        const JogDisplayImage decoded = DecodeJogPicture(picture);
        for (int y = 0; y < std::min(kHeight, decoded.height); ++y)
            for (int x = 0; x < std::min(kWidth, decoded.width); ++x)
                image.pixels[static_cast<std::size_t>(y) * kWidth + x] = decoded.At(x, y);
    }
    const double centre = (kWidth - 1) / 2.0;
    for (int element = 1; element < kElementCount; ++element) {
        if ((mask & (1u << element)) == 0)
            continue;
        const double radius = kRingStep * element;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double distance = std::hypot(x - centre, y - centre);
                // Element e draws a ring of radius 9e that is 4 pixels wide. For example, element
                // 2 covers distances 16 to 20 from the centre.
                if (std::fabs(distance - radius) <= kRingWidth / 2)
                    image.pixels[static_cast<std::size_t>(y) * kWidth + x] = colors[static_cast<std::size_t>(element)] | kOpaqueBlack;
            }
    }
    // Brightness scales the whole render, the picture and the rings alike.
    return ScaleJogImage(image, level);
}

bool UnitJogDisplay::WritePng(const std::string& path) const
{
    const JogDisplayImage shown = Image();
    // The RGB format drops alpha, which Image always sets to opaque anyway.
    juce::Image image(juce::Image::RGB, shown.width, shown.height, false);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                data.setPixelColour(x, y, juce::Colour(shown.At(x, y)));
    }
    const juce::File file{juce::String(path)};
    // JUCE's FileOutputStream appends to an existing file, so deleting it first makes the PNG
    // replace the old contents.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat format;
    return stream.openedOk() && format.writeImageToStream(image, stream);
}

} // namespace QZSim
