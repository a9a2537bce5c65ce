#pragma once
// The base of every shared object, and the counted pointers through which shared objects are held.
//
// An LRefCountedObject carries an intrusive, atomic reference count and a second count of the
// references that its own members and registrations hold back to it ("contained" references).
// When only contained references are left besides the caller's, Release asks the object to drop
// them (RemoveContainedReferences), so that an object and the objects it registered with do not
// keep each other alive. Objects are created with new and handed to a counted pointer at once;
// when the count reaches 0 the object deletes itself. AddRef and Release may run on any thread.
//
// Most classes inherit LRefCountedObject virtually, so that a class combining several counted
// interfaces has one count.

#include "QZFramework/ObjectBase/AtomicCounter.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/ObjectBase/Undoable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace QZ {

template <class T, class P = T*>
class ConstRCPtr;
template <class T, class P = T*>
class RCPtr;

// The two counts of a counted object and its releasing flag in one atomic 64-bit word: every
// counted reference in the low half, the contained ones among them in the next 31 bits, and the
// flag in the top bit. Release reads both counts in one load, so a registration on another thread
// (a reference and a contained one more) can never be seen half done; and the last outside release
// sets the flag in the same compare-and-swap that finds itself the last one, so a reference handed
// on from a registration (AddRefUnlessReleasing) is either counted before that test or never
// taken.
// Every operation is sequentially consistent; any thread may call any of them.
class CountedObjectCounts
{
public:
    static constexpr std::uint64_t kReleasingBit = std::uint64_t(1) << 63;

    CountedObjectCounts() noexcept
        : mWord(0)
    {
    }
    CountedObjectCounts(const CountedObjectCounts&) = delete;
    CountedObjectCounts& operator=(const CountedObjectCounts&) = delete;

    // The reference count.
    std::int32_t Get() const noexcept { return References(mWord.load(std::memory_order_seq_cst)); }
    // Both return the new reference count.
    std::int32_t Increment() noexcept { return References(mWord.fetch_add(1, std::memory_order_seq_cst) + 1); }
    std::int32_t Decrement() noexcept { return References(mWord.fetch_sub(1, std::memory_order_seq_cst) - 1); }
    // Stores the reference count (the contained count and the flag stay) and returns the one it
    // replaced.
    std::int32_t Set(std::int32_t references) noexcept
    {
        return References(Change([references](std::uint64_t word) {
            return (word & ~kReferenceMask) | static_cast<std::uint32_t>(references);
        }));
    }
    // Stores the contained count (the reference count and the flag stay) and returns the one it
    // replaced.
    std::int32_t SetContained(std::int32_t contained) noexcept
    {
        return Contained(Change([contained](std::uint64_t word) { return WithContained(word, contained); }));
    }
    // Changes the contained count (a negative delta lowers it); the flag stays.
    void AddContained(std::int32_t delta) noexcept
    {
        Change([delta](std::uint64_t word) { return WithContained(word, Contained(word) + delta); });
    }
    // Sets or clears the releasing flag and returns whether it was set.
    bool SetReleasing(bool releasing) noexcept
    {
        const std::uint64_t old = releasing ? mWord.fetch_or(kReleasingBit, std::memory_order_seq_cst)
                                            : mWord.fetch_and(~kReleasingBit, std::memory_order_seq_cst);
        return IsReleasing(old);
    }

    // Both counts and the flag at once, for References, Contained and IsReleasing.
    std::uint64_t Load() const noexcept { return mWord.load(std::memory_order_seq_cst); }
    // Stores desired when the word is still expected; otherwise false with expected updated.
    bool CompareExchange(std::uint64_t& expected, std::uint64_t desired) noexcept
    {
        return mWord.compare_exchange_strong(expected, desired, std::memory_order_seq_cst);
    }
    static std::int32_t References(std::uint64_t word) noexcept
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    }
    static std::int32_t Contained(std::uint64_t word) noexcept
    {
        // 31 bits, sign-extended: a count that went below 0 reads negative and leaves the flag be
        const auto field = static_cast<std::uint32_t>((word & kContainedMask) >> 31);
        return static_cast<std::int32_t>(field) >> 1;
    }
    static bool IsReleasing(std::uint64_t word) noexcept { return (word & kReleasingBit) != 0; }
    // Whether a release that finds this word is the last outside one, which removes the contained
    // references (or deletes): only contained references besides the caller's, and no removal
    // running or done.
    static bool IsLastOutside(std::uint64_t word) noexcept
    {
        return References(word) == Contained(word) + 1 && !IsReleasing(word);
    }

private:
    static constexpr std::uint64_t kReferenceMask = 0xFFFFFFFFu;
    static constexpr std::uint64_t kContainedMask = ~kReferenceMask & ~kReleasingBit;

    static std::uint64_t WithContained(std::uint64_t word, std::int32_t contained) noexcept
    {
        const std::uint64_t field = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(contained)) << 32) & kContainedMask;
        return (word & ~kContainedMask) | field;
    }
    // Replaces the word by change(word) in one compare-and-swap loop; returns the word it replaced.
    template <class F>
    std::uint64_t Change(F change) noexcept
    {
        std::uint64_t old = mWord.load(std::memory_order_seq_cst);
        while (!mWord.compare_exchange_weak(old, change(old), std::memory_order_seq_cst))
        {
        }
        return old;
    }

    std::atomic<std::uint64_t> mWord;
};

// The contained count of a counted object, read from its counts' word.
class ContainedCountView
{
public:
    explicit ContainedCountView(CountedObjectCounts& counts) noexcept
        : mCounts(counts)
    {
    }
    ContainedCountView(const ContainedCountView&) = delete;
    ContainedCountView& operator=(const ContainedCountView&) = delete;

    std::int32_t Get() const noexcept { return CountedObjectCounts::Contained(mCounts.Load()); }
    // Stores the contained count and returns the one it replaced.
    std::int32_t Set(std::int32_t contained) noexcept { return mCounts.SetContained(contained); }

private:
    CountedObjectCounts& mCounts;
};

// The releasing flag of a counted object, read from its counts' word: 1 from the moment the last
// outside release starts removing the object's contained references, 0 otherwise.
class ReleasingFlagView
{
public:
    explicit ReleasingFlagView(CountedObjectCounts& counts) noexcept
        : mCounts(counts)
    {
    }
    ReleasingFlagView(const ReleasingFlagView&) = delete;
    ReleasingFlagView& operator=(const ReleasingFlagView&) = delete;

    std::int32_t Get() const noexcept { return CountedObjectCounts::IsReleasing(mCounts.Load()) ? 1 : 0; }
    // Sets (non-zero) or clears the flag and returns the value it replaced.
    std::int32_t Set(std::int32_t releasing) noexcept { return mCounts.SetReleasing(releasing != 0) ? 1 : 0; }

private:
    CountedObjectCounts& mCounts;
};

// The source path that the object base's assertions and exceptions name.
constexpr const char* kRefCountedObjectSourcePath = "QZFramework/ObjectBase/RefCountedObject";

// The run-time name of a type as its type information gives it (the mangled form, such as
// "N2QZ17LRefCountedObjectE"), with a leading "*" left out.
inline const char* TypeNameOf(const std::type_info& type) noexcept
{
    const char* name = type.name();
    return name[0] == '*' ? name + 1 : name;
}

class LRefCountedObject : public IUndoable
{
public:
    LRefCountedObject() noexcept;
    // A copy is a new object: its counts start at 0 and it is shareable, whatever the original's.
    LRefCountedObject(const LRefCountedObject&) noexcept;
    // Counted objects are never assigned to each other: raises a "Domain Error".
    LRefCountedObject& operator=(const LRefCountedObject&);

    // "LRefCountedObject::ToString() not overridden. Returning TypeName: " and the type's name.
    StringT<char, unsigned short> ToString() const override;
    // Raises a "Logic Error": no object can undo.
    void Undo() override;
    // Both return the new count; Release deletes the object when it reaches 0.
    virtual std::int32_t AddRef();
    virtual std::int32_t Release();
    // For the holder of a contained reference that hands the object a call on another thread (a
    // distributor delivering to a registered client, a MIDI client calling its receiver): takes a
    // reference and returns true, unless the last outside release is removing the object's
    // contained references; then it takes none and returns false (the counts are not touched, so
    // there is nothing to give back), and the removal never finds a reference taken from the very
    // registrations it is dropping.
    bool AddRefUnlessReleasing();
    // Gives the caller's reference back unless that is the object's last outside one, whose
    // release would remove the object's contained references or delete it: then it changes
    // nothing and returns false, and the caller still holds its reference. For threads that must
    // not run that last release themselves (ReleaseAfterDelivery, MessageThreadRelease.h).
    bool ReleaseUnlessLast();
    // Drops the references the object's own members and registrations hold back to it. An
    // override lets go of them first and then returns the base version's result: 0 when no
    // contained reference and only the caller's reference is left, else 0x80000008 (the type's
    // name and both counts traced, then asserted).
    virtual QZRESULT RemoveContainedReferences();
    // A new, independent object with the same contents. The base version raises a "Logic Error";
    // classes whose objects can be made exclusive override it.
    virtual RCPtr<LRefCountedObject> CreateCopy() const;
    virtual ~LRefCountedObject();

    // True while more than one reference exists; the counted pointers' copy-on-share asks it.
    bool IsShared() const noexcept { return RefCount.Get() > 1; }
    // +1 when the object hands a counted pointer to itself to an object that keeps it until the
    // object asks for it back (a registration), -1 when that reference is dropped again.
    // A rise follows the reference it stands for, a fall comes before that reference goes, so
    // the contained count never exceeds the references it counts.
    void AdjustContainedRefCount(std::int32_t delta) noexcept { RefCount.AddContained(delta); }
    // true: makes the object exclusive to its one owner, so that a counted pointer that takes a
    // further reference gets a copy instead; raises a "Runtime Error" while more than one
    // reference exists. false: makes it shareable again.
    void SetExclusive(bool exclusive);

    // Every counted reference to the object, contained ones included (both counts and the
    // releasing flag live here).
    CountedObjectCounts RefCount;
    // How many of those are held by the object's own members and registrations.
    ContainedCountView ContainedRefCount;
    // 1 while Release runs the removal of contained references (and after a removal that left
    // only the releasing reference, until the object goes).
    ReleasingFlagView Releasing;
    // false while the object is exclusive to one owner; written only by that owner.
    std::atomic<bool> Shareable;

    // Fixed lines of the texts raised here.
    static constexpr int kInvalidAssignmentLine = 21;
    static constexpr int kSetExclusiveSharedLine = 29;
    static constexpr int kUndoLine = 156;
    static constexpr int kReleaseLeftReferencesLine = 191;
    static constexpr int kRemoveContainedReferencesLine = 251;
    static constexpr int kCreateCopyLine = 274;
    static constexpr int kFailedDownCastLine = 424;

private:
    // The removal of contained references that the last outside release runs once it has set the
    // releasing flag.
    void RemoveContainedReferencesOnce();
};

// Raises the "Logic Error" of a counted pointer whose copy-on-share got a copy that is not of the
// pointee type; the detail is that type's mangled name.
[[noreturn]] void ThrowFailedCountedDownCast(const std::type_info& targetType);

// A counted pointer with read-only access. It holds one reference to its object (when not null),
// is exactly one raw pointer wide and has no virtual operations, so a buffer of raw pointers that
// each own one reference can stand in for an array of counted pointers. A pointer object is used
// by one thread at a time; pointers to one object may live on different threads.
template <class T, class P>
class ConstRCPtr
{
    template <class U, class Q>
    friend class ConstRCPtr;

public:
    constexpr ConstRCPtr() noexcept
        : mPointer(nullptr)
    {
    }
    constexpr ConstRCPtr(std::nullptr_t) noexcept
        : mPointer(nullptr)
    {
    }
    // Takes a reference to the object (or a copy of it when the object is exclusive).
    ConstRCPtr(P pointer)
        : mPointer(pointer)
    {
        Acquire();
    }
    ConstRCPtr(const ConstRCPtr& other)
        : mPointer(other.mPointer)
    {
        Acquire();
    }
    // Moves the reference over; the other pointer is left null.
    ConstRCPtr(ConstRCPtr&& other) noexcept
        : mPointer(other.mPointer)
    {
        other.mPointer = nullptr;
    }
    // Upward: from a pointer over a class derived from T.
    template <class U, typename std::enable_if<!std::is_same<U, T>::value && std::is_base_of<T, U>::value, int>::type = 0>
    ConstRCPtr(const ConstRCPtr<U, U*>& other)
        : mPointer(ConvertPointer(other.mPointer))
    {
        Acquire();
    }
    // Downward: from a pointer over a base of T. Null when the object is not a T; never raises.
    template <class U, typename std::enable_if<!std::is_same<U, T>::value && std::is_base_of<U, T>::value, int>::type = 0>
    explicit ConstRCPtr(const ConstRCPtr<U, U*>& other)
        : mPointer(other.mPointer != nullptr ? dynamic_cast<P>(other.mPointer) : nullptr)
    {
        Acquire();
    }

    ~ConstRCPtr()
    {
        if (mPointer != nullptr)
            BaseOf(mPointer)->Release();
    }

    // The new object's reference is taken before the old one is given back, so assigning a
    // pointer to itself (or to one holding the same object) changes no count.
    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.mPointer);
        return *this;
    }
    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        if (this != &other)
        {
            P old = mPointer;
            mPointer = other.mPointer;
            other.mPointer = nullptr;
            if (old != nullptr)
                BaseOf(old)->Release();
        }
        return *this;
    }

    // The raw pointer; no count change and no test.
    const T* Get() const noexcept { return mPointer; }
    const T* operator->() const noexcept { return mPointer; }
    const T& operator*() const noexcept { return *mPointer; }
    explicit operator bool() const noexcept { return mPointer != nullptr; }

    // Takes the reference for the raw pointer just stored, then copies an exclusive object.
    // When the copy raises, the reference is given back and this pointer is left null.
    void Acquire()
    {
        if (mPointer == nullptr)
            return;
        LRefCountedObject* object = BaseOf(mPointer);
        object->AddRef();
        if (object->Shareable.load(std::memory_order_relaxed))
            return;
        try
        {
            Detach();
        }
        catch (...)
        {
            if (mPointer != nullptr)
                BaseOf(Exchange(nullptr))->Release();
            throw;
        }
    }

    // Copy-on-share: when another reference to the object exists, replaces it here by a copy
    // made with CreateCopy. Raises a "Logic Error" (with this pointer left null) when the copy is
    // not a T.
    void Detach()
    {
        if (mPointer == nullptr || !BaseOf(mPointer)->IsShared())
            return;
        {
            auto copy = BaseOf(mPointer)->CreateCopy(); // an RCPtr<LRefCountedObject>
            ConstRCPtr converted(copy.mPointer != nullptr ? dynamic_cast<P>(copy.mPointer) : nullptr);
            if (converted.mPointer != mPointer)
            {
                P old = mPointer;
                mPointer = converted.mPointer;
                Acquire();
                if (old != nullptr)
                    BaseOf(old)->Release();
            }
        }
        if (mPointer == nullptr)
            ThrowFailedCountedDownCast(typeid(T));
    }

    // Stores the raw pointer without any count change and returns the one held before: the
    // caller takes over the returned pointer's reference, and the stored one must own one.
    P Exchange(P pointer) noexcept
    {
        P old = mPointer;
        mPointer = pointer;
        return old;
    }

    // Static upward conversion of a raw pointer (through the virtual-base offset where T is a
    // virtual base); null stays null.
    template <class U>
    static P ConvertPointer(U* const& pointer) noexcept
    {
        return pointer;
    }

    template <class U, class Q>
    bool operator==(const ConstRCPtr<U, Q>& other) const noexcept
    {
        return mPointer == other.mPointer;
    }
    template <class U, class Q>
    bool operator!=(const ConstRCPtr<U, Q>& other) const noexcept
    {
        return mPointer != other.mPointer;
    }
    bool operator==(std::nullptr_t) const noexcept { return mPointer == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return mPointer != nullptr; }

protected:
    static LRefCountedObject* BaseOf(P pointer) noexcept { return pointer; }

    void Assign(P pointer)
    {
        if (pointer == mPointer)
            return;
        P old = mPointer;
        mPointer = pointer;
        try
        {
            Acquire();
        }
        catch (...)
        {
            // the copy-on-share failed: this pointer is null and gives the old object back
            if (old != nullptr)
                BaseOf(old)->Release();
            throw;
        }
        if (old != nullptr)
            BaseOf(old)->Release();
    }

    P mPointer;
};

// A counted pointer with writable access; everything else as ConstRCPtr. RCPtr<T>::Null is the
// one null pointer of its type: getters that have nothing to give return it by reference, and
// optional pointer arguments default to it.
template <class T, class P>
class RCPtr : public ConstRCPtr<T, P>
{
    using Base = ConstRCPtr<T, P>;

public:
    static const RCPtr Null;

    constexpr RCPtr() noexcept = default;
    constexpr RCPtr(std::nullptr_t) noexcept
        : Base()
    {
    }
    RCPtr(P pointer)
        : Base(pointer)
    {
    }
    RCPtr(const RCPtr& other)
        : Base(other)
    {
    }
    RCPtr(RCPtr&& other) noexcept
        : Base(std::move(other))
    {
    }
    template <class U, typename std::enable_if<!std::is_same<U, T>::value && std::is_base_of<T, U>::value, int>::type = 0>
    RCPtr(const RCPtr<U, U*>& other)
        : Base(other)
    {
    }
    template <class U, typename std::enable_if<!std::is_same<U, T>::value && std::is_base_of<U, T>::value, int>::type = 0>
    explicit RCPtr(const RCPtr<U, U*>& other)
        : Base(other)
    {
    }

    RCPtr& operator=(const RCPtr& other)
    {
        Base::operator=(other);
        return *this;
    }
    RCPtr& operator=(RCPtr&& other) noexcept
    {
        Base::operator=(std::move(other));
        return *this;
    }

    T* Get() const noexcept { return this->mPointer; }
    T* operator->() const noexcept { return this->mPointer; }
    T& operator*() const noexcept { return *this->mPointer; }
};

template <class T, class P>
const RCPtr<T, P> RCPtr<T, P>::Null{};

// A counted copy of a held pointer to a shareable object, or null when the object's last outside
// release is removing its contained references (see LRefCountedObject::AddRefUnlessReleasing).
template <class T>
RCPtr<T> CopyUnlessReleasing(const RCPtr<T>& held)
{
    RCPtr<T> copy;
    T* object = held.Get();
    if (object != nullptr && static_cast<LRefCountedObject*>(object)->AddRefUnlessReleasing())
        copy.Exchange(object);
    return copy;
}

} // namespace QZ
