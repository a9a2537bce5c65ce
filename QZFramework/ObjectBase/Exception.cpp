/*
 * Builds and throws the framework's exceptions and their one-line texts. Each Throw function wraps
 * a standard type in Exception<E>, so a handler can catch it by its standard base or by
 * ExceptionBase, whose What reads the same text through what(). ThrowIfFailed turns a failing
 * result code into a "Failed Result" using ResultCodeToString and ExceptionText.
 */
#include "QZFramework/ObjectBase/Exception.h"

#include <cstdint>

namespace QZ {

ExceptionBase::~ExceptionBase() = default;

const char* ExceptionBase::What() const
{
    // Every ExceptionBase is the second base of an Exception<E>; the cross-cast finds the first.
    const auto* standard = dynamic_cast<const std::exception*>(this);
    // The cross-cast gives null for an ExceptionBase that is not also a std::exception; then the
    // text is empty.
    return standard != nullptr ? standard->what() : "";
}

FailedResultException::FailedResultException(const std::string& message)
    : mMessage(message)
{
}

FailedResultException::FailedResultException(const char* message)
    : mMessage(message)
{
}

FailedResultException::~FailedResultException() = default;

const char* FailedResultException::what() const noexcept
{
    // std::exception stores no text of its own, so the message is kept here.
    return mMessage.c_str();
}

void ThrowLogicError(const char* message)
{
    throw Exception<std::logic_error>(message);
}

void ThrowLogicError(const std::string& message)
{
    throw Exception<std::logic_error>(message);
}

void ThrowRuntimeError(const char* message)
{
    throw Exception<std::runtime_error>(message);
}

void ThrowOutOfRange(const char* message)
{
    throw Exception<std::out_of_range>(message);
}

void ThrowDomainError(const char* message)
{
    throw Exception<std::domain_error>(message);
}

void ThrowInvalidArgument(const char* message)
{
    throw Exception<std::invalid_argument>(message);
}

void ThrowFailedResultException(const std::string& message)
{
    throw Exception<FailedResultException>(message);
}

std::string ResultCodeToString(QZRESULT result)
{
    static const char kDigits[] = "0123456789abcdef";
    auto bits = static_cast<std::uint32_t>(result);
    char digits[8];
    int count = 0;
    // The do-while emits one digit even for zero, giving "QZRESULT = 0".
    do
    {
        digits[count++] = kDigits[bits & 0xFu];
        bits >>= 4;
    } while (bits != 0);

    std::string text = "QZRESULT = ";
    // Digits were gathered lowest first and are appended in reverse: 0x1A2 gathers 2, a, 1 and
    // yields "1a2".
    while (count > 0)
        text += digits[--count];
    return text;
}

std::string ExceptionText(const char* kind, const std::string& detail, const char* sourcePath, int line)
{
    return std::string(kind) + " : " + detail + " :  : " + sourcePath + " : Line " + std::to_string(line);
}

std::string ExceptionText(const char* kind, const char* sourcePath, int line)
{
    return std::string(kind) + " :  : " + sourcePath + " : Line " + std::to_string(line);
}

void ThrowIfFailed(QZRESULT result, const char* sourcePath, int line)
{
    if (Failed(result))
        ThrowFailedResultException(ExceptionText(kFailedResultKind, ResultCodeToString(result), sourcePath, line));
}

} // namespace QZ
