#pragma once
// QZ::LMultiStateButton: a button whose value selects one of N states, each with its own row of
// seven looks (state s uses looks 7s to 7s + 6 in the plain button's order). A click advances the
// state when the button sets its value itself; views set the state directly to show a result
// (the tab-control test views show each page's result on its tab button this way). The state is
// the mapped value rounded half away from zero; "NUMBER_OF_STATES" N gives the range 0 to N - 1.
// Never a radio button. Message thread only.

#include "QZFramework/Controls/Button.h"

namespace QZ {

namespace MultiStateButtonTexts {
constexpr const char* kSourcePath = "MultiStateButton";
constexpr int kLineStateCount = 45; // "NUMBER_OF_STATES" below 1
constexpr int kLineRadio = 52;      // radio mode asked for
constexpr const char* kNumberOfStates = "NUMBER_OF_STATES";
} // namespace MultiStateButtonTexts

class LMultiStateButton : public LButton
{
public:
    LMultiStateButton(LControl* parent, const String& name);
    ~LMultiStateButton() override;

    void OnValueChanged() override;
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMultiStateButton, QZ::LButton, mCreated)
    // True is refused (asserted) with 0x80000008; false gives 0.
    QZRESULT SetRadio(bool radio) override;
    QZRESULT UpdateLook() override;
    void SimulateClick() override;

    // The state shown: the mapped value rounded half away from zero.
    std::int32_t GetState() const;
    // Sets state k through SetValue (delivering "NID_VALUE_CHANGE" when it changes).
    void SetState(std::int32_t state);

protected:
    RCPtr<LNotificationHandler<LMultiStateButton>> mNotificationHandlerRCPtr;
    bool mShowingSimulatedPress = false;
};

} // namespace QZ
