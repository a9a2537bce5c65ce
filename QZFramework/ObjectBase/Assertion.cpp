/*
 * Keeps one optional assertion hook and its context in a process-wide slot. LogAssertion calls the
 * hook under the slot's lock, then prints through the toolkit's logger; SetAssertionHook swaps
 * both under that lock.
 */
#include "QZFramework/ObjectBase/Assertion.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace QZ {
namespace {

struct HookSlot
{
    std::mutex lock; // hook and context change together
    AssertionHook hook = nullptr;
    void* context = nullptr;
};

HookSlot& GetHookSlot()
{
    static HookSlot* slot = new HookSlot(); // never destroyed: assertions may fire during exit
    return *slot;
}

} // namespace

void LogAssertion(const char* sourcePath, int line) noexcept
{
    {
        HookSlot& slot = GetHookSlot();
        std::lock_guard<std::mutex> guard(slot.lock);
        // The hook runs with the lock held, so it must not assert or set a hook.
        if (slot.hook != nullptr)
            slot.hook(slot.context, sourcePath, line);
    }
    juce::logAssertion(sourcePath, line);
}

void SetAssertionHook(AssertionHook hook, void* context) noexcept
{
    HookSlot& slot = GetHookSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.hook = hook;
    slot.context = context;
}

} // namespace QZ
