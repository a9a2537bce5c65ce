// The routing matrix's cells and bounds, and the XQ36 multi-device routing configuration.

#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingTestConfiguration.h"
#include "Panel/Engine/TestAppCommon/RoutingMatrix.h"

#include "../../../support/AssertionRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using QZ::RoutingMatrix;

// Initialize gives rows×columns zeroed cells and replaces any earlier ones. A zero dimension fails
// and leaves no cells at all.
TEST(RoutingMatrix, InitializeGivesAllCellsOffAndReplacesEarlierCells)
{
    RoutingMatrix matrix;
    // A default-constructed matrix has no cell storage and reports zero rows until Initialize
    // succeeds.
    EXPECT_EQ(matrix.GetCells(), nullptr);
    EXPECT_EQ(matrix.GetRows(), 0u);
    ASSERT_TRUE(matrix.Initialize(5, 6));
    EXPECT_EQ(matrix.GetRows(), 5u);
    EXPECT_EQ(matrix.GetColumns(), 6u);
    // A 5×6 matrix has 30 cells, so indices 0 to 29.
    for (unsigned i = 0; i < 30; ++i)
        EXPECT_EQ(matrix.GetCells()[i], 0) << i;
    matrix.SetCell(4, 5, 7);
    EXPECT_TRUE(matrix.GetCell(4, 5));
    // Cell (4,5) is index 4*6+5 = 29, the last cell. GetCell reads the stored 7 as true.
    EXPECT_EQ(matrix.GetCells()[4 * 6 + 5], 7); // row-major, value kept
    ASSERT_TRUE(matrix.Initialize(2, 3));
    EXPECT_FALSE(matrix.GetCell(1, 2));
    // The failed call drops the earlier 2×3 cells instead of keeping them.
    EXPECT_FALSE(matrix.Initialize(0, 3));
    EXPECT_EQ(matrix.GetCells(), nullptr);
}

// A copy shares the cell storage of its source, so writes through either are seen by both.
// Initialize gives the re-initialised matrix fresh storage of its own.
TEST(RoutingMatrix, CopiesShareTheirCellsUntilOneIsInitialisedAgain)
{
    RoutingMatrix panel;
    panel.Initialize(2, 2);
    RoutingMatrix copy = panel;
    panel.SetCell(0, 1, 1);
    EXPECT_TRUE(copy.GetCell(0, 1));
    copy.Initialize(2, 2); // a separate matrix of its own now
    panel.SetCell(1, 0, 1);
    EXPECT_FALSE(copy.GetCell(1, 0));
    EXPECT_TRUE(panel.GetCell(0, 1)); // the panel kept its share
}

// Out-of-range reads assert and return false, and writes assert and store nothing. For (9,9), the
// row is checked first, so only the row line is expected.
TEST(RoutingMatrix, OutOfRangeCellsAssertReadOffAndWriteNothing)
{
    struct Case
    {
        unsigned row, column;
        int line;
    };
    const Case cases[] = {
        {5, 0, RoutingMatrix::kGetRowLine},
        {0, 6, RoutingMatrix::kGetColumnLine},
        {9, 9, RoutingMatrix::kGetRowLine},
    };
    RoutingMatrix matrix;
    matrix.Initialize(5, 6);
    for (const Case& c : cases)
    {
        // A fresh recorder per case. Clear runs between the read and the write so that the SetCell
        // check sees only SetCell's assertion.
        QZTest::AssertionRecorder asserts;
        EXPECT_FALSE(matrix.GetCell(c.row, c.column));
        EXPECT_TRUE(asserts.Fired(RoutingMatrix::kSourcePath, c.line)) << c.row << "," << c.column;
        asserts.Clear();
        matrix.SetCell(c.row, c.column, 1);
        EXPECT_TRUE(asserts.Fired(RoutingMatrix::kSourcePath, RoutingMatrix::kSetCellLine));
    }
    // Every in-range cell must still be zero. An unchecked write at (0,6) would land on index 6,
    // which is cell (1,0).
    for (unsigned i = 0; i < 30; ++i)
        EXPECT_EQ(matrix.GetCells()[i], 0) << i;
}

// The XQ36 table has three devices, with the generator at index 0. Inputs and outputs are bound by
// device index and channel.
TEST(MultiDeviceAudioRoutingTestConfiguration, TheXQ36TableBindsFiveInputsAndSixOutputs)
{
    const QZ::MultiDeviceAudioRoutingTestConfiguration c = QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration();
    ASSERT_EQ(c.devices.size(), 3u);
    EXPECT_STREQ(c.devices[0].name.GetCString(), "VIRTUAL_INPUT_DEVICE_GENERATOR");
    EXPECT_EQ(static_cast<int>(c.devices[0].type), 0);
    EXPECT_TRUE(c.devices[0] == QZ::GetGeneratorDeviceId());
    EXPECT_STREQ(c.devices[1].name.GetCString(), "XQ36.*Direct hardware device without any conversions");
    EXPECT_STREQ(c.devices[2].name.GetCString(), "UAC2_Gadget.*Direct hardware device without any conversions");
    EXPECT_EQ(static_cast<int>(c.devices[1].type), 6);
    EXPECT_EQ(static_cast<int>(c.devices[2].type), 6);

    // Reduces each binding to a (deviceIndex, channelIndex) pair so whole tables compare with one
    // vector equality.
    auto pairs = [](const std::vector<QZ::MultiDeviceAudioRoutingTestConfiguration::ChannelBinding>& bindings) {
        std::vector<std::pair<unsigned, int>> out;
        for (const auto& b : bindings)
            out.emplace_back(b.deviceIndex, b.channelIndex);
        return out;
    };
    // Input 0 is generator channel 0, followed by two channels each from devices 1 and 2. The
    // outputs are channels 0–3 of device 1, then channels 0–1 of device 2.
    EXPECT_EQ(pairs(c.inputs), (std::vector<std::pair<unsigned, int>>{{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(pairs(c.outputs),
        (std::vector<std::pair<unsigned, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}}));
    EXPECT_EQ(c.sineWaveFrequencies,
        (std::vector<double>{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}));
    EXPECT_EQ(c.defaultSineWaveFrequency, 1000.0);
    EXPECT_EQ(c.sineWaveLevels, (std::vector<double>{0, -3, -6, -12, -18, -24, -36, -48, -200}));
    EXPECT_EQ(c.defaultSineWaveLevel, 0.0);
    EXPECT_EQ(c.sampleRates, (std::vector<double>{44100}));

    const QZ::MultiDeviceAudioRoutingTestConfiguration copy = c; // member-wise
    // The copy keeps all six output bindings.
    EXPECT_EQ(copy.outputs.size(), 6u);
}
