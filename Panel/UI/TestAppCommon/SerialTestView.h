#pragma once
// QZ::LSerialTestView: the system-tests page on which the operator gives the unit its serial number
// ("TestApp.System.SerialTestView", CreateControlT<QZ::LSerialTestView>). The number is scanned as
// a 19-character code into a text box; its characters 5 to 19 are the serial number, programmed on
// a tap of the program button into two places and read back from each at once:
//   - the control surface's manufacturing data (a system-exclusive message, read back through an
//     identity inquiry on the control surface's required port);
//   - the boot loader's environment variable "serial#" (the board's environment tools).
// The entry is offered only while the rest of the unit has passed (the device view calls
// ShowReadyForScan through ISerialScanReadiness).
//
// The page is the serial-number module of the parameter model with three results: its own (the
// fold of the other two), the control surface's and the boot loader's. They are written through
// the main control; the status labels and the page's announcement follow only when the model hands
// the stored values back (SetParamValue).
//
// The scanned text is outside input: the text box takes printable ASCII only (typed or pasted),
// and a code whose serial number is not one a unit may hold (VK20::IsValidSerialNumber) writes
// nothing and fails both places. Message thread only; a tap holds it for one MIDI write, up to
// 1000 ms of inquiry and two tool runs.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/DeviceViewBindings.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include <cstdint>
#include <functional>

namespace QZ {

class LButton;
class LLabel;
class LTextBox;
class LTestStatusMultiLookLabel;

namespace SerialTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/SerialTestView";
constexpr int kLineNoInstructions = 73;
constexpr int kLineNoTextBox = 76;
constexpr int kLineRegisterTextBox = 77;
constexpr int kLineNoProgramButton = 81;
constexpr int kLineRegisterProgramButton = 82;
constexpr int kLineNoMidiDeviceLabel = 87;
constexpr int kLineNoBootloaderLabel = 97;
constexpr int kLineNoEngine = 129;       // GetTestResult without a root-module engine
constexpr int kLineNoMainControl = 140;  // a result with no main control to write it through
constexpr int kLineFoldFailed = 619;     // UpdateTestStatus: the results could not be folded

constexpr const char* kInstructionsLabel = "instructionsLabel";
constexpr const char* kSerialTextBox = "serialNumberInputTextBox";
constexpr const char* kProgramButton = "programmSerialButton";
constexpr const char* kMidiDeviceLabel = "midiDeviceSerialTestStatusLabel";
constexpr const char* kBootloaderLabel = "bootloaderSerialTestStatusLabel";
constexpr const char* kParamLabel = "LABEL";
constexpr const char* kParamReady = "LABEL_READY_FOR_SERIAL_SCAN";
constexpr const char* kParamNotAvailable = "LABEL_NA";

constexpr const char* kTraceProgrammingMidi = "Programming control surface serial number";
constexpr const char* kTraceReadingMidi = "Reading back control surface serial number";
constexpr const char* kTraceMidiSerial = "Control surface serial: %s";
constexpr const char* kTraceProgrammingBootloader = "Programming bootloader serial number";
constexpr const char* kTraceReadingBootloader = "Reading back bootloader serial number";
constexpr const char* kTraceBootloaderSerial = "Bootloader Serial: %s";
constexpr const char* kTraceTestStatus = "ISerialTest::TestStatus: %d -> %d";
constexpr const char* kTraceEnter = "LSerialTestView::OnUnhandledChildKey handling %s";
constexpr const char* kTraceRefused = "LSerialTestView: refused serial number \"%s\": only letters, digits and \"._/-\"";

constexpr std::int32_t kScanLength = 19;     // characters of a scanned code
constexpr std::int32_t kSerialOffset = 4;    // the serial number starts at the fifth character
constexpr std::int32_t kSerialLength = 15;
constexpr std::int32_t kControlSurfacePort = 0; // the required-port function of the control surface
constexpr std::int32_t kInquiryTimeoutMs = 1000;
constexpr std::uint32_t kEnterVirtualKey = 0x0D; // Enter matched whole: 0x200D0000, no modifier
constexpr std::int32_t kReadFailed = static_cast<std::int32_t>(0x80000008u);

// Offsets of the results from the module's first parameter.
constexpr std::int32_t kTestStatusOffset = 0;
constexpr std::int32_t kMidiDeviceOffset = 1;
constexpr std::int32_t kBootloaderOffset = 2;
} // namespace SerialTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LSerialTestView : public LTestModuleView, public ISerialTest, public ISerialScanReadiness
{
public:
    using SerialBytes = MidiByteArray;

    LSerialTestView(LControl* parent, const String& name);
    ~LSerialTestView() override;

    // --- control operations ---
    // The test view's Initialize, the handler table, the five children (a missing one throws),
    // the text box limited to 19 printable ASCII characters, the button hidden, not ready.
    QZRESULT Initialize() override;
    // Enter (as a scanner sends it after the code) is traced and goes no further; other keys take
    // the inherited path.
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LSerialTestView, QZ::LControl, mCreated)

    // --- the test module ---
    // TestStatus as the model holds it; 5 (asserted, line 129) without a root-module engine.
    TestResult GetTestResult() override;
    // Reads both places and stores passed for both only when they hold the same non-empty number,
    // failed for both when they differ, else untested; then empties and focuses the text box.
    void ResetTest() override;

    // --- the parameter module ---
    // Stores the module's place, reads both places (passed when one holds a number, else
    // untested, without comparing them) and folds TestStatus.
    void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance) override;
    // A stored result handed back: offset 1 and 2 select their label's look, offset 0 announces
    // the page's result up the view tree; every other offset refolds TestStatus. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // --- the two writes ---
    // The manufacturing-data message with the 15 bytes and a 0 on the port's entry: the
    // programmer's result (negative when the port is unknown or the data refused).
    virtual QZRESULT WriteMidiDeviceSerial(std::int32_t functionID, const SerialBytes& serial);
    // fw_setenv of "serial#": 0, or 0x80000008 when the tool did not run or did not exit with 0.
    virtual QZRESULT WriteBootloaderSerial(const SerialBytes& serial);

    // The entry: the text on the instructions label and the text box shown, or not. The program
    // button is left as it is.
    void ShowReadyForScan(bool ready);
    void SetReadyForSerialScan(bool ready) override { ShowReadyForScan(ready); }

    // --- the reads ---
    // One identity inquiry (1 attempt, 1000 ms) on the port's entry: the inquiry's result and the
    // first 15 bytes of 16 bytes of manufacturing data (none for any other length).
    QZRESULT ReadMidiDeviceSerial(std::int32_t functionID, SerialBytes& serial);
    // "serial#" read with fw_printenv: 0 with its bytes, or 0x80000008 with none.
    QZRESULT ReadBootloaderSerial(SerialBytes& serial);
    // Read, then show the serial text on the place's label ("LABEL" filled literally) or its
    // "LABEL_NA" when the read failed or found nothing; the read's result.
    QZRESULT ReadAndShowMidiDeviceSerial(std::int32_t functionID, SerialBytes& serial);
    QZRESULT ReadAndShowBootloaderSerial(SerialBytes* serial);

    // Folds the two places' results into TestStatus, writing it only when it changed.
    void UpdateTestStatus();

    // --- handlers (each returns 1) ---
    // Shows the program button exactly while the text box holds 19 characters.
    NotificationHandlerResultCode OnSerialNumberTextChange(const RCPtr<LNotificationDistributor>& from,
                                                           const ConstRCPtr<LNotification>& notification);
    // Programs and verifies both places from a 19-character code, then empties the text box.
    NotificationHandlerResultCode OnProgramSerialClick(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);

    // One signed byte per character.
    static SerialBytes SerialTextToBytes(const String& text);
    // The bytes up to the first one that is not printable (an empty text: no serial number).
    static String SerialBytesToText(const SerialBytes& bytes);

private:
    // One place's programming: its trace lines, its result's offset, its write and its read.
    struct PlaceSteps
    {
        const char* programming;
        const char* reading;
        const char* readBack;
        std::int32_t offset;
        std::function<QZRESULT(const SerialBytes&)> write;
        std::function<QZRESULT(SerialBytes&)> readAndShow;
    };
    void ProgramAndVerify(const SerialBytes& serial, const PlaceSteps& place);
    void ProgramAndVerifyMidiDeviceSerial(const SerialBytes& serial);
    void ProgramAndVerifyBootloaderSerial(const SerialBytes& serial);
    void ShowSerial(LTestStatusMultiLookLabel* label, QZRESULT readResult, const SerialBytes& serial);
    void WriteModuleParameter(std::int32_t offset, std::int8_t code);

    RCPtr<LNotificationHandler<LSerialTestView>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mInstructionsLabelRCPtr;
    RCPtr<LTextBox> mSerialTextBoxRCPtr;
    RCPtr<LTestStatusMultiLookLabel> mMidiDeviceLabelRCPtr;
    RCPtr<LTestStatusMultiLookLabel> mBootloaderLabelRCPtr;
    RCPtr<LButton> mProgramButtonRCPtr;
    // Set while a tap programs: a second tap delivered meanwhile (a nested message loop) is ignored.
    bool mProgramming = false;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LSerialTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
