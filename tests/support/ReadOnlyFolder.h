// A folder made read-only for the lifetime of the object, for tests of saves that cannot write.
#pragma once

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : FFolder(std::move(folder)) { ::chmod(FFolder.c_str(), 0555); }
    // Writable again, so that the scratch folder around it can be removed.
    ~ReadOnlyFolder() { ::chmod(FFolder.c_str(), 0755); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string FFolder;
};

} // namespace testsupport
