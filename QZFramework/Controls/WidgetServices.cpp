// The application object's services as the widgets use them.
#include "QZFramework/Controls/WidgetServices.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/Control.h"

namespace QZ {

double WidgetTimeSeconds(LControl& control)
{
    // An application object's clock takes precedence; the host's clock is read only when none
    // exists.
    if (LFrameworkApp::sFrameworkApp != nullptr)
        return LFrameworkApp::sFrameworkApp->GetTimeSeconds();
    IControlHost* host = control.GetHost();
    return host != nullptr ? static_cast<double>(host->GetMilliseconds()) / 1000.0 : 0.0;
}

std::uint32_t WidgetMilliseconds(LControl& control)
{
    // Same order for the millisecond counter: the application's counter first, then the host's,
    // then 0.
    if (LFrameworkApp::sFrameworkApp != nullptr)
        return LFrameworkApp::sFrameworkApp->GetMillisecondCounter();
    IControlHost* host = control.GetHost();
    return host != nullptr ? static_cast<std::uint32_t>(host->GetMilliseconds()) : 0u;
}

QZRESULT RunWidgetModal(LControl& control)
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    // Without an application object there is nothing to run the control in.
    if (app == nullptr)
        return kResultFailed;
    return app->RunControlModal(RCPtr<LControl>(&control), true);
}

QZRESULT ProcessGlobalHotKey(const KeyCode& key)
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    // No application object or no global hot-key manager answers 1, as for a key with no command.
    if (app == nullptr || !app->GetGlobalHotKeyManager())
        return 1;
    return app->GetGlobalHotKeyManager()->ProcessKey(key);
}

} // namespace QZ
