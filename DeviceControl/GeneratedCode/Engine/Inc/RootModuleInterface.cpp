/*
 * These are the default operations of a parameter-model node. Each operation that the module does
 * not settle itself takes one step up through mUpstream, and an override higher up (such as the
 * root's) finally answers. At the top of a chain without such an override, the call logs an
 * assertion and returns a failure result or an empty Variant. Only a module without own parameters
 * that receives a non-special id throws.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

using namespace RootModuleInterfaceTexts;
using QZ::ParamDescriptor;
using QZ::Variant;

namespace {

[[noreturn]] void RootModuleInterfaceThrowAt(int line)
{
    QZ::ThrowLogicError(QZ::ExceptionText(QZ::kLogicErrorKind, RootModuleInterfaceTexts::kSourcePath, line));
}

} // namespace

// A new module is detached, with no upstream and first id 0, until Init runs.
LParameterizedModule::LParameterizedModule(std::uint32_t paramCount)
    : mUpstream(nullptr)
    , mParamCount(paramCount)
    , mFirstParamID(0)
    , mInstance(0)
{
}

LParameterizedModule::~LParameterizedModule() = default;

// Init only stores values; calling it again rebinds the module.
void LParameterizedModule::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)
{
    mUpstream = upstream;
    mFirstParamID = firstParamID;
    mInstance = instance;
}

// The base answers itself for any id, the way a leaf does.
QZ::RCPtr<LParameterizedModule> LParameterizedModule::FindModule(std::int32_t)
{
    return QZ::RCPtr<LParameterizedModule>(this);
}

QZ::ConstRCPtr<LParameterizedModule> LParameterizedModule::FindModule(std::int32_t id) const
{
    // The const overload routes through the non-const one, so an override of that one also serves
    // const callers.
    return const_cast<LParameterizedModule*>(this)->FindModule(id);
}

std::int32_t LParameterizedModule::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // Example: id -200 passes this check, while id 5 throws.
    if (mParamCount == 0 && !IsSpecialParamID(descriptor.mID))
        RootModuleInterfaceThrowAt(kLineSetNotSpecial);
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineSetNoUpstream);
        return -1;
    }
    // Set passes to the upstream's Forward, not its Set, so levels above do not repeat this check.
    return mUpstream->ForwardParamValue(descriptor, value);
}

Variant LParameterizedModule::GetParamValue(const ParamDescriptor& descriptor)
{
    if (mParamCount == 0 && !IsSpecialParamID(descriptor.mID))
        RootModuleInterfaceThrowAt(kLineGetNotSpecial);
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineGetNoUpstream);
        return Variant();
    }
    return mUpstream->QueryParamValue(descriptor);
}

std::int32_t LParameterizedModule::ForwardParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineForwardNoUpstream);
        return -1;
    }
    return mUpstream->ForwardParamValue(descriptor, value);
}

Variant LParameterizedModule::QueryParamValue(const ParamDescriptor& descriptor)
{
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineQueryNoUpstream);
        return Variant();
    }
    return mUpstream->QueryParamValue(descriptor);
}

// A module without own parameters has no initial values, so it asserts and answers empty.
Variant LParameterizedModule::GetInitialParamValue(std::int32_t)
{
    QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineInitialValue);
    return Variant();
}

void LParameterizedModule::OnDeviceConnected() {}

void LParameterizedModule::OnModuleTreeEvent() {}

std::uint32_t LParameterizedModule::GetParamElementCount(std::int32_t)
{
    // Because every id has one element, only index 0 passes the assertion in SetParamElementValue.
    return 1;
}

std::int32_t LParameterizedModule::SetParamElementValue(const ParamDescriptor& descriptor, std::uint32_t index, void* a,
    void* b)
{
    // A failed index check only asserts; the call still goes upstream.
    QZ_ASSERT(index < GetParamElementCount(descriptor.mID), RootModuleInterfaceTexts::kSourcePath,
        kLineElementIndex);
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineSetElementNoUpstream);
        return -1;
    }
    return mUpstream->ForwardParamElementValue(descriptor, index, a, b);
}

std::int32_t LParameterizedModule::ForwardParamElementValue(const ParamDescriptor& descriptor, std::uint32_t index,
    void* a, void* b)
{
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineForwardElementNoUpstream);
        return -1;
    }
    return mUpstream->ForwardParamElementValue(descriptor, index, a, b);
}

std::int32_t LParameterizedModule::SetParamValueCached(const ParamDescriptor& descriptor, const Variant& value)
{
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineSetCachedNoUpstream);
        // This call fails with kResultFailed, not -1 like the other write paths.
        return QZ::kResultFailed;
    }
    return mUpstream->SetParamValueCached(descriptor, value);
}

Variant LParameterizedModule::GetCachedParamValue(const ParamDescriptor& descriptor)
{
    if (mUpstream == nullptr) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineGetCachedNoUpstream);
        return Variant();
    }
    return mUpstream->GetCachedParamValue(descriptor);
}
