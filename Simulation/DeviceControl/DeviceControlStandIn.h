#pragma once
// The stand-in device-control client library ("DeviceControlClient.dylib", built from
// Simulation/DeviceControl): the fourteen entry points of DeviceControlClientLibrary.h over a
// parameter table, plus a few control functions through which tests steer it. Product code never
// includes this header: it reaches the library only through QZ::DeviceControlClientInterface.
// Tests load the same file (dlopen of one path gives the one loaded copy) and call the control
// functions through QZSim::DeviceControlStandIn.
//
// What the stand-in does:
// - a table of parameter values (a QZ::ParamValues list) that GetParamValue and SetParamValue
//   work on; GetParamValue of an address not in the table gives kNotInTable;
// - VOMR_ConnectDevice keeps the callback and context and starts a thread of its own; values that
//   tests send, the answers to RequestParamRanges / RequestParamValues (the table's entries inside
//   the ranges / at the descriptors) and, when enabled, the echo of every write are delivered
//   through the callback on that thread, one list per delivery;
// - VOMR_FindRemoteDevices answers the configured packed list with the configured result (0 or 1)
//   and keeps the flag byte; VOMR_GetDeviceInfo fills 256 bytes with byte 252 set or clear;
// - any entry point can be made to return a chosen result (and do nothing else);
// - every entry-point call is recorded with its arguments' bytes: each Variant as its packed item
//   (header and payload), GUIDs, counts and flags as raw bytes, in argument order;
// - VOMR_DisconnectDevice and VOMR_ReleaseAll stop and join the thread before they return.
// Two reduced builds lack VOMR_GetDeviceInfo and VOMR_ReleaseAll respectively.

#include "QZFramework/Utilities/Storage/Variant.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" {
typedef void (*DCSim_ResetFn)();
typedef void (*DCSim_SetParamFn)(const QZ::Variant* descriptor, const QZ::Variant* value);
typedef void (*DCSim_FailCallFn)(const char* entryPoint, std::int32_t result);
typedef void (*DCSim_SetRemoteDevicesFn)(const QZ::Variant* devices, std::int32_t result);
typedef void (*DCSim_SetDeviceAvailableFn)(int available);
typedef void (*DCSim_SetEchoWritesFn)(int echo);
typedef std::int32_t (*DCSim_SendValuesFn)(const QZ::Variant* values);
typedef int (*DCSim_WaitIdleFn)(std::uint32_t timeoutMs);
typedef std::uint32_t (*DCSim_GetCallCountFn)();
typedef std::uint32_t (*DCSim_CountCallsFn)(const char* name);
typedef int (*DCSim_GetCallFn)(std::uint32_t index, char* name, std::uint32_t nameRoom, QZ::Variant* bytes);
typedef int (*DCSim_IsThreadRunningFn)();
typedef std::uint32_t (*DCSim_GetLastFlagFn)();
}

namespace QZSim {

// GetParamValue of an address the table does not hold.
constexpr std::int32_t kNotInTable = -3;

// The file names of the three builds, beside the test executables (the full build also beside the
// program).
constexpr const char* kStandInFile = "DeviceControlClient.dylib";
constexpr const char* kStandInWithoutDeviceInfoFile = "DeviceControlClientWithoutDeviceInfo.dylib";
constexpr const char* kStandInWithoutReleaseAllFile = "DeviceControlClientWithoutReleaseAll.dylib";

// The folder of the running executable.
inline std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0u);
    return path.substr(0, path.rfind('/'));
}

// The control functions of one loaded stand-in. Holds its own reference to the library, so the
// bridge's unloading leaves the test's view valid.
class DeviceControlStandIn
{
public:
    explicit DeviceControlStandIn(const std::string& path)
        : mLibrary(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (mLibrary == nullptr)
            throw std::runtime_error("stand-in not loadable: " + path);
        Reset = Resolve<DCSim_ResetFn>("DCSim_Reset");
        SetParam = Resolve<DCSim_SetParamFn>("DCSim_SetParam");
        FailCall = Resolve<DCSim_FailCallFn>("DCSim_FailCall");
        SetRemoteDevices = Resolve<DCSim_SetRemoteDevicesFn>("DCSim_SetRemoteDevices");
        SetDeviceAvailable = Resolve<DCSim_SetDeviceAvailableFn>("DCSim_SetDeviceAvailable");
        SetEchoWrites = Resolve<DCSim_SetEchoWritesFn>("DCSim_SetEchoWrites");
        SendValues = Resolve<DCSim_SendValuesFn>("DCSim_SendValues");
        WaitIdle = Resolve<DCSim_WaitIdleFn>("DCSim_WaitIdle");
        GetCallCount = Resolve<DCSim_GetCallCountFn>("DCSim_GetCallCount");
        CountCallsRaw = Resolve<DCSim_CountCallsFn>("DCSim_CountCalls");
        GetCallRaw = Resolve<DCSim_GetCallFn>("DCSim_GetCall");
        IsThreadRunning = Resolve<DCSim_IsThreadRunningFn>("DCSim_IsThreadRunning");
        GetLastFlag = Resolve<DCSim_GetLastFlagFn>("DCSim_GetLastFlag");
    }
    ~DeviceControlStandIn() { dlclose(mLibrary); }
    DeviceControlStandIn(const DeviceControlStandIn&) = delete;
    DeviceControlStandIn& operator=(const DeviceControlStandIn&) = delete;

    struct Call
    {
        std::string name;
        std::string bytes;
    };
    // Call index as recorded; a name of "" when there is no such call.
    Call GetCall(std::uint32_t index) const
    {
        char name[64] = {};
        QZ::Variant bytes;
        Call call;
        if (GetCallRaw(index, name, sizeof(name), &bytes) != 0)
            return call;
        call.name = name;
        unsigned count = 0;
        const void* data = bytes.GetData(count);
        call.bytes.assign(static_cast<const char*>(data), count);
        return call;
    }
    // The calls of one entry point, in call order.
    std::uint32_t CountCalls(const std::string& name) const { return CountCallsRaw(name.c_str()); }

    DCSim_ResetFn Reset;
    DCSim_SetParamFn SetParam;
    DCSim_FailCallFn FailCall;
    DCSim_SetRemoteDevicesFn SetRemoteDevices;
    DCSim_SetDeviceAvailableFn SetDeviceAvailable;
    DCSim_SetEchoWritesFn SetEchoWrites;
    DCSim_SendValuesFn SendValues;
    DCSim_WaitIdleFn WaitIdle;
    DCSim_GetCallCountFn GetCallCount;
    DCSim_CountCallsFn CountCallsRaw;
    DCSim_GetCallFn GetCallRaw;
    DCSim_IsThreadRunningFn IsThreadRunning;
    DCSim_GetLastFlagFn GetLastFlag;

private:
    template <typename F>
    F Resolve(const char* name)
    {
        F f = reinterpret_cast<F>(dlsym(mLibrary, name));
        if (f == nullptr)
            throw std::runtime_error(std::string("stand-in control function missing: ") + name);
        return f;
    }

    void* mLibrary;
};

} // namespace QZSim
