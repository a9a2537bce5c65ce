#include "QZFramework/ObjectBase/RefCountedObject.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <string>

namespace QZ {
namespace {

const char kInvalidAssignmentDetail[] = "Invalid Assignment of RefCountedObject";
const char kUndoDetail[] = "Undo() not implemented for RefCountedObject";
const char kCreateCopyDetail[] = "CreateCopy() not implemented for RefCountedObject";
const char kReleaseLeftReferencesFormat[] =
    "%s RefCount == %u after RemoveContainedReferences (ContainedRefCount == %u)";
const char kRemovalLeftReferencesFormat[] =
    "%s RefCount == %u in RemoveContainedReferences (ContainedRefCount == %u)";
const char kDefaultTextPrefix[] = "LRefCountedObject::ToString() not overridden. Returning TypeName: ";

} // namespace

LRefCountedObject::LRefCountedObject() noexcept
    : ContainedRefCount(RefCount)
    , Releasing(RefCount)
    , Shareable(true)
{
}

LRefCountedObject::LRefCountedObject(const LRefCountedObject&) noexcept
    : LRefCountedObject()
{
}

LRefCountedObject& LRefCountedObject::operator=(const LRefCountedObject&)
{
    ThrowDomainError(ExceptionText(kDomainErrorKind, kInvalidAssignmentDetail, kRefCountedObjectSourcePath,
                                   kInvalidAssignmentLine)
                         .c_str());
}

LRefCountedObject::~LRefCountedObject() = default;

StringT<char, unsigned short> LRefCountedObject::ToString() const
{
    const std::string text = std::string(kDefaultTextPrefix) + TypeNameOf(typeid(*this));
    return StringT<char, unsigned short>(text.c_str());
}

void LRefCountedObject::Undo()
{
    ThrowLogicError(ExceptionText(kLogicErrorKind, kUndoDetail, kRefCountedObjectSourcePath, kUndoLine));
}

std::int32_t LRefCountedObject::AddRef()
{
    return RefCount.Increment();
}

std::int32_t LRefCountedObject::Release()
{
    // The test for "only the caller's reference is left besides contained ones", the claim of the
    // removal and the decrement of every other release are each one compare-and-swap of the one
    // word that holds both counts and the releasing flag: two outside holders releasing at the
    // same moment cannot both decide they are not the last one and leave the object held by its
    // contained references alone; a registration on another thread is seen whole or not at all;
    // and a reference handed on from a registration (AddRefUnlessReleasing) is either counted
    // before the claim, which then fails and finds this release not the last any more, or refused.
    std::uint64_t counts = RefCount.Load();
    std::int32_t newCount = 0;
    for (;;)
    {
        if (CountedObjectCounts::IsLastOutside(counts))
        {
            if (!RefCount.CompareExchange(counts, counts | CountedObjectCounts::kReleasingBit))
                continue; // the counts changed: counts holds them anew
            RemoveContainedReferencesOnce();
            newCount = RefCount.Decrement();
            break;
        }
        // Not the last outside release, or a removal is running on this object (this is one of
        // its releases) or ran before: only the decrement.
        if (RefCount.CompareExchange(counts, counts - 1))
        {
            newCount = CountedObjectCounts::References(counts) - 1;
            break;
        }
    }
    if (newCount == 0)
        delete this;
    return newCount;
}

void LRefCountedObject::RemoveContainedReferencesOnce()
{
    if (ContainedRefCount.Get() > 0)
        RemoveContainedReferences();
    if (RefCount.Get() != 1)
    {
        gDebugTracer.TraceLine(1, kReleaseLeftReferencesFormat, TypeNameOf(typeid(*this)),
                               static_cast<unsigned>(RefCount.Get()), static_cast<unsigned>(ContainedRefCount.Get()));
        LogAssertion(kRefCountedObjectSourcePath, kReleaseLeftReferencesLine);
        // let a later release try again
        RefCount.SetReleasing(false);
    }
}

bool LRefCountedObject::AddRefUnlessReleasing()
{
    // The reference is counted only in a word without the flag: once the last outside release
    // has set it, nothing is taken, so there is nothing to give back (under whatever lock the
    // caller holds).
    std::uint64_t counts = RefCount.Load();
    for (;;)
    {
        if (CountedObjectCounts::IsReleasing(counts))
            return false;
        if (RefCount.CompareExchange(counts, counts + 1))
            return true;
    }
}

bool LRefCountedObject::ReleaseUnlessLast()
{
    std::uint64_t counts = RefCount.Load();
    for (;;)
    {
        if (CountedObjectCounts::IsLastOutside(counts) || CountedObjectCounts::References(counts) <= 1)
            return false;
        if (RefCount.CompareExchange(counts, counts - 1))
            return true;
    }
}

QZRESULT LRefCountedObject::RemoveContainedReferences()
{
    // Both counts from one load, so that the trace shows the counts the test saw.
    const std::uint64_t counts = RefCount.Load();
    const std::int32_t refCount = CountedObjectCounts::References(counts);
    const std::int32_t contained = CountedObjectCounts::Contained(counts);
    if (contained == 0 && refCount == 1)
        return kResultOk;
    gDebugTracer.TraceLine(1, kRemovalLeftReferencesFormat, TypeNameOf(typeid(*this)),
        static_cast<unsigned>(refCount), static_cast<unsigned>(contained));
    LogAssertion(kRefCountedObjectSourcePath, kRemoveContainedReferencesLine);
    return kResultFailed;
}

RCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    ThrowLogicError(ExceptionText(kLogicErrorKind, kCreateCopyDetail, kRefCountedObjectSourcePath, kCreateCopyLine));
}

void LRefCountedObject::SetExclusive(bool exclusive)
{
    if (exclusive)
    {
        if (RefCount.Get() > 1)
            ThrowRuntimeError(
                ExceptionText(kRuntimeErrorKind, kRefCountedObjectSourcePath, kSetExclusiveSharedLine).c_str());
        Shareable.store(false);
    }
    else
    {
        Shareable.store(true);
    }
}

void ThrowFailedCountedDownCast(const std::type_info& targetType)
{
    ThrowLogicError(ExceptionText(kLogicErrorKind, TypeNameOf(targetType), kRefCountedObjectSourcePath,
                                  LRefCountedObject::kFailedDownCastLine));
}

} // namespace QZ
