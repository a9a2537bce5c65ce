#pragma once
// Hot keys and the stopwatch.
//
// QZ::HotKeyManager binds key codes to commands (interned notification ids) and is filled from
// string-table rows "<prefix>.<command>" whose text is a key code in text form: every control
// loads its local hot keys from the "LHK" rows, the application and each root window keep their
// global hot keys ("GHK") in a QZ::LGlobalHotKeyManager, which turns a bound key into a
// notification named after the command and hands it to its target at once.
//
// QZ::LStopwatch measures intervals in microseconds on the monotonic clock (timed idle work of
// the views). Everything here runs on the message thread; the stopwatch is a plain value.

#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/System/KeyUtils.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QZ {

namespace HotKeyTexts {
// The system's texts name the hot keys' home among the system services.
constexpr const char* kSourcePath = "QZFramework/System/HotKeyManager";
constexpr const char* kDistributorSourcePath = "QZFramework/Notification/NotificationDistributor";
constexpr int kLineBadKeyText = 165;     // LoadHotKeys: the row's text is no key code
constexpr int kLineKeyRefused = 167;     // LoadHotKeys: AddHotKey refused the key
constexpr int kLineNoTarget = 63;        // ProcessKey: the manager has no target
constexpr int kLineNoNotification = 72;  // ProcessKey: no notification could be made
} // namespace HotKeyTexts

class HotKeyManager
{
public:
    HotKeyManager() = default;

    // 0x80000003 when the key matches one already bound (to any command) or the command is
    // empty; else the key is appended to the command's keys, 0.
    QZRESULT AddHotKey(const KeyCode& key, const char* command);
    // Removes the first matching key (commands in map order, keys from the last); the command
    // stays even when it has no key left. 0, or 1 when no key matches.
    QZRESULT RemoveHotKey(const KeyCode& key);
    // The command holding a matching key, or empty text.
    const char* GetCommandForKey(const KeyCode& key) const;
    // 0x80000003 for an empty command, 1 when it has no entry, else removed with its keys: 0.
    QZRESULT RemoveCommand(const char* command);
    // True when the command has an entry (also one without keys).
    bool HasHotKeys(const char* command) const;
    // A copy of the command's keys (empty for an empty or unknown command).
    std::vector<KeyCode> GetHotKeys(const char* command) const;
    // Binds the rows "<prefix>.<...>.<command>" of the table in key order; a bad key text or a
    // refused key is asserted and skipped. 0x80000003 without a table, else 0.
    QZRESULT LoadHotKeys(const RCPtr<LStringTable>& table, const char* prefix);

private:
    // Keyed by the interned id's address: one address per distinct text. (A key code has no
    // empty value, so the keys are kept in a standard vector.)
    std::map<const char*, std::vector<KeyCode>> mCommands;
};

class LGlobalHotKeyManager : public virtual LRefCountedObject
{
public:
    explicit LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& target);
    ~LGlobalHotKeyManager() override;

    // 1 when no command is bound to the key; else a notification named after the command,
    // carrying an LKeyParam of the key, goes to the target at once, and 0.
    QZRESULT ProcessKey(const KeyCode& key);

    HotKeyManager& GetTable() { return mTable; }
    const HotKeyManager& GetTable() const { return mTable; }
    // Where bound commands go (context-menu commands of the same name go there too).
    const RCPtr<LNotificationReceiver>& GetTarget() const { return mTarget; }

private:
    HotKeyManager mTable;
    RCPtr<LNotificationReceiver> mTarget;
};

// The monotonic clock (CLOCK_MONOTONIC) in microseconds.
std::int64_t GetMonotonicMicroseconds();
// The toolkit's monotonic 32-bit millisecond counter, unchanged.
std::uint32_t GetMillisecondCounter();

class LStopwatch
{
public:
    LStopwatch() = default;
    void Start();
    void Stop();
    // Since Start while running, else from Start to Stop; 0 when never started.
    std::int64_t GetElapsedMicroseconds() const;
    bool IsRunning() const { return mRunning; }

private:
    std::int64_t mStart = 0;
    std::int64_t mStop = 0;
    bool mRunning = false;
};

} // namespace QZ
