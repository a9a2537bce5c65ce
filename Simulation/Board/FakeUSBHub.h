#pragma once
// The board's USB hub at I2C address 0x2D as a fake device's ioctl: answers the status read (the
// two-message transfer) with the port states it holds, accepts the two writes before it, or
// fails every transfer when told to.

#include <array>
#include <cerrno>
#include <cstdint>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

namespace QZSim {

struct FakeUSBHub
{
    std::array<unsigned char, 8> portStates{};
    bool failing = false;

    int operator()(unsigned long request, void* argument) const
    {
        if (request != I2C_RDWR || failing) {
            errno = failing ? EIO : ENOTTY;
            return -1;
        }
        auto* data = static_cast<i2c_rdwr_ioctl_data*>(argument);
        if (data->nmsgs == 2 && data->msgs[1].len >= 12) {
            for (std::size_t port = 0; port < portStates.size(); ++port)
                data->msgs[1].buf[4 + port] = portStates[port];
        }
        return static_cast<int>(data->nmsgs);
    }
};

} // namespace QZSim
