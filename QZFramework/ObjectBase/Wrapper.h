#pragma once
// Makes a plain value type shareable: the wrapper is a T that counted pointers can hold
// (notification payloads, parameter value sets, an audio ring buffer). Receivers find the value
// by a down-cast of a counted pointer to the wrapper type.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <utility>

namespace QZ {

template <class T, class Base = LRefCountedObject>
class LWrapper : public T, public virtual Base
{
public:
    LWrapper() = default;
    explicit LWrapper(const T& value)
        : T(value)
    {
    }
    explicit LWrapper(T&& value)
        : T(std::move(value))
    {
    }
};

} // namespace QZ
