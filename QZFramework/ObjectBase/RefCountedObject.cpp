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
    , Releasing(0)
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
    // The test for "only the caller's reference is left besides contained ones" and the
    // decrement of every other release are one compare-and-swap, so that two outside holders
    // releasing at the same moment cannot both decide they are not the last one and leave the
    // object held by its contained references alone, never to be freed. Both counts come from
    // one load of one word: a registration on another thread is seen whole or not at all.
    std::uint64_t counts = RefCount.Load();
    std::int32_t newCount = 0;
    for (;;)
    {
        const std::int32_t refCount = CountedObjectCounts::References(counts);
        if (refCount == CountedObjectCounts::Contained(counts) + 1)
        {
            if (!RemoveContainedReferencesOnce(counts))
                continue; // not the last outside release any more: counts were loaded again
            newCount = RefCount.Decrement();
            break;
        }
        if (RefCount.CompareExchange(counts, counts - 1))
        {
            newCount = refCount - 1;
            break;
        }
    }
    if (newCount == 0)
        delete this;
    return newCount;
}

bool LRefCountedObject::RemoveContainedReferencesOnce(std::uint64_t& counts)
{
    std::int32_t notReleasing = 0;
    if (!Releasing.compare_exchange_strong(notReleasing, 1))
        return true; // a removal is running on this object (this is one of its releases) or ran before

    // A holder of a contained reference may have handed out a reference since the counts were
    // read (AddRefUnlessReleasing, before the flag was set): then this release is not the last
    // outside one, and the release of that reference will be. Claiming the flag before this second
    // look, as AddRefUnlessReleasing takes its reference before looking at the flag, lets one of
    // the two always see the other.
    counts = RefCount.Load();
    if (CountedObjectCounts::References(counts) != CountedObjectCounts::Contained(counts) + 1)
    {
        std::int32_t releasing = 1;
        Releasing.compare_exchange_strong(releasing, 0);
        return false;
    }

    if (ContainedRefCount.Get() > 0)
        RemoveContainedReferences();
    if (RefCount.Get() != 1)
    {
        gDebugTracer.TraceLine(1, kReleaseLeftReferencesFormat, TypeNameOf(typeid(*this)),
                               static_cast<unsigned>(RefCount.Get()), static_cast<unsigned>(ContainedRefCount.Get()));
        LogAssertion(kRefCountedObjectSourcePath, kReleaseLeftReferencesLine);
        // let a later release try again
        std::int32_t releasing = 1;
        Releasing.compare_exchange_strong(releasing, 0);
    }
    return true;
}

bool LRefCountedObject::AddRefUnlessReleasing()
{
    // The reference is taken before the flag is looked at (see RemoveContainedReferencesOnce).
    AddRef();
    if (Releasing.load() == 0)
        return true;
    Release();
    return false;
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
