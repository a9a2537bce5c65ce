/*
 * Decodes every message the simulated control surface receives into LED state and a word log, and
 * runs its calibration store. Receive takes the mutex, then passes system-exclusive messages to
 * DecodeSysEx and all others to DecodeChannelMessage. The public readers lock the same mutex, so
 * each reader sees a message either fully applied or not at all. LED state lives in three flat
 * arrays indexed by channel * 128 + number, where -1 means never set. Calibration keeps a working
 * and a stored copy, and DataReply builds replies from the working copy, damaging them as the
 * chosen fault asks.
 */
#include "Simulation/Unit/UnitLeds.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace QZSim {

namespace {

constexpr unsigned char kUnitLedsSysExStart = 0xF0;
constexpr unsigned char kUnitLedsSysExEnd = 0xF7;
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xB0;
// Calibration message ids: start, data (a request when empty), and store. When mSettings.sd52 is
// set, data arrives under kSD52CalibrationData instead.
constexpr unsigned char kStartCalibration = 0x7A;
constexpr unsigned char kCalibrationData = 0x7B;
constexpr unsigned char kStoreCalibration = 0x7C;
constexpr unsigned char kSD52CalibrationData = 0x03;

// Commands on channel nibble 1.
constexpr int kCommandChannel = 1;
// Only these three notes, and only on the command channel, act as commands; note 118 and every
// other note set LED state like any note.
constexpr int kAllLEDsNote = 117;
constexpr int kTestModeStartNote = 119;
constexpr int kTestModeEndNote = 120;

// Marks a note, controller or RGB LED that was never set; readers return it unchanged, and
// LitCount treats it as off.
constexpr int kUnset = -1;

// Uppercase hex, two digits per byte, no separators; for example {0xF0, 0x7F} gives "F07F". digits
// holds the two digits plus the terminator.
std::string UnitLedsHex(const LedBytes& bytes)
{
    std::string text;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

// Formats a log line from up to three ints; a format that uses fewer ignores the extra arguments,
// and snprintf cuts text longer than 95 characters.
std::string Line(const char* format, int a, int b, int c)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

UnitLeds::UnitLeds(std::vector<unsigned char> manufacturerID, unsigned char productID, unsigned char deviceID,
    const UnitLedSettings& settings)
    : mManufacturerID(std::move(manufacturerID))
    , mProductID(productID)
    , mDeviceID(deviceID)
    , mSettings(settings)
{
    mNotes.fill(kUnset);
    mControllers.fill(kUnset);
    mRGB.fill({kUnset, kUnset, kUnset});
    // Without a channel byte every entry gets channel 0, the same value that entries decoded from
    // data messages keep, so working and stored entries compare equal field by field.
    mStored = FactoryCalibration();
    if (!mSettings.hasChannel)
        for (CalibrationEntryState& entry : mStored)
            entry.channel = 0;
    // The working copy starts as the stored one, so a request before any start or data message
    // returns the factory entries.
    mWorking = mStored;
}

std::vector<CalibrationEntryState> UnitLeds::FactoryCalibration()
{
    std::vector<CalibrationEntryState> entries;
    // Gives 24 entries; for example channel 2, LED 11 gets colour {89, 73, 52}. Every value stays
    // below 128, so each fits a MIDI data byte in a reply.
    for (int channel = 2; channel <= 3; ++channel)
        for (int led = 11; led <= 22; ++led)
            entries.push_back({channel, led, {100 - led, 60 + led + channel, 30 + 2 * led}});
    return entries;
}

std::vector<UnitLeds::Reply> UnitLeds::Receive(const LedBytes& message)
{
    std::vector<Reply> replies;
    std::lock_guard<std::mutex> lock(mMutex);
    if (message.empty())
        return replies;
    // Only a leading F0 selects the sysex path. Any other first byte, status or data, goes to the
    // channel decoder, which logs what it can't use.
    if (message[0] == kUnitLedsSysExStart)
        DecodeSysEx(message, replies);
    else
        DecodeChannelMessage(message);
    return replies;
}

void UnitLeds::DecodeChannelMessage(const LedBytes& message)
{
    // A data byte in first position gives a kind from 0x00 to 0x70, which matches none of the
    // three accepted kinds, so it is logged as ignored.
    const int kind = message[0] & 0xF0;
    const int channel = message[0] & 0x0F;
    if (message.size() != 3 || (kind != kNoteOff && kind != kNoteOn && kind != kControlChange)) {
        mLog.push_back("ignored " + UnitLedsHex(message));
        return;
    }
    // Masking to 7 bits keeps channel * 128 + number inside the 16 * 128 arrays.
    const int number = message[1] & 0x7F;
    const int value = message[2] & 0x7F;
    // A note on of velocity 0 is a note off.
    const int velocity = kind == kNoteOff ? 0 : value;
    // Commands apply only to notes on channel 1; control changes, and notes on other channels,
    // always set LED state, even for numbers 117, 119 and 120.
    if (kind != kControlChange && channel == kCommandChannel) {
        if (number == kAllLEDsNote) {
            // Switching off sets every note, controller and RGB state to 0 rather than to never
            // set. Switching on changes no stored state, only mAllOn.
            if (velocity == 0) {
                mNotes.fill(0);
                mControllers.fill(0);
                mRGB.fill({0, 0, 0});
            }
            mAllOn = velocity != 0;
            mLog.push_back(velocity == 0 ? "all LEDs off" : "all LEDs on");
            return;
        }
        if (number == kTestModeStartNote || number == kTestModeEndNote) {
            // The velocity is not looked at here: a note off of 119 still turns test mode on, and
            // any message on 120 turns it off.
            mTestMode = number == kTestModeStartNote;
            mLog.push_back(mTestMode ? "LED test mode on" : "LED test mode off");
            return;
        }
    }
    if (kind == kControlChange) {
        // For example B2 10 40 stores value 64 at index 2 * 128 + 16 = 272.
        mControllers[channel * 128 + number] = value;
        mLog.push_back(Line("controller ch %d cc %d value %d", channel, number, value));
    } else {
        mNotes[channel * 128 + number] = velocity;
        mLog.push_back(Line("note ch %d note %d velocity %d", channel, number, velocity));
    }
}

void UnitLeds::DecodeSysEx(const LedBytes& message, std::vector<Reply>& replies)
{
    // F0, manufacturer id, device id, product id, message id, length (2), payload, F7.
    const std::size_t idLength = mManufacturerID.size();
    // header counts F0, the manufacturer id, device id, product id, message id and the two length
    // bytes. With a 1-byte id it is 7, so the shortest accepted message is 8 bytes: an empty
    // payload plus F7.
    const std::size_t header = 1 + idLength + 5;
    // The size test comes first, so the id comparison and the header indexes below stay inside the
    // message.
    if (message.size() < header + 1 || message.back() != kUnitLedsSysExEnd
        || !std::equal(mManufacturerID.begin(), mManufacturerID.end(), message.begin() + 1)
        || message[1 + idLength + 1] != mProductID) {
        mLog.push_back("ignored " + UnitLedsHex(message));
        return;
    }
    const unsigned char messageID = message[1 + idLength + 2];
    // The length is two 7-bit bytes, high first: 00 05 gives 5, 01 02 gives 130. It must equal
    // exactly the bytes between the header and F7.
    const std::size_t length = message[header - 2] * 128u + message[header - 1];
    if (length != message.size() - header - 1) {
        mLog.push_back("bad length " + UnitLedsHex(message));
        return;
    }
    const unsigned char* payload = message.data() + header;
    // An optional channel byte, then LED number, red, green and blue; this is the same size as
    // EntrySize(), so an RGB message and a one-entry data message can share a length.
    const std::size_t rgbLength = mSettings.hasChannel ? 5 : 4;
    const bool sd52Data = mSettings.sd52 && messageID == kSD52CalibrationData && length != rgbLength;
    if (messageID == mSettings.rgbMessageID && length == rgbLength && !sd52Data) {
        const int channel = mSettings.hasChannel ? payload[0] : 0;
        const unsigned char* led = payload + (mSettings.hasChannel ? 1 : 0);
        // Channel and LED number are masked only for the index. The colour bytes, and the channel
        // and LED number in the log line, are kept exactly as they came.
        mRGB[(channel & 0x0F) * 128 + (led[0] & 0x7F)] = {led[1], led[2], led[3]};
        mLog.push_back(Line("rgb ch %d led %d", channel, led[0], 0) + " color "
            + UnitLedsHex({ led[1], led[2], led[3] }));
        return;
    }
    if (messageID == kStartCalibration && length == 1) {
        // The level is stored without a range check; CalibrationLevel reports it as sent.
        mLevel = payload[0];
        mWorking = mStored;
        mLog.push_back(Line("calibration start %d%%", mLevel, 0, 0));
        if (mSettings.sd52)
            replies.push_back(DataReply(kStartCalibration));
        return;
    }
    // An empty 7B counts as a request only without sd52; with sd52 it matches no branch (the data
    // id then is 03 and needs length > 0) and is logged as ignored.
    if (messageID == kCalibrationData && length == 0 && !mSettings.sd52) {
        mLog.push_back("calibration request");
        replies.push_back(DataReply(kCalibrationData));
        return;
    }
    const unsigned char dataID = mSettings.sd52 ? kSD52CalibrationData : kCalibrationData;
    // The payload must be a whole number of entries: with a channel byte, 10 bytes give two
    // entries, while 7 bytes are ignored and leave the working copy unchanged.
    if (messageID == dataID && length > 0 && length % EntrySize() == 0) {
        // Replaces rather than merges: afterwards the working copy holds exactly the entries sent,
        // in their order, duplicates included.
        mWorking.clear();
        for (std::size_t at = 0; at < length; at += EntrySize()) {
            const unsigned char* e = payload + at;
            CalibrationEntryState entry;
            if (mSettings.hasChannel)
                entry.channel = *e++;
            entry.ledNumber = e[0];
            entry.color = {e[1], e[2], e[3]};
            mWorking.push_back(entry);
        }
        mLog.push_back(Line("calibration data %d entries", static_cast<int>(mWorking.size()), 0, 0));
        return;
    }
    if (messageID == kStoreCalibration && length == 0) {
        // Copies whatever the working copy holds; a later start message reloads the working copy
        // from this one.
        mStored = mWorking;
        mLog.push_back("calibration store");
        return;
    }
    mLog.push_back("ignored " + UnitLedsHex(message));
}

UnitLeds::Reply UnitLeds::DataReply(unsigned char messageID) const
{
    // The reply takes the delay set when it is built. Silent returns empty bytes, which
    // Core::Receive does not queue.
    Reply reply{{}, mReplyDelayMs};
    if (mFault == CalibrationReplyFault::Silent)
        return reply;
    LedBytes payload;
    for (const CalibrationEntryState& entry : mWorking) {
        if (mSettings.hasChannel)
            payload.push_back(static_cast<unsigned char>(entry.channel));
        payload.push_back(static_cast<unsigned char>(entry.ledNumber));
        for (int c : entry.color)
            payload.push_back(static_cast<unsigned char>(c));
    }
    // Drops the last blue byte. The length field below is computed from the shortened payload, so
    // it matches what is sent but is no multiple of EntrySize().
    if (mFault == CalibrationReplyFault::NotEntryMultiple && !payload.empty())
        payload.pop_back();
    if (mFault == CalibrationReplyFault::HighColorBytes)
        for (std::size_t at = mSettings.hasChannel ? 2 : 1; at < payload.size(); at += EntrySize())
            payload[at] |= 0x80;
    // With WrongLength the field is one more than the payload bytes that actually follow.
    std::size_t length = payload.size() + (mFault == CalibrationReplyFault::WrongLength ? 1 : 0);
    LedBytes& bytes = reply.bytes;
    bytes.push_back(kUnitLedsSysExStart);
    bytes.insert(bytes.end(), mManufacturerID.begin(), mManufacturerID.end());
    if (mFault == CalibrationReplyFault::OtherManufacturer)
        bytes[1] ^= 0x01;
    // The reply carries this device's own id in the device id position.
    bytes.push_back(mDeviceID);
    bytes.push_back(static_cast<unsigned char>(mFault == CalibrationReplyFault::OtherProduct ? mProductID ^ 0x01 : mProductID));
    bytes.push_back(messageID);
    // Two 7-bit bytes, high first: 24 entries of 5 bytes give 120, sent as 00 78.
    bytes.push_back(static_cast<unsigned char>((length >> 7) & 0x7F));
    bytes.push_back(static_cast<unsigned char>(length & 0x7F));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(kUnitLedsSysExEnd);
    return reply;
}

int UnitLeds::NoteState(int channel, int note) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Masking keeps reads inside the array: channel 17 reads channel 1, and note 130 reads note 2.
    return mNotes[(channel & 0x0F) * 128 + (note & 0x7F)];
}

int UnitLeds::ControllerState(int channel, int controller) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mControllers[(channel & 0x0F) * 128 + (controller & 0x7F)];
}

std::array<int, 3> UnitLeds::RGBState(int channel, int ledNumber) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRGB[(channel & 0x0F) * 128 + (ledNumber & 0x7F)];
}

std::size_t UnitLeds::LitCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t lit = 0;
    // Counts each lit note, controller and RGB LED separately, so one number lit as both a note
    // and a controller counts twice. Values of -1 and 0 are off, an RGB LED is lit when any of its
    // colours is above 0, and mAllOn adds nothing.
    for (std::size_t i = 0; i < mNotes.size(); ++i) {
        lit += mNotes[i] > 0 ? 1 : 0;
        lit += mControllers[i] > 0 ? 1 : 0;
        lit += std::any_of(mRGB[i].begin(), mRGB[i].end(), [](int c) { return c > 0; }) ? 1 : 0;
    }
    return lit;
}

bool UnitLeds::AllLEDsOn() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAllOn;
}

bool UnitLeds::TestMode() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTestMode;
}

std::vector<std::string> UnitLeds::Log() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLog;
}

void UnitLeds::ClearLog()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLog.clear();
}

std::vector<CalibrationEntryState> UnitLeds::WorkingCalibration() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWorking;
}

std::vector<CalibrationEntryState> UnitLeds::StoredCalibration() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStored;
}

int UnitLeds::CalibrationLevel() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLevel;
}

// Affects replies built from now on; replies already queued in the unit keep their bytes.
void UnitLeds::SetCalibrationReplyFault(CalibrationReplyFault fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFault = fault;
}

void UnitLeds::SetCalibrationReplyDelayMs(int delayMs)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReplyDelayMs = delayMs;
}

} // namespace QZSim
