/*
 * Value parameters hold a normalised and a mapped value. They are allocated from a shared reuse
 * pool through their own operator new and delete, which therefore must stay paired.
 */
#include "QZFramework/ControlBase/ValueParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {

namespace {
constexpr std::uint32_t kValueParamPoolStep = 4;

ReuseAllocator<LValueParam, kValueParamPoolStep>& ValueParamPool()
{
    return GetReusePool<LValueParam, kValueParamPoolStep, false>(); // message thread only
}
} // namespace

LValueParam::LValueParam(double normalizedValue, double mappedValue)
    : mNormalizedValue(normalizedValue)
    , mMappedValue(mappedValue)
{
}

String LValueParam::ToString() const
{
    return String::Format("ValueParam = %lf", mNormalizedValue);
}

void* LValueParam::operator new(std::size_t size)
{
    return ValueParamPool().Allocate(size);
}

void LValueParam::operator delete(void* pointer)
{
    ValueParamPool().Free(pointer);
}

} // namespace QZ
