/*
 * Checks RCPtr and ConstRCPtr over LRefCountedObject. It covers counts through copy, assignment,
 * conversion, move and Exchange. It checks copy-on-share of exclusive objects through CreateCopy,
 * and that failed copies leave every count balanced. Each Counted constructor increments
 * gLiveObjects and the destructor decrements it. The fixture resets the tally in SetUp and
 * requires zero in TearDown, so a leak or a double delete fails the test that caused it.
 */
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include "QZFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <string>

using QZ::ConstRCPtr;
using QZ::LRefCountedObject;
using QZ::RCPtr;

namespace {

int gLiveObjects = 0;

// A counted value that can be copied, as the counted byte buffers can.
class Counted : public virtual LRefCountedObject
{
public:
    explicit Counted(int value = 0)
        : mValue(value)
    {
        ++gLiveObjects;
    }
    // Passes other to the base copy constructor, so the copy starts with its own counts rather
    // than the original's.
    Counted(const Counted& other)
        : LRefCountedObject(other)
        , mValue(other.mValue)
    {
        ++gLiveObjects;
    }
    ~Counted() override { --gLiveObjects; }

    // The pointer calls this when a second pointer takes an exclusive object. The new Counted is
    // counted in gLiveObjects like any other.
    RCPtr<LRefCountedObject> CreateCopy() const override { return RCPtr<LRefCountedObject>(new Counted(*this)); }

    int mValue;
};

class Derived : public Counted
{
public:
    using Counted::Counted;
};

class Unrelated : public virtual LRefCountedObject
{
};

// Its copies are of another type, so a pointer over Derived cannot hold them.
class CopiesAsBase : public Derived
{
public:
    // Returns a plain Counted, which an RCPtr<Derived> cannot hold. This drives the logic-error
    // test below.
    RCPtr<LRefCountedObject> CreateCopy() const override { return RCPtr<LRefCountedObject>(new Counted(mValue)); }
};

class CountedPointer : public ::testing::Test
{
protected:
    void SetUp() override { gLiveObjects = 0; }
    void TearDown() override { EXPECT_EQ(gLiveObjects, 0) << "objects leaked or freed twice"; }
};

} // namespace

TEST_F(CountedPointer, IsOneRawPointerWide)
{
    static_assert(sizeof(RCPtr<Counted>) == sizeof(Counted*), "arrays of counted pointers rely on it");
    static_assert(sizeof(ConstRCPtr<Counted>) == sizeof(Counted*), "arrays of counted pointers rely on it");
}

TEST_F(CountedPointer, NullPointersDoNothingAndAssigningNullReleasesTheOldObject)
{
    RCPtr<Counted> empty;
    EXPECT_EQ(empty.Get(), nullptr);
    // Acquire and Detach on a null pointer must do nothing.
    empty.Acquire();
    empty.Detach();
    EXPECT_FALSE(empty);
    EXPECT_EQ(RCPtr<Counted>::Null.Get(), nullptr);
    // Null is one shared static instance, not a fresh temporary.
    EXPECT_EQ(&RCPtr<Counted>::Null, &RCPtr<Counted>::Null);

    RCPtr<Counted> held(new Counted(1));
    ConstRCPtr<Counted> second(held);
    EXPECT_EQ(held->RefCount.Get(), 2);
    second = RCPtr<Counted>::Null;
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(held->RefCount.Get(), 1);
    held = empty;
    EXPECT_EQ(gLiveObjects, 0);
}

TEST_F(CountedPointer, AssigningTheSameObjectChangesNoCount)
{
    auto* object = new Counted(1);
    RCPtr<Counted> first(object);
    RCPtr<Counted> second(object);
    ASSERT_EQ(object->RefCount.Get(), 2);

    RCPtr<Counted>& alias = first;
    // Assigning a pointer to itself, or to another pointer on the same object, must leave the
    // count at 2.
    first = alias;
    first = second;
    second = first;
    EXPECT_EQ(object->RefCount.Get(), 2);
    EXPECT_EQ(first.Get(), object);

    // A new object is taken before the old one goes, even when the old one holds the new one.
    struct Owner : public virtual LRefCountedObject
    {
        RCPtr<Counted> mChild;
    };
    RCPtr<LRefCountedObject> owner(new Owner());
    dynamic_cast<Owner*>(owner.Get())->mChild = first;
    RCPtr<LRefCountedObject> child(first);
    first = nullptr;
    second = nullptr;
    // Before this assignment the child has two holders: mChild and child. Taking it first raises
    // the count to 3. Releasing the owner then deletes Owner and drops mChild, which leaves 2. If
    // the old object went first, the count would stay 2 as well, but the order matters when
    // nothing else holds the new object.
    owner = child; // releasing the owner drops the last other reference to the child
    EXPECT_EQ(owner.Get(), object);
    EXPECT_EQ(object->RefCount.Get(), 2);
}

TEST_F(CountedPointer, ConversionsUpAndDown)
{
    RCPtr<Derived> derived(new Derived(5));
    RCPtr<Counted> up(derived);
    RCPtr<LRefCountedObject> base(up);
    EXPECT_EQ(up.Get(), derived.Get());
    EXPECT_EQ(base.Get(), static_cast<LRefCountedObject*>(derived.Get()));
    // derived, up and base each hold one reference: 3.
    EXPECT_EQ(derived->RefCount.Get(), 3);

    // Down-casting from base finds the Derived object and takes a fourth reference.
    RCPtr<Derived> down(base);
    EXPECT_EQ(down.Get(), derived.Get());
    EXPECT_EQ(derived->RefCount.Get(), 4);

    // A failed conversion gives null, raises nothing and leaves the count at 4.
    RCPtr<Unrelated> wrong(base); // not an Unrelated: null, nothing raised, no count taken
    EXPECT_EQ(wrong.Get(), nullptr);
    EXPECT_EQ(derived->RefCount.Get(), 4);
    RCPtr<Unrelated> fromNull{RCPtr<LRefCountedObject>()};
    EXPECT_EQ(fromNull.Get(), nullptr);

    Counted* raw = nullptr;
    // ConvertPointer maps null to null and adjusts a derived pointer to its virtual
    // LRefCountedObject base address.
    EXPECT_EQ(RCPtr<LRefCountedObject>::ConvertPointer(raw), nullptr);
    EXPECT_EQ(RCPtr<LRefCountedObject>::ConvertPointer(derived.Get()), base.Get());
}

TEST_F(CountedPointer, ExclusiveObjectIsCopiedWhenASecondPointerTakesIt)
{
    RCPtr<Counted> owner(new Counted(7));
    owner->SetExclusive(true);

    // The owner is exclusive, so the copy gets a new object from CreateCopy with value 7, count 1
    // and Shareable set. The owner stays alone and exclusive.
    RCPtr<Counted> copy(owner);
    ASSERT_NE(copy.Get(), owner.Get());
    EXPECT_EQ(copy->mValue, 7);
    EXPECT_EQ(copy->RefCount.Get(), 1);
    EXPECT_TRUE(copy->Shareable.load());
    EXPECT_EQ(owner->RefCount.Get(), 1);
    EXPECT_FALSE(owner->Shareable.load());

    RCPtr<Counted> assigned;
    assigned = owner;
    EXPECT_NE(assigned.Get(), owner.Get());
    EXPECT_EQ(owner->RefCount.Get(), 1);
    // Three objects are live: the owner, copy and assigned.
    EXPECT_EQ(gLiveObjects, 3);

    // Shareable again: the next pointer shares the object.
    owner->SetExclusive(false);
    RCPtr<Counted> shared(owner);
    EXPECT_EQ(shared.Get(), owner.Get());
    EXPECT_EQ(owner->RefCount.Get(), 2);
}

TEST_F(CountedPointer, DetachCopiesOnlyAnObjectThatIsShared)
{
    RCPtr<Counted> only(new Counted(3));
    only->SetExclusive(true);
    Counted* before = only.Get();
    // Only one reference exists, so Detach keeps the object even though it is exclusive.
    only.Detach();
    EXPECT_EQ(only.Get(), before);
    EXPECT_EQ(gLiveObjects, 1);

    only->SetExclusive(false);
    RCPtr<Counted> other(only);
    // With two holders, Detach gives this pointer its own copy, leaving each object with count 1.
    only.Detach();
    EXPECT_NE(only.Get(), other.Get());
    EXPECT_EQ(only->mValue, 3);
    EXPECT_EQ(only->RefCount.Get(), 1);
    EXPECT_EQ(other->RefCount.Get(), 1);
}

TEST_F(CountedPointer, CopyOfAnotherTypeRaisesTheLogicErrorWithTheMangledName)
{
    RCPtr<Derived> owner(new CopiesAsBase());
    owner->SetExclusive(true);
    RCPtr<Derived> second;
    // TypeNameOf returns the raw typeid name, which for this nested type begins with "N".
    const std::string expected = std::string("Logic Error : ") + QZ::TypeNameOf(typeid(Derived)) +
                                 " :  : QZFramework/ObjectBase/RefCountedObject : Line 424";
    try
    {
        second = owner;
        FAIL() << "the copy-on-share returned";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ(e.what(), expected);
        EXPECT_EQ(std::string(e.what()).find("Logic Error : N"), 0u) << "a mangled name: " << e.what();
    }
    // After the throw, second stays null, the owner keeps its single reference and the wrong-typed
    // copy has been deleted.
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(owner->RefCount.Get(), 1);
    EXPECT_EQ(gLiveObjects, 1); // the copy of the wrong type is gone again
}

TEST_F(CountedPointer, ClassWithoutCopyRaisesFromTheConstructor)
{
    struct Plain : public virtual LRefCountedObject
    {
    };
    RCPtr<Plain> owner(new Plain());
    owner->SetExclusive(true);
    // Plain does not override CreateCopy, so the base version throws logic_error, and the
    // reference the constructor took is given back.
    EXPECT_THROW(RCPtr<Plain> copy(owner), std::logic_error);
    EXPECT_EQ(owner->RefCount.Get(), 1); // the reference taken before the copy was given back

    auto* previous = new Plain();
    RCPtr<Plain> assigned(previous);
    RCPtr<Plain> watcher(previous);
    // The failed assignment leaves assigned null, and previous is left with only the watcher's
    // reference.
    EXPECT_THROW(assigned = owner, std::logic_error);
    EXPECT_EQ(assigned.Get(), nullptr);
    EXPECT_EQ(owner->RefCount.Get(), 1);
    EXPECT_EQ(previous->RefCount.Get(), 1) << "the assigned pointer gave its old object back";
}

TEST_F(CountedPointer, ExchangeMovesAReferenceWithoutCounting)
{
    RCPtr<Counted> first(new Counted(1));
    RCPtr<Counted> second(new Counted(2));
    Counted* a = first.Get();
    Counted* b = second.Get();

    // Exchange stores the new raw pointer and returns the old one without touching any count. The
    // reference to b moves into first, and the reference to a comes back raw, so both counts stay
    // 1.
    Counted* previous = first.Exchange(second.Exchange(nullptr));
    EXPECT_EQ(previous, a);
    EXPECT_EQ(first.Get(), b);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(a->RefCount.Get(), 1);
    EXPECT_EQ(b->RefCount.Get(), 1);
    // Hands a's reference to second, whose destructor releases it; otherwise a would leak and
    // TearDown would fail.
    second.Exchange(previous); // hand the reference back so that it is released
}

TEST_F(CountedPointer, MovedPointerHandsOverItsReference)
{
    RCPtr<Counted> source(new Counted(4));
    Counted* object = source.Get();
    RCPtr<Counted> target(std::move(source));
    EXPECT_EQ(target.Get(), object);
    EXPECT_EQ(object->RefCount.Get(), 1);
    RCPtr<Counted> other(new Counted(5));
    // Move-assignment releases the object with value 5 and takes over the moved reference without
    // counting, leaving one live object.
    other = std::move(target);
    EXPECT_EQ(other.Get(), object);
    EXPECT_EQ(gLiveObjects, 1);
}
