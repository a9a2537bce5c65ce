#pragma once
// An empty base that forbids copying and assignment of the classes that derive from it (objects
// that own a device, a file or a thread and must exist once).

namespace QZ {

class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

} // namespace QZ
