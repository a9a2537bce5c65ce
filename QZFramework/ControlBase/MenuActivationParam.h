#pragma once
// QZ::LMenuActivationParam: a menu and the value of its activated item, sent by the pop-up menu.
// Objects come from a process-wide pool of reused blocks (growing by 4). The menu is held as a
// counted object and read back as the menu class (QZ::LMenuDescriptor by default), so this file
// does not depend on the menus. Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstddef>
#include <cstdint>

namespace QZ {

class LMenuDescriptor;

class LMenuActivationParam : public virtual LRefCountedObject
{
public:
    template <class Menu>
    LMenuActivationParam(const RCPtr<Menu>& menu, std::int32_t value)
        : mMenu(RCPtr<LRefCountedObject>(menu))
        , mValue(value)
    {
    }

    // The menu as its class; empty when it is none or not of that class.
    template <class Menu = LMenuDescriptor>
    RCPtr<Menu> GetMenu() const
    {
        return RCPtr<Menu>(mMenu);
    }

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    RCPtr<LRefCountedObject> mMenu;
    std::int32_t mValue;
};

} // namespace QZ
