#pragma once
// The widgets' clocks (WidgetTimeSeconds, WidgetMilliseconds), declared with the other services of
// the application object that the widgets use.
#include "QZFramework/Controls/WidgetServices.h"
