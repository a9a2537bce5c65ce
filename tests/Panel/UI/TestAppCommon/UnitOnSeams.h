#pragma once
// The simulated unit set up at the program's seams with a MIDI manager in the application access
// and the required ports resolved (function 0, index 0 is the control surface), for the view tests
// and benchmarks that talk to the unit. Made before any view, gone after the last one.

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include <functional>
#include <memory>

namespace QZTest {

// The simulated unit with a MIDI manager in the application access.
class UnitOnSeams
{
public:
    // `adjust` may change the unit's settings before it is set up (a control surface's data, ...).
    explicit UnitOnSeams(const std::function<void(QZSim::SimulatedUnitSettings&)>& adjust = {})
    {
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(3); // the processors; the loopback answers no inquiry
        settings.audio.install = false;
        if (adjust)
            adjust(settings);
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        mManager->ResolveRequiredPorts();
    }
    ~UnitOnSeams()
    {
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mManager = QZ::RCPtr<QZ::LMidiManager>();
        mUnit.reset();
    }
    UnitOnSeams(const UnitOnSeams&) = delete;
    UnitOnSeams& operator=(const UnitOnSeams&) = delete;

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
};

} // namespace QZTest
