#pragma once
// What the pages of the board's own tests (MAC address, clock, super-capacitor, USB mux, USB-B)
// share: their children found by name with the "Null Pointer" error when one is missing, their
// results written through the main control and read back from the parameter model, skin texts
// filled literally, and the millisecond counter compared so that a wrap of the 32-bit counter (or
// an uptime past 2^31 ms) does not stop their polling. Free functions; message thread.

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cstdint>
#include <string>

namespace QZ {
namespace BoardPageSupport {

// The millisecond counter of the application object (0 without one).
std::uint32_t MillisecondCounter();
// Whether at least `interval` ms have passed from `since` to `now`, on the 32-bit counter: the
// difference is taken unsigned, so it stays right across the counter's wrap.
inline bool HasElapsed(std::uint32_t now, std::uint32_t since, std::uint32_t interval)
{
    return static_cast<std::uint32_t>(now - since) >= interval;
}

// Whether two arrays (anything with GetCount and GetAt) hold equal elements in the same order.
// Compares from the end: logs and addresses that differ tend to differ there first.
template <class A>
bool SameElements(const A& a, const A& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = a.GetCount(); i-- > 0;)
        if (!(a.GetAt(i) == b.GetAt(i)))
            return false;
    return true;
}

// The direct child of that name as a T; throws "Runtime Error : Null Pointer : <detail>" with the
// source and line when there is none or it is of another class.
template <class T>
RCPtr<T> RequireChild(LControl* parent, const char* name, const char* detail, const char* sourcePath, int line)
{
    RCPtr<T> child(dynamic_cast<T*>(parent != nullptr ? parent->FindChildByName(String(name)).Get() : nullptr));
    if (!child)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, std::string("Null Pointer : ") + detail, sourcePath, line).c_str());
    return child;
}

// For the panels that poll while shown on top of a request of their own: becoming visible takes
// an idle request, being hidden releases one; other changes do nothing.
void FollowVisibilityWithIdle(LControl& control, const LConditionsParam& conditions);

// The control's creation parameter with the text put literally in place of its "%s".
String FilledParam(const LControl& control, const char* param, const String& text);
// Sets the label's text to its "LABEL" skin text filled with `text`; nothing for an empty label.
void ShowInLabel(LControl* label, const String& text);

// Writes a test result (int8) at the id through the view's main control (its top-level control).
// False, after the assertion at the given line, when the tree has no main control.
bool WriteResult(LControl& view, std::int32_t id, std::int8_t result, const char* sourcePath, int line);
// The result at the id as the model holds it; 5 after the assertion at the given line when there
// is no root-module engine.
std::int32_t ReadResult(std::int32_t id, const char* sourcePath, int line);

} // namespace BoardPageSupport
} // namespace QZ
