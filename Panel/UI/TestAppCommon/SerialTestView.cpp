// The serial-number page: a scanned code programmed into the control surface and the boot loader,
// each place read back and judged, the results kept in the parameter model.
#include "Panel/UI/TestAppCommon/SerialTestView.h"

#include "Panel/Engine/TestAppCommon/MidiInquirer.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/MidiManufacturingData.h"
#include "Panel/Engine/VK20Common/Platform/VK20SDMux.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cctype>
#include <string>

namespace QZ {

using namespace SerialTestViewTexts;
using namespace BoardPageSupport;

// Explicit instantiation of the control factory for this view, paired with the extern template
// declaration in the header so the factory is compiled only here.
template void CreateControlT<LSerialTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// What the text box lets through, typed or pasted: printable ASCII. The scanner's code never
// needs more, and nothing else may reach the unit's system-exclusive message or the boot loader.
String PrintableAscii()
{
    // Builds the 95 characters from space (0x20) through tilde (0x7E); the loop stops before 0x7F,
    // so DEL and every control character stay out of the filter.
    std::string characters;
    for (char c = 0x20; c < 0x7F; ++c)
        characters += c;
    return String(characters.c_str());
}

// Judges one place from a plain read, without comparing it to anything: passed when the read
// succeeded and its bytes gave a non-empty text, untested otherwise, so a failed or empty read is
// never reported as failed here.
std::int8_t PlaceCode(QZRESULT readResult, const String& text)
{
    return static_cast<std::int8_t>(readResult >= 0 && !text.IsEmpty() ? ITestModule::kTestResultPassed
                                                                         : ITestModule::kTestResultUntested);
}

} // namespace

LSerialTestView::LSerialTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
    , ISerialTest(3)
{
}

LSerialTestView::~LSerialTestView() = default;

// ---------------------------------------------------------------- creation

QZRESULT LSerialTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    // The handler table must exist before any AddHandler below; each binding that fails throws
    // through ThrowIfFailed.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LSerialTestView>>(new LNotificationHandler<LSerialTestView>(this));

    mInstructionsLabelRCPtr = RequireChild<LLabel>(this, SerialTestViewTexts::kInstructionsLabel,
        "Cannot find child instructionsLabel", SerialTestViewTexts::kSourcePath,
        SerialTestViewTexts::kLineNoInstructions);
    mSerialTextBoxRCPtr = RequireChild<LTextBox>(this, kSerialTextBox, "Cannot find child serialNumberInputTextBox",
                                                 SerialTestViewTexts::kSourcePath, kLineNoTextBox);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LSerialTestView::OnSerialNumberTextChange,
                                                        RCPtr<LNotificationDistributor>(mSerialTextBoxRCPtr.Get()),
                                                        NID_TEXTBOX_TEXT_CHANGE, 0),
                  SerialTestViewTexts::kSourcePath, kLineRegisterTextBox);
    // The maximum length equals the scan length, so the text can never grow past 19 characters and
    // the length tests in the handlers are exact matches.
    mSerialTextBoxRCPtr->SetMaxLength(kScanLength);
    mSerialTextBoxRCPtr->SetFilter(PrintableAscii(), true);

    mProgramButtonRCPtr = RequireChild<LButton>(this, kProgramButton, "Cannot find child programmSerialButton",
                                                SerialTestViewTexts::kSourcePath, kLineNoProgramButton);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LSerialTestView::OnProgramSerialClick,
                                                        RCPtr<LNotificationDistributor>(mProgramButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  SerialTestViewTexts::kSourcePath, kLineRegisterProgramButton);
    mProgramButtonRCPtr->SetVisible(false);

    mMidiDeviceLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, kMidiDeviceLabel,
        "Cannot find child midiDeviceSerialTestStatusLabel", SerialTestViewTexts::kSourcePath,
        kLineNoMidiDeviceLabel);
    mBootloaderLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, kBootloaderLabel,
        "Cannot find child bootloaderSerialTestStatusLabel", SerialTestViewTexts::kSourcePath,
        kLineNoBootloaderLabel);

    // The page starts not ready: the text box stays hidden until ShowReadyForScan(true) arrives
    // through SetReadyForSerialScan.
    ShowReadyForScan(false);
    return 0;
}

void LSerialTestView::ShowReadyForScan(bool ready)
{
    RCPtr<LControl> keep(this);
    if (mInstructionsLabelRCPtr)
        mInstructionsLabelRCPtr->SetText(mInstructionsLabelRCPtr->GetCreateParam(String(ready ? kParamReady : kParamLabel)));
    if (mSerialTextBoxRCPtr)
        mSerialTextBoxRCPtr->SetVisible(ready);
}

// ---------------------------------------------------------------- the entry

NotificationHandlerResultCode LSerialTestView::OnSerialNumberTextChange(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    if (mSerialTextBoxRCPtr && mProgramButtonRCPtr)
        mProgramButtonRCPtr->SetVisible(static_cast<std::int32_t>(mSerialTextBoxRCPtr->GetText().GetLength()) == kScanLength);
    return 1;
}

QZRESULT LSerialTestView::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    // Only an unmodified Enter matches; the scanner's trailing Enter ends here with 0, so
    // programming never starts without a tap on the button.
    if (key && key->mKey.Matches(KeyCode(VirtualKey(kEnterVirtualKey), 0)))
    {
        gDebugTracer.TraceLine(-1, kTraceEnter, key->ToString().GetCString());
        return 0;
    }
    return LTestModuleView::OnUnhandledChildKey(key);
}

NotificationHandlerResultCode LSerialTestView::OnProgramSerialClick(const RCPtr<LNotificationDistributor>&,
                                                                    const ConstRCPtr<LNotification>&)
{
    // The length is checked again because the tap may arrive after the text changed; mProgramming
    // refuses a tap delivered while one is still running.
    if (!mSerialTextBoxRCPtr || static_cast<std::int32_t>(mSerialTextBoxRCPtr->GetText().GetLength()) != kScanLength || mProgramming)
        return 1;
    RCPtr<LControl> keep(this);
    // Set before any device work and cleared only after the wait cursor's scope has closed, so a
    // nested tap sees it for the whole write and read-back.
    mProgramming = true;
    {
        const WaitCursor wait{String()};
        // Characters 5 to 19: Mid(4) on a 19-character code leaves exactly 15 characters, the
        // serial number; the first four are dropped.
        const String serialText = mSerialTextBoxRCPtr->GetText().Mid(kSerialOffset);
        if (!VK20::IsValidSerialNumber(serialText))
        {
            // A code that is no unit's serial number reaches neither place.
            gDebugTracer.TraceLine(-1, kTraceRefused, serialText.GetCString());
            // Marked failed rather than left as they were, so a rejected code shows on both
            // places' results.
            WriteModuleParameter(kMidiDeviceOffset, static_cast<std::int8_t>(kTestResultFailed));
            WriteModuleParameter(kBootloaderOffset, static_cast<std::int8_t>(kTestResultFailed));
        }
        else
        {
            const SerialBytes serial = SerialTextToBytes(serialText);
            // The control surface is programmed first and the boot loader second; each place is
            // judged on its own, so a failure in the first does not keep the second from being
            // written.
            ProgramAndVerifyMidiDeviceSerial(serial);
            ProgramAndVerifyBootloaderSerial(serial);
        }
        // The code is cleared on every path, valid or not, so the next unit needs a fresh scan.
        mSerialTextBoxRCPtr->SetText(String());
    }
    mProgramming = false;
    return 1;
}

void LSerialTestView::ProgramAndVerify(const SerialBytes& serial, const PlaceSteps& place)
{
    gDebugTracer.TraceLine(-1, "%s", place.programming);
    QZRESULT result = place.write(serial);
    SerialBytes readBack;
    // A failed write skips the read-back: readBack stays empty and result stays negative, so the
    // place is stored as failed.
    if (result >= 0)
    {
        // Read back at once: only what the place holds now tells whether it took the number.
        gDebugTracer.TraceLine(-1, "%s", place.reading);
        result = place.readAndShow(readBack);
        gDebugTracer.TraceLine(-1, place.readBack, SerialBytesToText(readBack).GetCString());
    }
    // Passed needs both a successful read and byte-for-byte equality with what was written; a read
    // that succeeded but returned different bytes, or none, fails.
    const bool passed = result >= 0 && SameElements(readBack, serial);
    WriteModuleParameter(place.offset, static_cast<std::int8_t>(passed ? kTestResultPassed : kTestResultFailed));
}

void LSerialTestView::ProgramAndVerifyMidiDeviceSerial(const SerialBytes& serial)
{
    // Both lambdas capture this and address the control surface's required-port function, so the
    // write and the read-back go to the same port entry.
    ProgramAndVerify(serial, {kTraceProgrammingMidi, kTraceReadingMidi, kTraceMidiSerial, kMidiDeviceOffset,
                              [this](const SerialBytes& bytes) { return WriteMidiDeviceSerial(kControlSurfacePort, bytes); },
                              [this](SerialBytes& bytes) { return ReadAndShowMidiDeviceSerial(kControlSurfacePort, bytes); }});
}

void LSerialTestView::ProgramAndVerifyBootloaderSerial(const SerialBytes& serial)
{
    // The boot loader needs no port: its write and read go through VK20::SetSerialNumber and
    // VK20::GetSerialNumber, and the read also refreshes the boot loader label.
    ProgramAndVerify(serial, {kTraceProgrammingBootloader, kTraceReadingBootloader, kTraceBootloaderSerial,
                              kBootloaderOffset, [this](const SerialBytes& bytes) { return WriteBootloaderSerial(bytes); },
                              [this](SerialBytes& bytes) { return ReadAndShowBootloaderSerial(&bytes); }});
}

// ---------------------------------------------------------------- writes and reads

QZRESULT LSerialTestView::WriteMidiDeviceSerial(std::int32_t functionID, const SerialBytes& serial)
{
    MidiPortProperties entry;
    // Entry 0 of the function's ports; a negative lookup result is returned unchanged and nothing
    // is sent.
    const QZRESULT found = GetMidiPortProperties(functionID, 0, entry);
    if (found < 0)
        return found;
    MidiManufacturingDataProgrammer programmer;
    programmer.SetPortProperties(entry);
    // The programmer builds the manufacturing-data message from the serial bytes and sends it on
    // that port; its result is the write's result.
    return programmer.Program(programmer.GetManufacturingData(serial));
}

QZRESULT LSerialTestView::WriteBootloaderSerial(const SerialBytes& serial)
{
    // The bytes go back to text first; a false from VK20::SetSerialNumber becomes kReadFailed, the
    // same code the reads use for failure.
    return VK20::SetSerialNumber(SerialBytesToText(serial)) ? 0 : kReadFailed;
}

QZRESULT LSerialTestView::ReadMidiDeviceSerial(std::int32_t functionID, SerialBytes& serial)
{
    // Emptied first, so every failure path leaves no stale bytes for the caller to compare.
    serial.SetCount(0);
    MidiPortProperties entry;
    const QZRESULT found = GetMidiPortProperties(functionID, 0, entry);
    if (found < 0)
        return found;
    // An inquirer bound to the port's input and output names; one that cannot be created counts as
    // a failed read.
    const RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(entry.inputPortName, entry.outputPortName);
    if (!inquirer)
        return kReadFailed;
    // One attempt with kInquiryTimeoutMs; the serial is taken only from a successful reply,
    // otherwise serial stays empty and the inquiry's result is returned.
    const QZRESULT result = inquirer->Inquire(entry.deviceID, 1, kInquiryTimeoutMs);
    if (result >= 0)
    {
        MidiInquiryResult reply;
        inquirer->GetResult(reply);
        serial = MidiManufacturingDataProgrammer().GetSerialNumber(reply.mfgData);
    }
    return result;
}

QZRESULT LSerialTestView::ReadBootloaderSerial(SerialBytes& serial)
{
    serial.SetCount(0);
    String text;
    if (!VK20::GetSerialNumber(text))
        return kReadFailed;
    serial = SerialTextToBytes(text);
    return 0;
}

void LSerialTestView::ShowSerial(LTestStatusMultiLookLabel* label, QZRESULT readResult, const SerialBytes& serial)
{
    if (label == nullptr)
        return;
    const String text = SerialBytesToText(serial);
    // The same test PlaceCode applies: a failed read and a read whose bytes give an empty text
    // both show LABEL_NA.
    if (readResult >= 0 && !text.IsEmpty())
        label->SetText(FilledParam(*label, kParamLabel, text));
    else
        label->SetText(label->GetCreateParam(String(kParamNotAvailable)));
}

QZRESULT LSerialTestView::ReadAndShowMidiDeviceSerial(std::int32_t functionID, SerialBytes& serial)
{
    // Read into a local first and then copied out, so the caller's array is replaced even when the
    // read failed and came back empty.
    SerialBytes read;
    const QZRESULT result = ReadMidiDeviceSerial(functionID, read);
    ShowSerial(mMidiDeviceLabelRCPtr.Get(), result, read);
    serial = read;
    return result;
}

QZRESULT LSerialTestView::ReadAndShowBootloaderSerial(SerialBytes* serial)
{
    SerialBytes read;
    const QZRESULT result = ReadBootloaderSerial(read);
    ShowSerial(mBootloaderLabelRCPtr.Get(), result, read);
    if (serial != nullptr)
        *serial = read;
    return result;
}

LSerialTestView::SerialBytes LSerialTestView::SerialTextToBytes(const String& text)
{
    SerialBytes bytes;
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
        bytes.Append(static_cast<signed char>(text[i]));
    return bytes;
}

String LSerialTestView::SerialBytesToText(const SerialBytes& bytes)
{
    std::string text;
    for (std::uint32_t i = 0; i < bytes.GetCount(); ++i)
    {
        // Example: the bytes 'A', 'B', 0x00, 'C' give "AB"; a first byte of 0x90 gives the empty
        // text.
        const unsigned char byte = static_cast<unsigned char>(bytes.GetAt(i));
        // Decided in the C locale's terms whatever the process's locale: bytes of 0x80 and more
        // end the text like control characters.
        if (byte < 0x20 || byte > 0x7E)
            break;
        text += static_cast<char>(byte);
    }
    return String(text.c_str());
}

// ---------------------------------------------------------------- results

void LSerialTestView::WriteModuleParameter(std::int32_t offset, std::int8_t code)
{
    // Result parameters are addressed as first parameter ID plus offset; with a first ID of 40 the
    // boot loader's result is parameter 42.
    WriteResult(*this, GetFirstParamID() + offset, code, SerialTestViewTexts::kSourcePath,
        SerialTestViewTexts::kLineNoMainControl);
}

ITestModule::TestResult LSerialTestView::GetTestResult()
{
    return static_cast<TestResult>(ReadResult(GetFirstParamID() + kTestStatusOffset,
        SerialTestViewTexts::kSourcePath, SerialTestViewTexts::kLineNoEngine));
}

void LSerialTestView::UpdateTestStatus()
{
    const std::int32_t present = ReadResult(GetFirstParamID() + kTestStatusOffset,
        SerialTestViewTexts::kSourcePath, SerialTestViewTexts::kLineNoEngine);
    Array<unsigned int> offsets;
    offsets.Append(static_cast<unsigned int>(kMidiDeviceOffset));
    offsets.Append(static_cast<unsigned int>(kBootloaderOffset));
    TestResult folded = kTestResultUntested;
    // CombineParameterTestResults folds offsets 1 and 2 into one result; if it fails the assertion
    // is logged and TestStatus is left as it was.
    if (!CombineParameterTestResults(RCPtr<LParameterizedModule>(this), offsets, folded))
    {
        LogAssertion(SerialTestViewTexts::kSourcePath, kLineFoldFailed);
        return;
    }
    gDebugTracer.TraceLine(-1, kTraceTestStatus, present, static_cast<std::int32_t>(folded));
    // Written only on change, compared as the 8-bit codes that are stored, so an unchanged fold
    // causes no write and no repeated announcement through SetParamValue.
    if (static_cast<std::int8_t>(present) != static_cast<std::int8_t>(folded))
        WriteModuleParameter(kTestStatusOffset, static_cast<std::int8_t>(folded));
}

void LSerialTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    SerialBytes midiDevice;
    const QZRESULT midiResult = ReadAndShowMidiDeviceSerial(kControlSurfacePort, midiDevice);
    const String midiText = SerialBytesToText(midiDevice);
    std::int8_t midiCode = PlaceCode(midiResult, midiText);

    SerialBytes bootloader;
    const QZRESULT bootResult = ReadAndShowBootloaderSerial(&bootloader);
    const String bootText = SerialBytesToText(bootloader);
    std::int8_t bootCode = PlaceCode(bootResult, bootText);

    // Two places that disagree both fail, also when one of them holds nothing.
    if (!(midiText == bootText))
        midiCode = bootCode = static_cast<std::int8_t>(kTestResultFailed);
    // Examples: both places hold the same number, both passed; different numbers, or one empty,
    // both failed; both empty, the texts are equal and both stay untested.
    WriteModuleParameter(kMidiDeviceOffset, midiCode);
    WriteModuleParameter(kBootloaderOffset, bootCode);
    if (mSerialTextBoxRCPtr)
    {
        // The code is cleared and the focus put in the text box so the next scan goes straight
        // into it.
        mSerialTextBoxRCPtr->SetText(String());
        mSerialTextBoxRCPtr->SetFocus();
    }
}

void LSerialTestView::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)
{
    // The module's place is stored before anything is written, since every result below is
    // addressed from the first parameter ID.
    mUpstream = upstream;
    mFirstParamID = firstParamID;
    mInstance = instance;
    RCPtr<LControl> keep(this);
    SerialBytes midiDevice;
    const QZRESULT midiResult = ReadAndShowMidiDeviceSerial(kControlSurfacePort, midiDevice);
    // Unlike ResetTest, the two places are not compared here: each is judged only on whether it
    // holds a number.
    WriteModuleParameter(kMidiDeviceOffset, PlaceCode(midiResult, SerialBytesToText(midiDevice)));
    SerialBytes bootloader;
    const QZRESULT bootResult = ReadAndShowBootloaderSerial(&bootloader);
    WriteModuleParameter(kBootloaderOffset, PlaceCode(bootResult, SerialBytesToText(bootloader)));
    UpdateTestStatus();
}

std::int32_t LSerialTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    RCPtr<LControl> keep(this);
    // Example: with a first ID of 40, descriptor ID 41 is the control surface, 42 the boot loader
    // and 40 TestStatus.
    const std::int32_t offset = descriptor.mID - GetFirstParamID();
    LTestStatusMultiLookLabel* label = offset == kMidiDeviceOffset   ? mMidiDeviceLabelRCPtr.Get()
                                       : offset == kBootloaderOffset ? mBootloaderLabelRCPtr.Get()
                                                                     : nullptr;
    if (label != nullptr)
        label->SelectLook(label->GetLookForTestResult(value.GetInt8()));
    // A changed TestStatus is announced; a changed place result refolds TestStatus, which may in
    // turn write offset 0 and come back here to be announced.
    if (offset == kTestStatusOffset)
        NotifyTestResultChanged(Variant());
    else
        UpdateTestStatus();
    return 0;
}

} // namespace QZ
