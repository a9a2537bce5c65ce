#pragma once
// QZ::UITarget: the input side of every control, without data. The root window hands each pointer
// event, key, focus loss and window resize of its tree to the control it chose through these
// operations, with the parameters already in that control's coordinates; QZ::LControl implements
// them and widgets override them. Message thread only.

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include <cstdint>

namespace QZ {

class UITarget
{
public:
    // The pointer entered the control itself; 0.
    virtual QZRESULT OnMouseEnter() = 0;
    // A move in control coordinates; 0.
    virtual QZRESULT OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) = 0;
    // A press (button 1 left, 2 middle, 4 right): 0 handled, 1 ignored, 0x80000003 for a null
    // parameter or another button.
    virtual QZRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) = 0;
    // A release, with the same results as a press.
    virtual QZRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) = 0;
    // The pointer left the control itself; 0.
    virtual QZRESULT OnMouseLeave() = 0;
    // Captures the pointer for a held button (0 captures without a press) pressed at point, in
    // control coordinates: 0 when the capture began, 1 when refused.
    virtual QZRESULT BeginMouseCapture(std::int32_t button, const PointT<double>& point) = 0;
    // Ends the capture: 0, or 1 when the control held none.
    virtual QZRESULT EndMouseCapture() = 0;
    // A key for the focused control.
    virtual QZRESULT OnKeyDown(const RCPtr<LKeyParam>& key) = 0;
    // The wheel, vertical (directions 0, 1) and horizontal (2, 3): 1 when nobody handled it.
    virtual QZRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) = 0;
    virtual QZRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& param) = 0;
    // The OS window's client area changed to windowSize.
    virtual QZRESULT OnWindowMoved(const PointT<double>& windowSize) = 0;
    // 1 when the control's current input may be left (the focus may move away), 0 when not.
    virtual QZRESULT ValidateInput() = 0;
    // Takes the focus away from the control or from the branch below it: 1, or 0 after an
    // assertion.
    virtual QZRESULT OnFocusLost() = 0;

protected:
    virtual ~UITarget() = default;
};

} // namespace QZ
