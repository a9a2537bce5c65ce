#pragma once
// Hands out copies of the built-in pictures of the jog-wheel display test: 198 x 198 PNG files,
// turned by half a turn as the displays show them. Type 0 is all white (artwork slot 1), type 1
// the colour chart captioned "100% Brightness" (slot 2), type 2 the chart captioned
// "25% Brightness" (slot 3), type 3 the display's own number (slot 4): the digit 1 for index 0,
// the digit 2 for every other index. The test engine makes one for each upload of the pictures.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

#include <cstdint>

namespace QZ {

class JogWheelDisplayTestImageProvider
{
public:
    JogWheelDisplayTestImageProvider() = default;
    virtual ~JogWheelDisplayTestImageProvider() = default;

    // A new buffer with a copy of the picture; for any other type a buffer of size 0. An empty
    // pointer when the buffer cannot be given the picture's size.
    virtual RCPtr<LIBuffer> GetImage(std::uint32_t type, std::int32_t index) const;
};

} // namespace QZ
