// The four sequence tables, typed out row by row: step, result offset, log offset, test id,
// status label; no row names a button.

#include "Panel/UI/TestAppCommon/TestSequenceTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One table binding flattened for comparison; `step` counts from 1, so a binding in the sequence's
// first step has step 1.
struct ExpectedRow
{
    std::uint32_t step;
    std::int32_t result;
    std::int32_t log;
    std::string testId;
    std::string label;
    bool operator==(const ExpectedRow& o) const
    {
        // Compares all five fields, so `EXPECT_EQ` on two vectors of rows fails on any single
        // differing field or on a different row count.
        return step == o.step && result == o.result && log == o.log && testId == o.testId && label == o.label;
    }
};

// Lets gtest print both vectors when a table comparison fails, one row as its five fields
// separated by spaces.
std::ostream& operator<<(std::ostream& out, const ExpectedRow& r)
{
    return out << r.step << " " << r.result << " " << r.log << " " << r.testId << " " << r.label;
}

// Walks the steps in order and each step's bindings in order, so rows come out in table order; a
// non-empty button name fails the test but the row is still collected.
std::vector<ExpectedRow> Rows(const QZ::TestSequenceDescriptor& sequence)
{
    std::vector<ExpectedRow> rows;
    for (std::uint32_t s = 0; s < sequence.mStepCount; ++s) {
        const QZ::TestSequenceStepDescriptor& step = sequence.mSteps[s];
        for (std::uint32_t r = 0; r < step.mBindingCount; ++r) {
            const QZ::TestBinding& row = step.mBindings[r];
            EXPECT_STREQ("", row.mButtonName.GetCString());
            // Index `s` is zero-based; adding one matches the step numbers written in the expected
            // tables.
            rows.push_back({s + 1, row.mStatusParamOffset, row.mLogParamOffset, row.mTestId.GetCString(),
                            row.mStatusLabelName.GetCString()});
        }
    }
    return rows;
}

TEST(TestSequenceTablesTest, TheFourTablesRowByRow)
{
    // Ethernet and Bluetooth share step 1; WiFi runs alone as step 2.
    EXPECT_EQ((std::vector<ExpectedRow>{
                  {1, 1, 2, "TID_IO_ETHERNET", "ethernetTestStatusLabel"},
                  {1, 5, 6, "TID_IO_BLUETOOTH", "bluetoothTestStatusLabel"},
                  {2, 3, 4, "TID_IO_WIFI", "wifiTestStatusLabel"},
              }),
              Rows(QZ::GetIOTestSequence()));
    // All five media tests are one step, listed in table order rather than by result offset.
    EXPECT_EQ((std::vector<ExpectedRow>{
                  {1, 3, 8, "TID_MEDIA_USB_TOP_1", "topUSBPort1TestStatusLabel"},
                  {1, 4, 9, "TID_MEDIA_USB_BACK_2", "backUSBPort2TestStatusLabel"},
                  {1, 5, 10, "TID_MEDIA_USB_BACK_3", "backUSBPort3TestStatusLabel"},
                  {1, 2, 7, "TID_MEDIA_SATA", "sataDriveTestStatusLabel"},
                  {1, 1, 6, "TID_MEDIA_EXTERNAL_SD", "externalSDDriveTestStatusLabel"},
              }),
              Rows(QZ::GetMediaTestSequence()));
    // Two steps of one row each, with log offsets two past the result offsets.
    EXPECT_EQ((std::vector<ExpectedRow>{
                  {1, 1, 3, "TID_RAM", "ramMultiTestLabel"},
                  {2, 2, 4, "TID_MEDIA_EMMC", "eMMCMultiTestLabel"},
              }),
              Rows(QZ::GetMemoryTestSequence()));
    EXPECT_EQ((std::vector<ExpectedRow>{
                  {1, 1, 2, "TID_FAN_FULL_SPEED", "fanFullSpeedTestStatusLabel"},
                  {2, 3, 4, "TID_FAN_LOW_SPEED", "fanLowSpeedTestStatusLabel"},
              }),
              Rows(QZ::GetFanTestSequence()));
    // Built once: every call answers the same table.
    EXPECT_EQ(&QZ::GetFanTestSequence(), &QZ::GetFanTestSequence());
}

} // namespace
