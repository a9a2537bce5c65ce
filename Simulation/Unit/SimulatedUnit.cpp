/*
 * Builds the simulated unit and undoes it in reverse order. The constructor makes the MIDI part,
 * keeps the provider that was installed before, installs the MIDI part's provider, and optionally
 * installs the audio bench. The destructor removes the further parts newest first, then the bench,
 * then restores the earlier provider before the MIDI part is freed.
 */
#include "Simulation/Unit/SimulatedUnit.h"

#include <utility>

namespace QZSim {

std::unique_ptr<SimulatedUnit> SimulatedUnit::SetUp(const SimulatedUnitSettings& settings)
{
    // A plain new is needed because the constructor is private, which std::make_unique cannot
    // reach.
    return std::unique_ptr<SimulatedUnit>(new SimulatedUnit(settings));
}

SimulatedUnit::SimulatedUnit(const SimulatedUnitSettings& settings)
    : mMidi(std::make_unique<UnitMidi>(settings.midi))
    , mPreviousMidiProvider(QZ::GetMidiPortProvider())
{
    QZ::SetMidiPortProvider(mMidi->GetProvider());
    if (settings.audio.install)
        mAudio = InstallSimulatedAudio(settings.audio.clock);
}

SimulatedUnit::~SimulatedUnit()
{
    // Popping from the back destroys the parts in reverse order of adding, while the MIDI seam
    // still holds the unit's provider.
    while (!mParts.empty())
        mParts.pop_back();
    mAudio.reset();
    // The previous provider is put back before mMidi is freed, so the seam never points at a
    // destroyed MIDI part.
    QZ::SetMidiPortProvider(std::move(mPreviousMidiProvider));
    mMidi.reset();
}

void SimulatedUnit::AddPart(std::unique_ptr<SimulatedUnitPart> part)
{
    mParts.push_back(std::move(part));
}

} // namespace QZSim
