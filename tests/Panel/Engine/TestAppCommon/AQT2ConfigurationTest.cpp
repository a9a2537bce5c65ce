/*
 * Tests the route table that MakeXQ36Configurations builds. The first test walks every
 * configuration and description and checks the fields all of them share, plus the fields fixed by
 * a description's position in its group of five. The second spot-checks single routes for name,
 * channels, level and limits, including the sign of a negative-zero limit. Text turns QZ::String
 * into std::string so the checks can compare texts.
 */
#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace QZ::AQT2;

namespace {
// Maps a null C string to "", so std::string is never built from a null pointer.
std::string Text(const QZ::String& s)
{
    return s.GetCString() != nullptr ? s.GetCString() : "";
}
} // namespace

// Ten configurations, sixty descriptions: devices, format, and every description's fixed fields.
TEST(AQT2Configuration, TheUnitsTableHasTenConfigurationsAndSixtyDescriptions)
{
    const std::vector<Configuration> list = MakeXQ36Configurations();
    ASSERT_EQ(list.size(), 10u);
    std::size_t descriptions = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const Configuration& c = list[i];
        // Configurations 8 and 9 capture through the meter and carry ten descriptions; the others
        // carry five.
        const bool meter = i >= 8;
        EXPECT_EQ(Text(c.inputDevice.name), meter ? "R-Span Nine.*Direct hardware device without any conversions"
                                                  : "XQ36.*Direct hardware device without any conversions");
        EXPECT_EQ(Text(c.outputDevice.name), "XQ36.*Direct hardware device without any conversions");
        EXPECT_EQ(c.inputDevice.type, 6);
        EXPECT_EQ(c.outputDevice.type, 6);
        EXPECT_EQ(c.sampleRate, 44100.0);
        EXPECT_EQ(c.bufferSize, 256);
        EXPECT_EQ(c.delayBeforeFirstSubtestMs, 0);
        ASSERT_EQ(c.subtests.size(), meter ? 10u : 5u);
        descriptions += c.subtests.size();
        for (std::size_t j = 0; j < c.subtests.size(); ++j)
        {
            const SubtestDescription& d = c.subtests[j];
            // Descriptions repeat in groups of five, so a ten-description configuration reuses
            // each position. For example, description 7 is position 7 % 5 = 2 and shares kind,
            // frequency and switch with description 2.
            const int position = static_cast<int>(j % 5);
            const int kinds[] = {0, 1, 1, 1, 3};
            const double frequencies[] = {0.0, 20.0, 1000.0, 20000.0, 1000.0};
            EXPECT_EQ(d.kind, kinds[position]);
            EXPECT_EQ(d.signal.frequency, frequencies[position]);
            // Only position 0 renders nothing (switch 0); every other position renders (switch 1).
            EXPECT_EQ(d.signal.renderSwitch, position == 0 ? 0 : 1);
            EXPECT_EQ(d.flags, 12);
            EXPECT_TRUE(d.messageAboveMax.IsEmpty() && d.messageBelowMin.IsEmpty());
            if (position == 0)
            {
                EXPECT_EQ(d.signal.renderLevelDb, -200.0);
                EXPECT_EQ(d.minValue, -200.0);
            }
            // j is at least 4 here, so j - 2 is position 2 of the same group and never indexes
            // below zero.
            if (position == 4)
            {
                EXPECT_EQ(d.minValue, 0.0);
                EXPECT_EQ(d.maxValue, 0.05);
                // The THD+N and the 1 kHz level of a route ask for the same recording.
                EXPECT_EQ(d.signal.renderLevelDb, c.subtests[j - 2].signal.renderLevelDb);
            }
        }
    }
    // Eight configurations of five plus two of ten: 40 + 20 = 60.
    EXPECT_EQ(descriptions, 60u);
}

// Spot checks across the route table: names, channels, levels and limits.
TEST(AQT2Configuration, RoutesCarryTheirChannelsLevelsAndLimits)
{
    struct Case
    {
        int configuration, description;
        const char* name;
        int render, capture;
        double level, min, max;
    };
    // Each case gives configuration index and description index, then the expected name, render
    // and capture channels, render level, minimum and maximum.
    const Case cases[] = {
        {0, 0, "BOOTH L XLR - MIC 1 XLR: Noise, dB", 0, 0, -200.0, -200.0, -75.0},
        {1, 2, "BOOTH R XLR - MIC 2 XLR: Signal@1kHz, dB", 1, 1, -18.0, -13.5, -7.5},
        {3, 4, "HP 1/4\" R - MIC 2 TS: THDN, %", 3, 1, -18.0, 0.0, 0.05},
        {5, 1, "HP 1/8\" R - MIC 2 TS: Signal@20Hz, dB", 3, 1, -18.0, -28.0, -22.0},
        {6, 0, "HP 1/8\" L - AUX 1/8\" L: Noise, dB", 2, 0, -200.0, -200.0, -90.0},
        {7, 3, "HP 1/8\" R - AUX 1/8\" R: Signal@20kHz, dB", 3, 1, -12.0, -16.0, -10.0},
        {8, 2, "MASTER L XLR - R-Span Nine INPUT 1 TS: Signal@1kHz, dB", 0, 0, -6.0, -6.0, -0.0},
        {8, 7, "MASTER R XLR - R-Span Nine INPUT 2 TS: Signal@1kHz, dB", 1, 1, -6.0, -6.0, -0.0},
        {9, 9, "MASTER R RCA - R-Span Nine INPUT 2 TS: THDN, %", 1, 1, -6.0, 0.0, 0.05},
        {9, 5, "MASTER R RCA - R-Span Nine INPUT 2 TS: Noise, dB", 1, 1, -200.0, -200.0, -70.0},
    };
    const std::vector<Configuration> list = MakeXQ36Configurations();
    for (const Case& c : cases)
    {
        const SubtestDescription& d = list[c.configuration].subtests[c.description];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(d.name), c.name);
        EXPECT_EQ(d.signal.renderChannel, c.render);
        EXPECT_EQ(d.signal.captureChannel, c.capture);
        EXPECT_EQ(d.signal.renderLevelDb, c.level);
        EXPECT_EQ(d.minValue, c.min);
        EXPECT_EQ(d.maxValue, c.max);
    }
    // The master XLR routes' 1 kHz maximum is negative zero: equal to 0.0, with its sign.
    EXPECT_TRUE(std::signbit(list[8].subtests[2].maxValue));
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so only signbit can tell whether the table kept the
    // sign.
    EXPECT_TRUE(std::signbit(list[8].subtests[7].maxValue));
    EXPECT_EQ(list[8].subtests[2].maxValue, 0.0);
}
