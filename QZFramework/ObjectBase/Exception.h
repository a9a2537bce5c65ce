#pragma once
// The framework's exceptions. Ordinary failures return result codes; these are thrown only for
// programming errors and conditions the caller cannot carry on from. Every one is a standard
// exception (catchable by its standard base) and a QZ::ExceptionBase (one handler reads the text
// of any of them). The text is one line:
//   "<kind> : <detail> :  : <source path> : Line <n>"   or, without a detail,
//   "<kind> :  : <source path> : Line <n>"
// The throw site puts the whole text together; ExceptionText does it for computed details.

#include "QZFramework/ObjectBase/Result.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace QZ {

// The kind texts that begin every message.
constexpr const char* kLogicErrorKind = "Logic Error";
constexpr const char* kRuntimeErrorKind = "Runtime Error";
constexpr const char* kOutOfRangeKind = "Out of Range";
constexpr const char* kDomainErrorKind = "Domain Error";
constexpr const char* kInvalidArgumentKind = "Invalid Argument";
constexpr const char* kFailedResultKind = "Failed Result";

// The second base of every framework exception.
class ExceptionBase
{
public:
    virtual ~ExceptionBase();
    // The message of the complete exception: the same text as its what().
    const char* What() const;
};

// The standard part of a "Failed Result": derives from std::exception only, so handlers for
// std::logic_error or std::runtime_error do not catch it.
class FailedResultException : public std::exception
{
public:
    explicit FailedResultException(const std::string& message);
    explicit FailedResultException(const char* message);
    ~FailedResultException() override;
    const char* what() const noexcept override;

private:
    std::string mMessage;
};

template <class E>
class Exception : public E, public ExceptionBase
{
public:
    explicit Exception(const char* message)
        : E(message)
    {
    }
    explicit Exception(const std::string& message)
        : E(message)
    {
    }
    ~Exception() override = default;
};

// Each throws a new exception whose text is exactly the message; none returns.
[[noreturn]] void ThrowLogicError(const char* message);
[[noreturn]] void ThrowLogicError(const std::string& message);
[[noreturn]] void ThrowRuntimeError(const char* message);
[[noreturn]] void ThrowOutOfRange(const char* message);
[[noreturn]] void ThrowDomainError(const char* message);
[[noreturn]] void ThrowInvalidArgument(const char* message);
[[noreturn]] void ThrowFailedResultException(const std::string& message);

// "QZRESULT = " and the code's 32 bits in lower-case hexadecimal, no prefix, no leading zeros.
std::string ResultCodeToString(QZRESULT result);

// The message layouts above. The detail is taken as given (it may itself contain " : ").
std::string ExceptionText(const char* kind, const std::string& detail, const char* sourcePath, int line);
std::string ExceptionText(const char* kind, const char* sourcePath, int line);

// The check at a call whose result must not fail: a negative result throws the "Failed Result"
// whose detail is ResultCodeToString(result); zero and positive results pass.
void ThrowIfFailed(QZRESULT result, const char* sourcePath, int line);

} // namespace QZ
