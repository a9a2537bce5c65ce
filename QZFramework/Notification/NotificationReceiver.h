#pragma once
// The interface through which a notification reaches an object. Distributors call it for their
// registered clients; a queue's posting receiver implements it to turn a hand-over into a post.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"

#include <cstdint>

namespace QZ {

class LNotification;
class LNotificationDistributor;

// What a receiving operation and every handler member function return: 0 not handled (the next
// class level of the receiver is offered the notification), anything else handled. Distributors
// ignore it. It runs the other way from the control base's input handlers (1 there means not
// handled).
using NotificationHandlerResultCode = std::int32_t;

class LNotificationReceiver : public virtual LRefCountedObject
{
public:
    // from is empty when the notification was handed over directly rather than distributed.
    virtual NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
        = 0;
    // A distributor that shuts down calls this for every registration it still holds.
    virtual QZRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& from, const char* id)
        = 0;
};

} // namespace QZ
