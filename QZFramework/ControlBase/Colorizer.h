#pragma once
// QZ::LColorizer: one colorizer of the skin (a solid colour or a linear or radial gradient between
// two colours), registered by name and shared by the visual parts that name it. Bitmaps and visual
// parts read it through QZ::IColorizer.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/Colorizer.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class LColorizer : public virtual LRefCountedObject, public IColorizer
{
public:
    LColorizer(const String& name, std::int32_t type, const Color& startColor, const Color& endColor,
               const PointT<float>& startPoint, const PointT<float>& endPoint);

    // The colorizer's name.
    String ToString() const override { return mName; }

    std::int32_t GetColorType() const override { return mType; }
    Color GetStartColor() const override { return mStartColor; }
    Color GetEndColor() const override { return mEndColor; }
    PointT<float> GetStartPoint() const override { return mStartPoint; }
    PointT<float> GetEndPoint() const override { return mEndPoint; }
    const String& GetName() const { return mName; }

private:
    String mName;
    std::int32_t mType;
    Color mStartColor;
    Color mEndColor;
    PointT<float> mStartPoint;
    PointT<float> mEndPoint;
};

} // namespace QZ
