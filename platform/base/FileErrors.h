// Messages of the file primitives that both systems word alike; for the per-system files only.
#pragma once

#include <cstdint>
#include <string>

// EFOpenError: a file read whole holds more than maxBytes.
[[noreturn]] void RaiseFileTooLarge(const std::string& fileName, int64_t maxBytes);

// EFCreateError for fileName whose folder (that of target) allows no new files: the folder is what
// has to change, so the message names it, with the system's reason.
[[noreturn]] void RaiseFolderRefusesNewFiles(const std::string& fileName, const std::string& target,
                                             const std::string& reason);
