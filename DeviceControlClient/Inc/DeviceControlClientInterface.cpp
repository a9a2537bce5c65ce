/*
 * Loads the device-control client library by absolute path, looks up each of its entry points and
 * forwards every public call to the matching function pointer. Each forwarding method checks both
 * the library handle and its own pointer, and returns -1 when either is missing. The program
 * folder lives in one process-wide slot guarded by a mutex. LibraryPath reads that folder only
 * inside the constructor, so SetProgramFolder must run before a library object is created to
 * change where it loads from. The destructor calls the library's release function first and only
 * then unloads the library.
 */
#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"

#include "QZFramework/ObjectBase/DebugTracer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace QZ {

namespace {

// The result of every forwarding call when the library did not load or its entry point was not
// found; IsDeviceConnected answers 0 instead.
constexpr std::int32_t kDeviceControlClientInterfaceMissing = -1;

// One slot for the whole process; the mutex lets GetProgramFolder and SetProgramFolder be called
// from different threads.
struct ProgramFolderSlot
{
    std::mutex lock;
    std::string folder; // empty: the executable's own folder
};

// The function-local static is initialised once, even when the first calls come from several
// threads at the same time.
ProgramFolderSlot& GetProgramFolderSlot()
{
    static ProgramFolderSlot* slot = new ProgramFolderSlot(); // never destroyed: used during exit
    return *slot;
}

std::string ExecutableFolder()
{
    char buffer[4096];
    // readlink writes no terminating null, so the string is built from the returned length; a
    // failure (-1) or an empty result gives an empty folder.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // For /opt/app/bin/tool this keeps /opt/app/bin; a path with no slash gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The library's absolute path: the default file or a relative path inside the program's folder.
std::string LibraryPath(const char* path)
{
    // A null or empty path selects the default file name.
    const std::string name = path != nullptr && path[0] != '\0' ? path : DeviceControlClientInterface::kDefaultLibraryName;
    // An absolute name is used unchanged; a relative one such as lib/x.so becomes folder +
    // "/lib/x.so", or "/lib/x.so" when the folder comes back empty.
    if (name[0] == '/')
        return name;
    return DeviceControlClientInterface::GetProgramFolder() + "/" + name;
}

template <typename F>
F Resolve(void* library, const char* name)
{
    // dlsym yields null for an absent symbol, and every forwarding method tests for that before
    // calling.
    return reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

// A non-empty override wins; otherwise the executable's folder is read again on every call, after
// the lock is released, since that read touches no shared state.
std::string DeviceControlClientInterface::GetProgramFolder()
{
    {
        ProgramFolderSlot& slot = GetProgramFolderSlot();
        std::lock_guard<std::mutex> guard(slot.lock);
        if (!slot.folder.empty())
            return slot.folder;
    }
    return ExecutableFolder();
}

// Affects only libraries constructed afterwards, because the constructor builds the path once and
// keeps it.
void DeviceControlClientInterface::SetProgramFolder(const std::string& folder)
{
    ProgramFolderSlot& slot = GetProgramFolderSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.folder = folder;
}

// Every entry point starts null, so a failed load leaves every operation on its missing-library
// answer.
DeviceControlClientInterface::DeviceControlClientInterface(const char* path)
    : mLibrary(nullptr)
    , mFindDevices(nullptr)
    , mFindRemoteDevices(nullptr)
    , mConnectDevice(nullptr)
    , mRequestParamRanges(nullptr)
    , mRequestParamValues(nullptr)
    , mGetParamRanges(nullptr)
    , mGetParamValues(nullptr)
    , mGetParamValue(nullptr)
    , mSetParamValue(nullptr)
    , mSetParamValues(nullptr)
    , mDisconnectDevice(nullptr)
    , mIsDeviceConnected(nullptr)
    , mGetDeviceInfo(nullptr)
    , mReleaseAll(nullptr)
    , mPath(LibraryPath(path))
{
    gDebugTracer.TraceLine(-1, "DeviceControlClientInterface::DeviceControlClientInterface loading %s", mPath.c_str());
    // RTLD_NOW resolves all of the library's own undefined symbols at load, so a missing
    // dependency fails here and not at the first call; RTLD_LOCAL keeps its symbols out of the
    // global namespace.
    mLibrary = dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mLibrary == nullptr) {
        // dlerror may return null, which is traced as an empty reason.
        const char* reason = dlerror();
        gDebugTracer.TraceLine(-1, "DeviceControlClientInterface::DeviceControlClientInterface not loaded: %s",
            reason != nullptr ? reason : "");
        return;
    }
    // Each entry point is looked up on its own; one that is missing disables only its own
    // operation.
    mFindDevices = Resolve<VOMR_FindDevicesFn>(mLibrary, "VOMR_FindDevices");
    mFindRemoteDevices = Resolve<VOMR_FindRemoteDevicesFn>(mLibrary, "VOMR_FindRemoteDevices");
    mConnectDevice = Resolve<VOMR_ConnectDeviceFn>(mLibrary, "VOMR_ConnectDevice");
    mRequestParamRanges = Resolve<VOMR_RequestParamRangesFn>(mLibrary, "VOMR_RequestParamRanges");
    mRequestParamValues = Resolve<VOMR_RequestParamValuesFn>(mLibrary, "VOMR_RequestParamValues");
    mGetParamRanges = Resolve<VOMR_GetParamRangesFn>(mLibrary, "VOMR_GetParamRanges");
    mGetParamValues = Resolve<VOMR_GetParamValuesFn>(mLibrary, "VOMR_GetParamValues");
    mGetParamValue = Resolve<VOMR_GetParamValueFn>(mLibrary, "VOMR_GetParamValue");
    mSetParamValue = Resolve<VOMR_SetParamValueFn>(mLibrary, "VOMR_SetParamValue");
    mSetParamValues = Resolve<VOMR_SetParamValuesFn>(mLibrary, "VOMR_SetParamValues");
    mDisconnectDevice = Resolve<VOMR_DisconnectDeviceFn>(mLibrary, "VOMR_DisconnectDevice");
    mIsDeviceConnected = Resolve<VOMR_IsDeviceConnectedFn>(mLibrary, "VOMR_IsDeviceConnected");
    mGetDeviceInfo = Resolve<VOMR_GetDeviceInfoFn>(mLibrary, "VOMR_GetDeviceInfo");
    mReleaseAll = Resolve<VOMR_ReleaseAllFn>(mLibrary, "VOMR_ReleaseAll");
}

DeviceControlClientInterface::~DeviceControlClientInterface()
{
    if (mLibrary == nullptr)
        return;
    // ReleaseAll must run before dlclose, because after unloading the function pointers no longer
    // point at valid code.
    if (mReleaseAll != nullptr)
        mReleaseAll();
    dlclose(mLibrary);
}

std::int32_t DeviceControlClientInterface::FindDevices(void* a, void* b, void* c)
{
    return mLibrary != nullptr && mFindDevices != nullptr ? mFindDevices(a, b, c)
                                                          : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::FindRemoteDevices(const GUID* guids, std::uint32_t count, Variant* devices,
    std::uint32_t flag)
{
    if (mLibrary == nullptr || mFindRemoteDevices == nullptr)
        return kDeviceControlClientInterfaceMissing;
    // Only the low byte of the flag reaches the library: 0x1FF is passed as 0xFF.
    return mFindRemoteDevices(guids, count, devices, static_cast<std::uint8_t>(flag & 0xFFu));
}

std::int32_t DeviceControlClientInterface::ConnectDevice(const Variant& device, VOMR_ParamValuesCallback callback,
    void* context)
{
    return mLibrary != nullptr && mConnectDevice != nullptr ? mConnectDevice(&device, callback, context)
                                                            : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::RequestParamRanges(const Variant& device, const ParamRanges& ranges)
{
    return mLibrary != nullptr && mRequestParamRanges != nullptr ? mRequestParamRanges(&device, &ranges)
                                                                 : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::RequestParamValues(const Variant& device, const ParamDescriptors& descriptors)
{
    return mLibrary != nullptr && mRequestParamValues != nullptr ? mRequestParamValues(&device, &descriptors)
                                                                 : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::RequestParamValue(const Variant& device, const ParamDescriptor* descriptor)
{
    if (mLibrary == nullptr || mRequestParamValues == nullptr)
        return kDeviceControlClientInterfaceMissing;
    // A null descriptor gives a list with count 0, so the library still receives a request, just
    // an empty one.
    const ParamDescriptors list(descriptor, descriptor != nullptr ? 1u : 0u);
    return mRequestParamValues(&device, &list);
}

std::int32_t DeviceControlClientInterface::GetParamRanges(const Variant& device, void* a, void* b)
{
    return mLibrary != nullptr && mGetParamRanges != nullptr ? mGetParamRanges(&device, a, b)
                                                             : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::GetParamValues(const Variant& device, void* a, void* b)
{
    return mLibrary != nullptr && mGetParamValues != nullptr ? mGetParamValues(&device, a, b)
                                                             : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::GetParamValue(const Variant& device, const ParamDescriptor& descriptor,
    Variant& value)
{
    if (mLibrary == nullptr || mGetParamValue == nullptr)
        return kDeviceControlClientInterfaceMissing;
    // The library takes the descriptor in its packed form; the packed Variant stays alive until
    // the call returns.
    const Variant packed = descriptor.ToPacked();
    return mGetParamValue(&device, &packed, &value);
}

std::int32_t DeviceControlClientInterface::SetParamValue(const Variant& device, const ParamDescriptor& descriptor,
    const Variant& value)
{
    if (mLibrary == nullptr || mSetParamValue == nullptr)
        return kDeviceControlClientInterfaceMissing;
    const Variant packed = descriptor.ToPacked();
    return mSetParamValue(&device, &packed, &value);
}

std::int32_t DeviceControlClientInterface::SetParamValues(const Variant& device, void* a)
{
    return mLibrary != nullptr && mSetParamValues != nullptr ? mSetParamValues(&device, a)
                                                             : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::IsDeviceConnected(const Variant& device)
{
    // Without the library, or without this entry point, the device counts as not connected rather
    // than giving -1.
    if (mLibrary == nullptr || mIsDeviceConnected == nullptr)
        return 0;
    // The library answers 0 for a connected device; that becomes 1, and any other answer becomes
    // 0.
    return mIsDeviceConnected(&device) == 0 ? 1 : 0;
}

std::int32_t DeviceControlClientInterface::DisconnectDevice(const Variant& device)
{
    return mLibrary != nullptr && mDisconnectDevice != nullptr ? mDisconnectDevice(&device)
                                                               : kDeviceControlClientInterfaceMissing;
}

std::int32_t DeviceControlClientInterface::GetDeviceInfo(const Variant& device, unsigned char* info)
{
    return mLibrary != nullptr && mGetDeviceInfo != nullptr ? mGetDeviceInfo(&device, info)
                                                            : kDeviceControlClientInterfaceMissing;
}

} // namespace QZ
