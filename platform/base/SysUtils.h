// Exception classes and assertion support of the runtime library the program was designed for.
#pragma once

#include <exception>
#include <string>
#include <typeinfo>

// Base of every error the program raises; carries the text shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The silent abort: ends an operation without any message (a user's cancel).
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EAssertionFailed : public Exception {
    using Exception::Exception;
};

class EConvertError : public Exception {
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

class EStringListError : public Exception {
    using Exception::Exception;
};

class EStreamError : public Exception {
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};

class EFileStreamError : public EStreamError {
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
    using EFileStreamError::EFileStreamError;
};

class EFCreateError : public EFileStreamError {
    using EFileStreamError::EFileStreamError;
};

// Raises EAssertionFailed with "%s (%s, line %d)": the fixed text, the source file's name and the line.
[[noreturn]] void AssertFailed(const char* message, const char* file, int line);

#define KR_ASSERT(condition, message)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::AssertFailed((message), __FILE__, __LINE__);                                                             \
    } while (false)

// The plain class name of a type as error messages show it: no namespace, no compiler decoration.
std::string ShortTypeName(const std::type_info& type);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...)
#if defined(__MINGW32__)
    // MinGW's C++ runtime formats with its own printf (%lld and the like), not msvcrt's.
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
