#include "Simulation/PC/SimulatedPC.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include <cstdio>
#include <exception>

namespace QZSim {

SimulatedPC::SimulatedPC() = default;

SimulatedPC::~SimulatedPC()
{
    mUnit.reset();
    mBoard.reset();
}

std::unique_ptr<SimulatedPC> SimulatedPC::SetUp(const SimulatedPCSettings&)
{
    if (QZ::VK20::IsRealBoard()) {
        std::fprintf(stderr, "The simulated unit and board are not set up on the unit's board.\n");
        return nullptr;
    }
    std::fprintf(stderr, "The program runs on a simulated unit and board.\n");
    std::unique_ptr<SimulatedPC> pc(new SimulatedPC());
    try {
        pc->mBoard = std::make_unique<SimulatedBoard>();
        pc->mUnit = SimulatedUnit::SetUp();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The simulated unit and board could not be set up: %s\n", e.what());
        return nullptr;
    }
    return pc;
}

} // namespace QZSim
