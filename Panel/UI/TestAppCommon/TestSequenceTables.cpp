/*
 * Builds the four sequence tables as function-local static arrays of rows grouped into steps, with
 * small helpers that fill one row and take each step's and each sequence's count from the array
 * size. Each getter returns a reference to its static descriptor, and that descriptor points into
 * the arrays declared next to it, so those arrays must stay static for the pointers to stay valid.
 */
#include "Panel/UI/TestAppCommon/TestSequenceTables.h"

namespace QZ {

namespace {

// One row: result offset, log offset, test id, status label (no button).
TestBinding Row(std::int32_t resultOffset, std::int32_t logOffset, const char* testId, const char* statusLabelName)
{
    // Fields not set here, the button name among them, keep TestBinding's defaults.
    TestBinding row;
    row.mStatusParamOffset = resultOffset;
    row.mLogParamOffset = logOffset;
    row.mTestId = StringT<char, unsigned short>(testId);
    row.mStatusLabelName = StringT<char, unsigned short>(statusLabelName);
    return row;
}

template <std::uint32_t N>
TestSequenceStepDescriptor Step(const TestBinding (&rows)[N])
{
    // N is deduced from the array, so the count always matches the rows: kFirst in the IO table
    // gives 2.
    return TestSequenceStepDescriptor{rows, N};
}

template <std::uint32_t N>
TestSequenceDescriptor Sequence(const TestSequenceStepDescriptor (&steps)[N])
{
    return TestSequenceDescriptor{steps, N};
}

} // namespace

const TestSequenceDescriptor& GetIOTestSequence()
{
    // Offsets 1 to 6, plus the combined result at 0, make the IO module's 7 parameters. Ethernet
    // (1, 2) and Bluetooth (5, 6) form step one, and WiFi (3, 4) is step two.
    static const TestBinding kFirst[] = {
        Row(1, 2, "TID_IO_ETHERNET", "ethernetTestStatusLabel"),
        Row(5, 6, "TID_IO_BLUETOOTH", "bluetoothTestStatusLabel"),
    };
    static const TestBinding kSecond[] = {
        Row(3, 4, "TID_IO_WIFI", "wifiTestStatusLabel"),
    };
    static const TestSequenceStepDescriptor kSteps[] = {Step(kFirst), Step(kSecond)};
    static const TestSequenceDescriptor kSequence = Sequence(kSteps);
    return kSequence;
}

const TestSequenceDescriptor& GetMediaTestSequence()
{
    // Rows run in table order, not offset order. Results 1 to 5 and logs 6 to 10, together with 0,
    // give the media module's 11 parameters.
    static const TestBinding kRows[] = {
        Row(3, 8, "TID_MEDIA_USB_TOP_1", "topUSBPort1TestStatusLabel"),
        Row(4, 9, "TID_MEDIA_USB_BACK_2", "backUSBPort2TestStatusLabel"),
        Row(5, 10, "TID_MEDIA_USB_BACK_3", "backUSBPort3TestStatusLabel"),
        Row(2, 7, "TID_MEDIA_SATA", "sataDriveTestStatusLabel"),
        Row(1, 6, "TID_MEDIA_EXTERNAL_SD", "externalSDDriveTestStatusLabel"),
    };
    static const TestSequenceStepDescriptor kSteps[] = {Step(kRows)};
    static const TestSequenceDescriptor kSequence = Sequence(kSteps);
    return kSequence;
}

const TestSequenceDescriptor& GetMemoryTestSequence()
{
    static const TestBinding kFirst[] = {Row(1, 3, "TID_RAM", "ramMultiTestLabel")};
    static const TestBinding kSecond[] = {Row(2, 4, "TID_MEDIA_EMMC", "eMMCMultiTestLabel")};
    static const TestSequenceStepDescriptor kSteps[] = {Step(kFirst), Step(kSecond)};
    static const TestSequenceDescriptor kSequence = Sequence(kSteps);
    return kSequence;
}

const TestSequenceDescriptor& GetFanTestSequence()
{
    static const TestBinding kFirst[] = {Row(1, 2, "TID_FAN_FULL_SPEED", "fanFullSpeedTestStatusLabel")};
    static const TestBinding kSecond[] = {Row(3, 4, "TID_FAN_LOW_SPEED", "fanLowSpeedTestStatusLabel")};
    static const TestSequenceStepDescriptor kSteps[] = {Step(kFirst), Step(kSecond)};
    static const TestSequenceDescriptor kSequence = Sequence(kSteps);
    return kSequence;
}

} // namespace QZ
