#pragma once
// QZ::LLevelMeter: a signal level shown as a bar. The skin gives it an "activeOverlay" panel whose
// length along the meter follows the level, a "peakLo" panel that marks the peak between its own
// home and the "peakHi" marker, and a "clipButton" that lights when the clip count changes and,
// with latching on, stays lit until the operator clicks it. The audio pages feed it levels; the
// meter and its parts never take the keyboard focus. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {

namespace LevelMeterTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/LevelMeter";
constexpr int kLineNoHandler = 39;      // the handler table could not be made
constexpr int kLineNoPeakHi = 68;       // "peakLo" without "peakHi": no peak display
constexpr int kLineNoClipButton = 109;  // SetClipLatching without a clip button
constexpr int kLineLatchOn = 122;       // the clip button's click could not be bound
constexpr int kLineLatchOff = 126;      // the clip button's click could not be unbound
} // namespace LevelMeterTexts

class LLevelMeter : public LControl
{
public:
    LLevelMeter(LControl* parent, const String& name);
    ~LLevelMeter() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LLevelMeter, QZ::LControl, mCreated)

    // Lights the clip light when clip differs from the last count (with latching off, an unchanged
    // count puts it out), sets the meter's value to level and places the bar and the peak marker
    // (both 0..1). Returns 0.
    virtual QZRESULT SetLevel(std::int32_t clip, double level, double peak);
    virtual QZRESULT SetLevelAndPeak(double level, double peak);
    // Puts the light out and switches latching; 0x80000008 without a clip button.
    virtual QZRESULT SetClipLatching(bool on);
    virtual bool IsClipLit() const;
    virtual std::int32_t GetClipCount() const { return mClipCount; }
    // Stores the count only; nothing is redrawn.
    virtual void SetClipCount(std::int32_t count) { mClipCount = count; }

    void OnValueChanged() override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

private:
    NotificationHandlerResultCode OnClipButtonClick(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    void SetClipLight(bool lit);

    RCPtr<LNotificationHandler<LLevelMeter>> mNotificationHandlerRCPtr;
    std::int32_t mClipCount = 0;
    bool mClipLatching = false;
    PointT<double> mPeakLoHome;
    PointT<double> mPeakHiPosition;
    RCPtr<LPanel> mPeakLoRCPtr;
    RCPtr<LPanel> mActiveOverlayRCPtr;
    RCPtr<LControl> mClipButtonRCPtr;      // a button; its value is the light
    bool mSettingLevel = false;
    std::int32_t mOrientation = 0;         // 0 horizontal, 1 vertical
};

} // namespace QZ
