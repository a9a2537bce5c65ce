// The unit's one set-up call: its MIDI devices and its sound cards come and go together.

#include "Simulation/Unit/SimulatedUnit.h"

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool ListsUnitCard()
{
    QZ::Array<QZ::AudioDeviceID> all;
    QZ::LAudioDevice::GetAllDeviceIds(all);
    for (std::uint32_t i = 0; i < all.GetCount(); ++i)
        if (std::string(all.GetAt(i).name.GetCString()) == QZSim::kUnitCardName)
            return true;
    return false;
}

TEST(SimulatedUnit, SetUpInstallsTheSoundCardsUntilTheUnitGoes)
{
    // Checked first so that the later true result shows that SetUp installed the card, and not
    // that an earlier test left it behind.
    ASSERT_FALSE(ListsUnitCard());
    {
        QZSim::SimulatedUnitSettings settings;
        settings.audio.clock = QZSim::SimulatedAudioBench::Clock::Pumped;
        // SetUp returns an owning pointer, so leaving the inner scope destroys the unit.
        auto unit = QZSim::SimulatedUnit::SetUp(settings);
        ASSERT_NE(unit->Audio(), nullptr);
        EXPECT_TRUE(ListsUnitCard());
    }
    // The card must be gone once the unit is destroyed.
    EXPECT_FALSE(ListsUnitCard());
}

TEST(SimulatedUnit, AudioCanBeLeftOut)
{
    QZSim::SimulatedUnitSettings settings;
    // With install off, the unit has no audio part and adds no card.
    settings.audio.install = false;
    auto unit = QZSim::SimulatedUnit::SetUp(settings);
    EXPECT_EQ(unit->Audio(), nullptr);
    EXPECT_FALSE(ListsUnitCard());
}

} // namespace
