#pragma once
// What bitmaps and visual parts read of a skin's colorizer: its fill type, its two colours and its
// gradient points (relative to the size filled, 0 to 1). The skin model's colorizer record
// implements it; tests use a plain implementation.

#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include <cstdint>

namespace QZ {

class IColorizer
{
public:
    enum ColorType : std::int32_t
    {
        kSolid = 0,
        kLinearGradient = 1,
        kRadialGradient = 2,
    };

    virtual std::int32_t GetColorType() const = 0;
    virtual Color GetStartColor() const = 0;
    virtual Color GetEndColor() const = 0;
    virtual PointT<float> GetStartPoint() const = 0;
    virtual PointT<float> GetEndPoint() const = 0;

protected:
    ~IColorizer() = default;
};

} // namespace QZ
