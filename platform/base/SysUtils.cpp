/*
 * Builds the texts of errors: printf-style formatting into a std::string, the assertion message
 * with the source file's bare name, and type names cut down to the plain class name.
 */
#include "SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace {

// Keeps what follows the last slash or backslash, so both systems' separators work: "src\\a/b.cpp"
// gives "b.cpp".
const char* BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

void AssertFailed(const char* message, const char* file, int line) {
    throw EAssertionFailed(Format("%s (%s, line %d)", message, BaseName(file), line));
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf consumes the argument list, so the measuring call works on a copy and the second
    // call still has the arguments.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    // A negative count (an encoding error) or zero leaves the result empty.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        result.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    return result;
}

std::string ShortTypeName(const std::type_info& type) {
    std::string name = type.name();
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled)
        name = demangled;
    std::free(demangled);
#else
    for (const char* prefix : {"class ", "struct "})
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::char_traits<char>::length(prefix));
#endif
    // The original class names carry no namespace.
    const size_t colon = name.rfind("::");
    // Cuts after the last "::", so "app::TFoo" becomes "TFoo".
    if (colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}
