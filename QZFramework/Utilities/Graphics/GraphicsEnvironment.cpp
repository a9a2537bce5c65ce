/*
 * Keeps the installed graphics environment in one static pointer and asks it for the measuring
 * renderer and the clock. Without one, the renderer pointer is empty and the toolkit's counter is
 * used.
 */
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include "QZFramework/Renderer/Renderer.h"

#include <juce_core/juce_core.h>

namespace QZ {
namespace {

IGraphicsEnvironment*& Slot()
{
    // Getters called before any SetGraphicsEnvironment, even during static start-up, read null.
    static IGraphicsEnvironment* environment = nullptr;
    return environment;
}

} // namespace

void SetGraphicsEnvironment(IGraphicsEnvironment* environment)
{
    Slot() = environment;
}

IGraphicsEnvironment* GetGraphicsEnvironment()
{
    return Slot();
}

RCPtr<LMeasurementRenderer> GetMeasurementRenderer()
{
    IGraphicsEnvironment* environment = Slot();
    return environment != nullptr ? environment->GetMeasurementRenderer() : RCPtr<LMeasurementRenderer>();
}

std::uint32_t GetGraphicsMilliseconds()
{
    IGraphicsEnvironment* environment = Slot();
    return environment != nullptr ? environment->GetMillisecondCounter() : juce::Time::getMillisecondCounter();
}

} // namespace QZ
