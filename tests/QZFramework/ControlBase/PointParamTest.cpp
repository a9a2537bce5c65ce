/*
 * Checks the notification parameter classes. Each parameter's ToString is compared with an
 * expected text. Pooled classes must reuse a freed block from their reuse pool without growing it.
 * An item-conditions parameter must leave its base class's pool untouched. The sibling-key and
 * menu-activation parameters start with the field values shown.
 */
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/MenuActivationParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/ValueParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

TEST(NotificationParams, TextForms)
{
    struct Case
    {
        RCPtr<QZ::LRefCountedObject> param;
        const char* text;
    };
    // The key parameter's text is compared with KeyCodeToText of this key, not with a literal.
    const QZ::KeyCode key(QZ::VirtualKey(0x74), QZ::kModifierCtrl);
    const Case cases[] = {
        {new QZ::LPointParam(-3, 7), "point(-3, 7)"},
        {new QZ::LPointWithModifiersParam(10, 20, 0, 0), "point(10, 20)  modifiers: 0x00000000"},
        {new QZ::LMouseButtonParam(1, 2, QZ::kModifierShift, 3, 1, true, 5), "point(1, 2)  modifiers: 0x00000008"},
        {new QZ::LMouseWheelParam(0, 0, 0x41, QZ::LMouseWheelParam::kDown), "point(0, 0)  modifiers: 0x00000041  direction: down"},
        {new QZ::LMouseWheelParam(0, 0, 0, QZ::LMouseWheelParam::kRight), "point(0, 0)  modifiers: 0x00000000  direction: up"},
        {new QZ::LValueParam(0.25, 64.0), "ValueParam = 0.250000"},
        {new QZ::LConditionsParam(0x400, 0x404, 12.5, -1.0), "(12.5, -1)"},
        {new QZ::LItemConditionsParam(0, 0x1000, 3.0, 4.0, 2, 1, true), "(3, 4)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, c.param->ToString().GetCString());
    RCPtr<QZ::LKeyParam> keyParam(new QZ::LKeyParam(key, 1));
    EXPECT_STREQ(QZ::KeyCodeToText(key).GetCString(), keyParam->ToString().GetCString());
    // A new key parameter's path starts empty.
    EXPECT_EQ(0u, keyParam->mPath.GetCount());
}

// N has to match the pool the class allocates from, or the block comparisons look at a different
// pool.
template <class T, std::uint32_t N>
void ExpectBlockReused(const std::function<T*()>& make)
{
    auto& pool = QZ::GetReusePool<T, N, false>();
    RCPtr<T> first(make());
    const void* block = first.Get();
    const std::uint32_t blocks = pool.GetBlockCount();
    // Releasing first returns its block; the next allocation should get that same address, and the
    // block count should stay the same.
    first = nullptr;
    RCPtr<T> second(make());
    EXPECT_EQ(block, second.Get()) << typeid(T).name();
    EXPECT_EQ(blocks, pool.GetBlockCount()) << typeid(T).name();
}

TEST(NotificationParams, PooledClassesReuseTheirBlocks)
{
    ExpectBlockReused<QZ::LPointWithModifiersParam, 32>([] { return new QZ::LPointWithModifiersParam(1, 2, 0, 0); });
    ExpectBlockReused<QZ::LMouseButtonParam, 32>([] { return new QZ::LMouseButtonParam(1, 2, 0, 0, 1, false, 1); });
    ExpectBlockReused<QZ::LMouseWheelParam, 4>([] { return new QZ::LMouseWheelParam(1, 2, 0, 1); });
    ExpectBlockReused<QZ::LConditionsParam, 4>([] { return new QZ::LConditionsParam(0, 1, 0.0, 0.0); });
    ExpectBlockReused<QZ::LValueParam, 4>([] { return new QZ::LValueParam(0.5, 1.0); });
    ExpectBlockReused<QZ::LMenuActivationParam, 4>(
        [] { return new QZ::LMenuActivationParam(RCPtr<QZ::LRefCountedObject>(), 3); });
}

TEST(NotificationParams, ItemConditionsComeFromTheHeapThroughTheConditionsPool)
{
    // Creating and releasing an item leaves the conditions pool's block and free counts as they
    // were, so the item's storage is not taken from that pool.
    auto& pool = QZ::GetReusePool<QZ::LConditionsParam, 4, false>();
    const std::uint32_t blocks = pool.GetBlockCount();
    const std::uint32_t free = pool.GetFreeCount();
    RCPtr<QZ::LItemConditionsParam> item(new QZ::LItemConditionsParam(1, 2, 0.0, 0.0, 4, 1, false));
    EXPECT_EQ(4, item->mItemIndex);
    item = nullptr;
    EXPECT_EQ(blocks, pool.GetBlockCount());
    EXPECT_EQ(free, pool.GetFreeCount());
}

TEST(NotificationParams, SiblingKeyAndMenuFields)
{
    RCPtr<QZ::LSiblingKeyParam> sibling(
        new QZ::LSiblingKeyParam(QZ::KeyCode(static_cast<std::uint16_t>('a'), 0), RCPtr<QZ::IControl>()));
    // mResult starts at -1.
    EXPECT_EQ(-1, sibling->mResult); // nobody handled it
    RCPtr<QZ::LRefCountedObject> something(new QZ::LPointParam(0, 0));
    RCPtr<QZ::LMenuActivationParam> activation(new QZ::LMenuActivationParam(something, 7));
    EXPECT_EQ(7, activation->mValue);
    // GetMenu returns the stored object as the requested class, or null when it is of another
    // class.
    EXPECT_EQ(something.Get(), activation->GetMenu<QZ::LPointParam>().Get());
    EXPECT_FALSE(activation->GetMenu<QZ::LValueParam>()); // not of that class
}

} // namespace
