#pragma once
// What the audio quality test's views share: the lookup of a required child, the main control of
// a view's tree and the parameter model's stored values. Message thread only.

#include "DeviceControlClient/Inc/ParamContainers.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <string>

namespace QZ {
class LMainControl;

namespace AQT2 {

// The direct child of that name as a T; empty when it is missing or of another class.
template <class T>
RCPtr<T> FindChildAs(const LControl& parent, const char* name)
{
    return RCPtr<T>(dynamic_cast<T*>(parent.FindChildByName(String(name)).Get()));
}

// The same, required: a missing child (or one of another class) throws the "Runtime Error"
// "Null Pointer : <prefix><name>" at the source path and line given.
template <class T>
RCPtr<T> RequireChild(const LControl& parent, const char* name, const char* prefix, const char* sourcePath, int line)
{
    RCPtr<T> child = FindChildAs<T>(parent, name);
    if (!child)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, std::string("Null Pointer : ") + prefix + name, sourcePath, line).c_str());
    return child;
}

// The detail prefix of most views' missing-child exceptions.
constexpr const char* kCannotFindChild = "Cannot find child ";

// The main control at the top of the view's tree; null when the top-level control is none.
LMainControl* MainControlOf(LControl& view);
// The value the parameter model stores at the descriptor; false without a root-module engine.
bool ReadStoredValue(const ParamDescriptor& descriptor, Variant& value);
// A subtest's stored state, [double value, 8-bit result]: true with both when the value is a
// packed array of exactly two numbers.
bool ReadSubtestState(const Variant& value, double& measured, std::uint32_t& result);
// The packed subtest state [double value, 8-bit result].
Variant SubtestState(double measured, std::int8_t result);

} // namespace AQT2
} // namespace QZ
