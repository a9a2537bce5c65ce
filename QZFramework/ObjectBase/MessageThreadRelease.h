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
// The message thread is the one that runs the handed releases: the application frame's idle tick
// (RunHanded) opens the hand-over and names its thread, and its shutdown closes it (Close). While
// no hand-over is open (tests without an application frame, a program before its first tick or
// after its shutdown), and on the message thread itself, a last release runs where it is given
// back, as every other release does.

#include "QZFramework/ObjectBase/RefCountedObject.h"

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
    // How many handed releases wait for the message thread. Any thread.
    static std::size_t GetWaitingCount();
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

} // namespace QZ
