/*
 * Tests the default text of counted objects and the wrapper that lets a string answer ToString.
 * The first test checks that an object which does not override ToString reports a fixed prefix
 * followed by its dynamic type name, and that a local type's name carries no leading star. The
 * second checks that a wrapped string keeps its own copy, follows assignment through its String
 * base, starts with an empty tag and answers the same text through a base-class pointer.
 */
#include "QZFramework/ObjectBase/WrapperStringable.h"

#include <gtest/gtest.h>

#include <string>

using QZ::LRefCountedObject;
using QZ::RCPtr;

namespace {

using String = QZ::StringT<char, unsigned short>;
using StringItem = QZ::LWrapperStringable<String, &QZ::StringToString, QZ::LTaggableObject>;

// Every expected default text is this prefix with the type name appended straight after its
// trailing space.
const std::string kDefaultPrefix = "LRefCountedObject::ToString() not overridden. Returning TypeName: ";

// Its type has internal linkage, which is where a run-time name may begin with "*".
class LocalObject : public virtual LRefCountedObject
{
};

} // namespace

TEST(DefaultTextForm, NamesTheDynamicTypeByItsMangledName)
{
    RCPtr<LRefCountedObject> plain(new LRefCountedObject());
    EXPECT_EQ(std::string(plain->ToString().GetCString()), kDefaultPrefix + "N2QZ17LRefCountedObjectE");

    RCPtr<LRefCountedObject> tagged(new QZ::LTaggableObject());
    EXPECT_EQ(std::string(tagged->ToString().GetCString()), kDefaultPrefix + "N2QZ15LTaggableObjectE");

    RCPtr<LRefCountedObject> local(new LocalObject());
    const std::string text = local->ToString().GetCString();
    // The expected name comes from TypeNameOf rather than a literal, so the check holds whatever
    // the local type is called; the next check requires that no star is left in it.
    EXPECT_EQ(text, kDefaultPrefix + QZ::TypeNameOf(typeid(LocalObject)));
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
}

TEST(WrapperStringable, TextIsItsOwnCopyOfTheString)
{
    const String original("abc");
    RCPtr<StringItem> item(new StringItem(original));
    EXPECT_STREQ(item->ToString().GetCString(), "abc");
    EXPECT_EQ(item->mTag.Get(), nullptr);

    // Assigning through the String base changes the item's text but leaves the original untouched,
    // so the constructor took a copy.
    static_cast<String&>(*item) = String("changed");
    EXPECT_STREQ(item->ToString().GetCString(), "changed");
    EXPECT_STREQ(original.GetCString(), "abc");

    // Held as a plain counted object, the item still answers its text and carries its tag.
    RCPtr<LRefCountedObject> asObject(item);
    item->mTag = RCPtr<LRefCountedObject>(new LocalObject());
    EXPECT_STREQ(asObject->ToString().GetCString(), "changed");
}
