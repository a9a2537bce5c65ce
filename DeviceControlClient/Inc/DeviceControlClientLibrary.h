#pragma once
// The entry points of the device-control client library, the closed library through which the
// unit's parameters are read and written. The program never links it: the bridge
// (QZ::DeviceControlClientInterface) loads it at run time and resolves these names; a stand-in
// built from this header takes its place on machines without the unit's software.
//
// What crosses: every device, descriptor, value, value list and range list is a QZ::Variant in the
// packed layout of ParamContainers.h (a single descriptor as its two-item form [id, sub-key]);
// both sides are built from the same Variant code, so they agree on the layout. Results are
// signed 32-bit, negative on failure. The value callback may be called on any thread.

#include "DeviceControlClient/Inc/ParamContainers.h"

#include <cstdint>

extern "C" {

// Called by the library whenever parameter values arrive: the context given to
// VOMR_ConnectDevice, an argument the program ignores, and a QZ::ParamValues list.
typedef void (*VOMR_ParamValuesCallback)(void* context, void* reserved, const QZ::Variant* values);

// Searches local devices (the program never calls it; the three arguments pass unchanged).
typedef std::int32_t (*VOMR_FindDevicesFn)(void* a, void* b, void* c);
// Searches remote devices of the count classes in guids; fills devices with a packed list of
// device identifiers. Only the low byte of the flag is passed.
typedef std::int32_t (*VOMR_FindRemoteDevicesFn)(const GUID* guids, std::uint32_t count, QZ::Variant* devices,
    std::uint8_t flag);
typedef std::int32_t (*VOMR_ConnectDeviceFn)(const QZ::Variant* device, VOMR_ParamValuesCallback callback,
    void* context);
typedef std::int32_t (*VOMR_RequestParamRangesFn)(const QZ::Variant* device, const QZ::Variant* ranges);
typedef std::int32_t (*VOMR_RequestParamValuesFn)(const QZ::Variant* device, const QZ::Variant* descriptors);
// The two trailing arguments of these pass unchanged; nothing in the program calls them.
typedef std::int32_t (*VOMR_GetParamRangesFn)(const QZ::Variant* device, void* a, void* b);
typedef std::int32_t (*VOMR_GetParamValuesFn)(const QZ::Variant* device, void* a, void* b);
typedef std::int32_t (*VOMR_GetParamValueFn)(const QZ::Variant* device, const QZ::Variant* descriptor,
    QZ::Variant* value);
typedef std::int32_t (*VOMR_SetParamValueFn)(const QZ::Variant* device, const QZ::Variant* descriptor,
    const QZ::Variant* value);
typedef std::int32_t (*VOMR_SetParamValuesFn)(const QZ::Variant* device, void* a);
typedef std::int32_t (*VOMR_DisconnectDeviceFn)(const QZ::Variant* device);
// 0 when connected.
typedef std::int32_t (*VOMR_IsDeviceConnectedFn)(const QZ::Variant* device);
// Fills the 256-byte device information record; byte 252 is the availability flag.
typedef std::int32_t (*VOMR_GetDeviceInfoFn)(const QZ::Variant* device, unsigned char* info);
typedef std::int32_t (*VOMR_ReleaseAllFn)();

std::int32_t VOMR_FindDevices(void* a, void* b, void* c);
std::int32_t VOMR_FindRemoteDevices(const GUID* guids, std::uint32_t count, QZ::Variant* devices, std::uint8_t flag);
std::int32_t VOMR_ConnectDevice(const QZ::Variant* device, VOMR_ParamValuesCallback callback, void* context);
std::int32_t VOMR_RequestParamRanges(const QZ::Variant* device, const QZ::Variant* ranges);
std::int32_t VOMR_RequestParamValues(const QZ::Variant* device, const QZ::Variant* descriptors);
std::int32_t VOMR_GetParamRanges(const QZ::Variant* device, void* a, void* b);
std::int32_t VOMR_GetParamValues(const QZ::Variant* device, void* a, void* b);
std::int32_t VOMR_GetParamValue(const QZ::Variant* device, const QZ::Variant* descriptor, QZ::Variant* value);
std::int32_t VOMR_SetParamValue(const QZ::Variant* device, const QZ::Variant* descriptor, const QZ::Variant* value);
std::int32_t VOMR_SetParamValues(const QZ::Variant* device, void* a);
std::int32_t VOMR_DisconnectDevice(const QZ::Variant* device);
std::int32_t VOMR_IsDeviceConnected(const QZ::Variant* device);
std::int32_t VOMR_GetDeviceInfo(const QZ::Variant* device, unsigned char* info);
std::int32_t VOMR_ReleaseAll();

} // extern "C"

// The size of the device information record and the offset of its availability flag.
constexpr unsigned kDeviceInfoSize = 256;
constexpr unsigned kDeviceInfoAvailableOffset = 252;
