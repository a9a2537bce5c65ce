#pragma once
// QZ::LButton: the framework's button. One class plays the push button, the check box (a button
// whose value toggles on a click), the radio button (one of the radio siblings is on) and the
// autorepeat button that reports "NID_BUTTON_AUTOREPEAT" while held. Views find buttons by name and
// react to their "NID_LEFT_CLICK"; list rows, slider thumbs, scroll-bar arrows and dialog buttons
// are buttons too. The state is the control value: at least 0.5 is "on".
//
// Looks: 14, index = (on ? 7 : 0) + state, with state 0 normal, 1 hover, 2 pressed, 3 to 5 the
// same with the keyboard focus, 6 disabled.
//
// Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>

namespace QZ {

namespace ButtonTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Button";
constexpr int kLineSimulateClickId = 50;    // "NID_SIMULATE_CLICK" does not intern (thrown)
constexpr int kLineInitializeError = 72;    // a runtime error while Initialize binds or reads
constexpr int kLineAlreadyRepeating = 90;   // autorepeat started while it runs
constexpr int kLineRadioWithoutParent = 118; // a radio button turned on without siblings
constexpr const char* kAutoValueSet = "AUTO_VALUE_SET";
constexpr const char* kIsRadio = "IS_RADIO";
} // namespace ButtonTexts

class LButton : public LControl
{
public:
    // Look offsets within a row of seven.
    enum LookState : std::int32_t
    {
        kLookNormal = 0,
        kLookHover = 1,
        kLookPressed = 2,
        kLookFocusOffset = 3,
        kLookDisabled = 6,
        kLooksPerRow = 7,
    };
    // The Return key without modifiers, which presses a focused button.
    static constexpr std::int32_t kReturnKey = 0x200D0000;

    LButton(LControl* parent, const String& name);
    ~LButton() override;

    // --- own operations ---
    virtual QZRESULT SetAutoValueSet(bool autoValueSet);
    virtual QZRESULT SetRadio(bool radio);
    // SetValue 1.0 or 0.0; whether the value is now on.
    virtual bool SetChecked(bool checked);
    // Selects the look of the present state; 0.
    virtual QZRESULT UpdateLook();
    // Shows the pressed look and clicks 0.15 s later (a pending simulated click is completed first).
    virtual void SimulateClick();

    // --- control operations ---
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT SetEnabled(bool enable) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    // False while pointer-transparent, else the control's test.
    bool ContainsPoint(const PointT<double>& point) const override;
    // Return presses the button (0); every other key is left (1). Return while a press still
    // shows clicks that press at once; when the click moved the focus away, the key goes on to
    // the control holding it now.
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    void ProcessIdle() override;
    QZRESULT Initialize() override;
    // The whole text while the look cuts it off, else the tool tip text.
    String GetToolTipText() const override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LButton, QZ::LControl, mCreated)

    // The owner's switches (the scroll bar and numeric up-down, the checked list box, the slider).
    void SetAutoRepeat(bool on) { mAutoRepeat = on; }
    void SetPointerTransparent(bool on) { mPointerTransparent = on; }
    void SetShowPressedOutside(bool on) { mShowPressedOutside = on; }
    bool IsAutoValueSet() const { return mAutoValueSet; }
    bool IsRadio() const { return mIsRadio; }
    bool IsAutoRepeat() const { return mAutoRepeat; }
    bool IsPointerTransparent() const { return mPointerTransparent; }
    bool IsShowPressedOutside() const { return mShowPressedOutside; }
    bool IsAutoRepeating() const { return mAutoRepeating; }
    bool IsSimulatingPress() const { return mSimulatingPress; }
    bool IsOn() const { return GetValue() >= 0.5; }

    // Handler of "NID_SIMULATE_CLICK" handed straight to the button.
    NotificationHandlerResultCode OnSimulateClick(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);

protected:
    // Completes a pending simulated press, then starts one: focus, idle time and its start time.
    void BeginSimulatedPress();
    // Ends the press that shows: the normal look again, then the click.
    void EndSimulatedPress();
    // The click itself, as a release of the left button at (0, 0) would make it.
    void PerformSimulatedClick();
    // Distributes "NID_BUTTON_AUTOREPEAT" at once to the button's clients.
    void DistributeAutoRepeat();
    // The value a left click leaves with the auto value set: radio buttons turn on, others toggle.
    void ApplyClickValue();
    // The look row state (0..5) from the capture, drag, hover and focus bits.
    std::int32_t ComputeLookState(bool showingPress) const;

    RCPtr<LNotificationHandler<LButton>> mNotificationHandlerRCPtr;
    bool mAutoValueSet = false;
    bool mIsRadio = false;
    bool mAutoRepeat = false;
    bool mPointerTransparent = false;
    bool mAutoRepeating = false;
    bool mShowPressedOutside = false;
    double mAutoRepeatInterval = 0.1;
    double mAutoRepeatDelay = 0.3;
    double mLastAutoRepeatTime = 0.0;
    double mTimeToNextAutoRepeat = 0.0;
    double mSimulatedPressDuration = 0.15;
    double mSimulatedPressStart = 0.0;
    bool mSimulatingPress = false;
};

} // namespace QZ
