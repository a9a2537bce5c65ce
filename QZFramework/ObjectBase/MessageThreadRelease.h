#pragma once
// The last release of an object that a delivery on another thread gives back, handed over to the
// message thread.
//
// Threads that call objects they do not own (the MIDI service's pool thread handing a captured
// message to a MIDI client and on to its receiver, a distributor delivering on a worker) take a
// reference for the call and give it back afterwards. When the object's owner let go of it
// meanwhile, that reference is the last outside one, and its release runs the object's removal of
// its registrations and its delete: for a page or a label of the views, control code that runs
// only on the message thread. ReleaseAfterDelivery gives every other reference back at once and
// hands that last one over to the message thread, which runs it on its next idle tick.
//
// The message thread is the one that runs the handed releases: the application frame opens the
// hand-over and names its thread when it is made, and runs what waits on its idle tick (both
// RunHanded). At its shutdown, once its windows are gone, it waits until no delivery holds a
// reference it took and runs what waits (Settle), and then closes the hand-over (Close). While no
// hand-over is open (tests without an application frame, a program after its shutdown), and on
// the message thread itself, a last release runs where it is given back, as every other release
// does.
//
// Deliveries take their references through a DeliveryReference, which counts them in flight: a
// shutdown that sees none in flight and nothing waiting knows that every object let go of before
// it has had its last release on the message thread.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <chrono>
#include <cstddef>

namespace QZ {

class MessageThreadRelease
{
public:
    // On the message thread's idle tick: the calling thread becomes the message thread (the first
    // call opens the hand-over) and the releases handed over so far run here, oldest first, with
    // no lock held. Returns how many ran.
    static std::size_t RunHanded();
    // On the message thread at shutdown: no release is handed over any more (from now on each
    // runs where it is given back) and those still waiting run here. A later RunHanded opens the
    // hand-over again.
    static void Close();
    // Takes over the caller's reference to the object when the hand-over is open and the calling
    // thread is not the message thread: true. Otherwise false, and the caller keeps its reference.
    // Any thread.
    static bool HandOver(LRefCountedObject* object);
    // On the message thread at shutdown, before Close and before what the releases need goes:
    // runs the handed releases until no delivery on another thread holds a reference it took and
    // none waits, so that no object let go of before the call has its last release elsewhere.
    // False when deliveries were still under way when limit had passed (what waited has run).
    static bool Settle(std::chrono::steady_clock::duration limit);
    // How many handed releases wait for the message thread. Any thread.
    static std::size_t GetWaitingCount();
    // How many delivery references are taken and not given back, on every thread. Any thread.
    static std::size_t GetDeliveriesInFlight();

    // DeliveryReference's count of references in flight. Any thread; End after the reference is
    // given back (or handed over).
    static void BeginDelivery();
    static void EndDelivery();
};

// Gives back a reference that a delivery took for a call on its own thread, and leaves the pointer
// null. The caller holds no lock: a last release that runs here runs the object's removal and
// delete. When the reference is the object's last outside one and another thread is the message
// thread, that release is handed over to it.
template <class T>
void ReleaseAfterDelivery(RCPtr<T>& reference)
{
    T* object = reference.Exchange(nullptr);
    if (object == nullptr)
        return;
    LRefCountedObject* base = object;
    if (base->ReleaseUnlessLast() || MessageThreadRelease::HandOver(base))
        return;
    base->Release();
}

// The reference a delivery takes to the object it calls on its own thread: taken from the
// registration that holds the object (under the holder's lock) unless the object's last outside
// release is removing its registrations, counted in flight until it is given back with no lock
// held (ReleaseAfterDelivery). Used by one thread; declare it before the locks it is taken under,
// so that an exception gives it back after them.
template <class T>
class DeliveryReference
{
public:
    DeliveryReference() = default;
    ~DeliveryReference() { GiveBack(); }
    DeliveryReference(const DeliveryReference&) = delete;
    DeliveryReference& operator=(const DeliveryReference&) = delete;

    // Under the holder's lock, with none held here: true with a reference to held's object, false
    // (nothing taken) when it is empty or being removed.
    bool Take(const RCPtr<T>& held)
    {
        MessageThreadRelease::BeginDelivery();
        mReference = CopyUnlessReleasing(held);
        if (mReference.Get() != nullptr)
            return true;
        MessageThreadRelease::EndDelivery();
        return false;
    }
    // With no lock held: gives the reference back (see ReleaseAfterDelivery); nothing when none
    // is held.
    void GiveBack()
    {
        if (mReference.Get() == nullptr)
            return;
        ReleaseAfterDelivery(mReference);
        MessageThreadRelease::EndDelivery();
    }

    T* Get() const noexcept { return mReference.Get(); }
    T* operator->() const noexcept { return mReference.Get(); }

private:
    RCPtr<T> mReference;
};

} // namespace QZ
