#pragma once
// The receive chain: how a class that owns a handler table (NotificationHandler.h) overrides the
// two receiver operations, so that every level of a class hierarchy keeps a table of its own.
//
// Receiving at a class level C that falls back to class B:
//   1. When C's table exists and the gate is open, the table dispatches; a non-zero result is the
//      result.
//   2. Otherwise (no table, gate closed, or 0) the result is B's ReceiveNotification, called
//      qualified (non-virtually).
// At the root level (LControl, and each non-control owner for itself) step 2 returns 0.
// Unregistering at C erases C's entry for (sender, id) whatever the gate, then calls B's
// UnregisterForNotification; the root level erases its own entry and then calls the client's own
// LNotificationClient::UnregisterForNotification once. So an unregistration clears exactly the
// tables the receive chain visits and ends the registration once.
//
// The gate of a control is its creation-complete flag: the control's creator sets it after
// ApplyDescriptor, CreateSubControls, Initialize and PostInitialize, and nothing clears it. While
// it is clear no table of the control is consulted and a notification is dropped, although the
// registrations made during Initialize are live. Non-control owners have their own condition
// (HandlerOwners.md).
//
// A level creates its table in its Initialize override after its base's Initialize succeeded (a
// negative result is returned at once and no table is made), stores it in its own
// mNotificationHandlerRCPtr (RCPtr<LNotificationHandler<C>>), then binds with AddHandler.
// Test-application views throw "Failed Result" with their own source path and line for a negative
// AddHandler result; the framework's controls assert and go on (LPanel traces instead). The views
// listed with a creation-failure text throw it, a "Runtime Error : Null Pointer : ..." naming
// their own source file and line, when the member is still empty after creating the table.
//
// In a class body, one line declares both overrides of a level:
//     QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LPanel, QZ::LScrollView, mCreationComplete != 0)
//     QZ_NOTIFICATION_CHAIN_ROOT(QZ::LControl, mCreationComplete != 0)   // the end of every control chain
//     QZ_NOTIFICATION_CHAIN_ROOT(QZ::LClipboard, mSetUpSucceeded)       // a non-control owner
//
// The classes of the program that own a table, with the class each falls back to, where it makes
// its table, what it binds and what it throws when the table cannot be made, are listed in
// QZFramework/Notification/HandlerOwners.md: each class builds its table from that list.

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiver.h"

namespace QZ {

// One class level: its own table under the gate, then `fallBack` (the fallback class's operation)
// unless the table handled the notification.
template <class C, class FallBack>
NotificationHandlerResultCode ReceiveAtChainLevel(const RCPtr<LNotificationHandler<C>>& table, bool gateOpen,
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification,
    FallBack&& fallBack)
{
    if (table.Get() != nullptr && gateOpen) {
        const NotificationHandlerResultCode result = table->HandleNotification(from, notification);
        if (result != 0)
            return result;
    }
    return fallBack();
}

// One class level: erases its own entry (no gate), then `fallBack`.
template <class C, class FallBack>
QZRESULT UnregisterAtChainLevel(const RCPtr<LNotificationHandler<C>>& table,
    const RCPtr<LNotificationDistributor>& from, const char* id, FallBack&& fallBack)
{
    if (table.Get() != nullptr)
        table->RemoveHandler(from, id);
    return fallBack();
}

// The root level: its own table under the gate, 0 otherwise.
template <class C>
NotificationHandlerResultCode ReceiveAtChainRoot(const RCPtr<LNotificationHandler<C>>& table, bool gateOpen,
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
{
    return ReceiveAtChainLevel(
        table, gateOpen, from, notification, [] { return NotificationHandlerResultCode(0); });
}

// The root level: erases its own entry, then ends the client's registration once.
template <class C>
QZRESULT UnregisterAtChainRoot(const RCPtr<LNotificationHandler<C>>& table, LNotificationClient* client,
    const RCPtr<LNotificationDistributor>& from, const char* id)
{
    return UnregisterAtChainLevel(
        table, from, id, [&] { return client->LNotificationClient::UnregisterForNotification(from, id); });
}

} // namespace QZ

// Declares, inside the body of class level C whose table is C::mNotificationHandlerRCPtr, the two
// receiver overrides that fall back to class FallBack (usually C's direct base; a class that skips
// owning bases names the base it falls back to). `gate` is evaluated on the object.
#define QZ_NOTIFICATION_CHAIN_LEVEL(C, FallBack, gate)                                                       \
    ::QZ::NotificationHandlerResultCode ReceiveNotification(                                                 \
        const ::QZ::RCPtr<::QZ::LNotificationDistributor>& from,                                             \
        const ::QZ::ConstRCPtr<::QZ::LNotification>& notification) override                                  \
    {                                                                                                        \
        return ::QZ::ReceiveAtChainLevel(C::mNotificationHandlerRCPtr, (gate), from, notification,           \
            [&] { return FallBack::ReceiveNotification(from, notification); });                              \
    }                                                                                                        \
    ::QZ::QZRESULT UnregisterForNotification(                                                                \
        const ::QZ::RCPtr<::QZ::LNotificationDistributor>& from, const char* id) override                    \
    {                                                                                                        \
        return ::QZ::UnregisterAtChainLevel(C::mNotificationHandlerRCPtr, from, id,                          \
            [&] { return FallBack::UnregisterForNotification(from, id); });                                  \
    }

// The same for the root level of a chain (LControl, or a non-control owner).
#define QZ_NOTIFICATION_CHAIN_ROOT(C, gate)                                                                  \
    ::QZ::NotificationHandlerResultCode ReceiveNotification(                                                 \
        const ::QZ::RCPtr<::QZ::LNotificationDistributor>& from,                                             \
        const ::QZ::ConstRCPtr<::QZ::LNotification>& notification) override                                  \
    {                                                                                                        \
        return ::QZ::ReceiveAtChainRoot(C::mNotificationHandlerRCPtr, (gate), from, notification);           \
    }                                                                                                        \
    ::QZ::QZRESULT UnregisterForNotification(                                                                \
        const ::QZ::RCPtr<::QZ::LNotificationDistributor>& from, const char* id) override                    \
    {                                                                                                        \
        return ::QZ::UnregisterAtChainRoot(C::mNotificationHandlerRCPtr, this, from, id);                    \
    }
