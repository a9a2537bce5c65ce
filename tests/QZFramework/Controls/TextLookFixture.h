#pragma once
// Looks with a text part for the text-showing controls' tests.

#include "QZFramework/ControlBase/LookDescriptor.h"

namespace QZTest {

// Gives the look a text part whose box is the look's full height and leaves `inset` pixels free
// on the left and the right.
inline void GiveTextBox(QZ::LLookDescriptor& look, int inset = 5)
{
    look.mHasText = true;
    look.mText.mTextLeftAbs = inset;
    look.mText.mTextRightRel = 1.0f;
    look.mText.mTextRightAbs = -inset;
    look.mText.mTextBottomRel = 1.0f;
}

} // namespace QZTest
