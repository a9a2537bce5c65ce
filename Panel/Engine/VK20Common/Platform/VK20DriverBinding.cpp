/*
 * Resets the touch controller by writing its I2C device name to the driver's unbind file, then to
 * its bind file; bind is tried only after unbind succeeded, and each failure is printed to stderr.
 */
#include "Panel/Engine/VK20Common/Platform/VK20DriverBinding.h"

#include "Panel/Engine/VK20Common/Platform/VK20Device.h"

#include <cstdio>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kTouchControllerDevice = "4-0041";
constexpr const char* kUnbindFile = "/sys/bus/i2c/drivers/ili2116_i2c/unbind";
constexpr const char* kBindFile = "/sys/bus/i2c/drivers/ili2116_i2c/bind";

} // namespace

bool RebindTouchControllerDriver()
{
    if (!WriteStringToFile(kUnbindFile, kTouchControllerDevice)) {
        std::fprintf(stderr, "Failed to unbind driver: %s, %s", kUnbindFile, kTouchControllerDevice);
        return false;
    }
    // A failure here leaves the controller detached from its driver.
    if (!WriteStringToFile(kBindFile, kTouchControllerDevice)) {
        std::fprintf(stderr, "Failed to bind driver: %s, %s", kBindFile, kTouchControllerDevice);
        return false;
    }
    return true;
}

} // namespace VK20
} // namespace QZ
