/*
 * Keeps the one installed application-settings object behind a mutex. Readers get their own
 * shared_ptr copy, which keeps that object alive while they use it even if another one is
 * installed meanwhile.
 */
#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"

#include <mutex>

namespace QZ {
namespace AQT2 {

namespace {
struct Installed
{
    std::mutex lock;
    std::shared_ptr<IApplicationSettings> settings;
};

Installed& TheInstalled()
{
    // Allocated once and left alive, so the lock and pointer stay usable during static
    // destruction.
    static Installed* installed = new Installed(); // never destroyed: read until the very end
    return *installed;
}
} // namespace

std::shared_ptr<IApplicationSettings> GetApplicationSettings()
{
    Installed& installed = TheInstalled();
    std::lock_guard<std::mutex> lock(installed.lock);
    return installed.settings;
}

void SetApplicationSettings(std::shared_ptr<IApplicationSettings> settings)
{
    Installed& installed = TheInstalled();
    std::lock_guard<std::mutex> lock(installed.lock);
    installed.settings = std::move(settings);
}

} // namespace AQT2
} // namespace QZ
