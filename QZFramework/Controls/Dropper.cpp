// The droppers: tokens that drag themselves at a press and leave their parent when dropped.
#include "QZFramework/Controls/Dropper.h"

namespace QZ {

namespace DropperToken {

// Drag mode 1 moves the control itself over the drop targets, on both axes (flags 3).
constexpr std::int32_t kMoveOverTargets = 1;
constexpr std::int32_t kBothAxes = 3;

void OnConditionsChanged(LControl& token, const LConditionsParam& conditions)
{
    // Each left capture resets the drag mode, so it is set while the press is handled.
    if ((conditions.mOldConditions & LControl::kLeftDown) == 0 && (conditions.mNewConditions & LControl::kLeftDown) != 0)
    {
        token.SetDragMode(kMoveOverTargets, kBothAxes);
        token.SetDragThreshold(0);
    }
}

void AfterDragEnd(LControl& token)
{
    if (LControl* parent = token.GetParent())
        parent->RemoveChild(RCPtr<LControl>(&token));
}

QZRESULT PostInitialize(LControl& token)
{
    token.SetNotFocusable(true);
    token.SetVisible(true);
    return 0;
}

} // namespace DropperToken

LDropper::LDropper(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LDropper::~LDropper() = default;

void LDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (conditions)
        DropperToken::OnConditionsChanged(*this, *conditions);
}

void LDropper::OnDragEnd()
{
    RCPtr<LControl> keep(this);
    LControl::OnDragEnd();
    DropperToken::AfterDragEnd(*this);
}

QZRESULT LDropper::PostInitialize()
{
    return DropperToken::PostInitialize(*this);
}

LFileDropper::LFileDropper(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LFileDropper::~LFileDropper() = default;

void LFileDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (conditions)
        DropperToken::OnConditionsChanged(*this, *conditions);
}

void LFileDropper::OnDragEnd()
{
    RCPtr<LControl> keep(this);
    LControl::OnDragEnd();
    DropperToken::AfterDragEnd(*this);
}

QZRESULT LFileDropper::PostInitialize()
{
    return DropperToken::PostInitialize(*this);
}

} // namespace QZ
