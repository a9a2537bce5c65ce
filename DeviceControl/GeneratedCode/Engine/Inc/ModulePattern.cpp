/*
 * Generated modules share their behaviour through these functions, and each one differs only in
 * the spec data and child getter it passes in. Ids are turned into unsigned offsets from a
 * module's first id, so one comparison rejects ids on both sides of a run. InitChildren gives each
 * child its first id from the parent's, so Init must store the parent's fields before it runs.
 * CheckFirstParamID climbs the upstream links that Init set. Own-parameter writes and reads end in
 * the base class calls, which pass them upstream towards the root.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/ModulePattern.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

namespace {

constexpr const char* kInvalidFirstParamID = "Invalid FirstParamID";

// Throws a logic error naming the module's file and line and never returns, so code after a range
// check can rely on the offset being inside the run.
[[noreturn]] void ModulePatternThrowAt(const char* sourcePath, int line)
{
    QZ::ThrowLogicError(QZ::ExceptionText(QZ::kLogicErrorKind, sourcePath, line));
}

// The offset of id inside the module's run, as an unsigned number (ids below the first id wrap
// to large offsets and so count as outside).
std::uint32_t OffsetOf(const LParameterizedModule& self, std::int32_t id)
{
    // Example: first id 10 and id 12 give 2; id 9 gives 0xFFFFFFFF, which fails every count check.
    return static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(self.GetFirstParamID());
}

} // namespace

std::int32_t LModuleHooks::MapSpecialParamValue(const ParamDescriptor&, const Variant& value,
    ParamDescriptor& outDescriptor, Variant&)
{
    unsigned size = 0;
    value.GetData(size);
    // One below the first id wraps to offset 0xFFFFFFFF, so this descriptor can never name an own
    // parameter.
    outDescriptor.mID = mModule->GetFirstParamID() - 1;
    outDescriptor.mSubKey.Clear();
    // A negative answer makes SetOwnParamValue return before it writes anything locally.
    return -1;
}

namespace ModulePattern {

// A single child gets the first id plus its offset and instance 0. An element of a repeated child
// gets the first id plus offset plus element times span, with its index as instance. Example:
// first 100, offset 5, span 3, element 2 gives first id 111 and instance 2. Absent children are
// skipped.
void InitChildren(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child)
{
    const std::int32_t first = self.GetFirstParamID();
    for (std::uint32_t c = 0; c < spec.childCount; ++c) {
        const ChildSpec& entry = spec.children[c];
        if (entry.elements == 0) {
            RCPtr<LParameterizedModule> module = child(self, c, 0);
            if (module)
                module->Init(&self, first + static_cast<std::int32_t>(entry.offset), 0);
            continue;
        }
        for (std::uint32_t i = 0; i < entry.elements; ++i) {
            RCPtr<LParameterizedModule> module = child(self, c, i);
            if (module)
                module->Init(&self, first + static_cast<std::int32_t>(entry.offset + i * entry.span),
                    static_cast<std::int32_t>(i));
        }
    }
}

RCPtr<LParameterizedModule> FindModule(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child,
    std::int32_t id)
{
    const std::uint32_t offset = OffsetOf(self, id);
    // An id outside the whole subtree asserts and returns an empty pointer rather than throwing.
    if (offset > spec.idCount - 1) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, spec.findModuleLine);
        return RCPtr<LParameterizedModule>::Null;
    }
    // Own parameters sit at the start of the run, before any child's range.
    if (offset < spec.ownParams)
        return RCPtr<LParameterizedModule>(&self);
    for (std::uint32_t c = 0; c < spec.childCount; ++c) {
        const ChildSpec& entry = spec.children[c];
        const std::uint32_t elements = entry.elements == 0 ? 1 : entry.elements;
        // Example: offset 5, 4 elements and span 3 cover offsets 5 to 16; offset 11 selects
        // element (11 - 5) / 3 = 2.
        if (offset < entry.offset || offset - entry.offset >= elements * entry.span)
            continue;
        RCPtr<LParameterizedModule> module = child(self, c, (offset - entry.offset) / entry.span);
        // The child receives the original id and resolves it inside its own subtree, so the lookup
        // recurses down the tree.
        return module ? module->FindModule(id) : RCPtr<LParameterizedModule>::Null;
    }
    // Offsets between or after the children's ranges belong to no module.
    return RCPtr<LParameterizedModule>::Null;
}

void ForEachChild(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child,
    void (LParameterizedModule::*hook)())
{
    for (std::uint32_t c = 0; c < spec.childCount; ++c) {
        // A single child (elements 0) is visited as element 0.
        const std::uint32_t elements = spec.children[c].elements == 0 ? 1 : spec.children[c].elements;
        for (std::uint32_t i = 0; i < elements; ++i) {
            RCPtr<LParameterizedModule> module = child(self, c, i);
            if (module)
                (module.Get()->*hook)();
        }
    }
}

LParameterizedModule& FindTop(LParameterizedModule& self)
{
    LParameterizedModule* top = &self;
    while (top->GetUpstream() != nullptr)
        top = top->GetUpstream();
    return *top;
}

void CheckFirstParamID(LParameterizedModule& self, const ModuleSpec& spec)
{
    const RCPtr<LParameterizedModule> top(&FindTop(self));
    // The distance is measured from the top's first id. Example: top first 0, self first 40 and
    // offsets {40, 60} pass.
    const std::uint32_t distance = OffsetOf(*top, self.GetFirstParamID());
    for (std::uint32_t i = 0; i < spec.offsetCount; ++i)
        if (spec.offsets[i] == distance)
            return;
    QZ::ThrowLogicError(QZ::ExceptionText(QZ::kLogicErrorKind, kInvalidFirstParamID, spec.sourcePath, spec.lines.init));
}

std::int32_t SetOwnParamValue(LParameterizedModule& self, const ModuleSpec& spec, LModuleHooks& hooks,
    const ParamDescriptor& descriptor, const Variant& value, bool fromDevice)
{
    ParamDescriptor local;
    Variant localValue;
    const std::int32_t id = descriptor.mID;
    // Negative ids are accepted only when they are module-level special ids; any other negative id
    // asserts and answers -1.
    if (id < 0) {
        if (!IsSpecialParamID(id)) {
            QZ::LogAssertion(spec.sourcePath, spec.lines.setNotSpecial);
            return -1;
        }
        std::int32_t written = 0;
        // A value that came from the device is not written back to it.
        if (!fromDevice) {
            const RCPtr<LParameterizedModule> top(&FindTop(self));
            // Only a top that implements IModuleTreeTop writes to the device; with any other top,
            // written stays 0.
            if (auto* writer = dynamic_cast<IModuleTreeTop*>(top.Get())) {
                written = writer->WriteSpecialParamValue(descriptor, value);
                QZ_ASSERT(written >= 0, spec.sourcePath, spec.lines.setDeviceWrite);
            }
        }
        // A failed device write is reported as failed, not as handled.
        if (hooks.MapSpecialParamValue(descriptor, value, local, localValue) < 0)
            return written < 0 ? written : 1;
    } else {
        // A non-negative id outside the own run asserts and answers -1 instead of throwing.
        if (OffsetOf(self, id) >= spec.paramCount) {
            QZ::LogAssertion(spec.sourcePath, spec.lines.setOutOfRange);
            return -1;
        }
        local = descriptor;
        localValue = value;
    }
    // This check also covers a descriptor produced by the mapping hook.
    if (OffsetOf(self, local.mID) >= spec.paramCount)
        ModulePatternThrowAt(spec.sourcePath, spec.lines.setDefault);
    // The qualified call skips overrides; the base hands the value upstream, and fromDevice is not
    // passed on.
    return self.LParameterizedModule::SetParamValue(local, localValue, false);
}

Variant GetOwnParamValue(LParameterizedModule& self, const ModuleSpec& spec, const ParamDescriptor& descriptor)
{
    if (OffsetOf(self, descriptor.mID) >= spec.paramCount)
        ModulePatternThrowAt(spec.sourcePath, spec.lines.getDefault);
    // The qualified base call queries the upstream chain for the cached value.
    return self.LParameterizedModule::GetParamValue(descriptor);
}

Variant GetOwnInitialParamValue(LParameterizedModule& self, const ModuleSpec& spec, std::int32_t id)
{
    const std::uint32_t offset = OffsetOf(self, id);
    if (offset >= spec.paramCount)
        ModulePatternThrowAt(spec.sourcePath, spec.lines.initialDefault);
    // The initial value is looked up by offset, not by id; a null function gives an empty Variant.
    return spec.initialValue != nullptr ? spec.initialValue(offset) : Variant();
}

std::int32_t Forward(LParameterizedModule& self, const ParamDescriptor& descriptor, const Variant& value)
{
    // Without an upstream, the base call asserts and answers -1. Otherwise a counted reference
    // keeps the upstream alive during the call.
    if (self.GetUpstream() == nullptr)
        return self.LParameterizedModule::ForwardParamValue(descriptor, value);
    const RCPtr<LParameterizedModule> upstream(self.GetUpstream());
    return upstream->ForwardParamValue(descriptor, value);
}

Variant Query(LParameterizedModule& self, const ParamDescriptor& descriptor)
{
    // Without an upstream, the base call asserts and answers an empty Variant.
    if (self.GetUpstream() == nullptr)
        return self.LParameterizedModule::QueryParamValue(descriptor);
    const RCPtr<LParameterizedModule> upstream(self.GetUpstream());
    return upstream->QueryParamValue(descriptor);
}

// The offset is ignored, so every parameter gets a one-element array holding an empty string.
Variant OneEmptyTextList(std::uint32_t)
{
    Variant text;
    text.SetString("");
    Variant list;
    list.SetArray(&text, 1);
    return list;
}

} // namespace ModulePattern
