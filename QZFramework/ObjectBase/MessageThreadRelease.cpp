#include "QZFramework/ObjectBase/MessageThreadRelease.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace QZ {
namespace {

// The releases waiting for the message thread. Never destroyed: delivery threads may hand over
// until the process ends.
struct HandedReleases
{
    std::mutex mutex;
    bool open = false;
    std::thread::id messageThread;
    // Each entry owns one reference.
    std::vector<LRefCountedObject*> waiting;
};

HandedReleases& GetHandedReleases()
{
    static HandedReleases* releases = new HandedReleases();
    return *releases;
}

// Delivery references taken and not yet given back, on every thread and on this one (a shutdown
// called inside a delivery of its own thread does not wait for that one).
std::atomic<std::size_t> gDeliveriesInFlight { 0 };
thread_local std::size_t tDeliveriesInFlight = 0;

// How often Settle looks again while deliveries are under way.
constexpr std::chrono::microseconds kSettleRecheck { 100 };

// Opens the hand-over for the calling thread, or closes it, and takes out what waits.
std::vector<LRefCountedObject*> SwitchHandOver(bool open)
{
    HandedReleases& releases = GetHandedReleases();
    std::vector<LRefCountedObject*> taken;
    std::lock_guard<std::mutex> lock(releases.mutex);
    releases.open = open;
    releases.messageThread = open ? std::this_thread::get_id() : std::thread::id();
    taken.swap(releases.waiting);
    return taken;
}

// Runs the releases taken out of the list, outside its lock: each may remove an object's
// registrations and delete it, and hand over further releases meanwhile.
std::size_t RunHandedReleases(const std::vector<LRefCountedObject*>& taken)
{
    for (LRefCountedObject* object : taken)
        object->Release();
    return taken.size();
}

} // namespace

std::size_t MessageThreadRelease::RunHanded()
{
    return RunHandedReleases(SwitchHandOver(true));
}

bool MessageThreadRelease::Settle(std::chrono::steady_clock::duration limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // In this order: a delivery hands its last release over before it counts itself out, so
        // with none in flight here, whatever it handed over is taken out below.
        const bool quiet = gDeliveriesInFlight.load(std::memory_order_seq_cst) == tDeliveriesInFlight;
        const std::size_t ran = RunHanded();
        if (quiet && ran == 0)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (ran == 0)
            std::this_thread::sleep_for(kSettleRecheck);
    }
}

void MessageThreadRelease::Close()
{
    RunHandedReleases(SwitchHandOver(false));
}

bool MessageThreadRelease::HandOver(LRefCountedObject* object)
{
    HandedReleases& releases = GetHandedReleases();
    std::lock_guard<std::mutex> lock(releases.mutex);
    if (!releases.open || releases.messageThread == std::this_thread::get_id())
        return false;
    releases.waiting.push_back(object);
    return true;
}

std::size_t MessageThreadRelease::GetWaitingCount()
{
    HandedReleases& releases = GetHandedReleases();
    std::lock_guard<std::mutex> lock(releases.mutex);
    return releases.waiting.size();
}

std::size_t MessageThreadRelease::GetDeliveriesInFlight()
{
    return gDeliveriesInFlight.load(std::memory_order_seq_cst);
}

void MessageThreadRelease::BeginDelivery()
{
    ++tDeliveriesInFlight;
    gDeliveriesInFlight.fetch_add(1, std::memory_order_seq_cst);
}

void MessageThreadRelease::EndDelivery()
{
    gDeliveriesInFlight.fetch_sub(1, std::memory_order_seq_cst);
    --tDeliveriesInFlight;
}

} // namespace QZ
