#pragma once
// The bridge to the device-control client library: loads the library at run time, resolves its
// fourteen entry points and offers one forwarding operation per entry point, so that nothing else
// touches the loader. Its one user is the device communication interface, which passes the current
// device to every call. Every operation returns -1 (IsDeviceConnected 0) when the library or the
// entry point is missing, so a machine without the unit's software behaves as a unit without a
// device.
//
// The library runs inside the factory program, so it is never looked up through the loader's
// search path or the working folder: without a path it is "DeviceControlClient.dylib" in the
// program's folder (the folder of /proc/self/exe, or the one SetProgramFolder gives), opened by
// its absolute path. The path is traced.
//
// No lock: created and deleted while no call is in flight; the calls themselves may come from any
// thread, as the library allows.

#include "DeviceControlClient/Inc/DeviceControlClientLibrary.h"
#include "DeviceControlClient/Inc/ParamContainers.h"

#include <cstdint>
#include <string>

namespace QZ {

class DeviceControlClientInterface
{
public:
    // The file name of the library in the program's folder.
    static constexpr const char* kDefaultLibraryName = "DeviceControlClient.dylib";

    // path: the library's file (absolute, or relative to the program's folder), or null for the
    // default file in the program's folder. Never fails: a missing library leaves it unloaded.
    explicit DeviceControlClientInterface(const char* path);
    // Calls VOMR_ReleaseAll (when resolved) and unloads the library, when it was loaded.
    virtual ~DeviceControlClientInterface();
    DeviceControlClientInterface(const DeviceControlClientInterface&) = delete;
    DeviceControlClientInterface& operator=(const DeviceControlClientInterface&) = delete;

    bool IsLoaded() const { return mLibrary != nullptr; }
    // The path the library was loaded from (or tried).
    const std::string& GetPath() const { return mPath; }

    virtual std::int32_t FindDevices(void* a, void* b, void* c);
    // guids: count 16-byte records; devices receives a packed list of device identifiers; only the
    // low byte of flag reaches the library.
    virtual std::int32_t FindRemoteDevices(const GUID* guids, std::uint32_t count, Variant* devices, std::uint32_t flag);
    virtual std::int32_t ConnectDevice(const Variant& device, VOMR_ParamValuesCallback callback, void* context);
    virtual std::int32_t RequestParamRanges(const Variant& device, const ParamRanges& ranges);
    virtual std::int32_t RequestParamValues(const Variant& device, const ParamDescriptors& descriptors);
    // Requests one value: a one-entry list for a descriptor, an empty list for null.
    virtual std::int32_t RequestParamValue(const Variant& device, const ParamDescriptor* descriptor);
    virtual std::int32_t GetParamRanges(const Variant& device, void* a, void* b);
    virtual std::int32_t GetParamValues(const Variant& device, void* a, void* b);
    virtual std::int32_t GetParamValue(const Variant& device, const ParamDescriptor& descriptor, Variant& value);
    virtual std::int32_t SetParamValue(const Variant& device, const ParamDescriptor& descriptor, const Variant& value);
    virtual std::int32_t SetParamValues(const Variant& device, void* a);
    // 1 when the library answers 0, else 0 (also without the library).
    virtual std::int32_t IsDeviceConnected(const Variant& device);
    virtual std::int32_t DisconnectDevice(const Variant& device);
    // info: a kDeviceInfoSize-byte record the library fills.
    virtual std::int32_t GetDeviceInfo(const Variant& device, unsigned char* info);

    // The program's folder: the folder of /proc/self/exe unless SetProgramFolder gave another.
    static std::string GetProgramFolder();
    // Replaces the program's folder (tests point it at a fixture folder); empty restores the
    // executable's own folder.
    static void SetProgramFolder(const std::string& folder);

private:
    void* mLibrary;
    VOMR_FindDevicesFn mFindDevices;
    VOMR_FindRemoteDevicesFn mFindRemoteDevices;
    VOMR_ConnectDeviceFn mConnectDevice;
    VOMR_RequestParamRangesFn mRequestParamRanges;
    VOMR_RequestParamValuesFn mRequestParamValues;
    VOMR_GetParamRangesFn mGetParamRanges;
    VOMR_GetParamValuesFn mGetParamValues;
    VOMR_GetParamValueFn mGetParamValue;
    VOMR_SetParamValueFn mSetParamValue;
    VOMR_SetParamValuesFn mSetParamValues;
    VOMR_DisconnectDeviceFn mDisconnectDevice;
    VOMR_IsDeviceConnectedFn mIsDeviceConnected;
    VOMR_GetDeviceInfoFn mGetDeviceInfo;
    VOMR_ReleaseAllFn mReleaseAll;
    std::string mPath;
};

} // namespace QZ
