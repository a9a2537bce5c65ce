#pragma once
// The operations that the root of a module tree offers beyond those of every module. Both roots
// implement them: the engine's root module, which owns the parameter cache and the link to the
// device, and the main control at the top of the view tree. IRootModule (generated, with the
// routing into the device) derives from this class, so these come before its device accessor.

#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface.h"

#include <cstdint>

class LRootModuleOperations : public LParameterizedModule
{
public:
    // The module that handles the module-level special id id; none here (empty), and a root that
    // hands special ids to modules overrides it.
    virtual QZ::RCPtr<LParameterizedModule> FindSpecialParamModule(std::int32_t id);
    QZ::ConstRCPtr<LParameterizedModule> FindSpecialParamModule(std::int32_t id) const;

protected:
    explicit LRootModuleOperations(std::uint32_t paramCount = 0);
};
