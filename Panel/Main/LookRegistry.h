#pragma once
// The program's look names: the class keys its skin writes into "Class" besides the frame's own
// "Framework." keys, each bound to the creator of one view or control class. Start-up registers
// the table once with the application's control factory, after the frame registered its classes
// and before the main control is made from the skin. A name that appears twice keeps the creator
// of its first row (the factory keeps the first registration of a key). Keys are compared byte by
// byte, letter case included: "TestApp.HardwareControl.topLeftLEDGroup" is written with a small t.
// Message thread only.

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/ControlInterface.h"

#include <cstddef>

namespace LookRegistry {

struct LookRegistration
{
    const char* lookName;
    QZ::ControlCreator creator;
};

// Every registration in the order start-up makes it.
extern const LookRegistration kLookRegistrations[];
extern const std::size_t kLookRegistrationCount;

// Registers the table with the factory; refused registrations (a repeated name) are ignored.
void RegisterLooks(QZ::LControlFactory& factory);

} // namespace LookRegistry
