/*
 * Finds the full path of the running executable: on Windows by asking for the module name of the
 * process itself, on Linux by reading the link the kernel keeps for it; any other platform fails
 * to build.
 */
#include "ProgramPath.h"

#include "SysUtils.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#elif defined(__linux__)
#include <filesystem>
#include <system_error>
#else
#error "ProgramFileName has no implementation for this platform"
#endif

std::string ProgramFileName() {
#if defined(_WIN32)
    // The ANSI path, like every other file name the program handles; grow until it fits.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0)
            throw Exception(Format("Cannot determine the program's file name. Error %lu",
                                   static_cast<unsigned long>(GetLastError())));
        // GetModuleFileNameA truncates a name that does not fit and then returns the buffer size,
        // so only a shorter length is complete; otherwise 260 bytes grow to 520, 1040 and so on.
        if (length < size)
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("Cannot determine the program's file name. " + error.message());
    return path.string();
#endif
}
