// POSIX realisation of the file primitives; the rest of the program sees only TStream and the
// error texts of the Windows runtime library it was designed for.
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSharingViolation = "The process cannot access the file because it is being used by another process";

// Another program holding the file gets a short grace period, as a save or load takes milliseconds.
constexpr auto kLockWait = std::chrono::seconds(2);

std::string SystemErrorText(int error) {
    if (error == EWOULDBLOCK)
        return kSharingViolation;
    return std::strerror(error);
}

// Takes a whole-file lock, waiting briefly for another holder; returns 0 or the errno.
int LockFile(int handle, bool exclusive) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, int error) {
    throw EFOpenError(
        Format("Cannot open file \"%s\". %s", ExpandFileName(fileName).c_str(), SystemErrorText(error).c_str()));
}

[[noreturn]] void RaiseCreateError(const std::string& fileName, int error) {
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", ExpandFileName(fileName).c_str(), SystemErrorText(error).c_str()));
}

// Loops until count bytes moved, the end of the file, or an error: files deliver full blocks.
int64_t ReadHandle(int handle, void* buffer, int64_t count) {
    int64_t total = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (total < count) {
        const ssize_t n = ::read(handle, bytes + total, static_cast<size_t>(std::min<int64_t>(count - total, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t WriteHandle(int handle, const void* buffer, int64_t count) {
    int64_t total = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (total < count) {
        const ssize_t n =
            ::write(handle, bytes + total, static_cast<size_t>(std::min<int64_t>(count - total, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t SeekHandle(int handle, int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(handle, offset, whence);
}

bool IsDirectory(int handle) {
    struct stat st {};
    return ::fstat(handle, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int64_t TStream::GetSize() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError();
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = GetSize();
    if (count <= 0 || FPosition >= size)
        return 0;
    const int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || FPosition < 0)
        return 0;
    const int64_t end = FPosition + count;
    const int64_t size = GetSize();
    if (end <= size) {
        std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    } else {
        Grow(end);
        // A gap left by seeking past the end reads as zeros; the rest is appended, not first
        // cleared and then overwritten.
        if (FPosition > size)
            FData.resize(static_cast<size_t>(FPosition));
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        const int64_t overlap = size > FPosition ? size - FPosition : 0;
        if (overlap > 0)
            std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(overlap));
        FData.insert(FData.end(), bytes + overlap, bytes + count);
    }
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning:
        FPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        FPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        FPosition = GetSize() + offset;
        break;
    }
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0)
        size = 0;
    Grow(size);
    FData.resize(static_cast<size_t>(size));
    if (FPosition > size)
        FPosition = size;
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::Assign(std::vector<uint8_t> bytes) {
    FData = std::move(bytes);
    FPosition = 0;
}

void TMemoryStream::Grow(int64_t size) {
    if (size > static_cast<int64_t>(FData.capacity()))
        Reserve(std::max<int64_t>(size, static_cast<int64_t>(FData.capacity()) * 3 / 2 + 4096));
}

void TMemoryStream::Reserve(int64_t size) {
    if (size <= static_cast<int64_t>(FData.capacity()))
        return;
    try {
        FData.reserve(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EStreamError("Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
    const bool create = mode == TFileMode::CreateExclusive;
    const int flags = mode == TFileMode::OpenReadShareDenyWrite ? O_RDONLY : create ? O_RDWR | O_CREAT : O_RDWR;
    FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    if (FHandle < 0) {
        const int error = errno;
        if (create)
            RaiseCreateError(fileName, error);
        RaiseOpenError(fileName, error);
    }
    int error = IsDirectory(FHandle) ? EISDIR : 0;
    if (error == 0)
        error = LockFile(FHandle, mode != TFileMode::OpenReadShareDenyWrite);
    // Truncate only once the lock is ours, so a reader never sees a file cut short.
    if (error == 0 && create && ::ftruncate(FHandle, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(FHandle);
        FHandle = -1;
        if (create)
            RaiseCreateError(fileName, error);
        RaiseOpenError(fileName, error);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    return ReadHandle(FHandle, buffer, count);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    return WriteHandle(FHandle, buffer, count);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    return SeekHandle(FHandle, offset, origin);
}

void TFileStream::Sync() {
    if (::fsync(FHandle) != 0)
        throw EWriteError();
}

// ---------------------------------------------------------------------------------------------
// Paths

std::string ExpandFileName(const std::string& fileName) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : absolute.lexically_normal().string();
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ExtractFilePath(const std::string& fileName) {
    const auto slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    const auto slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Safe replacement

namespace {

// A stream over the temporary file that the caller writes; closes and removes it unless committed.
class TTemporaryFile : public TStream {
public:
    explicit TTemporaryFile(const std::string& target) {
        FName = target + ".tmp-XXXXXX";
        FHandle = ::mkstemp(FName.data());
        if (FHandle < 0)
            RaiseCreateError(target, errno);
        // Held while it is written, so that a later save can tell it from one a killed save left.
        ::flock(FHandle, LOCK_EX | LOCK_NB);
    }
    ~TTemporaryFile() override {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FCommitted)
            ::unlink(FName.c_str());
    }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override { return WriteHandle(FHandle, buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return SeekHandle(FHandle, offset, origin); }
    // Gives the file the target's permissions (or the usual ones for a new file), syncs it and
    // renames it over the target; with createNew it is linked in only where no file exists yet.
    void Commit(const std::string& target, int targetHandle, bool createNew) {
        struct stat st {};
        mode_t mode;
        if (targetHandle >= 0 && ::fstat(targetHandle, &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(FHandle, mode) != 0 || ::fsync(FHandle) != 0)
            throw EWriteError();
        if (::close(FHandle) != 0) {
            FHandle = -1;
            throw EWriteError();
        }
        FHandle = -1;
        if (createNew) {
            // link() fails when the name is taken, so two creators can never both succeed.
            if (::link(FName.c_str(), target.c_str()) != 0)
                RaiseCreateError(target, errno);
            ::unlink(FName.c_str());
        } else if (::rename(FName.c_str(), target.c_str()) != 0) {
            RaiseCreateError(target, errno);
        }
        FCommitted = true;
        // Make the rename itself durable.
        const std::string folder = ExtractFilePath(target);
        const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::string FName;
    int FHandle = -1;
    bool FCommitted = false;
};

// Removes the temporary files that saves killed before their rename left beside the target; a file
// still locked belongs to a save in progress and stays.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string prefix = ExtractFileName(target) + ".tmp-";
    const std::string folder = ExtractFilePath(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int handle = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (handle < 0)
            continue;
        if (!IsDirectory(handle) && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(handle);
    }
}

} // namespace

void ReplaceFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write, TReplaceMode mode) {
    if (mode == TReplaceMode::CreateNew) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(fileName, error)))
            RaiseCreateError(fileName, EEXIST);
        TTemporaryFile temporary(fileName);
        write(temporary);
        temporary.Commit(fileName, -1, true);
        return;
    }
    // Hold the old file exclusively, as a create-with-no-sharing would on Windows. Opening it for
    // writing also refuses a file marked read-only, which the rename alone would replace.
    int oldHandle = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (oldHandle < 0 && errno != ENOENT)
        RaiseCreateError(fileName, errno);
    struct Closer {
        int& handle;
        ~Closer() {
            if (handle >= 0)
                ::close(handle);
        }
    } closer{oldHandle};
    if (oldHandle >= 0) {
        int error = IsDirectory(oldHandle) ? EISDIR : LockFile(oldHandle, true);
        if (error != 0)
            RaiseCreateError(fileName, error);
    }
    // Through a symbolic link the linked file gets the new content and the link stays, as when
    // the file is rewritten in place.
    std::string target = fileName;
    std::error_code linkError;
    if (std::filesystem::is_symlink(fileName, linkError)) {
        const auto linked = std::filesystem::canonical(fileName, linkError);
        if (!linkError)
            target = linked.string();
    }
    // Only while the old file is ours: other saves of this file wait for it before they start.
    if (oldHandle >= 0)
        RemoveStaleTemporaries(target);
    TTemporaryFile temporary(target);
    write(temporary);
    temporary.Commit(target, oldHandle, false);
}
