#include "QZFramework/ControlBase/MenuActivationParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {

namespace {
constexpr std::uint32_t kPoolStep = 4;

ReuseAllocator<LMenuActivationParam, kPoolStep>& Pool()
{
    return GetReusePool<LMenuActivationParam, kPoolStep, false>(); // message thread only
}
} // namespace

void* LMenuActivationParam::operator new(std::size_t size)
{
    return Pool().Allocate(size);
}

void LMenuActivationParam::operator delete(void* pointer)
{
    Pool().Free(pointer);
}

} // namespace QZ
