#pragma once
// What the LED test runs on: the list of all 87 LED bindings of the control surface (the object
// itself), the control surface's port entry the RGB LED messages are addressed from, the messages
// that switch all LEDs off and on, those sent before and after the test, and the encoder's two
// step messages that move between the sub-tests. One configuration per process, built on the first
// QZ::GetLEDTestConfiguration call (once, also when threads call at the same time) and never
// changed afterwards: any thread may read it.

#include "Panel/Engine/TestAppCommon/LEDBinding.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/RGBLEDProtocol.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

namespace LEDTestConfigurationSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/LEDTestConfiguration";
constexpr int kLineUnknownKind = 112;
constexpr int kLineNoteValue = 121;
} // namespace LEDTestConfigurationSource

class LEDTestConfiguration : public Array<LEDBinding>
{
public:
    // Kinds of plain LED message.
    static constexpr int kControlChange = 0;
    static constexpr int kNote = 1;

    ~LEDTestConfiguration() override = default;

    const Array<LEDBinding>& GetLEDBindings() const { return *this; }
    const Array<MidiMessage>& GetAllLEDsOffMessages() const { return mAllLEDsOffMessages; }
    const Array<MidiMessage>& GetAllLEDsOnMessages() const { return mAllLEDsOnMessages; }
    Array<MidiMessage> GetTestInitializationMessages() const { return mTestInitializationMessages; }
    Array<MidiMessage> GetTestTerminationMessages() const { return mTestTerminationMessages; }
    const MidiMessage& GetEncoderNextMessage() const { return mEncoderNextMessage; }
    const MidiMessage& GetEncoderPreviousMessage() const { return mEncoderPreviousMessage; }
    // The port entry as it was copied when the configuration was built.
    const MidiPortProperties& GetPortProperties() const { return mPortProperties; }

    // Kind 0: control change [B0|channel, number, value]. Kind 1: value 0 a note off, 1 or 2 a note
    // on with that velocity. Another value or kind asserts and gives an empty message.
    static MidiMessage CreateLEDMessage(int kind, int channel, int number, int value);

private:
    friend const LEDTestConfiguration& GetLEDTestConfiguration();
    LEDTestConfiguration();

    MidiMessage CreateRGBLEDMessage(int channel, int ledNumber, std::uint32_t argb) const;
    void AddSingleColorLED(const LEDBinding::Path& controlPath, int kind, int channel, int number);
    void AddRGBLED(const LEDBinding::Path& controlPath, int channel, int ledNumber, bool cycleWhite);
    void AddBinding(const LEDBinding& binding) { Append(binding); }
    void AddXQ36Bindings();

    MidiPortProperties mPortProperties;
    Array<MidiMessage> mAllLEDsOffMessages;
    Array<MidiMessage> mAllLEDsOnMessages;
    Array<MidiMessage> mTestInitializationMessages;
    Array<MidiMessage> mTestTerminationMessages;
    MidiMessage mEncoderNextMessage;
    MidiMessage mEncoderPreviousMessage;
};

// The process's one configuration; built on the first call from the MIDI manager's entry for the
// control surface (function 0, index 0). Without that entry the RGB messages carry no manufacturer
// id (each asserts while it is built).
const LEDTestConfiguration& GetLEDTestConfiguration();

} // namespace QZ
