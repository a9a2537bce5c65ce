#pragma once
// The simulated unit: the one place that plays the unit the program tests, for the tests and for
// the application on a PC. One call sets it up and installs it at the program's seams (its MIDI
// devices at the MIDI port provider seam); its destructor takes it out again. Further parts of the
// unit (its audio paths, its device-control library) are parts of the same object: each is made by
// SetUp from its own section of the settings and installs itself at its own seam.

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"
#include "Simulation/Unit/UnitMidi.h"

#include <memory>
#include <vector>

namespace QZSim {

// The unit's audio paths: its sound cards and the cabling between them and the measuring
// interface, registered ahead of the toolkit's ALSA type while the unit lives.
struct UnitAudioSettings
{
    bool install = true;
    // The application runs the cards on the monotonic clock; tests usually pump them.
    SimulatedAudioBench::Clock clock = SimulatedAudioBench::Clock::RealTime;
};

struct SimulatedUnitSettings
{
    UnitMidiSettings midi;
    UnitAudioSettings audio;
};

// A further part of the unit: installs itself at its seam when made, takes itself out when
// destroyed (before the MIDI part goes).
class SimulatedUnitPart
{
public:
    virtual ~SimulatedUnitPart() = default;
};

class SimulatedUnit
{
public:
    // Builds the unit and installs every part at its seam; the previous provider is put back when
    // the unit goes. One unit at a time.
    static std::unique_ptr<SimulatedUnit> SetUp(const SimulatedUnitSettings& settings = SimulatedUnitSettings());
    ~SimulatedUnit();
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    UnitMidi& Midi() { return *mMidi; }
    // The audio bench, or null when the settings left audio out.
    SimulatedAudioBench* Audio() { return mAudio.get(); }
    // Adds a further part; parts go in the reverse order of adding.
    void AddPart(std::unique_ptr<SimulatedUnitPart> part);

private:
    explicit SimulatedUnit(const SimulatedUnitSettings& settings);

    std::unique_ptr<UnitMidi> mMidi;
    std::shared_ptr<QZ::IMidiPortProvider> mPreviousMidiProvider;
    std::shared_ptr<SimulatedAudioBench> mAudio;
    std::vector<std::unique_ptr<SimulatedUnitPart>> mParts;
};

} // namespace QZSim
