#pragma once
// The class keys of the list family with their creators, for the application frame's registration
// of the framework's control classes (and for tests that build a factory of their own).

#include "QZFramework/ControlBase/ControlFactory.h"

namespace QZ {

// Registers every class key of the list box, its rows, the checked list box, the tree view and the
// multi-column list box with the factory.
void RegisterListControls(LControlFactory& factory);

} // namespace QZ
