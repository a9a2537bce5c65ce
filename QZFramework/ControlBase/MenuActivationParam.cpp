/*
 * Routes every allocation and release of menu activation parameters through one shared reuse pool
 * that grows four blocks at a time.
 */
#include "QZFramework/ControlBase/MenuActivationParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {

namespace {
constexpr std::uint32_t kMenuActivationParamPoolStep = 4;

ReuseAllocator<LMenuActivationParam, kMenuActivationParamPoolStep>& MenuActivationParamPool()
{
    // Both operator new and operator delete go through this accessor, so a block is freed to the
    // pool it came from.
    return GetReusePool<LMenuActivationParam, kMenuActivationParamPoolStep, false>(); // message thread only
}
} // namespace

void* LMenuActivationParam::operator new(std::size_t size)
{
    return MenuActivationParamPool().Allocate(size);
}

void LMenuActivationParam::operator delete(void* pointer)
{
    MenuActivationParamPool().Free(pointer);
}

} // namespace QZ
