/*
 * Stores the name, colour type, both colours and both points exactly as given, with no checks or
 * conversion; the header's getters return them unchanged.
 */
#include "QZFramework/ControlBase/Colorizer.h"

namespace QZ {

LColorizer::LColorizer(const String& name, std::int32_t type, const Color& startColor, const Color& endColor,
                       const PointT<float>& startPoint, const PointT<float>& endPoint)
    : mName(name)
    , mType(type)
    , mStartColor(startColor)
    , mEndColor(endColor)
    , mStartPoint(startPoint)
    , mEndPoint(endPoint)
{
}

} // namespace QZ
