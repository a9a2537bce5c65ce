#pragma once
// What the pages that talk to the unit share about their life on screen: whether a change of a
// view's conditions activates it (it gains the focus or starts to contain it) or deactivates it
// (it loses both), and letting go, once, of the reference a MIDI client holds back to its page.

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace QZ {

enum class FocusMove
{
    None,
    Gained, // bit 1 (has focus) or 2 (contains focus) newly set
    Lost    // otherwise: one of them newly cleared
};

inline FocusMove GetFocusMove(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return FocusMove::None;
    const std::int32_t focusBits = LControl::kHasFocus | LControl::kContainsFocus;
    if ((conditions->mNewConditions & ~conditions->mOldConditions & focusBits) != 0)
        return FocusMove::Gained;
    if ((conditions->mOldConditions & ~conditions->mNewConditions & focusBits) != 0)
        return FocusMove::Lost;
    return FocusMove::None;
}

// The client stops calling its owner and its reference stops counting as contained; `held` says
// whether it still holds one, so the second call (Destroy, then the last release) does nothing.
template <class Receiver, class Client>
void LetGoOfReceiverReference(LRefCountedObject& owner, const RCPtr<Client>& client, bool& held)
{
    if (!client || !held)
        return;
    held = false;
    owner.AdjustContainedRefCount(-1);
    client->SetCallbackReceiver(RCPtr<Receiver>());
}

} // namespace QZ
