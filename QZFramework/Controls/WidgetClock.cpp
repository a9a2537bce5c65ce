// The widgets' clocks, read from the control's host.
#include "QZFramework/Controls/WidgetClock.h"

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

double WidgetTimeSeconds(LControl& control)
{
    IControlHost* host = control.GetHost();
    return host != nullptr ? static_cast<double>(host->GetMilliseconds()) / 1000.0 : 0.0;
}

std::uint32_t WidgetMilliseconds(LControl& control)
{
    IControlHost* host = control.GetHost();
    return host != nullptr ? static_cast<std::uint32_t>(host->GetMilliseconds()) : 0u;
}

} // namespace QZ
