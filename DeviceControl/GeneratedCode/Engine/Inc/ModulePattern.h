#pragma once
// The one implementation of the generated module pattern. Every generated module (L<Name>) and
// its interface (I<Name>, shared with the view bound to the module) differ only in data: kind
// (leaf, composite, mixed), own parameter count, fixed offset (or set of offsets) from the root,
// children with offsets and element counts, initial values, source path and the line of every
// check. The generator (DeviceControl/GeneratedCode/generate_modules.py) turns one table of
// modules into thin classes that hold those data and call the functions here.

#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface.h"

#include <cstdint>

// What the top of a module tree offers its modules for module-level special ids: the root module
// writes them to the device through its device communication interface. A module whose top does
// not offer it writes nothing.
class IModuleTreeTop
{
public:
    // The device's result: negative when the write failed.
    virtual std::int32_t WriteSpecialParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) = 0;

protected:
    ~IModuleTreeTop() = default;
};

// The per-module helper object of a generated module (plain, not counted): it maps a special id
// onto one of the module's own parameters. No module maps anything.
class LModuleHooks
{
public:
    explicit LModuleHooks(LParameterizedModule* module)
        : mModule(module)
    {
    }

    // Sets out to {first id - 1, empty sub-key} and answers -1 (nothing mapped).
    std::int32_t MapSpecialParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value,
        QZ::ParamDescriptor& outDescriptor, QZ::Variant& outValue);

private:
    LParameterizedModule* mModule;
};

namespace ModulePattern {

// One child (or run of like children) of a module with children.
struct ChildSpec
{
    std::uint32_t offset;   // first id of the child, from the parent's first id
    std::uint32_t elements; // 0 for a single child, else the element count of a repeated child
    std::uint32_t span;     // ids per child (per element)
};

// What an interface I<Name> of a module with children knows: shared by modules and views.
struct InterfaceSpec
{
    std::uint32_t ownParams;    // ids of its own before the children's
    std::uint32_t idCount;      // ids of the whole subtree
    const ChildSpec* children;
    std::uint32_t childCount;
    int findModuleLine;         // RootModuleInterface line of FindModule's range assertion
};

// Child child (element element of a repeated one) through the interface's typed getters; null when
// absent.
using ChildGetter = QZ::RCPtr<LParameterizedModule> (*)(LParameterizedModule& self, std::uint32_t child,
    std::uint32_t element);

// A child's counted reference handed over as a module pointer without a count change (the copy
// an upward conversion would make costs two atomic operations on every step of a lookup).
template <class Child>
QZ::RCPtr<LParameterizedModule> AsModule(QZ::RCPtr<Child>&& child)
{
    QZ::RCPtr<LParameterizedModule> module;
    module.Exchange(child.Exchange(nullptr));
    return module;
}

// The lines of the checks in a module's own source file.
struct ModuleLines
{
    int init;               // "Invalid FirstParamID"
    int setOutOfRange;      // SetParamValue: id >= 0 outside the own parameters
    int setNotSpecial;      // SetParamValue: negative id that is not special
    int setDeviceWrite;     // SetParamValue: the device refused a special id's write
    int setDefault;         // SetParamValue: offset without a case (throws)
    int getDefault;         // GetParamValue: id not its own (throws)
    int initialDefault;     // GetInitialParamValue: id not its own (throws)
};

// What a generated module L<Name> knows.
struct ModuleSpec
{
    const char* sourcePath;           // "DeviceControl/GeneratedCode/Engine/Src/<Name>"
    std::uint32_t paramCount;         // own parameters
    const std::uint32_t* offsets;     // accepted offsets from the root's first id
    std::uint32_t offsetCount;
    ModuleLines lines;
    QZ::Variant (*initialValue)(std::uint32_t offset); // null: every parameter starts empty
};

// I<Name>: Init's walk over the children (after storing the three fields), in declaration order.
void InitChildren(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child);
// I<Name>: the own module for an own offset, else the child whose range holds the id.
QZ::RCPtr<LParameterizedModule> FindModule(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child,
    std::int32_t id);
// I<Name>: the same hook on every present child (every element in index order).
void ForEachChild(LParameterizedModule& self, const InterfaceSpec& spec, ChildGetter child,
    void (LParameterizedModule::*hook)());

// L<Name>::Init, after the fields and the children: the module's distance from the top of its tree
// must be one of its offsets, else "Logic Error : Invalid FirstParamID" at its file and line.
void CheckFirstParamID(LParameterizedModule& self, const ModuleSpec& spec);
// The top of the tree self belongs to (self when it has no upstream).
LParameterizedModule& FindTop(LParameterizedModule& self);

// Leaf and mixed modules: own parameters go up to the root; special ids go to the device (unless
// they come from it) and answer 1, or the device's negative result when its write failed.
std::int32_t SetOwnParamValue(LParameterizedModule& self, const ModuleSpec& spec, LModuleHooks& hooks,
    const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice);
QZ::Variant GetOwnParamValue(LParameterizedModule& self, const ModuleSpec& spec, const QZ::ParamDescriptor& descriptor);
QZ::Variant GetOwnInitialParamValue(LParameterizedModule& self, const ModuleSpec& spec, std::int32_t id);

// L<Name>'s one step up, through a counted reference to the upstream held for the call (the
// inherited assertion and result without one).
std::int32_t Forward(LParameterizedModule& self, const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
QZ::Variant Query(LParameterizedModule& self, const QZ::ParamDescriptor& descriptor);

// The initial value of a monitor's parameter: a list of one empty text.
QZ::Variant OneEmptyTextList(std::uint32_t offset);

} // namespace ModulePattern
