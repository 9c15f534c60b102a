// A folder made read-only for the lifetime of the object, for tests of saves that cannot write.
#pragma once

#include <string>

#include <fcntl.h>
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

    // False where permission bits do not stop this user (root): then there is nothing to test.
    bool Effective() const {
        const std::string probe = FFolder + "/probe";
        const int handle = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        if (handle < 0)
            return true;
        ::close(handle);
        ::unlink(probe.c_str());
        return false;
    }

private:
    std::string FFolder;
};

} // namespace testsupport
