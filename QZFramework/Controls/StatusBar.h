#pragma once
// QZ::LStatusBar: a strip with one label ("label1") showing a status text. Texts may be posted from
// any thread (PostStatusText, the one control call allowed off the message thread); the bar is
// its own notification queue and applies them on the next idle tick, only the newest of a batch
// counting. SetStatusTextNow applies a text at once and repaints the whole window. The default
// text is the label's "LABEL" creation parameter.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationCenter.h"

#include <cstdint>

namespace QZ {

namespace StatusBarTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/StatusBar";
constexpr int kLineNoHandler = 42;       // the handler table could not be made
constexpr int kLineRegistration = 47;    // the bar could not register for its own texts
constexpr int kLineNoLabel = 58;         // no "label1" label
constexpr int kLineNoDefaultText = 64;   // the label has no "LABEL" creation parameter
constexpr int kLineForeignSender = 102;  // a status text from another sender
} // namespace StatusBarTexts

class LStatusBar : public LControl, public LNotificationQueue
{
public:
    LStatusBar(LControl* parent, const String& name);
    ~LStatusBar() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LStatusBar, QZ::LControl, mCreated)

    // Any thread. Queues the text for the next idle tick; the post's result (0x80000008 before
    // Initialize or after Destroy, when no distributor is attached).
    QZRESULT PostStatusText(const String& text);
    // Message thread. Drains texts posted earlier, shows this one and repaints the whole window
    // when the bar is in one. 0.
    QZRESULT SetStatusTextNow(const String& text);
    String GetDefaultText() const { return mDefaultText; }
    void SetDefaultText(const String& text) { mDefaultText = text; }
    // The height the bar had at PostInitialize (Expand) or 0 (Collapse); SetAxisPlacement's result.
    QZRESULT Expand();
    QZRESULT Collapse();

    void ProcessIdle() override;
    QZRESULT Destroy() override;
    QZRESULT Initialize() override;
    QZRESULT ApplyCreateParams() override;
    QZRESULT PostInitialize() override;
    QZRESULT RemoveContainedReferences() override;

private:
    NotificationHandlerResultCode OnSetStatusText(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    QZRESULT SetHeight(double height);
    // Closes the queue, ending its references back to the bar (Destroy, or the last outside
    // reference gone).
    void DetachQueue();

    RCPtr<LNotificationHandler<LStatusBar>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mLabelRCPtr;
    double mSavedHeight = 0.0;
    String mDefaultText;
    bool mQueueAttached = false;
};

} // namespace QZ
