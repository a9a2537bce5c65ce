// The application access: the center part, which needs nothing but the center manager.
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"

namespace QZ {

RCPtr<LNotificationCenter> ApplicationAccess::GetApplicationNotificationCenter()
{
    RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    if (!manager)
        return RCPtr<LNotificationCenter>();
    return manager->GetCenter(GetApplicationCenterName());
}

} // namespace QZ
