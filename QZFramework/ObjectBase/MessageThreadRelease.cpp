#include "QZFramework/ObjectBase/MessageThreadRelease.h"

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

} // namespace QZ
