#pragma once
// An object that can take back its last change. The counted object base carries it; no object
// implements it, and the base version raises a Logic Error.

#include "QZFramework/ObjectBase/Stringable.h"

namespace QZ {

class IUndoable : public IStringable
{
public:
    virtual void Undo() = 0;

protected:
    ~IUndoable() = default;
};

} // namespace QZ
