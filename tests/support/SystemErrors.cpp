/*
 * Gives the text the running system uses for each test-side file error, so tests can expect the
 * platform's own wording. On Windows it passes the matching ERROR_ code to SystemErrorMessage;
 * elsewhere it takes strerror of the nearest errno value.
 */
#include "SystemErrors.h"

#ifdef _WIN32
#include "win32/WinText.h"
#else
#include <cerrno>
#include <cstring>
#endif

namespace testsupport {

std::string SystemErrorText(TSystemError error) {
#ifdef _WIN32
    switch (error) {
    case TSystemError::FileNotFound:
        return SystemErrorMessage(ERROR_FILE_NOT_FOUND);
    case TSystemError::PathNotFound:
        return SystemErrorMessage(ERROR_PATH_NOT_FOUND);
    case TSystemError::AccessDenied:
        return SystemErrorMessage(ERROR_ACCESS_DENIED);
    case TSystemError::SharingViolation:
        return SystemErrorMessage(ERROR_SHARING_VIOLATION);
    case TSystemError::FileExists:
        return SystemErrorMessage(ERROR_FILE_EXISTS);
    }
#else
    switch (error) {
    case TSystemError::FileNotFound:
    // FileNotFound and PathNotFound share ENOENT here, so on POSIX they give the same text.
    case TSystemError::PathNotFound:
        return std::strerror(ENOENT);
    case TSystemError::AccessDenied:
        return std::strerror(EACCES);
    case TSystemError::SharingViolation:
        // POSIX has no such error; the file layer words a held lock as Windows does.
        return "The process cannot access the file because it is being used by another process";
    case TSystemError::FileExists:
        return std::strerror(EEXIST);
    }
#endif
    // Reached only for a value outside the listed cases, which then gives an empty string.
    return {};
}

} // namespace testsupport
