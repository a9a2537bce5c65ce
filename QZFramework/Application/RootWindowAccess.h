#pragma once
// The root window as the application frame's sources see it. The frame is built beside the root
// window; until the root window is part of the build, its counted base stands in for it so that
// the frame's lists of root windows compile (they stay empty).

#if __has_include("QZFramework/ControlBase/RootWindow.h")
#include "QZFramework/ControlBase/RootWindow.h"
#define QZ_FRAME_HAS_ROOT_WINDOW 1
#else
#include "QZFramework/ObjectBase/RefCountedObject.h"
namespace QZ {
class LRootWindow : public virtual LRefCountedObject
{
};
} // namespace QZ
#define QZ_FRAME_HAS_ROOT_WINDOW 0
#endif
