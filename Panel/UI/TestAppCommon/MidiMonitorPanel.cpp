// The MIDI monitor panel: captured messages appended on the MIDI thread, merged into the model's
// list once per idle tick, rows re-bound when the model reports the list back.
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "Panel/UI/TestAppCommon/ViewActivation.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace QZ {

using namespace MidiMonitorPanelTexts;

// Explicit instantiation of the control factory for this panel type.
template void CreateControlT<LMidiMonitorPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// False when no application object exists yet.
bool IsExiting()
{
    return LFrameworkApp::sFrameworkApp != nullptr && LFrameworkApp::sFrameworkApp->IsExitRequested();
}

std::string Lower(const char* text)
{
    std::string lower = text != nullptr ? text : "";
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Whether a list entry is a message ([time, bytes]); the model's first list holds one empty text.
bool IsMessageEntry(const Variant& entry)
{
    return entry.GetType() == Variant::T_ARRAY && entry.GetListEntryCount() == 2;
}

} // namespace

// ---------------------------------------------------------------- rows

StringT<char, unsigned short> MidiMonitorEntryText(const Variant& entry)
{
    // Anything that is not a two-part entry yields an empty text. Otherwise the entry is formatted
    // with kRowTimeFormat, then one kRowByteFormat piece is appended per byte. The loop depends on
    // ReadArrayItemAt advancing offset and returning false after the last byte.
    if (entry.GetType() != Variant::T_ARRAY || entry.GetListEntryCount() != 2)
        return String();
    Variant time;
    Variant bytes;
    entry.GetArrayItem(0, time);
    entry.GetArrayItem(1, bytes);
    Variant hour, minute, second;
    time.GetArrayItem(0, hour);
    time.GetArrayItem(1, minute);
    time.GetArrayItem(2, second);
    char head[64];
    std::snprintf(head, sizeof head, kRowTimeFormat, static_cast<int>(hour.GetInt32()), static_cast<int>(minute.GetInt32()),
                  static_cast<int>(second.GetInt32()));
    std::string text = head;
    std::uint64_t offset = 0;
    Variant byte;
    while (bytes.ReadArrayItemAt(offset, byte))
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, kRowByteFormat, static_cast<unsigned>(byte.GetUInt8()));
        text += hex;
    }
    return String(text.c_str());
}

StringT<char, unsigned short> LMidiMonitorItemData::ToString() const
{
    // Each call reads the whole list parameter from the engine and picks its own entry by index. A
    // missing engine, a non-array value or a failed lookup gives an empty text.
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (!engine)
        return String();
    Variant list;
    engine->GetParamValue(ParamDescriptor(mParamId), list);
    if (list.GetType() != Variant::T_ARRAY)
        return String();
    Variant entry;
    if (list.GetArrayItem(static_cast<unsigned>(mEntryIndex), entry) < 0)
        return String();
    return MidiMonitorEntryText(entry);
}

// ---------------------------------------------------------------- the panel

LMidiMonitorPanel::LMidiMonitorPanel(LControl* parent, const String& name)
    : LPanel(parent, name)
    , mLocalTime(&LMidiMonitorPanel::SystemLocalTime)
{
}

// Closes the client if it is still open.
LMidiMonitorPanel::~LMidiMonitorPanel()
{
    StopListening();
}

QZRESULT LMidiMonitorPanel::Initialize()
{
    // The order matters: the handler and list box must exist first, and a missing list box throws.
    // The create parameters can then reach the client and listening setters.
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LMidiMonitorPanel>>(new LNotificationHandler<LMidiMonitorPanel>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                MidiMonitorPanelTexts::kSourcePath, MidiMonitorPanelTexts::kLineNoHandlerTable)
                .c_str());
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    if (mNotificationHandlerRCPtr->AddHandler(&LMidiMonitorPanel::OnMidiInputDeviceConnectionStatusChanged,
                                              RCPtr<LNotificationDistributor>(center.Get()),
                                              NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, 0) < 0)
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineRegisterStatus);
    mListBoxRCPtr = RCPtr<LListBox>(dynamic_cast<LListBox*>(FindChildByName(String(kChildListBox)).Get()));
    if (!mListBoxRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Can not find child listBox",
            MidiMonitorPanelTexts::kSourcePath, MidiMonitorPanelTexts::kLineNoListBox)
                              .c_str());
    // The default is set first so that an absent parameter keeps it. A non-numeric text gives 0
    // through strtol, which SetMaxNumOfMessages rejects in favour of the default.
    mMaxNumOfMessages = kDefaultMaxNumOfMessages;
    if (const RCPtr<LStringTable> params = GetDescriptor() ? GetDescriptor()->mCreateParams : RCPtr<LStringTable>())
    {
        String value;
        if (params->Lookup(String(kParamMaxNumOfMessages), value))
            SetMaxNumOfMessages(static_cast<std::int32_t>(std::strtol(value.GetCString(), nullptr, 10)));
        if (params->Lookup(String(kParamInputDeviceName), value))
            SetMidiInputDeviceName(value);
        // Compared in lower case, so "True" and "TRUE" also enable it.
        if (params->Lookup(String(kParamAutoListening), value))
            SetAutoListeningOnVisibilityChange(Lower(value.GetCString()) == "true");
    }
    // The status label is optional: no exception here, and UpdateConnectionStatusLabel returns
    // early without it.
    mMidiStatusLabelRCPtr = RCPtr<LLabel>(
        dynamic_cast<LLabel*>(FindChildByName(String(MidiMonitorPanelTexts::kChildStatusLabel)).Get()));
    mListBoxRCPtr->SetUnitMode(1, LScrollView::kUnitLines);
    return 0;
}

void LMidiMonitorPanel::SetMidiInputDeviceName(const String& name)
{
    // Same port name: nothing to do. Otherwise the client is replaced and the previous listening
    // state is restored afterwards.
    if (mMidiClientRCPtr && mMidiClientRCPtr->GetInputPortName() == name)
        return;
    const bool wasListening = mIsListening;
    if (wasListening)
        StopListening();
    if (mMidiClientRCPtr)
    {
        // Undoes the old client's hold on the panel before the pointer is dropped.
        LetGoOfClient();
        mMidiClientRCPtr = RCPtr<LMidiClient>();
    }
    mMidiClientRCPtr = LMidiClient::Create(name, String(), RCPtr<LMidiClientCallbackReceiver>(this));
    if (mMidiClientRCPtr)
    {
        // The new client holds the panel as its callback receiver. The count and the flag let
        // LetGoOfClient undo this exactly once.
        AdjustContainedRefCount(1);
        mClientHoldsPanel = true;
    }
    if (wasListening)
        StartListening();
}

// Returns 1 when there is nothing to open (already open or no client), otherwise Open's result.
// Idle time is requested only after a successful open, so ProcessIdle runs only while the client
// is open.
QZRESULT LMidiMonitorPanel::StartListening()
{
    QZRESULT result = 1;
    if (!mIsClientOpen && mMidiClientRCPtr)
    {
        result = mMidiClientRCPtr->Open();
        mMidiClientRCPtr->SetMidiFilter(mMidiFilterRCPtr);
        mIsClientOpen = result >= 0;
        if (mIsClientOpen)
            RequestIdle();
    }
    UpdateConnectionStatusLabel();
    return result;
}

// Returns 0 when the client was closed here and 1 otherwise. While the application exits, the rows
// are cleared instead of updating the label.
QZRESULT LMidiMonitorPanel::StopListening()
{
    QZRESULT result = 1;
    if (mIsClientOpen)
    {
        ReleaseIdle();
        mMidiClientRCPtr->Close();
        mIsClientOpen = false;
        result = 0;
    }
    if (IsExiting())
    {
        if (mListBoxRCPtr)
            mListBoxRCPtr->RemoveAllItems();
    }
    else
    {
        UpdateConnectionStatusLabel();
    }
    return result;
}

QZRESULT LMidiMonitorPanel::SetListening(bool on)
{
    // mIsListening records the request, while mIsClientOpen records the device. A failed start
    // leaves mIsListening false, and an unchanged request returns 1.
    if (on && !mIsListening)
    {
        const QZRESULT result = StartListening();
        mIsListening = result >= 0;
        return result;
    }
    if (!on && mIsListening)
    {
        StopListening();
        mIsListening = false;
        return 0;
    }
    return 1;
}

void LMidiMonitorPanel::SetAutoListeningOnVisibilityChange(bool on)
{
    mAutoListeningOnVisibilityChange = on;
    // Enabling applies the current visibility at once instead of waiting for the next change.
    if (on)
        SetListening(IsVisible(true));
}

void LMidiMonitorPanel::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (mAutoListeningOnVisibilityChange && conditions)
    {
        // For example, old = kVisible and new = 0 give lost = kVisible, so listening stops unless
        // the application is exiting.
        const std::int32_t gained = conditions->mNewConditions & ~conditions->mOldConditions;
        const std::int32_t lost = conditions->mOldConditions & ~conditions->mNewConditions;
        if ((gained & kVisible) != 0)
            SetListening(true);
        else if ((lost & kVisible) != 0 && !IsExiting())
            SetListening(false);
    }
    LPanel::OnConditionsChanged(conditions);
}

// The panel stores its own copy, which StartListening later passes to a reopened client. The
// current client gets the filter passed in. A null filter changes nothing.
void LMidiMonitorPanel::SetMidiFilter(const RCPtr<LIMidiFilter>& filter)
{
    if (!filter)
        return;
    const RCPtr<LRefCountedObject> copy = filter->CreateCopy();
    mMidiFilterRCPtr = RCPtr<LIMidiFilter>(dynamic_cast<LIMidiFilter*>(copy.Get()));
    if (mMidiClientRCPtr)
        mMidiClientRCPtr->SetMidiFilter(filter);
}

void LMidiMonitorPanel::SetMaxNumOfMessages(std::int32_t count)
{
    if (count < 1)
    {
        // A maximum of 0 or below would drop every message, and the merge would split the list at a
        // negative index: keep the default.
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineMaxBelowOne);
        count = kDefaultMaxNumOfMessages;
    }
    // Locked because ProcessIdle takes the maximum under the same mutex.
    ScopedMutexLock lock(&mMutex);
    mMaxNumOfMessages = count;
}

void LMidiMonitorPanel::UpdateConnectionStatusLabel()
{
    if (!mMidiStatusLabelRCPtr || !mMidiClientRCPtr)
        return;
    // HasCapturePort decides the key. A missing text logs and sets an empty label.
    const char* key = mMidiClientRCPtr->HasCapturePort() ? MidiMonitorPanelTexts::kLabelConnected
                                                         : MidiMonitorPanelTexts::kLabelDisconnected;
    const RCPtr<LStringTable> params = mMidiStatusLabelRCPtr->GetCreateParams();
    String text;
    if (!params || !params->Lookup(String(key), text))
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineNoStatusText);
    mMidiStatusLabelRCPtr->SetText(text);
}

NotificationHandlerResultCode LMidiMonitorPanel::OnMidiInputDeviceConnectionStatusChanged(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    // Keeps the panel alive while the handler runs.
    RCPtr<LControl> keep(this);
    const auto* status = notification ? dynamic_cast<const LMidiDeviceConnectionStatusChangedNotification*>(
                                            notification->GetPayload().Get())
                                      : nullptr;
    if (status == nullptr)
    {
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, MidiMonitorPanelTexts::kLineStatusPayload);
    }
    else if (mIsListening)
    {
        // Any input device counts: the client's own device may have come back under its name.
        if (status->mStatus == LMidiDeviceConnectionStatusChangedNotification::kConnected)
            StartListening();
        else if (status->mStatus == LMidiDeviceConnectionStatusChangedNotification::kDisconnected)
            StopListening();
    }
    UpdateConnectionStatusLabel();
    return 1;
}

void LMidiMonitorPanel::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    // Runs on the MIDI thread; only the append happens under the lock.
    ScopedMutexLock lock(&mMutex);
    mPendingMessages.Append(message);
}

std::uint32_t LMidiMonitorPanel::GetPendingCount()
{
    ScopedMutexLock lock(&mMutex);
    return mPendingMessages.GetCount();
}

void LMidiMonitorPanel::SetLocalTimeSource(LocalTimeSource source)
{
    ScopedMutexLock lock(&mMutex);
    // A null source falls back to the system clock.
    mLocalTime = source ? std::move(source) : LocalTimeSource(&LMidiMonitorPanel::SystemLocalTime);
}

MidiMonitorTime LMidiMonitorPanel::SystemLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    return MidiMonitorTime{local.tm_hour, local.tm_min, local.tm_sec};
}

Variant LMidiMonitorPanel::MakeEntry(const MidiMonitorTime& time, const MidiMessage& message)
{
    // Entry layout is [[hour, minute, second], [bytes...]]. For example, 12:05:09 with 90 24 7F
    // gives [[12, 5, 9], [0x90, 0x24, 0x7F]].
    const Variant clock[3] = {Variant(time.hour), Variant(time.minute), Variant(time.second)};
    std::vector<Variant> bytes;
    bytes.reserve(message.GetCount());
    for (std::uint32_t i = 0; i < message.GetCount(); ++i)
        bytes.emplace_back(static_cast<std::uint8_t>(message.GetAt(i)));
    Variant parts[2];
    parts[0].SetArray(clock, 3);
    parts[1].SetArray(bytes.data(), static_cast<unsigned>(bytes.size()));
    Variant entry;
    entry.SetArray(parts, 2);
    return entry;
}

bool LMidiMonitorPanel::HoldsAMessage(const Variant& list)
{
    std::uint64_t offset = 0;
    Variant entry;
    const std::uint32_t count = list.GetType() == Variant::T_ARRAY ? list.GetListEntryCount() : 0u;
    // True as soon as any two-part entry is found; the loop also stops if reading fails early.
    for (std::uint32_t i = 0; i < count && list.ReadArrayItemAt(offset, entry); ++i)
        if (IsMessageEntry(entry))
            return true;
    return false;
}

Variant LMidiMonitorPanel::MergeEntries(const Variant& current, const Variant* newEntries, std::uint32_t newCount,
                                        std::int32_t maximum)
{
    // Only messages are kept: the model's list starts as one empty text, which would stay above
    // every message as an empty first row.
    std::vector<Variant> messages;
    const std::int64_t listed = current.GetType() == Variant::T_ARRAY ? current.GetListEntryCount() : 0;
    messages.reserve(static_cast<std::size_t>(listed));
    std::uint64_t offset = 0;
    Variant entry;
    for (std::int64_t i = 0; i < listed && current.ReadArrayItemAt(offset, entry); ++i)
        if (IsMessageEntry(entry))
            messages.push_back(entry);
    const std::int64_t c = static_cast<std::int64_t>(messages.size());
    const std::int64_t n = newCount;
    const std::int64_t m = maximum;
    // For example, c = 98, n = 5, m = 100 give over = 3: three oldest current entries dropped, all
    // five new kept, 100 in all. With c = 10, n = 150, m = 100: over = 60, all ten current and the
    // first 50 new entries dropped, leaving the newest 100.
    const std::int64_t over = c + n - m;
    const std::int64_t firstCurrent = over > 0 ? std::min(over, c) : 0;
    const std::int64_t firstNew = over > 0 ? n - std::min(n, m) : 0;
    std::vector<Variant> kept(messages.begin() + firstCurrent, messages.end());
    kept.reserve(static_cast<std::size_t>(c - firstCurrent + n - firstNew));
    for (std::int64_t i = firstNew; i < n; ++i)
        kept.push_back(newEntries[i]);
    // Only a check; the list is written as built.
    if (static_cast<std::int64_t>(kept.size()) > m)
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineMergeTooLong);
    Variant list;
    list.SetArray(kept.data(), static_cast<unsigned>(kept.size()));
    return list;
}

void LMidiMonitorPanel::ProcessIdle()
{
    RCPtr<LControl> keep(this);
    // Only the hand-over is locked: the MIDI thread's appends wait for this lock, and every
    // delivery of the MIDI service would stall behind the clock, the model's read and the write to
    // the device. Messages that arrive meanwhile wait for the next tick.
    Array<MidiMessage> pending;
    LocalTimeSource localTime;
    std::int32_t maximum = 0;
    {
        ScopedMutexLock lock(&mMutex);
        pending = mPendingMessages;
        // Messages of a failed read are dropped with the rest: the list never grows unbounded.
        mPendingMessages.SetCount(0);
        localTime = mLocalTime;
        maximum = mMaxNumOfMessages;
    }
    std::vector<Variant> entries;
    entries.reserve(pending.GetCount());
    for (std::uint32_t i = 0; i < pending.GetCount(); ++i)
        entries.push_back(MakeEntry(localTime(), pending.GetAt(i)));
    auto* mainControl = dynamic_cast<LMainControl*>(GetTopLevelControl());
    if (mainControl == nullptr)
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, MidiMonitorPanelTexts::kLineNoMainControl);
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    Variant current;
    // The merge starts from the model's current list, and the result goes back through the main
    // control. Nothing is written when the read fails, nothing arrived, or the main control is
    // missing.
    const bool read = engine && engine->GetParamValue(ParamDescriptor(GetFirstParamID()), current) >= 0;
    if (read && !entries.empty() && mainControl != nullptr)
    {
        const Variant list = MergeEntries(current, entries.data(), static_cast<std::uint32_t>(entries.size()), maximum);
        mainControl->OnValueChangedInternal(ParamDescriptor(GetFirstParamID()), list, 2);
    }
}

std::int32_t LMidiMonitorPanel::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // Other parameters and non-array values are ignored; the result is 0 either way.
    if (descriptor.mID != GetFirstParamID() || value.GetType() != Variant::T_ARRAY || !mListBoxRCPtr)
        return 0;
    RCPtr<LControl> keep(this);
    std::int32_t n = static_cast<std::int32_t>(value.GetListEntryCount());
    // The model's list starts as one empty text, which is no message: it makes no row, and the
    // empty monitor says what will show in it. The first merge leaves only messages.
    if (n > 0 && !HoldsAMessage(value))
        n = 0;
    if (n == 0)
        mListBoxRCPtr->RemoveAllItems();
    // Item data is created only for rows beyond the previous count, each bound to its index. Going
    // from 100 to 100 rows creates none and relies on the rebinding below.
    const std::int32_t start = mListBoxRCPtr->GetItemCount();
    mListBoxRCPtr->SetItemCount(n);
    for (std::int32_t i = start; i < n; ++i)
        mListBoxRCPtr->SetItemData(static_cast<std::uint32_t>(i),
                                   RCPtr<LTaggableObject>(new LMidiMonitorItemData(GetFirstParamID(), i)));
    // Rows that stayed show other entries now that old ones were dropped: bind the visible last
    // rows again so they read their texts anew.
    const std::int32_t lineSize = mListBoxRCPtr->GetLineSize(1);
    // For example, a client height of 200 and a line size of 20 rebind the last 10 rows. A line
    // size of 0 rebinds none.
    const std::int32_t rows =
        lineSize > 0 ? static_cast<std::int32_t>(mListBoxRCPtr->GetClientRect().height / lineSize) : 0;
    const std::int32_t count = mListBoxRCPtr->GetItemCount();
    for (std::int32_t j = 0; j < rows && j < count; ++j)
    {
        const std::uint32_t row = static_cast<std::uint32_t>(count - 1 - j);
        // Setting the same data again makes the row read its text anew.
        mListBoxRCPtr->SetItemData(row, mListBoxRCPtr->GetItem(row).mData);
    }
    if (count > 0)
        mListBoxRCPtr->ScrollItemIntoView(static_cast<std::uint32_t>(count - 1));
    return 0;
}

void LMidiMonitorPanel::LetGoOfClient()
{
    // Releases the client's hold on the panel only if the flag says it is still held.
    LetGoOfReceiverReference<LMidiClientCallbackReceiver>(*this, mMidiClientRCPtr, mClientHoldsPanel);
}

QZRESULT LMidiMonitorPanel::Destroy()
{
    // Both teardown paths release the client's hold before the base class runs.
    LetGoOfClient();
    return LPanel::Destroy();
}

QZRESULT LMidiMonitorPanel::RemoveContainedReferences()
{
    LetGoOfClient();
    return LPanel::RemoveContainedReferences();
}

// ---------------------------------------------------------------- lookups

RCPtr<LMidiMonitorPanel> FindMidiMonitorPanel(const RCPtr<LControl>& parent, const String& name)
{
    // A null parent is treated like a missing child: logged, and null is returned.
    const RCPtr<LControl> child = parent ? parent->FindChildByName(name) : RCPtr<LControl>();
    if (!child)
    {
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineFindNoChild);
        return RCPtr<LMidiMonitorPanel>();
    }
    RCPtr<LMidiMonitorPanel> panel(dynamic_cast<LMidiMonitorPanel*>(child.Get()));
    if (!panel)
        LogAssertion(MidiMonitorPanelTexts::kSourcePath, kLineFindNotMonitor);
    return panel;
}

RCPtr<IMidiMonitor> FindMidiMonitor(const RCPtr<LControl>& parent, const String& name)
{
    // Null when the child is missing or is not a monitor panel.
    return RCPtr<IMidiMonitor>(FindMidiMonitorPanel(parent, name).Get());
}

} // namespace QZ
