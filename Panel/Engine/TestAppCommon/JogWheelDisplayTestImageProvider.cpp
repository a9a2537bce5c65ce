/*
 * Copies one of the built-in PNG pictures, picked by type and index, into a newly created byte
 * buffer. An unknown type picks a picture with no bytes, which yields a buffer of size 0.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"

#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageData.h"

#include <cstring>

namespace QZ {

namespace {

const JogWheelDisplayTestPicture kNoPicture{nullptr, 0};

const JogWheelDisplayTestPicture& Choose(std::uint32_t type, std::int32_t index)
{
    switch (type) {
    case 0:
        return kJogWheelWhitePicture;
    case 1:
        return kJogWheelChart100Picture;
    case 2:
        return kJogWheelChart25Picture;
    case 3:
        // Any index other than 0, negative ones included, gives the second digit.
        return index == 0 ? kJogWheelDigit1Picture : kJogWheelDigit2Picture;
    default:
        return kNoPicture;
    }
}

} // namespace

RCPtr<LIBuffer> JogWheelDisplayTestImageProvider::GetImage(std::uint32_t type, std::int32_t index) const
{
    const JogWheelDisplayTestPicture& picture = Choose(type, index);
    RCPtr<LIBuffer> result;
    LByteBuffer::Create(result, 0);
    if (result->Allocate(picture.size) < 0)
        return RCPtr<LIBuffer>();
    // A size-0 picture copies nothing; kNoPicture also has a null bytes pointer.
    if (picture.size != 0)
        std::memcpy(result->GetData(), picture.bytes, picture.size);
    return result;
}

} // namespace QZ
