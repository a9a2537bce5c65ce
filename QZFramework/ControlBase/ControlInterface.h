#pragma once
// What the skin machinery needs of a control: the control factory creates controls through
// creators and re-applies skins to them, and the key parameters record the controls a key passed.
// The control base implements this interface; until a control class needs more of the factory,
// the factory sees controls only through it, so the factory and the parameter objects do not
// depend on the whole control class.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

class LControlDescriptor;
class LRootWindow;

class IControl : public virtual LRefCountedObject
{
public:
    // The control's name (a descriptor's name, or the copy's name given at creation).
    virtual String GetName() const = 0;
    // The descriptor last applied; empty before the first application.
    virtual RCPtr<LControlDescriptor> GetDescriptor() const = 0;
    // Applies a skin descriptor: the first creation step, and a skin change on a created control.
    virtual QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) = 0;
    // Gives a top-level control its root window (nullptr clears it).
    virtual QZRESULT AttachToRootWindow(LRootWindow* rootWindow) = 0;

protected:
    ~IControl() override = default;
};

// A control class's creator, registered with the factory under the class's key: constructs the
// control under parent (nullptr for a top-level control) from descriptor, runs its creation steps
// and stores it in control.
using ControlCreator = void (*)(RCPtr<IControl>& control, IControl* parent,
                                const RCPtr<LControlDescriptor>& descriptor);

} // namespace QZ
