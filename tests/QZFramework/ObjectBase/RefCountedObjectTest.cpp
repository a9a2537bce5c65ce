#include "QZFramework/ObjectBase/RefCountedObject.h"

#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Holder.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include "AssertionRecorder.h"
#include "StressRounds.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using QZ::LRefCountedObject;
using QZ::RCPtr;
using QZTest::AssertionRecorder;
using QZTest::StderrCapture;

namespace {

constexpr const char* kSource = "QZFramework/ObjectBase/RefCountedObject";

// What happened to the instrumented objects of one test.
struct Events
{
    std::atomic<int> deleted{0};
    std::atomic<int> removals{0};
};

// An object that others keep registered, as a notification client is kept by its distributors:
// each registry holds a counted pointer to it, counted as a contained reference.
class Registry;

class Probe : public virtual LRefCountedObject
{
public:
    explicit Probe(Events& events)
        : mEvents(events)
    {
    }
    ~Probe() override { ++mEvents.deleted; }

    void RegisterWith(Registry& registry);
    QZ::QZRESULT RemoveContainedReferences() override;

    // How many registrations the override drops; all by default.
    int mDropOnRemoval = 1000;
    std::vector<Registry*> mRegistries;

private:
    Events& mEvents;
};

class Registry
{
public:
    std::vector<RCPtr<Probe>> mClients;
    // Held by Unregister, and by a test whose other thread reads the list.
    std::recursive_mutex mLock;

    void Unregister(Probe* probe)
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        for (auto it = mClients.begin(); it != mClients.end(); ++it)
            if (it->Get() == probe)
            {
                mClients.erase(it);
                return;
            }
    }
};

void Probe::RegisterWith(Registry& registry)
{
    registry.mClients.emplace_back(this);
    mRegistries.push_back(&registry);
    AdjustContainedRefCount(+1);
}

// Set by a thread while it holds a registry's lock to take a reference from it, as a delivery
// thread does; a removal that finds it set runs under that lock.
thread_local bool tTakingUnderRegistryLock = false;
std::atomic<int> gRemovalsUnderTakersLock{0};

QZ::QZRESULT Probe::RemoveContainedReferences()
{
    ++mEvents.removals;
    if (tTakingUnderRegistryLock)
        ++gRemovalsUnderTakersLock;
    for (int dropped = 0; dropped < mDropOnRemoval && !mRegistries.empty(); ++dropped)
    {
        Registry* registry = mRegistries.back();
        mRegistries.pop_back();
        registry->Unregister(this);
        AdjustContainedRefCount(-1);
    }
    return LRefCountedObject::RemoveContainedReferences();
}

// Waits by spinning, so that released threads start within nanoseconds of each other, and
// yields after a while so that a busy machine still gets on.
template <class Predicate>
void SpinUntil(Predicate done)
{
    for (int spins = 0; !done(); ++spins)
        if (spins > 2000)
            std::this_thread::yield();
}

} // namespace

TEST(RefCountedObject, StartsUncountedShareableAndIsDeletedByTheLastRelease)
{
    Events events;
    auto* probe = new Probe(events);
    EXPECT_EQ(probe->RefCount.Get(), 0);
    EXPECT_EQ(probe->ContainedRefCount.Get(), 0);
    EXPECT_EQ(probe->Releasing.Get(), 0);
    EXPECT_TRUE(probe->Shareable.load());

    EXPECT_EQ(probe->AddRef(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_TRUE(probe->IsShared());
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_FALSE(probe->IsShared());
    EXPECT_EQ(events.deleted, 0);
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(events.deleted, 1);
    EXPECT_EQ(events.removals, 0); // no contained references: the hook is not asked
}

TEST(RefCountedObject, LastOutsideReleaseDropsContainedReferencesAndDeletes)
{
    AssertionRecorder asserts;
    Events events;
    Registry first, second;
    RCPtr<Probe> outside(new Probe(events));
    outside->RegisterWith(first);
    outside->RegisterWith(second);
    ASSERT_EQ(outside->RefCount.Get(), 3);
    ASSERT_EQ(outside->ContainedRefCount.Get(), 2);

    outside = nullptr;

    EXPECT_EQ(events.removals, 1);
    EXPECT_EQ(events.deleted, 1);
    EXPECT_TRUE(first.mClients.empty());
    EXPECT_TRUE(second.mClients.empty());
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST(RefCountedObject, RemovalThatLeavesReferencesIsTracedAssertedAndRetriedLater)
{
    AssertionRecorder asserts;
    StderrCapture err;
    Events events;
    Registry first, second;
    auto* probe = new Probe(events);
    RCPtr<Probe> outside(probe);
    probe->RegisterWith(first);
    probe->RegisterWith(second);
    probe->mDropOnRemoval = 1;

    EXPECT_EQ(probe->Release(), 1); // the outside reference, taken back from the pointer below
    outside.Exchange(nullptr);

    // The override's call of the base refuses first (line 251), then the release (line 191).
    const std::string typeName = QZ::TypeNameOf(typeid(Probe));
    const std::string expectedTrace = typeName +
        " RefCount == 2 in RemoveContainedReferences (ContainedRefCount == 1)\n"
        "JUCE Assertion failure in RefCountedObject:251\n" +
        typeName + " RefCount == 2 after RemoveContainedReferences (ContainedRefCount == 1)\n"
        "JUCE Assertion failure in RefCountedObject:191\n";
    EXPECT_NE(err.Text().find(expectedTrace), std::string::npos) << err.Text();
    EXPECT_TRUE(asserts.Fired(kSource, 251)) << QZTest::Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired(kSource, 191)) << QZTest::Describe(asserts.Records());
    EXPECT_EQ(events.removals, 1);
    EXPECT_EQ(events.deleted, 0);
    EXPECT_EQ(probe->RefCount.Get(), 1);
    EXPECT_EQ(probe->ContainedRefCount.Get(), 1);
    EXPECT_EQ(probe->Releasing.Get(), 0);

    // An outside holder comes and goes again: the removal is tried once more and now succeeds.
    probe->mDropOnRemoval = 1000;
    {
        RCPtr<Probe> again(probe);
    }
    EXPECT_EQ(events.removals, 2);
    EXPECT_EQ(events.deleted, 1);
    EXPECT_TRUE(second.mClients.empty() && first.mClients.empty());
}

// A holder of a registration hands the object on (as a distributor delivering to its client) only
// while no last outside release is removing the object's registrations.
TEST(RefCountedObject, AReferenceFromARegistrationIsRefusedWhileTheRemovalRuns)
{
    struct Seen
    {
        bool refused = false;
        int countBefore = 0;
        int countAfter = 0;
    };
    class Removal : public Probe
    {
    public:
        Removal(Events& events, Seen& seen)
            : Probe(events)
            , mSeen(seen)
        {
        }
        QZ::QZRESULT RemoveContainedReferences() override
        {
            mSeen.countBefore = RefCount.Get();
            mSeen.refused = !QZ::CopyUnlessReleasing(mRegistries.front()->mClients.front());
            mSeen.countAfter = RefCount.Get();
            return Probe::RemoveContainedReferences();
        }

    private:
        Seen& mSeen;
    };

    AssertionRecorder asserts;
    Events events;
    Seen seen;
    Registry registry;
    auto* probe = new Removal(events, seen);
    RCPtr<Removal> outside(probe);
    probe->RegisterWith(registry);

    // Outside a removal the copy is an ordinary reference.
    RCPtr<Probe> copy = QZ::CopyUnlessReleasing(registry.mClients.front());
    EXPECT_EQ(copy.Get(), probe);
    EXPECT_EQ(probe->RefCount.Get(), 3);
    copy = nullptr;
    EXPECT_EQ(events.removals, 0);

    // Inside the last outside release's removal it is refused, and the counts stay as they were.
    outside = nullptr;
    EXPECT_TRUE(seen.refused);
    EXPECT_EQ(seen.countBefore, seen.countAfter);
    EXPECT_EQ(events.removals, 1);
    EXPECT_EQ(events.deleted, 1);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST(RefCountedObject, ReleaseWhileReleasingOnlyDecrements)
{
    Events events;
    Registry registry;
    auto* probe = new Probe(events);
    probe->AddRef();
    probe->AddRef();
    probe->RegisterWith(registry); // RefCount 3, ContainedRefCount 1
    probe->Releasing.Set(1);

    EXPECT_EQ(probe->Release(), 2);
    EXPECT_EQ(events.removals, 0);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(events.removals, 0);
    EXPECT_EQ(events.deleted, 0);
    registry.mClients.clear(); // the registry's reference was the last one
    EXPECT_EQ(events.deleted, 1);
}

TEST(RefCountedObject, CycleOfContainedReferencesIsFreedByTheLastOutsideRelease)
{
    AssertionRecorder asserts;
    Events events;

    // A owns B, and A is registered with B: A keeps B alive and B keeps A alive, with B's
    // pointer to A counted as contained in A.
    class Node : public Probe, public Registry
    {
    public:
        using Probe::Probe;
        RCPtr<Node> mOwned;
    };
    auto* a = new Node(events);
    RCPtr<Node> outside(a);
    a->mOwned = RCPtr<Node>(new Node(events));
    a->RegisterWith(*a->mOwned);
    ASSERT_EQ(a->RefCount.Get(), 2);
    ASSERT_EQ(events.deleted, 0);

    outside = nullptr;

    EXPECT_EQ(events.deleted, 2);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// A refusal names the object's type and both counts in a trace line just before its assertion,
// so that a log shows which object still had references and how many.
TEST(RefCountedObject, BaseRemoveContainedReferencesAcceptsOnlyTheLastPlainReference)
{
    struct Case
    {
        int refCount;
        int contained;
        QZ::QZRESULT result;
        const char* trace; // after the type's name; null: nothing written
    };
    const Case cases[] = {
        {1, 0, QZ::kResultOk, nullptr},
        {2, 0, QZ::kResultFailed, " RefCount == 2 in RemoveContainedReferences (ContainedRefCount == 0)\n"},
        {1, 1, QZ::kResultFailed, " RefCount == 1 in RemoveContainedReferences (ContainedRefCount == 1)\n"},
        {0, 0, QZ::kResultFailed, " RefCount == 0 in RemoveContainedReferences (ContainedRefCount == 0)\n"},
        {3, 2, QZ::kResultFailed, " RefCount == 3 in RemoveContainedReferences (ContainedRefCount == 2)\n"},
    };
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        Events events;
        RCPtr<Probe> probe(new Probe(events));
        probe->RefCount.Set(c.refCount);
        probe->ContainedRefCount.Set(c.contained);
        StderrCapture err;
        EXPECT_EQ(probe->LRefCountedObject::RemoveContainedReferences(), c.result) << c.refCount << "/" << c.contained;
        const std::string text = err.Stop();
        EXPECT_EQ(asserts.Fired(kSource, 251), c.result != QZ::kResultOk) << c.refCount << "/" << c.contained;
        const std::string expected = c.trace == nullptr
            ? std::string()
            : QZ::TypeNameOf(typeid(Probe)) + std::string(c.trace) + "JUCE Assertion failure in RefCountedObject:251\n";
        EXPECT_EQ(text, expected);
        EXPECT_EQ(probe->RefCount.Get(), c.refCount);
        probe->RefCount.Set(1);
        probe->ContainedRefCount.Set(0);
    }
}

TEST(RefCountedObject, UnimplementedOperationsRaiseTheirTexts)
{
    LRefCountedObject object;
    LRefCountedObject other;
    try
    {
        object.Undo();
        FAIL() << "Undo returned";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Logic Error : Undo() not implemented for RefCountedObject :  : "
                               "QZFramework/ObjectBase/RefCountedObject : Line 156");
    }
    try
    {
        object.CreateCopy();
        FAIL() << "CreateCopy returned";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Logic Error : CreateCopy() not implemented for RefCountedObject :  : "
                               "QZFramework/ObjectBase/RefCountedObject : Line 274");
    }
    other.AddRef();
    try
    {
        object = other;
        FAIL() << "assignment returned";
    }
    catch (const std::domain_error& e)
    {
        EXPECT_STREQ(e.what(), "Domain Error : Invalid Assignment of RefCountedObject :  : "
                               "QZFramework/ObjectBase/RefCountedObject : Line 21");
    }
    EXPECT_EQ(object.RefCount.Get(), 0);
    other.RefCount.Set(0);
}

TEST(RefCountedObject, SetExclusiveOnlyWhileAtMostOneReferenceExists)
{
    LRefCountedObject object;
    object.SetExclusive(true); // count 0
    EXPECT_FALSE(object.Shareable.load());
    object.SetExclusive(false);
    object.AddRef();
    object.SetExclusive(true); // count 1
    EXPECT_FALSE(object.Shareable.load());
    object.SetExclusive(false);
    object.AddRef();
    try
    {
        object.SetExclusive(true);
        FAIL() << "SetExclusive with two references returned";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Runtime Error :  : QZFramework/ObjectBase/RefCountedObject : Line 29");
    }
    EXPECT_TRUE(object.Shareable.load());
    object.SetExclusive(false);
    EXPECT_TRUE(object.Shareable.load());
    object.RefCount.Set(0); // stack object: never released to 0
}

TEST(RefCountedObject, CopyStartsUncountedAndShareable)
{
    struct Value : public virtual LRefCountedObject
    {
        int mNumber = 7;
    };
    Value original;
    original.AddRef();
    original.AddRef();
    original.AdjustContainedRefCount(1);
    Value copy(original);
    EXPECT_EQ(copy.mNumber, 7);
    EXPECT_EQ(copy.RefCount.Get(), 0);
    EXPECT_EQ(copy.ContainedRefCount.Get(), 0);
    EXPECT_TRUE(copy.Shareable.load());
    original.RefCount.Set(0);
}

TEST(AtomicCounter, OperationsReturnWhatTheyPromise)
{
    QZ::AtomicCounter counter;
    EXPECT_EQ(counter.Get(), 0);
    EXPECT_EQ(counter.Set(1), 0); // the start-once test
    EXPECT_EQ(counter.Set(1), 1);
    EXPECT_EQ(counter.Increment(), 2);
    EXPECT_EQ(counter.Decrement(), 1);
    counter.Add(-5);
    EXPECT_EQ(counter.Get(), -4);
}

TEST(AtomicCounter, ManyThreadsLoseNoUpdate)
{
    QZ::AtomicCounter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < 20000; ++i)
            {
                counter.Increment();
                counter.Add(t % 2 == 0 ? 2 : -2);
                counter.Decrement();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter.Get(), 0);
}

TEST(RefCountedObject, AddRefAndReleaseFromManyThreads)
{
    Events events;
    RCPtr<Probe> shared(new Probe(events));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                RCPtr<Probe> copy(shared);
                RCPtr<LRefCountedObject> base(copy);
                base->AddRef();
                base->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->RefCount.Get(), 1);
    EXPECT_EQ(events.deleted, 0);
    shared = nullptr;
    EXPECT_EQ(events.deleted, 1);
}

// Holders of a registered object on several threads let go at the same moment, many times: every
// time exactly one of them runs the removal and the object goes, never left alive by its
// registration alone.
TEST(RefCountedObject, SimultaneousLastReleasesOfARegisteredObjectFreeItOnce)
{
    constexpr int kThreads = 4;
#if defined(__SANITIZE_THREAD__)
    constexpr int kRounds = 500; // the sanitizer slows every round tenfold
#else
    constexpr int kRounds = 5000;
#endif
    AssertionRecorder asserts;
    Events events;
    RCPtr<Probe> holders[kThreads];
    std::atomic<int> round{-1};
    std::atomic<int> released{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
            {
                SpinUntil([&] { return round.load() >= r; });
                holders[t] = nullptr;
                ++released;
            }
        });

    for (int r = 0; r < kRounds; ++r)
    {
        Registry registry;
        auto* probe = new Probe(events);
        for (auto& holder : holders)
            holder = RCPtr<Probe>(probe);
        probe->RegisterWith(registry);
        released = 0;
        round = r; // all threads release now
        SpinUntil([&] { return released.load() == kThreads; });
        if (!registry.mClients.empty())
        {
            ADD_FAILURE() << "round " << r << ": the object outlived every outside holder";
            registry.mClients.clear();
        }
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(events.deleted, kRounds);
    EXPECT_EQ(events.removals, kRounds);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// An object kept by its owner while other threads register it (a reference and a contained one
// more) and take passing references: no release may ever look like the last outside one, so the
// object is never asked to drop its registrations while its owner still holds it.
TEST(RefCountedObject, RegistrationOnAnotherThreadNeverMakesAReleaseLookLast)
{
    constexpr long kRounds = QZTest::StressRounds(200000);
    AssertionRecorder asserts;
    Events events;
    RCPtr<Probe> owner(new Probe(events));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            SpinUntil([&] { return go.load(); });
            for (long r = 0; r < kRounds; ++r)
            {
                // A registration's reference comes first, its contained count after; the count
                // goes down first when it ends.
                RCPtr<Probe> registration(owner);
                registration->AdjustContainedRefCount(+1);
                registration->AdjustContainedRefCount(-1);
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            SpinUntil([&] { return go.load(); });
            for (long r = 0; r < kRounds; ++r)
                RCPtr<Probe> passing(owner);
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(events.removals, 0) << "a release took itself for the last while the owner held the object";
    EXPECT_EQ(owner->RefCount.Get(), 1);
    EXPECT_EQ(owner->ContainedRefCount.Get(), 0);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    owner = nullptr;
    EXPECT_EQ(events.deleted, 1);
}

// The last outside holder of a registered object lets go while another thread keeps taking
// references from the registration, as a delivery thread does with its clients, many times: either
// the release finds such a reference and leaves the removal to its holder, or the taking finds the
// removal begun and takes none. The removal runs once and never finds a reference left, and never
// runs on the taking thread while it holds its lock (a refused taking gives nothing back there).
TEST(RefCountedObject, AReferenceTakenFromARegistrationNeverOutlastsTheRemoval)
{
    constexpr long kRounds = QZTest::StressRounds(20000);
    AssertionRecorder asserts;
    Events events;
    Registry registry;
    gRemovalsUnderTakersLock = 0;
    std::atomic<bool> done{false};
    std::thread taker([&] {
        while (!done.load())
        {
            RCPtr<Probe> copy;
            {
                std::lock_guard<std::recursive_mutex> lock(registry.mLock);
                tTakingUnderRegistryLock = true;
                if (!registry.mClients.empty())
                    copy = QZ::CopyUnlessReleasing(registry.mClients.front());
                tTakingUnderRegistryLock = false;
            }
            // released outside the lock: it may be the last outside reference, whose removal
            // unregisters under the lock
        }
    });
    for (long r = 0; r < kRounds; ++r)
    {
        RCPtr<Probe> outside(new Probe(events));
        {
            std::lock_guard<std::recursive_mutex> lock(registry.mLock);
            outside->RegisterWith(registry);
        }
        outside = nullptr;
        SpinUntil([&] { return events.deleted.load() == r + 1; });
    }
    done = true;
    taker.join();

    EXPECT_EQ(events.removals, kRounds);
    EXPECT_EQ(gRemovalsUnderTakersLock, 0);
    EXPECT_TRUE(registry.mClients.empty());
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// The releasing flag shares one word with both counts: setting any of the three leaves the other
// two as they were, also for a contained count that went below 0.
TEST(RefCountedObject, TheReleasingFlagAndBothCountsNeverChangeEachOther)
{
    QZ::CountedObjectCounts counts;
    counts.Set(5);
    counts.SetContained(2);
    EXPECT_FALSE(counts.SetReleasing(true));
    counts.AddContained(-3);
    counts.Increment();
    EXPECT_EQ(QZ::CountedObjectCounts::Contained(counts.Load()), -1);
    EXPECT_EQ(counts.Get(), 6);
    EXPECT_TRUE(QZ::CountedObjectCounts::IsReleasing(counts.Load()));
    counts.AddContained(+4);
    EXPECT_EQ(counts.Set(1), 6);
    EXPECT_TRUE(counts.SetReleasing(false));
    EXPECT_EQ(QZ::CountedObjectCounts::Contained(counts.Load()), 3);
    EXPECT_EQ(counts.SetContained(0), 3);
    EXPECT_EQ(counts.Load(), 1u);
}

// A delivery thread gives its reference back at once unless it is the last outside one: that
// release (which would remove the registrations or delete) is left to the caller.
TEST(RefCountedObject, ReleaseUnlessLastLeavesOnlyTheReleaseThatRemovesOrDeletes)
{
    struct Case
    {
        int refCount;
        int contained;
        int releasing;
        bool released;
    };
    const Case cases[] = {
        {2, 0, 0, true},  // another outside holder is left
        {3, 1, 0, true},
        {1, 0, 0, false}, // the last reference: it would delete
        {2, 1, 0, false}, // the last outside one: it would remove the registration
        {2, 1, 1, true},  // a removal runs: one of its releases, nothing more
        {1, 0, 1, false}, // the removal is done: this one would delete
    };
    for (const Case& c : cases)
    {
        Events events;
        RCPtr<Probe> probe(new Probe(events));
        probe->RefCount.Set(c.refCount);
        probe->ContainedRefCount.Set(c.contained);
        probe->Releasing.Set(c.releasing);
        EXPECT_EQ(probe->ReleaseUnlessLast(), c.released) << c.refCount << "/" << c.contained << "/" << c.releasing;
        EXPECT_EQ(probe->RefCount.Get(), c.released ? c.refCount - 1 : c.refCount);
        EXPECT_EQ(probe->ContainedRefCount.Get(), c.contained);
        EXPECT_EQ(probe->Releasing.Get(), c.releasing);
        EXPECT_EQ(events.removals + events.deleted, 0);
        probe->RefCount.Set(1);
        probe->ContainedRefCount.Set(0);
        probe->Releasing.Set(0);
    }
}

TEST(ObjectFamilies, TaggableHolderAndWrapperStartEmptyAndReleaseWhatTheyHold)
{
    Events events;
    {
        RCPtr<QZ::LTaggableObject> taggable(new QZ::LTaggableObject());
        EXPECT_EQ(taggable->mTag.Get(), nullptr);
        taggable->mTag = RCPtr<LRefCountedObject>(new Probe(events));
        EXPECT_EQ(events.deleted, 0);
    }
    EXPECT_EQ(events.deleted, 1); // destroying the taggable object released its tag

    RCPtr<QZ::LHolder<int>> holder(new QZ::LHolder<int>());
    EXPECT_EQ(*holder->mValue, 0);
    *holder->mValue = 42;
    EXPECT_EQ(*RCPtr<QZ::LHolder<int>>(holder)->mValue, 42);

    struct Payload
    {
        std::string mText;
        int mNumber = 0;
    };
    RCPtr<LRefCountedObject> payload(new QZ::LWrapper<Payload>(Payload{"abc", 3}));
    RCPtr<QZ::LWrapper<Payload>> received(payload);
    ASSERT_NE(received.Get(), nullptr);
    EXPECT_EQ(received->mText, "abc");
    EXPECT_EQ(received->mNumber, 3);
    EXPECT_EQ(payload->RefCount.Get(), 2);
    struct OtherPayload
    {
        int mValue = 0;
    };
    EXPECT_EQ(RCPtr<QZ::LWrapper<OtherPayload>>(payload).Get(), nullptr) << "a payload of another type";
}
