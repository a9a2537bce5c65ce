#pragma once
// The built-in PNG files of the jog-wheel display test (JogWheelDisplayTestImageData.cpp, made by
// tools/JogWheelDisplayTestImages from the PNG files kept there).

#include <cstdint>

namespace QZ {

struct JogWheelDisplayTestPicture
{
    const unsigned char* bytes;
    std::uint32_t size;
};

extern const JogWheelDisplayTestPicture kJogWheelWhitePicture;
extern const JogWheelDisplayTestPicture kJogWheelChart100Picture;
extern const JogWheelDisplayTestPicture kJogWheelChart25Picture;
extern const JogWheelDisplayTestPicture kJogWheelDigit1Picture;
extern const JogWheelDisplayTestPicture kJogWheelDigit2Picture;

} // namespace QZ
