#pragma once
// The control surface's LEDs and its RGB LED calibration store, as the simulated unit plays them.
// Every message the control surface receives passes through Receive: the decoder, written from the
// MIDI 1.0 status bytes (note off 8n, note on 9n, control change Bn) and the RGB LED message's wire
// form, keeps every LED's state and logs every message in words; the calibration store answers the
// calibration messages. Note 117 on channel nibble 1 switches all LEDs (off: every state off; on:
// all lit), notes 119 and 120 there start and end the LED test mode; these are commands, no LEDs.
//
// Calibration: a working and a stored copy of 24 entries (channel, LED number, red, green, blue).
// A start message (7A, one byte, the level in percent) records the level and reloads the working
// copy from the stored one; a request (7B, length 0) gets the working copy as a data reply (7B); a
// data message (7B with a payload; 03 in the SD52 form) replaces the working copy; a store (7C)
// copies it into the stored one. In the SD52 form the start message is also the request and the
// reply carries id 7A; there a message with id 03 and the length of one RGB LED message is taken
// for an RGB LED message, not for data of one entry. The device id byte of what it receives is not checked. On request the
// replies come late, not at all, or damaged.
//
// Thread-safe: the unit's receive path and the tests' readers lock the same mutex.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

using LedBytes = std::vector<unsigned char>;

struct UnitLedSettings
{
    // The RGB LED message's id and whether it (and each calibration entry) has a channel byte.
    unsigned char rgbMessageID = 3;
    bool hasChannel = true;
    // The SD52 form of the calibration.
    bool sd52 = false;
};

// Calibration replies that the program must refuse (or, for the colour bytes, clean up).
enum class CalibrationReplyFault
{
    None,
    Silent,            // no reply at all
    OtherManufacturer, // the first manufacturer id byte changed
    OtherProduct,      // the product id changed
    WrongLength,       // the length field one above the payload's
    NotEntryMultiple,  // one byte less payload, the length field telling the truth
    HighColorBytes     // every red byte 0x80 or more
};

struct CalibrationEntryState
{
    int channel = 0;
    int ledNumber = 0;
    std::array<int, 3> color{};
    bool operator==(const CalibrationEntryState& other) const
    {
        return channel == other.channel && ledNumber == other.ledNumber && color == other.color;
    }
};

class UnitLeds
{
public:
    struct Reply
    {
        LedBytes bytes;
        int delayMs;
    };

    UnitLeds(std::vector<unsigned char> manufacturerID, unsigned char productID, unsigned char deviceID,
        const UnitLedSettings& settings);

    // One message the control surface received; what it sends back (none for most).
    std::vector<Reply> Receive(const LedBytes& message);

    // Velocity of the note's LED (0 off), -1 when never set; likewise a controller's value.
    int NoteState(int channel, int note) const;
    int ControllerState(int channel, int controller) const;
    // The RGB LED's colour, {-1, -1, -1} when never set; without the channel byte use channel 0.
    std::array<int, 3> RGBState(int channel, int ledNumber) const;
    // How many LEDs (notes, controllers, RGB) are lit now.
    std::size_t LitCount() const;
    bool AllLEDsOn() const;
    bool TestMode() const;
    // One line per message received, in order.
    std::vector<std::string> Log() const;
    void ClearLog();

    std::vector<CalibrationEntryState> WorkingCalibration() const;
    std::vector<CalibrationEntryState> StoredCalibration() const;
    // Percent of the last start message, -1 before the first.
    int CalibrationLevel() const;
    void SetCalibrationReplyFault(CalibrationReplyFault fault);
    void SetCalibrationReplyDelayMs(int delayMs);

    // The stored copy of a new unit: the two players' 12 RGB LEDs (channels 2 and 3, LEDs 11 to 22).
    static std::vector<CalibrationEntryState> FactoryCalibration();

private:
    // Called with mMutex held.
    void DecodeChannelMessage(const LedBytes& message);
    void DecodeSysEx(const LedBytes& message, std::vector<Reply>& replies);
    Reply DataReply(unsigned char messageID) const;
    std::size_t EntrySize() const { return mSettings.hasChannel ? 5 : 4; }

    const std::vector<unsigned char> mManufacturerID;
    const unsigned char mProductID;
    const unsigned char mDeviceID;
    const UnitLedSettings mSettings;

    mutable std::mutex mMutex;
    // Keyed by channel * 128 + number.
    std::array<int, 16 * 128> mNotes;
    std::array<int, 16 * 128> mControllers;
    std::array<std::array<int, 3>, 16 * 128> mRGB;
    bool mAllOn = false;
    bool mTestMode = false;
    std::vector<std::string> mLog;
    std::vector<CalibrationEntryState> mWorking;
    std::vector<CalibrationEntryState> mStored;
    int mLevel = -1;
    CalibrationReplyFault mFault = CalibrationReplyFault::None;
    int mReplyDelayMs = 0;
};

} // namespace QZSim
