#pragma once
// A counted holder of one heap-allocated value, zero-initialised at construction, for payloads
// and shared state that must outlive their maker (a flag, a count, a shared stream handle).
// Users read and write the value through mValue; destruction frees the value (a held stream
// handle is not closed).

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <memory>

namespace QZ {

template <class T>
class LHolder : public virtual LRefCountedObject
{
public:
    LHolder()
        : mValue(new T())
    {
    }
    // One holder owns its value; a copy would free it twice.
    LHolder(const LHolder&) = delete;
    LHolder& operator=(const LHolder&) = delete;

    std::unique_ptr<T> mValue;
};

} // namespace QZ
