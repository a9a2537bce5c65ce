/*
 * Defines QZ::LMultiLookLabel's constructor, destructor and look-index check, and instantiates its
 * control creator.
 */
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"

namespace QZ {

template void CreateControlT<LMultiLookLabel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LMultiLookLabel::LMultiLookLabel(LControl* parent, const String& name)
    : LLabel(parent, name)
{
}

LMultiLookLabel::~LMultiLookLabel() = default;

bool LMultiLookLabel::IsValidLookIndex(std::int32_t index)
{
    return index < kMaxLooks;
}

} // namespace QZ
