// Hot-key tables, the global hot-key manager and the stopwatch.

#include "QZFramework/Application/HotKeyManager.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <ctime>

namespace QZ {

namespace {

// Null and the empty string count alike, so every method here that takes a command accepts null.
bool IsEmptyText(const char* text)
{
    return text == nullptr || *text == '\0';
}

} // namespace

QZRESULT HotKeyManager::AddHotKey(const KeyCode& key, const char* command)
{
    // GetCommandForKey returns "" for an unbound key, so a key bound to any command is refused,
    // even one bound to this same command. For example, after AddHotKey(K, "Save"), AddHotKey(K,
    // "Open") returns kResultInvalidArgument.
    if (IsEmptyText(command) || !IsEmptyText(GetCommandForKey(key)))
        return kResultInvalidArgument;
    const char* id = InternNotificationId(command);
    if (id == nullptr)
        return kResultInvalidArgument;
    // The map is keyed by the interned address, and operator[] creates the command's entry when
    // its first key arrives.
    mCommands[id].push_back(key);
    return kResultOk;
}

QZRESULT HotKeyManager::RemoveHotKey(const KeyCode& key)
{
    for (auto& entry : mCommands) {
        auto& keys = entry.second;
        // Counts down from size()-1 to 0, and an empty vector gives no pass. Erasing and then
        // returning at once leaves no iterator in use after the erase.
        for (std::size_t i = keys.size(); i-- > 0;) {
            if (keys[i].Matches(key)) {
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
                return kResultOk;
            }
        }
    }
    // The same 1 that RemoveCommand and ProcessKey return when nothing is found.
    return 1;
}

const char* HotKeyManager::GetCommandForKey(const KeyCode& key) const
{
    for (const auto& entry : mCommands)
        for (std::size_t i = entry.second.size(); i-- > 0;)
            if (entry.second[i].Matches(key))
                return entry.first;
    // A literal empty string, never null, so callers test the result with IsEmptyText.
    return "";
}

QZRESULT HotKeyManager::RemoveCommand(const char* command)
{
    if (IsEmptyText(command))
        return kResultInvalidArgument;
    // Lookup goes by address, so the text is interned first to reach the same pointer that
    // AddHotKey stored.
    const auto found = mCommands.find(InternNotificationId(command));
    if (found == mCommands.end())
        return 1;
    mCommands.erase(found);
    return kResultOk;
}

bool HotKeyManager::HasHotKeys(const char* command) const
{
    if (IsEmptyText(command))
        return false;
    return mCommands.count(InternNotificationId(command)) != 0;
}

std::vector<KeyCode> HotKeyManager::GetHotKeys(const char* command) const
{
    if (IsEmptyText(command))
        return {};
    const auto found = mCommands.find(InternNotificationId(command));
    return found == mCommands.end() ? std::vector<KeyCode>() : found->second;
}

QZRESULT HotKeyManager::LoadHotKeys(const RCPtr<LStringTable>& table, const char* prefix)
{
    if (!table)
        return kResultInvalidArgument;
    // A null prefix gives ".". With prefix "LHK", a row "LHK.Edit.Copy" matches and binds the
    // command "Copy", the text after the last dot.
    const std::string pattern = std::string(prefix != nullptr ? prefix : "") + ".";
    // The table's map is in byte order of its keys, so the first of two rows binding one key wins.
    for (const auto& row : table->GetStrings()) {
        const char* rowKey = row.first.GetCString();
        if (std::strncmp(rowKey, pattern.c_str(), pattern.size()) != 0)
            continue;
        // strrchr cannot return null here, because the row key starts with the pattern and the
        // pattern ends in a dot.
        const char* command = std::strrchr(rowKey, '.') + 1;
        const KeyCode key = KeyCodeFromText(row.second);
        // A negative code marks row text that gave no key code.
        if (key.mCode < 0) {
            LogAssertion(HotKeyTexts::kSourcePath, HotKeyTexts::kLineBadKeyText);
            continue;
        }
        // A refused key, such as one an earlier row already bound, is only logged; the method
        // still returns kResultOk.
        if (Failed(AddHotKey(key, command)))
            LogAssertion(HotKeyTexts::kSourcePath, HotKeyTexts::kLineKeyRefused);
    }
    return kResultOk;
}

LGlobalHotKeyManager::LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& target)
    : mTarget(target)
{
}

LGlobalHotKeyManager::~LGlobalHotKeyManager() = default;

QZRESULT LGlobalHotKeyManager::ProcessKey(const KeyCode& key)
{
    const char* command = mTable.GetCommandForKey(key);
    if (IsEmptyText(command))
        return 1;
    RCPtr<LKeyParam> param(new LKeyParam(key, 1));
    RCPtr<LNotification> notification = LNotification::Create(command, RCPtr<LRefCountedObject>(param.Get()));
    // The notification is built before the target is checked. A missing target or notification is
    // logged and still returns kResultOk, so the key counts as handled.
    if (!mTarget) {
        LogAssertion(HotKeyTexts::kDistributorSourcePath, HotKeyTexts::kLineNoTarget);
        return kResultOk;
    }
    if (!notification) {
        LogAssertion(HotKeyTexts::kDistributorSourcePath, HotKeyTexts::kLineNoNotification);
        return kResultOk;
    }
    // Delivered directly with an empty distributor reference.
    mTarget->ReceiveNotification(RCPtr<LNotificationDistributor>(), ConstRCPtr<LNotification>(notification));
    return kResultOk;
}

std::int64_t GetMonotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before scaling. For example, 2 s and 1,500,999 ns give 2,001,500 µs,
    // with the sub-microsecond rest dropped.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::uint32_t GetMillisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

void LStopwatch::Start()
{
    // Restarting resets the start, while mStop keeps its old value until Stop.
    mStart = GetMonotonicMicroseconds();
    mRunning = true;
}

void LStopwatch::Stop()
{
    mStop = GetMonotonicMicroseconds();
    mRunning = false;
}

std::int64_t LStopwatch::GetElapsedMicroseconds() const
{
    // For example, Start at 1,000 µs and Stop at 4,500 µs give 3,500, however late this is called.
    return (mRunning ? GetMonotonicMicroseconds() : mStop) - mStart;
}

} // namespace QZ
