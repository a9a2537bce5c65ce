#pragma once
// What the drawing layer needs of the application: the renderer that measures fonts and text (the
// application object answers the renderer of its first root window) and the millisecond counter
// that times the renderer's cache purge. The application object implements the interface and
// installs itself at start-up; tests install a fake with a measuring renderer of fixed metrics.
// Message thread only, like everything that draws.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace QZ {

class LMeasurementRenderer;

class IGraphicsEnvironment
{
public:
    // The renderer fonts and font texts measure with; empty while there is none (no root window).
    virtual RCPtr<LMeasurementRenderer> GetMeasurementRenderer() = 0;
    // The application's monotonic 32-bit millisecond counter.
    virtual std::uint32_t GetMillisecondCounter() = 0;

protected:
    ~IGraphicsEnvironment() = default;
};

// Installs the environment (nullptr removes it); the caller keeps it alive while installed.
void SetGraphicsEnvironment(IGraphicsEnvironment* environment);
IGraphicsEnvironment* GetGraphicsEnvironment();

// The installed environment's renderer, or an empty pointer without one.
RCPtr<LMeasurementRenderer> GetMeasurementRenderer();
// The installed environment's counter, or the toolkit's millisecond counter without one.
std::uint32_t GetGraphicsMilliseconds();

} // namespace QZ
