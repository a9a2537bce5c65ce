// The multi-state button: states cycled by clicks, one row of seven looks per state.
#include "QZFramework/Controls/MultiStateButton.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdlib>

namespace QZ {

using namespace MultiStateButtonTexts;

// Only the base class is set up here; the handler table and the state count wait for Initialize.
LMultiStateButton::LMultiStateButton(LControl* parent, const String& name)
    : LButton(parent, name)
{
}

LMultiStateButton::~LMultiStateButton() = default;

std::int32_t LMultiStateButton::GetState() const
{
    // The value is kept normalised, so it is mapped into the range set in Initialize and rounded
    // half away: a mapped value of 1.5 gives state 2, and 1.4 gives state 1.
    return static_cast<std::int32_t>(RoundHalfAway(MapNormalizedToValue(GetValue())));
}

void LMultiStateButton::SetState(std::int32_t state)
{
    SetValue(MapValueToNormalized(state));
}

QZRESULT LMultiStateButton::Initialize()
{
    const QZRESULT base = LButton::Initialize();
    // A failed base initialization is passed on before any handler or range is set.
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LMultiStateButton>>(new LNotificationHandler<LMultiStateButton>(this));
    String text;
    const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
    // Without a descriptor or a "NUMBER_OF_STATES" entry, the range stays as the base set it.
    if (params && params->Lookup(String(kNumberOfStates), text))
    {
        const int states = std::atoi(text.GetCString());
        QZ_ASSERT(states >= 1, MultiStateButtonTexts::kSourcePath, kLineStateCount);
        // N states give the range 0 to N - 1 with mapping 0, so 4 states map the value onto 0 to
        // 3.
        SetValueRange(0, 0.0, static_cast<double>(states - 1));
    }
    return 0;
}

QZRESULT LMultiStateButton::SetRadio(bool radio)
{
    if (radio)
    {
        LogAssertion(MultiStateButtonTexts::kSourcePath, kLineRadio);
        return kResultFailed;
    }
    return 0;
}

void LMultiStateButton::OnLeftClick(const RCPtr<LMouseButtonParam>&)
{
    // Only a button that sets its own value steps the state on a click.
    if (!mAutoValueSet)
        return;
    const std::int32_t state = GetState();
    // highest is the top of the range, which is the last state; with 3 states a click goes from 0
    // to 1 to 2 and then back to normalised 0.0.
    const double highest = MapNormalizedToValue(1.0);
    SetValue(state < highest ? MapValueToNormalized(state + 1) : 0.0);
}

void LMultiStateButton::OnValueChanged()
{
    UpdateLook();
}

QZRESULT LMultiStateButton::UpdateLook()
{
    if (mPointerTransparent)
        return 0;
    // During a simulated press, a look is drawn only inside SimulateClick's own UpdateLook call,
    // while mShowingSimulatedPress is true.
    if (mSimulatingPress && !mShowingSimulatedPress)
        return 0;
    // Each state owns a row of kLooksPerRow looks; with seven per row, state 2 and look 3 select
    // look 17.
    const std::int32_t row = GetState() * kLooksPerRow;
    const std::int32_t state = IsEnabled(true) ? ComputeLookState(mShowingSimulatedPress) : kLookDisabled;
    SelectLook(row + state);
    return 0;
}

void LMultiStateButton::SimulateClick()
{
    BeginSimulatedPress();
    // The flag is raised only around this UpdateLook so that it draws the pressed look, and is
    // dropped again so that later updates draw the normal look.
    mShowingSimulatedPress = true;
    UpdateLook();
    mShowingSimulatedPress = false;
    InvalidateAll();
}

} // namespace QZ
