#pragma once
// LParameterizedModule: the base of every node of the device-control parameter model (the root,
// the device, the test groups, one module per test) and of every view bound to one. A module owns
// a contiguous run of global parameter ids starting at its first id, knows its upstream (parent)
// module, and passes writes and reads of parameter values up the chain to the root, which keeps
// the value cache and talks to the device. The question which module owns an id travels down
// (FindModule). Values live only in the root's cache.
//
// Ids: 0 and above are parameters; -256 .. -129 are module-level special ids, which go straight to
// the device and are the only ids a module without own parameters accepts; the other negative ids
// are device-level ids that only the root handles.
//
// The defaults here are what a module gets when it does not override an operation. Failures are
// assertions naming this header (execution goes on with the result given); programming errors
// throw a "Logic Error" without detail naming this header and a line.
//
// No lock: the tree is built on one thread before it is shared; the root serialises its traffic.

#include "DeviceControlClient/Inc/ParamContainers.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

namespace RootModuleInterfaceTexts {
constexpr const char* kSourcePath = "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface";
constexpr int kLineSetNotSpecial = 102;       // SetParamValue: no own parameters and not a special id (throws)
constexpr int kLineSetNoUpstream = 108;
constexpr int kLineGetNotSpecial = 116;       // GetParamValue: the same (throws)
constexpr int kLineGetNoUpstream = 122;
constexpr int kLineForwardNoUpstream = 132;
constexpr int kLineQueryNoUpstream = 142;
constexpr int kLineInitialValue = 148;        // GetInitialParamValue of a module without own parameters
constexpr int kLineElementIndex = 167;
constexpr int kLineSetElementNoUpstream = 168;
constexpr int kLineForwardElementNoUpstream = 176;
constexpr int kLineSetCachedNoUpstream = 188;
constexpr int kLineGetCachedNoUpstream = 198;
} // namespace RootModuleInterfaceTexts

// Whether id is a module-level special id (-256 .. -129).
inline bool IsSpecialParamID(std::int32_t id)
{
    return static_cast<std::uint32_t>(id) + 256u <= 127u;
}

class LParameterizedModule : public virtual QZ::LRefCountedObject
{
public:
    // Stores the upstream module, the first id and the instance number; nothing else.
    virtual void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance);
    // The module that owns id in this subtree: the base answers itself.
    virtual QZ::RCPtr<LParameterizedModule> FindModule(std::int32_t id);
    virtual QZ::ConstRCPtr<LParameterizedModule> FindModule(std::int32_t id) const;
    // Hands the write to the upstream's ForwardParamValue: the root's cache result, -1 without an
    // upstream. Throws for an id that is not special in a module without own parameters.
    virtual std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice);
    virtual QZ::Variant GetParamValue(const QZ::ParamDescriptor& descriptor);
    // One step up towards the root (which stores or reads its cache).
    virtual std::int32_t ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    virtual QZ::Variant QueryParamValue(const QZ::ParamDescriptor& descriptor);
    // The value the cache starts with for an own parameter.
    virtual QZ::Variant GetInitialParamValue(std::int32_t id);
    // Tree-wide hooks: a module with children passes them on, a leaf does nothing.
    virtual void OnDeviceConnected();
    virtual void OnModuleTreeEvent();
    // 1 for every id.
    virtual std::uint32_t GetParamElementCount(std::int32_t id);
    // Pass their arguments up; the chain ends in an assertion at the top (-1).
    virtual std::int32_t SetParamElementValue(const QZ::ParamDescriptor& descriptor, std::uint32_t index, void* a, void* b);
    virtual std::int32_t ForwardParamElementValue(const QZ::ParamDescriptor& descriptor, std::uint32_t index, void* a,
        void* b);
    // The root's cache, reached from any module.
    virtual std::int32_t SetParamValueCached(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    virtual QZ::Variant GetCachedParamValue(const QZ::ParamDescriptor& descriptor);
    ~LParameterizedModule() override;

    LParameterizedModule* GetUpstream() const { return mUpstream; }
    std::uint32_t GetParamCount() const { return mParamCount; }
    std::int32_t GetFirstParamID() const { return mFirstParamID; }
    std::int32_t GetInstance() const { return mInstance; }

protected:
    explicit LParameterizedModule(std::uint32_t paramCount = 0);

    // Not counted: the parent owns its children, never the other way round.
    LParameterizedModule* mUpstream;
    std::uint32_t mParamCount;
    std::int32_t mFirstParamID;
    std::int32_t mInstance;
};
