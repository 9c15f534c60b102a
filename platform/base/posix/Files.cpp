// POSIX realisation of the file primitives; the rest of the program sees only TStream and the
// error texts of the Windows runtime library it was designed for.
#include "Classes.h"
#include "FileErrors.h"

#include <algorithm>
#include <atomic>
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

// An error code of our own beside the errno values: a pipe, device or socket where a file is due.
constexpr int kNotRegularFile = -1;

std::string SystemErrorText(int error) {
    if (error == EWOULDBLOCK)
        return kSharingViolation;
    if (error == kNotRegularFile)
        return "Not a regular file";
    return std::strerror(error);
}

// Takes a whole-file lock, waiting briefly for another holder; returns 0 or the errno.
int LockFile(int handle, bool exclusive) {
    const auto deadline = std::chrono::steady_clock::now() + FileLockWait();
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

// Still the file the name shows: not replaced by a save or removed since it was opened.
bool IsCurrent(int handle, const std::string& fileName) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && opened.st_nlink > 0 && ::stat(fileName.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens a regular file and locks it. A save that replaced the file while we waited for its lock
// leaves us holding the old one, so the file is opened again; a file replaced this often without
// pause counts as busy. Returns the handle, or -1 with error set.
int OpenLocked(const std::string& fileName, int flags, bool exclusive, int& error) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Non-blocking, so that opening a pipe without a writer cannot hang; it is refused below.
        const int handle = ::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
        if (handle < 0) {
            error = errno;
            return -1;
        }
        struct stat st {};
        if (::fstat(handle, &st) != 0)
            error = errno;
        else if (S_ISDIR(st.st_mode))
            error = EISDIR;
        else if (!S_ISREG(st.st_mode))
            error = kNotRegularFile;
        else
            error = LockFile(handle, exclusive);
        if (error == 0 && IsCurrent(handle, fileName))
            return handle;
        ::close(handle);
        if (error != 0)
            return -1;
    }
    error = EWOULDBLOCK;
    return -1;
}

// A stream over an open handle, which it closes.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    ~THandleStream() override {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override { return ReadHandle(FHandle, buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return WriteHandle(FHandle, buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return SeekHandle(FHandle, offset, origin); }
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
    const bool create = mode == TFileMode::CreateExclusive;
    const int flags = mode == TFileMode::OpenReadShareDenyWrite ? O_RDONLY : create ? O_RDWR | O_CREAT : O_RDWR;
    int error = 0;
    FHandle = OpenLocked(fileName, flags, mode != TFileMode::OpenReadShareDenyWrite, error);
    // Truncate only once the lock is ours, so a reader never sees a file cut short.
    if (FHandle >= 0 && create && ::ftruncate(FHandle, 0) != 0) {
        error = errno;
        ::close(static_cast<int>(FHandle));
        FHandle = -1;
    }
    if (FHandle < 0) {
        if (create)
            RaiseCreateError(fileName, error);
        RaiseOpenError(fileName, error);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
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

TFileKind FileKindOf(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        // A path that cannot be examined is left to opening it, which reports the system's reason.
        return errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing : TFileKind::Regular;
    if (S_ISREG(st.st_mode))
        return TFileKind::Regular;
    return S_ISDIR(st.st_mode) ? TFileKind::Directory : TFileKind::Other;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, int64_t maxBytes) {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        RaiseOpenError(fileName, errno);
    THandleStream stream(handle);
    if (IsDirectory(handle))
        RaiseOpenError(fileName, EISDIR);
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::read(handle, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError();
        if (n == 0)
            return bytes;
        if (static_cast<int64_t>(bytes.size()) + n > maxBytes)
            RaiseFileTooLarge(fileName, maxBytes);
        bytes.insert(bytes.end(), block, block + n);
    }
}

// ---------------------------------------------------------------------------------------------
// Safe replacement

namespace {

// A temporary file that cannot be made: a folder that allows no new files is named as the cause.
[[noreturn]] void RaiseTemporaryError(const std::string& fileName, const std::string& target, int error) {
    if (error != EACCES && error != EPERM && error != EROFS)
        RaiseCreateError(fileName, error);
    RaiseFolderRefusesNewFiles(fileName, target, SystemErrorText(error));
}

// A stream over the temporary file that the caller writes; closes and removes it unless committed.
class TTemporaryFile : public TStream {
public:
    TTemporaryFile(const std::string& target, const std::string& fileName) {
        for (;;) {
            FName = target + ".tmp-XXXXXX";
            FHandle = ::mkostemp(FName.data(), O_CLOEXEC);
            if (FHandle < 0)
                RaiseTemporaryError(fileName, target, errno);
            // Held while it is written, so that a later save can tell it from one a killed save
            // left. A save that took it for such a one before we held it has removed it: then we
            // start again with another name.
            ::flock(FHandle, LOCK_EX);
            struct stat st {};
            if (::fstat(FHandle, &st) == 0 && st.st_nlink > 0)
                break;
            ::close(FHandle);
        }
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
    // Gives the file the target's owner, group and permissions (or the usual ones for a new file),
    // syncs it and renames it over the target; with createNew it is linked in only where no file
    // exists yet.
    void Commit(const std::string& target, const std::string& fileName, int targetHandle, bool createNew) {
        struct stat st {};
        mode_t mode;
        if (targetHandle >= 0 && ::fstat(targetHandle, &st) == 0) {
            mode = st.st_mode & 07777;
            // Only root may give a file away; others keep what they are allowed to (their own
            // group at most). Before the mode, as a change of owner clears set-id bits.
            if (::fchown(FHandle, st.st_uid, st.st_gid) != 0)
                (void)::fchown(FHandle, static_cast<uid_t>(-1), st.st_gid);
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
                RaiseCreateError(fileName, errno);
            ::unlink(FName.c_str());
        } else if (::rename(FName.c_str(), target.c_str()) != 0) {
            RaiseCreateError(fileName, errno);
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
// still locked belongs to a save in progress and stays. It is removed while we hold its lock, so a
// save that has only just made it sees that it is gone once it gets the lock.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string prefix = ExtractFileName(target) + ".tmp-";
    const std::string folder = ExtractFilePath(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int handle = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0)
            continue;
        struct stat st {};
        if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(handle);
    }
}

struct TResolvedPath {
    std::string Path;
    bool Descriptor = false; // a descriptor of the process, such as /dev/stdout: no path to replace
};

// Follows symbolic links to the file that is to be replaced, so that the links themselves stay.
// The links the system keeps for a process's descriptors lead to no path that could be replaced.
TResolvedPath ResolveLinks(const std::string& fileName) {
    namespace fs = std::filesystem;
    fs::path path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        const std::string absolute = fs::absolute(path, error).lexically_normal().string();
        if (absolute.rfind("/proc/", 0) == 0 || absolute.rfind("/dev/fd/", 0) == 0)
            return {path.string(), true};
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        const fs::path linked = fs::read_symlink(path, error);
        if (error)
            break;
        path = linked.is_absolute() ? linked : path.parent_path() / linked;
    }
    // A loop of links ends here too: opening it reports the system's reason.
    return {path.string(), false};
}

// Output to a device, pipe, terminal or descriptor: written as it comes, as by any program.
void WriteInto(const std::string& fileName, const std::function<void(TStream&)>& write) {
    // A regular file behind a descriptor (the shell's redirection of standard output) is appended
    // to, so that the shell's choice of truncating or appending holds.
    const bool regular = FileKindOf(fileName) == TFileKind::Regular;
    const int handle = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_APPEND : 0));
    if (handle < 0)
        RaiseCreateError(fileName, errno);
    THandleStream stream(handle);
    write(stream);
}

} // namespace

class TExclusiveFile::TContent : public THandleStream {
    using THandleStream::THandleStream;
};

TExclusiveFile::TExclusiveFile(const std::string& fileName) : FFileName(fileName) {
    const TResolvedPath target = ResolveLinks(fileName);
    if (target.Descriptor)
        RaiseCreateError(fileName, kNotRegularFile);
    FTarget = target.Path;
    // Opening it for writing also refuses a file marked read-only, which the rename alone would replace.
    int error = 0;
    const int handle = OpenLocked(FTarget, O_RDWR, true, error);
    if (handle < 0)
        RaiseCreateError(fileName, error);
    FContent = std::make_unique<TContent>(handle);
}

TExclusiveFile::~TExclusiveFile() = default;

TStream& TExclusiveFile::Content() {
    FContent->SetPosition(0);
    return *FContent;
}

void TExclusiveFile::Replace(const std::function<void(TStream&)>& write) {
    // Only while the old file is ours: other saves of this file wait for it before they start.
    RemoveStaleTemporaries(FTarget);
    TTemporaryFile temporary(FTarget, FFileName);
    write(temporary);
    temporary.Commit(FTarget, FFileName, FContent->Handle(), false);
}

void ReplaceFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write, TReplaceMode mode) {
    if (mode == TReplaceMode::CreateNew) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(fileName, error)))
            RaiseCreateError(fileName, EEXIST);
        TTemporaryFile temporary(fileName, fileName);
        write(temporary);
        temporary.Commit(fileName, fileName, -1, true);
        return;
    }
    const TResolvedPath target = ResolveLinks(fileName);
    switch (target.Descriptor ? TFileKind::Other : FileKindOf(target.Path)) {
    case TFileKind::Regular: {
        TExclusiveFile file(fileName);
        file.Replace(write);
        return;
    }
    case TFileKind::Missing: {
        TTemporaryFile temporary(target.Path, fileName);
        write(temporary);
        temporary.Commit(target.Path, fileName, -1, false);
        return;
    }
    case TFileKind::Directory:
        RaiseCreateError(fileName, EISDIR);
    case TFileKind::Other:
        if (mode != TReplaceMode::ReplaceOrWriteInto)
            RaiseCreateError(fileName, kNotRegularFile);
        WriteInto(fileName, write);
        return;
    }
}
