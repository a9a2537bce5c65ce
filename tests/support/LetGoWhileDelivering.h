#pragma once
// Rounds in which an object is let go of by its last outside holder while delivery threads keep
// calling it through the registration that holds its one contained reference, as a page is taken
// down while the MIDI service's pool thread hands it the messages of a moving control.
//
// This thread plays the message thread: it opens the hand-over of last releases, lets go of each
// round's object and runs the handed releases until the object is gone. Every other round the
// object's call waits until its owner has let go, so that the delivery's reference is the last one
// for sure; the rounds between let the two threads race freely. An object that is not gone within
// the time limit counts as a hang: the harness then leaves the hung threads and everything they
// may touch alive (detached and never freed) and returns, so a hang fails the test instead of
// stopping the run.

#include "QZFramework/ObjectBase/MessageThreadRelease.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace QZTest {

// What one round's object tells about itself. The object calls the three operations from its
// delivery call, its removal of contained references and its destructor.
// Waits for a flag on this thread: spinning first, so that the threads meet within nanoseconds of
// each other, then sleeping in short steps, so that on a machine with fewer cores than busy
// threads the delivery threads get on meanwhile. False when the deadline passed first.
template <class Done>
bool LetGoWaitUntil(Done done, std::chrono::steady_clock::time_point deadline)
{
    for (int spins = 0; !done(); ++spins) {
        if (spins < 200)
            std::this_thread::yield();
        else if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

struct LetGoRecord
{
    void OnCall() const
    {
        mCalled.store(true);
        if (mHoldCall)
            LetGoWaitUntil([this] { return mLetGo.load(); }, std::chrono::steady_clock::time_point::max());
    }
    void OnRemoval()
    {
        mRemovalOffMessageThread.store(std::this_thread::get_id() != mMessageThread);
        mRemoved.store(true);
    }
    void OnDelete()
    {
        mDeleteOffMessageThread.store(std::this_thread::get_id() != mMessageThread);
        mDeleted.store(true);
    }

    std::thread::id mMessageThread = std::this_thread::get_id();
    bool mHoldCall = false;
    mutable std::atomic<bool> mCalled{false};
    std::atomic<bool> mLetGo{false};
    std::atomic<bool> mRemoved{false};
    std::atomic<bool> mDeleted{false};
    std::atomic<bool> mRemovalOffMessageThread{false};
    std::atomic<bool> mDeleteOffMessageThread{false};
};

// A page that is its client's receiver: the client's reference to it is its one contained
// reference, given back in its removal by setting the client's receiver to none, as the pages and
// labels of the views do with their MIDI and encoder clients. A test derives it with the
// receiver's calls, each of which calls mRecord.OnCall().
template <class Receiver, class Client>
class LetGoPage : public Receiver
{
public:
    LetGoPage(const QZ::RCPtr<Client>& client, LetGoRecord& record)
        : mClient(client)
        , mRecord(record)
    {
    }
    ~LetGoPage() override { mRecord.OnDelete(); }
    QZ::QZRESULT RemoveContainedReferences() override
    {
        mRecord.OnRemoval();
        mClient->SetCallbackReceiver(QZ::RCPtr<Receiver>());
        this->AdjustContainedRefCount(-1);
        return QZ::LRefCountedObject::RemoveContainedReferences();
    }

    // A new page of that class, made its client's receiver; returns its only outside reference.
    template <class Page>
    static QZ::RCPtr<QZ::LRefCountedObject> Register(const QZ::RCPtr<Client>& client, LetGoRecord& record)
    {
        QZ::RCPtr<Page> page(new Page(client, record));
        client->SetCallbackReceiver(QZ::RCPtr<Receiver>(page));
        page->AdjustContainedRefCount(1);
        return QZ::RCPtr<QZ::LRefCountedObject>(page);
    }

protected:
    QZ::RCPtr<Client> mClient;
    LetGoRecord& mRecord;
};

struct LetGoOutcome
{
    long rounds = 0;
    // The round whose object was not gone in time, or -1.
    long hungInRound = -1;
    // Rounds whose object was removed or deleted on another thread than this one.
    long removalsElsewhere = 0;
    long deletesElsewhere = 0;

    std::string Describe() const
    {
        return "rounds " + std::to_string(rounds) + ", hung in round " + std::to_string(hungInRound)
            + ", removals elsewhere " + std::to_string(removalsElsewhere) + ", deletes elsewhere "
            + std::to_string(deletesElsewhere);
    }
};

// Runs the rounds. shared holds what the threads use (the deliverer); makeObject creates one
// round's object, registered so that the deliverer's reference is its one contained reference,
// and returns its only outside reference; each loop runs over and over on a thread of its own (the
// first one delivers). Returns when every round's object is gone, at the first hang, or once the
// rounds have taken budget: a machine with few cores runs fewer rounds rather than for minutes.
template <class Shared>
LetGoOutcome LetGoWhileDelivering(const std::shared_ptr<Shared>& shared, long rounds,
    std::function<QZ::RCPtr<QZ::LRefCountedObject>(Shared&, LetGoRecord&)> makeObject,
    std::vector<std::function<void(Shared&)>> loops, std::chrono::seconds budget = std::chrono::seconds(15),
    std::chrono::seconds limit = std::chrono::seconds(20))
{
    struct Run
    {
        std::shared_ptr<Shared> shared;
        std::atomic<bool> stop{false};
    };
    auto run = std::make_shared<Run>();
    run->shared = shared;
    std::vector<std::thread> threads;
    for (auto& loop : loops)
        threads.emplace_back([run, loop] {
            while (!run->stop.load()) {
                loop(*run->shared);
                // Lets the other threads on where they outnumber the cores.
                std::this_thread::yield();
            }
        });

    QZ::MessageThreadRelease::RunHanded();
    LetGoOutcome outcome;
    const auto hung = [&](long round) {
        // The hung threads may hold locks of everything they reach: none of it is touched or
        // freed any more.
        outcome.hungInRound = round;
        for (std::thread& thread : threads)
            thread.detach();
        QZ::MessageThreadRelease::Close();
        return outcome;
    };
    const auto end = std::chrono::steady_clock::now() + budget;
    for (long round = 0; round < rounds && std::chrono::steady_clock::now() < end; ++round) {
        auto* record = new LetGoRecord();
        record->mHoldCall = round % 2 == 1;
        QZ::RCPtr<QZ::LRefCountedObject> outside = makeObject(*shared, *record);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        if (record->mHoldCall && !LetGoWaitUntil([record] { return record->mCalled.load(); }, deadline))
            return hung(round);
        outside = QZ::RCPtr<QZ::LRefCountedObject>();
        record->mLetGo.store(true);
        const auto gone = [record] {
            QZ::MessageThreadRelease::RunHanded();
            return record->mDeleted.load();
        };
        if (!LetGoWaitUntil(gone, deadline))
            return hung(round);
        outcome.removalsElsewhere += record->mRemovalOffMessageThread.load() ? 1 : 0;
        outcome.deletesElsewhere += record->mDeleteOffMessageThread.load() ? 1 : 0;
        ++outcome.rounds;
        delete record;
    }
    run->stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    QZ::MessageThreadRelease::Close();
    return outcome;
}

} // namespace QZTest
