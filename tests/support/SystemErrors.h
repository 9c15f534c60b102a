// The system's own wording of the file errors that messages quote, so that tests expect what the
// platform says rather than one system's text.
#pragma once

#include <string>

namespace testsupport {

enum class TSystemError { FileNotFound, PathNotFound, AccessDenied, SharingViolation, FileExists };

std::string SystemErrorText(TSystemError error);

} // namespace testsupport
