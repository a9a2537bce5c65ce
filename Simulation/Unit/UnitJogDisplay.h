#pragma once
// One jog-wheel display as the simulated unit plays it. Every system-exclusive message of the
// display's own header (the unit's manufacturer id, the display's device id, the product id) passes
// through Receive: the display keeps its element mask, artwork slot, element colours and
// brightness, echoes the decode command, and rebuilds picture uploads with its own decoder of the
// 7-bit packing (written from the bit-stream rule: the data as one stream of bits, most
// significant first, seven to a byte). An upload is stored in its artwork slot only when it began,
// every byte arrived once at its offset inside the announced size and the byte sum matches the
// commit's checksum; otherwise the slot keeps its picture and the refusal is logged.
//
// What the display shows is an image: black, the picture of the artwork slot while element 0 is
// on (decoded, drawn at its own size from the top left corner), a ring for every other element
// that is on (element k of radius 9 * k pixels, 4 pixels wide, around the centre, in the element's
// colour), every pixel then scaled by the brightness level / 127. Tests read it or write it as a
// PNG file.
//
// Thread-safe: the unit's receive path and the tests' readers lock the same mutex.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

using JogBytes = std::vector<unsigned char>;

// The pixels a display shows, 0xFFRRGGBB row by row.
struct JogDisplayImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const JogDisplayImage& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

// The 7-bit packing undone: byteCount bytes from at least ceil(8 * byteCount / 7) packed bytes.
// False (out unchanged) when the packed bytes are not exactly that many, a packed byte has bit 7
// set, or the padding bits of the last byte are not 0.
bool UnpackJogWheel7(const unsigned char* packed, std::size_t packedCount, std::size_t byteCount, JogBytes& out);
// The byte count that packs into packedCount bytes (the inverse of ceil(8 * c / 7)).
std::size_t JogWheelUnpackedCount(std::size_t packedCount);

// A PNG file decoded to pixels (alpha dropped, pixels 0xFFRRGGBB); an empty image when it is no PNG.
JogDisplayImage DecodeJogPicture(const JogBytes& png);
// The image with every colour channel scaled by level / 127 (integer, taken down).
JogDisplayImage ScaleJogImage(const JogDisplayImage& image, int level);

class UnitJogDisplay
{
public:
    static constexpr int kWidth = 198;
    static constexpr int kHeight = 198;
    static constexpr int kElementCount = 16;
    static constexpr std::uint32_t kMaxPictureSize = 0x40000;

    UnitJogDisplay(std::vector<unsigned char> manufacturerID, unsigned char productID, unsigned char deviceID);

    // One message the display received; the messages it sends back (the decode command's echo).
    std::vector<JogBytes> Receive(const JogBytes& message);

    std::uint16_t ElementMask() const;
    int ArtworkSlot() const;
    // The last brightness level (0..127); 127 before the first message.
    int Brightness() const;
    // 0xAARRGGBB; 0 before the element was coloured.
    std::uint32_t ElementColor(int element) const;
    // The picture stored in the slot; empty when it holds none.
    JogBytes Picture(int slot) const;
    // How many decode commands arrived.
    int DecodeCommands() const;
    // One line per refused upload or message, in order.
    std::vector<std::string> Refusals() const;

    // What the display shows now.
    JogDisplayImage Image() const;
    // Writes Image() as a PNG file; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

private:
    struct Upload
    {
        bool active = false;
        std::uint32_t size = 0;
        JogBytes bytes;
        std::vector<bool> filled;
        std::uint32_t received = 0;
        bool damaged = false;
    };

    // Called with mMutex held.
    void Refuse(const std::string& why);
    void Begin(const unsigned char* payload, std::size_t count);
    void Data(const unsigned char* payload, std::size_t count);
    void Commit(const unsigned char* payload, std::size_t count);

    const std::vector<unsigned char> mManufacturerID;
    const unsigned char mProductID;
    const unsigned char mDeviceID;

    mutable std::mutex mMutex;
    std::uint16_t mMask = 0;
    int mSlot = 0;
    int mBrightness = 127;
    std::array<std::uint32_t, kElementCount> mColors{};
    std::map<int, JogBytes> mPictures;
    int mDecodeCommands = 0;
    Upload mUpload;
    std::vector<std::string> mRefusals;
};

} // namespace QZSim
