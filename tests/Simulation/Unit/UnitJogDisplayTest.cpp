/*
 * Drives a simulated jog-wheel display with messages built by the panel's own protocol class, so
 * the simulation must read exactly what the real sender writes. The fixture gives the protocol the
 * unit's manufacturer, product and device ids, then passes each message's bytes to the display's
 * Receive, which returns any replies. An upload is built as a begin message, data chunks and a
 * commit, and each part can be damaged before it is sent. The tests check refusals, element and
 * brightness state, the image drawn from a slot with brightness applied, and its PNG round trip.
 */
#include "Simulation/Unit/UnitJogDisplay.h"

#include "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol.h"
#include "Simulation/Unit/UnitMidi.h"

#include "FixtureDir.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QZSim::JogBytes;

// The left display's id, matching the identity test in UnitMidiTest.
constexpr unsigned char kDeviceID = 0x10;

// Copies the message's GetCount raw bytes, in order, into a byte vector the display can take.
JogBytes Bytes(const QZ::MidiMessage& message)
{
    const auto* data = reinterpret_cast<const unsigned char*>(message.GetData());
    return JogBytes(data, data + message.GetCount());
}

class UnitJogDisplayTest : public ::testing::Test
{
protected:
    // The display and the protocol must carry the same three ids, or the display treats the
    // messages as another display's, as the check with byte 4 set to 0x30 shows.
    UnitJogDisplayTest()
        : mDisplay(JogBytes(std::begin(QZSim::kUnitManufacturerID), std::end(QZSim::kUnitManufacturerID)),
              QZSim::kUnitProductID, kDeviceID)
    {
        QZ::MidiPortProperties properties;
        for (unsigned char byte : QZSim::kUnitManufacturerID)
            properties.manufacturerID.Append(static_cast<signed char>(byte));
        properties.productID = static_cast<signed char>(QZSim::kUnitProductID);
        properties.deviceID = static_cast<signed char>(kDeviceID);
        mProtocol.SetPortProperties(properties);
    }

    std::vector<JogBytes> Send(const QZ::MidiMessage& message) { return mDisplay.Receive(Bytes(message)); }

    // The three messages of an upload, each one open to a change before it is sent.
    std::vector<JogBytes> Upload(const JogBytes& png, signed char slot)
    {
        // The data call fills checksum as it builds the chunks, so the commit built after it
        // carries the sum of exactly those chunks.
        std::vector<JogBytes> messages{Bytes(mProtocol.CreateBeginAlbumArtworkPNGUploadMessage(static_cast<std::uint32_t>(png.size())))};
        std::uint32_t checksum = 0;
        const QZ::Array<QZ::MidiMessage> data =
            mProtocol.CreateUploadAlbumArtworkPNGDataMessages(png.data(), static_cast<std::uint32_t>(png.size()), checksum);
        for (std::uint32_t i = 0; i < data.GetCount(); ++i)
            messages.push_back(Bytes(data[i]));
        messages.push_back(Bytes(mProtocol.CreateCommitAlbumArtworkPNGUploadMessage(slot, checksum)));
        return messages;
    }
    void SendAll(const std::vector<JogBytes>& messages)
    {
        for (const JogBytes& message : messages)
            mDisplay.Receive(message);
    }

    QZ::JogWheelDisplayMidiProtocol mProtocol;
    QZSim::UnitJogDisplay mDisplay;
};

// Byte i is (i * 13 + seed) truncated to 8 bits, so seed 1 gives 1, 14, 27 and so on; different
// seeds make kept and other differ.
JogBytes Pattern(std::size_t size, unsigned seed)
{
    JogBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + seed);
    return bytes;
}

TEST_F(UnitJogDisplayTest, KeepsWholeUploadsAndRefusesDamagedOnesWithoutLosingTheSlot)
{
    const JogBytes kept = Pattern(20589, 1);
    SendAll(Upload(kept, 2));
    ASSERT_EQ(mDisplay.Picture(2), kept);
    ASSERT_TRUE(mDisplay.Refusals().empty());

    const JogBytes other = Pattern(20000, 9);
    struct Case
    {
        const char* what;
        std::function<void(std::vector<JogBytes>&)> damage;
    };
    // Each damage touches one part: the commit's checksum, the order or presence of chunks, the
    // begin message, or a header field in the begin or a data message.
    const std::vector<Case> cases = {
        {"checksum", [](std::vector<JogBytes>& m) { m.back()[m.back().size() - 2] ^= 0x01; }},
        {"missing chunk", [](std::vector<JogBytes>& m) { m.erase(m.begin() + 2); }},
        {"repeated chunk", [](std::vector<JogBytes>& m) { m[2] = m[1]; }},
        {"no begin", [](std::vector<JogBytes>& m) { m.erase(m.begin()); }},
        {"size too small", [](std::vector<JogBytes>& m) { m[0][11] = static_cast<unsigned char>(m[0][11] - 1); }},
        {"size above the limit", [](std::vector<JogBytes>& m) { m[0][9] = 0x10; m[0][11] = 0x01; }},
        {"offset moved", [](std::vector<JogBytes>& m) { m[2][11] = static_cast<unsigned char>(m[2][11] + 1); }},
        {"length field", [](std::vector<JogBytes>& m) { m[1][8] = static_cast<unsigned char>(m[1][8] - 1); }},
        {"padding bits", [](std::vector<JogBytes>& m) { m[2][m[2].size() - 2] |= 0x01; }},
    };
    // Refusals accumulate across cases, so each case counts from its own starting size and only
    // needs at least one more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<JogBytes> messages = Upload(other, 2);
        c.damage(messages);
        const std::size_t before = mDisplay.Refusals().size();
        SendAll(messages);
        EXPECT_EQ(mDisplay.Picture(2), kept);
        EXPECT_GT(mDisplay.Refusals().size(), before);
    }
    // A whole upload after all that replaces the picture.
    SendAll(Upload(other, 2));
    EXPECT_EQ(mDisplay.Picture(2), other);
    // An empty upload is still whole and accepted: slot 3 then holds no bytes.
    SendAll(Upload(JogBytes(), 3));
    EXPECT_TRUE(mDisplay.Picture(3).empty());
}

TEST_F(UnitJogDisplayTest, KeepsElementsColoursAndBrightnessAndEchoesTheDecodeCommand)
{
    // Settings messages produce no reply.
    EXPECT_TRUE(Send(mProtocol.CreateEnableDisplayElementsMessage(0x14, 3, 0)).empty());
    EXPECT_TRUE(Send(mProtocol.CreateSetDisplayElementARGBMessage(4, 0xFF123456u)).empty());
    EXPECT_TRUE(Send(mProtocol.CreateSetDisplayBrightnessMessage(0.5)).empty());
    EXPECT_EQ(mDisplay.ElementMask(), 0x14);
    EXPECT_EQ(mDisplay.ArtworkSlot(), 3);
    EXPECT_EQ(mDisplay.ElementColor(4), 0xFF123456u);
    // A brightness of 0.5 comes back as 63, half of 127 rounded down.
    EXPECT_EQ(mDisplay.Brightness(), 63);

    const QZ::MidiMessage decode = mProtocol.CreateEnableImageDecodingMessage();
    // The decode command is the one message here that is echoed back, byte for byte.
    EXPECT_EQ(Send(decode), std::vector<JogBytes>{Bytes(decode)});
    EXPECT_EQ(mDisplay.DecodeCommands(), 1);

    // Another display's messages are not for this one.
    JogBytes foreign = Bytes(mProtocol.CreateSetDisplayBrightnessMessage(0.0));
    // Byte 4 is the device id in the header, and 0x30 is the right display's id, so this message
    // must change nothing.
    foreign[4] = 0x30;
    mDisplay.Receive(foreign);
    EXPECT_EQ(mDisplay.Brightness(), 63);
}

TEST_F(UnitJogDisplayTest, ShowsTheSlotsPictureScaledByTheBrightnessAndRingsInTheirColours)
{
    // A 198 x 198 picture half red, half blue, made by the toolkit.
    juce::Image picture(juce::Image::RGB, 198, 198, true);
    picture.clear({0, 0, 99, 198}, juce::Colour(0xFFFF0000));
    picture.clear({99, 0, 99, 198}, juce::Colour(0xFF0000FF));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    const auto* data = static_cast<const unsigned char*>(png.getData());
    SendAll(Upload(JogBytes(data, data + png.getDataSize()), 1));

    // Mask 1 with slot 1 shows the picture uploaded above.
    Send(mProtocol.CreateEnableDisplayElementsMessage(1, 1, 0));
    // 0.25 becomes brightness 31, so full red 255 is scaled to 255 * 31 / 127 = 62, which is 0x3E.
    Send(mProtocol.CreateSetDisplayBrightnessMessage(0.25));
    const QZSim::JogDisplayImage shown = mDisplay.Image();
    EXPECT_EQ(shown.At(10, 10), 0xFF3E0000u); // 255 * 31 / 127
    // Column 150 lies in the blue half, columns 99 to 197.
    EXPECT_EQ(shown.At(150, 10), 0xFF00003Eu);

    Send(mProtocol.CreateSetDisplayElementARGBMessage(2, 0xFF00FF00u));
    // Mask 0x04 sets only bit 2, the element whose colour was just set to green, and clears bit 0,
    // which showed the picture, so the corner turns black.
    Send(mProtocol.CreateEnableDisplayElementsMessage(0x04, 1, 0));
    Send(mProtocol.CreateSetDisplayBrightnessMessage(1.0));
    const QZSim::JogDisplayImage rings = mDisplay.Image();
    EXPECT_EQ(rings.At(98 + 18, 98), 0xFF00FF00u);
    EXPECT_EQ(rings.At(10, 10), 0xFF000000u);

    // Written as a PNG, it reads back the same.
    QZTest::FixtureDir dir;
    const std::string path = dir / "shown.png";
    ASSERT_TRUE(mDisplay.WritePng(path));
    juce::MemoryBlock written;
    juce::File(juce::String(path.c_str())).loadFileAsData(written);
    const auto* bytes = static_cast<const unsigned char*>(written.getData());
    // Decoding the written file must give the same pixels as Image.
    EXPECT_TRUE(QZSim::DecodeJogPicture(JogBytes(bytes, bytes + written.getSize())) == rings);
}

TEST(UnitJogDisplayUnitTest, TheUnitCarriesTwoDisplaysAndStepsItsTestEncoder)
{
    // Default settings give a unit whose jog displays can be looked up by port name; a name that
    // is not a display gives null.
    QZSim::UnitMidi unit{QZSim::UnitMidiSettings()};
    ASSERT_NE(unit.JogDisplay(QZSim::kJogDisplayLeftName), nullptr);
    ASSERT_NE(unit.JogDisplay(QZSim::kJogDisplayRightName), nullptr);
    EXPECT_EQ(unit.JogDisplay(QZSim::kControlSurfaceName), nullptr);
    // The step message is a controller change on status 0xBF, controller 5, with 0x01 for one
    // direction and 0x7F for the other.
    EXPECT_EQ(QZSim::StepEncoderMessage(true), (JogBytes{0xBF, 0x05, 0x01}));
    EXPECT_EQ(QZSim::StepEncoderMessage(false), (JogBytes{0xBF, 0x05, 0x7F}));
}

} // namespace
