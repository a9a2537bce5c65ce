/*
 * Checks the framework's exception helpers. Each Throw function raises an exception that both its
 * standard library base and QZ::ExceptionBase can catch, and what() and What() return the same
 * text. ExceptionText joins a kind, an optional detail, a source path and a line number into one
 * fixed layout. ResultCodeToString writes a result code as lowercase hex. ThrowIfFailed raises
 * only for negative results. ThrowAndCatch runs each thrower twice, once against the standard
 * handlers and once against ExceptionBase, so a single case checks both hierarchies.
 */
#include "QZFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Which handlers catch a thrown exception.
struct Caught
{
    bool logicError = false;
    bool runtimeError = false;
    // Set only when the exception derives from std::exception but from neither logic_error nor
    // runtime_error, because those two handlers come first.
    bool standard = false;
    bool framework = false;
    std::string what;
    std::string frameworkWhat;
};

// Calls thrower twice, so it must throw the same exception both times. If it does not throw, every
// flag stays false. If the second exception is not an ExceptionBase, it propagates out of this
// function and the test fails.
Caught ThrowAndCatch(const std::function<void()>& thrower)
{
    Caught caught;
    try
    {
        thrower();
    }
    catch (const std::logic_error& e)
    {
        caught.logicError = true;
        caught.what = e.what();
    }
    catch (const std::runtime_error& e)
    {
        caught.runtimeError = true;
        caught.what = e.what();
    }
    catch (const std::exception& e)
    {
        caught.standard = true;
        caught.what = e.what();
    }
    try
    {
        thrower();
    }
    catch (const QZ::ExceptionBase& e)
    {
        caught.framework = true;
        caught.frameworkWhat = e.What();
    }
    return caught;
}

} // namespace

TEST(Exception, EveryKindCarriesItsTextAndIsCaughtByItsStandardBase)
{
    enum Handler
    {
        kLogic,
        kRuntime,
        // The Failed Result kind is expected to derive from neither logic_error nor runtime_error,
        // so only the std::exception handler catches it.
        kStandardOnly
    };
    struct Case
    {
        const char* kind;
        std::function<void(const std::string&)> thrower;
        Handler handler;
    };
    const Case cases[] = {
        {"Logic Error", [](const std::string& t) { QZ::ThrowLogicError(t.c_str()); }, kLogic},
        {"Logic Error", [](const std::string& t) { QZ::ThrowLogicError(t); }, kLogic},
        {"Runtime Error", [](const std::string& t) { QZ::ThrowRuntimeError(t.c_str()); }, kRuntime},
        {"Out of Range", [](const std::string& t) { QZ::ThrowOutOfRange(t.c_str()); }, kLogic},
        {"Domain Error", [](const std::string& t) { QZ::ThrowDomainError(t.c_str()); }, kLogic},
        {"Invalid Argument", [](const std::string& t) { QZ::ThrowInvalidArgument(t.c_str()); }, kLogic},
        {"Failed Result", [](const std::string& t) { QZ::ThrowFailedResultException(t); }, kStandardOnly},
    };
    for (const Case& c : cases)
    {
        // The same composed text goes to every thrower, so the last two checks show that each
        // exception returns it unchanged through both what() and What().
        const std::string text = QZ::ExceptionText(c.kind, "Null Pointer : Cannot find child tabControl",
                                                    "Panel/UI/TestAppCommon/TestModuleView", 88);
        const Caught caught = ThrowAndCatch([&] { c.thrower(text); });
        // Exactly one of these three flags must match the case's handler. Out of Range, Domain
        // Error and Invalid Argument are expected under logic_error.
        EXPECT_EQ(caught.logicError, c.handler == kLogic) << c.kind;
        EXPECT_EQ(caught.runtimeError, c.handler == kRuntime) << c.kind;
        EXPECT_EQ(caught.standard, c.handler == kStandardOnly) << c.kind;
        EXPECT_TRUE(caught.framework) << c.kind;
        EXPECT_EQ(caught.what, text) << c.kind;
        EXPECT_EQ(caught.frameworkWhat, text) << c.kind;
    }
}

TEST(Exception, TextLayoutWithAndWithoutDetail)
{
    struct Case
    {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {QZ::ExceptionText(QZ::kLogicErrorKind, "Undo() not implemented for RefCountedObject",
                           "QZFramework/ObjectBase/RefCountedObject", 156),
         "Logic Error : Undo() not implemented for RefCountedObject :  : QZFramework/ObjectBase/RefCountedObject : Line 156"},
        {QZ::ExceptionText(QZ::kRuntimeErrorKind, "QZFramework/Utilities/Storage/RCPtrQueue", 110),
         "Runtime Error :  : QZFramework/Utilities/Storage/RCPtrQueue : Line 110"},
        {QZ::ExceptionText(QZ::kDomainErrorKind, "Not implemented.", "QZFramework/Utilities/Storage/StringT", 71),
         "Domain Error : Not implemented. :  : QZFramework/Utilities/Storage/StringT : Line 71"},
        {QZ::ExceptionText(QZ::kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                           "QZFramework/Notification/NotificationHandler", 5),
         "Runtime Error : Null Pointer : Failed to create notification handler :  : "
         "QZFramework/Notification/NotificationHandler : Line 5"},
        {QZ::ExceptionText(QZ::kOutOfRangeKind, "QZFramework/Utilities/Storage/RCPtrArray", 0),
         "Out of Range :  : QZFramework/Utilities/Storage/RCPtrArray : Line 0"},
        {QZ::ExceptionText(QZ::kInvalidArgumentKind, "Invalid ResizeType passed to DrawBitmap.",
                           "QZFramework/Renderer/Renderer", 301),
         "Invalid Argument : Invalid ResizeType passed to DrawBitmap. :  : QZFramework/Renderer/Renderer : Line 301"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);

    const std::string noDetail = QZ::ExceptionText(QZ::kRuntimeErrorKind, "A/B", 1);
    // find and rfind agree only when " :  : " occurs at most once, so the detail-less form adds no
    // second empty field.
    EXPECT_EQ(noDetail.find(" :  : "), noDetail.rfind(" :  : ")) << "exactly one empty field";
}

TEST(Exception, ResultCodeTextIsLowerCaseHexWithoutLeadingZeros)
{
    struct Case
    {
        QZ::QZRESULT code;
        const char* expected;
    };
    // -1 prints as ffffffff, which shows the code is written as 32-bit unsigned. 0x1F prints as
    // "1f", so there is no zero padding and no upper case.
    const Case cases[] = {
        {0, "QZRESULT = 0"},
        {1, "QZRESULT = 1"},
        {0x1F, "QZRESULT = 1f"},
        {QZ::kResultInvalidArgument, "QZRESULT = 80000003"},
        {QZ::kResultNotAllowed, "QZRESULT = 8000ffff"},
        {-1, "QZRESULT = ffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QZ::ResultCodeToString(c.code), c.expected);
}

TEST(Exception, FailedResultCheckThrowsOnlyForNegativeResults)
{
    // Zero and positive codes pass. kResultFailed prints as 80000008, is negative as a signed
    // 32-bit value, and raises a Failed Result that only std::exception and ExceptionBase catch.
    EXPECT_NO_THROW(QZ::ThrowIfFailed(0, "Panel/Engine/TestAppCommon/RootModuleEngine", 237));
    EXPECT_NO_THROW(QZ::ThrowIfFailed(1, "Panel/Engine/TestAppCommon/RootModuleEngine", 237));
    const Caught caught = ThrowAndCatch(
        [] { QZ::ThrowIfFailed(QZ::kResultFailed, "Panel/Engine/TestAppCommon/RootModuleEngine", 237); });
    EXPECT_TRUE(caught.standard);
    EXPECT_TRUE(caught.framework);
    EXPECT_EQ(caught.what,
              "Failed Result : QZRESULT = 80000008 :  : Panel/Engine/TestAppCommon/RootModuleEngine : Line 237");
}

TEST(Exception, FailedResultKeepsItsOwnCopyOfTheText)
{
    std::string text = "Failed Result : QZRESULT = 80000002 :  : A : Line 1";
    try
    {
        QZ::ThrowFailedResultException(text);
    }
    catch (const QZ::ExceptionBase& e)
    {
        // The caller's string is overwritten after the throw, so What() can only still match if
        // the exception holds its own copy of the text.
        text.assign(text.size(), 'x');
        EXPECT_STREQ(e.What(), "Failed Result : QZRESULT = 80000002 :  : A : Line 1");
    }
}
