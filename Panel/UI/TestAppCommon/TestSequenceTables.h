#pragma once
// The sequence tables of the four test-sequence views: which tests each view runs, in which steps
// (the rows of one step start together, the next step when all of them completed), which status
// label shows each and which parameters, counted from the view's first parameter, carry each
// result and log (offset 0 is the view's combined result). Every button name is empty: the status
// label itself takes the click. The offsets follow the generated test modules (IO 7 parameters,
// media 11, memory 5, fan 5).
//
// Read-only data, built on first use (safely against concurrent first use) and kept until the
// process ends.

#include "Panel/Engine/TestAppCommon/TestSequenceExecuter.h"

namespace QZ {

// Ethernet and Bluetooth together, then WiFi.
const TestSequenceDescriptor& GetIOTestSequence();
// The five storage tests together.
const TestSequenceDescriptor& GetMediaTestSequence();
// RAM, then eMMC.
const TestSequenceDescriptor& GetMemoryTestSequence();
// Full speed, then low speed.
const TestSequenceDescriptor& GetFanTestSequence();

} // namespace QZ
