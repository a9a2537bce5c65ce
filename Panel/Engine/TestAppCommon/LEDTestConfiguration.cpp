/*
 * Builds the process-wide LED test configuration: fixed hex messages for all LEDs off, all LEDs
 * on, test start, test end and the two encoder steps, plus one binding for each LED of the control
 * surface. The bindings come from a static table of groups, each a named array of rows.
 * AddXQ36Bindings walks this table in order, resolves each row's channel and hands the row to the
 * builder for its kind. RGB LEDs are addressed from the port entry that the constructor reads
 * first.
 */
#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace LEDTestConfigurationSource;

namespace {

constexpr const char* kLEDTestConfigurationAllLEDsOff = "817500";
constexpr const char* kAllLEDsOn = "91753F";
constexpr const char* kTestInitialization = "91777F";
constexpr const char* kTestTermination = "91787F";
constexpr const char* kEncoderNext = "BF0501";
constexpr const char* kEncoderPrevious = "BF057F";

constexpr int kLEDTestConfigurationControlSurfaceFunction = 0;
constexpr int kControlSurfaceIndex = 0;

// Colours are ARGB with full alpha. Black is an RGB LED's off look and white its on look.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// These become cycle looks 2, 3 and 4 of every RGB LED, in this order.
constexpr std::uint32_t kCycleColors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}; // red, green, blue

enum class Kind
{
    SingleColor,
    BiColor,
    Meter,
    RGB
};

// One binding of a group; channel -1 takes the group's channel.
struct Row
{
    const char* control;
    Kind kind;
    int channel;
    // The note number for single-colour and RGB rows, note a for bi-colour rows, and the
    // controller number for meters.
    int number;
    // Note b of a bi-colour row; it is 0 and unused for the other kinds.
    int secondNumber;
};

// A named group of rows. The name becomes the first element of each row's control path, and the
// group's channel serves the rows that ask for it.
struct Group
{
    const char* name;
    int channel;
    const Row* rows;
    std::size_t count;
};

// Marks a row that takes its group's channel. Groups whose rows all give their own channel carry
// it as well, and there it is never read.
constexpr int kGroupChannel = -1;

constexpr Row kTopLeft[] = {
    {"button01Mic1On", Kind::SingleColor, 15, 36, 0},
    {"led01Mic1Peak", Kind::BiColor, 15, 40, 41},
    {"button02Mic2On", Kind::SingleColor, 15, 37, 0},
    {"led02Mic2Peak", Kind::BiColor, 15, 42, 43},
    {"button03Talkover", Kind::SingleColor, 15, 35, 0},
    {"button04FX1On", Kind::SingleColor, 4, 6, 0},
};

constexpr Row kPlayer[] = {
    {"button01LoopIn", Kind::SingleColor, kGroupChannel, 37, 0},
    {"button02LoopOut", Kind::SingleColor, kGroupChannel, 38, 0},
    {"button06Censor", Kind::SingleColor, kGroupChannel, 1, 0},
    {"button07TrackBack", Kind::SingleColor, kGroupChannel, 4, 0},
    {"button08TrackForward", Kind::SingleColor, kGroupChannel, 5, 0},
    {"button09BeatSkipBack", Kind::SingleColor, kGroupChannel, 6, 0},
    {"button10BeatSkipForward", Kind::SingleColor, kGroupChannel, 7, 0},
    {"button11Cue", Kind::SingleColor, kGroupChannel, 9, 0},
    {"button12PlayPause", Kind::SingleColor, kGroupChannel, 10, 0},
    {"button13HotCue", Kind::RGB, kGroupChannel, 11, 0},
    {"button14Loop", Kind::RGB, kGroupChannel, 12, 0},
    {"button15Roll", Kind::RGB, kGroupChannel, 13, 0},
    {"button16Slicer", Kind::RGB, kGroupChannel, 14, 0},
    {"pad01", Kind::RGB, kGroupChannel, 15, 0},
    {"pad02", Kind::RGB, kGroupChannel, 16, 0},
    {"pad03", Kind::RGB, kGroupChannel, 17, 0},
    {"pad04", Kind::RGB, kGroupChannel, 18, 0},
    {"pad05", Kind::RGB, kGroupChannel, 19, 0},
    {"pad06", Kind::RGB, kGroupChannel, 20, 0},
    {"pad07", Kind::RGB, kGroupChannel, 21, 0},
    {"pad08", Kind::RGB, kGroupChannel, 22, 0},
    {"button03VinylCDMode", Kind::SingleColor, kGroupChannel, 35, 0},
    {"button04Sync", Kind::SingleColor, kGroupChannel, 8, 0},
    {"button05KeyLock", Kind::SingleColor, kGroupChannel, 34, 0},
    {"led03PitchFaderCenter", Kind::SingleColor, kGroupChannel, 43, 0},
    {"button17SlipMode", Kind::SingleColor, kGroupChannel, 36, 0},
    {"button18PitchDown", Kind::SingleColor, kGroupChannel, 29, 0},
    {"button19PitchUp", Kind::SingleColor, kGroupChannel, 30, 0},
    {"button21ParameterRight", Kind::SingleColor, kGroupChannel, 24, 0},
    {"button20ParameterLeft", Kind::SingleColor, kGroupChannel, 23, 0},
    {"button22Shift", Kind::SingleColor, kGroupChannel, 28, 0},
};

constexpr Row kMixerChannel[] = {
    {"led01Meter", Kind::Meter, kGroupChannel, 10, 0},
    {"button01Cue", Kind::SingleColor, kGroupChannel, 13, 0},
};

constexpr Row kMixerGlobal[] = {
    {"button00PushEncoder", Kind::SingleColor, 15, 6, 0},
    {"button01Back", Kind::SingleColor, 15, 3, 0},
    {"button02Forward", Kind::SingleColor, 15, 4, 0},
    {"button03LoadA", Kind::SingleColor, 15, 1, 0},
    {"button04LoadB", Kind::SingleColor, 15, 2, 0},
    {"button05View", Kind::SingleColor, 15, 7, 0},
    {"led01LeftMeter", Kind::Meter, 15, 32, 0},
    {"led02RightMeter", Kind::Meter, 15, 33, 0},
    {"button06CueSplit", Kind::SingleColor, 15, 11, 0},
};

constexpr Row kTopRight[] = {
    {"led03AUXPeak", Kind::BiColor, 15, 44, 45},
    {"button01AUXCue", Kind::SingleColor, 15, 16, 0},
    {"button02FX2On", Kind::SingleColor, 5, 6, 0},
    {"led01SDStatus", Kind::SingleColor, 15, 52, 0},
    {"led02USB1Status", Kind::SingleColor, 15, 53, 0},
    {"button03Eject", Kind::SingleColor, 15, 20, 0},
};

template <std::size_t N>
constexpr Group MakeGroup(const char* name, int channel, const Row (&rows)[N])
{
    return Group{name, channel, rows, N};
}

// The order here is the order of the bindings in the configuration: 6 + 31 + 2 + 9 + 2 + 6 + 31 =
// 87. The player and mixer-channel tables are each shared by two groups, which differ only in the
// group channel (2 and 3 for the players, 0 and 1 for the mixer channels).
constexpr Group kGroups[] = {
    MakeGroup("topLeftLEDGroup", kGroupChannel, kTopLeft),
    MakeGroup("player1LEDGroup", 2, kPlayer),
    MakeGroup("mixerChannel1LEDGroup", 0, kMixerChannel),
    MakeGroup("mixerGlobalLEDGroup", kGroupChannel, kMixerGlobal),
    MakeGroup("mixerChannel2LEDGroup", 1, kMixerChannel),
    MakeGroup("topRightLEDGroup", kGroupChannel, kTopRight),
    MakeGroup("player2LEDGroup", 3, kPlayer),
};

// Builds a two-element path: the group name, then the control name, for example player1LEDGroup
// then pad01.
LEDBinding::Path MakePath(const char* group, const char* control)
{
    LEDBinding::Path path;
    path.Append(StringT<char, unsigned short>(group));
    path.Append(StringT<char, unsigned short>(control));
    return path;
}

} // namespace

// Checks the kind first, and a note value outside 0 to 2 asserts before any status is chosen. For
// example, kNote, channel 2, number 10, value 2 gives 0x92, 10, 2, while value 0 gives 0x82, 10,
// 0.
MidiMessage LEDTestConfiguration::CreateLEDMessage(int kind, int channel, int number, int value)
{
    constexpr int kNoteOffStatus = 0x80;
    constexpr int kNoteOnStatus = 0x90;
    constexpr int kControlChangeStatus = 0xB0;
    int status = 0;
    if (kind == kControlChange) {
        status = kControlChangeStatus;
    } else if (kind == kNote) {
        if (value < 0 || value > 2) {
            LogAssertion(LEDTestConfigurationSource::kPath, kLineNoteValue);
            return MidiMessage();
        }
        status = value == 0 ? kNoteOffStatus : kNoteOnStatus;
    } else {
        LogAssertion(LEDTestConfigurationSource::kPath, kLineUnknownKind);
        return MidiMessage();
    }
    return MidiMessage(static_cast<signed char>((status | channel) & 0xFF), static_cast<signed char>(number),
        static_cast<signed char>(value));
}

LEDTestConfiguration::LEDTestConfiguration()
{
    // A missing entry leaves the defaults (no manufacturer id); the RGB messages then assert.
    GetMidiPortProperties(kLEDTestConfigurationControlSurfaceFunction, kControlSurfaceIndex, mPortProperties);
    // The encoder messages are parsed from fixed hex text, and each of the four message lists
    // holds exactly one message.
    mEncoderPreviousMessage = MidiMessage::FromHexString(kEncoderPrevious);
    mEncoderNextMessage = MidiMessage::FromHexString(kEncoderNext);
    mAllLEDsOffMessages.Append(MidiMessage::FromHexString(kLEDTestConfigurationAllLEDsOff));
    mAllLEDsOnMessages.Append(MidiMessage::FromHexString(kAllLEDsOn));
    mTestInitializationMessages.Append(MidiMessage::FromHexString(kTestInitialization));
    mTestTerminationMessages.Append(MidiMessage::FromHexString(kTestTermination));
    // This runs last because the RGB messages it builds are addressed from mPortProperties, which
    // must already be filled in.
    AddXQ36Bindings();
}

void LEDTestConfiguration::AddXQ36Bindings()
{
    // Bindings are added group by group in table order, so a binding's position follows kGroups
    // and then the row order inside its group.
    for (const Group& group : kGroups) {
        for (std::size_t i = 0; i < group.count; ++i) {
            const Row& row = group.rows[i];
            // A row's own channel takes precedence, and kGroupChannel takes the group's channel;
            // for example, the player2LEDGroup rows get channel 3.
            const int channel = row.channel == kGroupChannel ? group.channel : row.channel;
            const LEDBinding::Path path = MakePath(group.name, row.control);
            switch (row.kind) {
            case Kind::SingleColor:
                AddSingleColorLED(path, kNote, channel, row.number);
                break;
            case Kind::BiColor:
                AddBinding(LEDBinding::CreateBiColor(path, channel, row.number, row.secondNumber));
                break;
            case Kind::Meter:
                AddBinding(LEDBinding::CreateMeter(path, channel, row.number));
                break;
            case Kind::RGB:
                // No RGB row in the table cycles through white, so its cycle stays red, green,
                // blue.
                AddRGBLED(path, channel, row.number, false);
                break;
            }
        }
    }
}

// Builds a protocol object from the stored port entry on each call. The LED number and the channel
// enter the message as signed chars.
MidiMessage LEDTestConfiguration::CreateRGBLEDMessage(int channel, int ledNumber, std::uint32_t argb) const
{
    const RGBLEDProtocol protocol(MidiDeviceAddress::FromPortProperties(mPortProperties));
    return protocol.CreateSetRGBLEDMessage(static_cast<signed char>(ledNumber), argb, static_cast<signed char>(channel));
}

void LEDTestConfiguration::AddSingleColorLED(const LEDBinding::Path& controlPath, int kind, int channel, int number)
{
    LEDBinding binding;
    binding.mControlPath = controlPath;
    // Value 0 gives a note off (or a control change of 0), and value 2 gives a note on with
    // velocity 2.
    binding.mOffLook = LEDBinding::MakeLook(0, Array<MidiMessage>(CreateLEDMessage(kind, channel, number, 0)));
    binding.mOnLook = LEDBinding::MakeLook(1, Array<MidiMessage>(CreateLEDMessage(kind, channel, number, 2)));
    // The only cycle look is a copy of the on look, index 1, so cycling a single-colour LED just
    // lights it.
    binding.mCycleLooks.Append(binding.mOnLook);
    AddBinding(binding);
}

void LEDTestConfiguration::AddRGBLED(const LEDBinding::Path& controlPath, int channel, int ledNumber, bool cycleWhite)
{
    LEDBinding binding;
    binding.mControlPath = controlPath;
    binding.mOffLook = LEDBinding::MakeLook(0, Array<MidiMessage>(CreateRGBLEDMessage(channel, ledNumber, kBlack)));
    binding.mOnLook = LEDBinding::MakeLook(1, Array<MidiMessage>(CreateRGBLEDMessage(channel, ledNumber, kWhite)));
    // Cycle looks are numbered from 2 upward, after off (0) and on (1): red is 2, green 3 and blue
    // 4.
    std::int32_t lookIndex = 2;
    for (std::uint32_t color : kCycleColors)
        binding.mCycleLooks.Append(
            LEDBinding::MakeLook(lookIndex++, Array<MidiMessage>(CreateRGBLEDMessage(channel, ledNumber, color))));
    // With cycleWhite set, the on look, index 1, is appended as a fourth cycle step.
    if (cycleWhite)
        binding.mCycleLooks.Append(binding.mOnLook);
    AddBinding(binding);
}

// This function is the only path to the private constructor, which it may call as a friend.
const LEDTestConfiguration& GetLEDTestConfiguration()
{
    // Built once, also when several threads call first at the same time.
    static const LEDTestConfiguration configuration;
    return configuration;
}

} // namespace QZ
