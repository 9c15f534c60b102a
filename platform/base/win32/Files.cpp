// Windows realisation of the file primitives. Other programs (the plug-in among them) are kept
// out by share modes, as on NTFS every program does; names cross to the system as UTF-16.
#include "Classes.h"
#include "FileErrors.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "SystemRandom.h"
#include "WinText.h"

namespace {

// Codes of our own beside the system's (the customer bit keeps them apart): a pipe, device or
// folder where a file is due.
constexpr DWORD kNotRegularFile = 0xE0000001;
constexpr DWORD kIsDirectory = 0xE0000002;

std::string ErrorText(DWORD error) {
    if (error == kNotRegularFile)
        return "Not a regular file";
    if (error == kIsDirectory)
        return "Is a directory";
    return SystemErrorMessage(error);
}

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, DWORD error) {
    throw EFOpenError(
        Format("Cannot open file \"%s\". %s", ExpandFileName(fileName).c_str(), ErrorText(error).c_str()));
}

[[noreturn]] void RaiseCreateError(const std::string& fileName, DWORD error) {
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", ExpandFileName(fileName).c_str(), ErrorText(error).c_str()));
}

// Another program has the file open in a way that excludes us, or a replaced file is on its way
// out: both pass within moments.
bool IsBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Retries while the file is busy (busyAlso widens what counts as busy), up to the lock wait.
template <typename Attempt> bool RetryWhileBusy(Attempt attempt, DWORD& error, bool accessDeniedIsBusy = false) {
    const auto deadline = std::chrono::steady_clock::now() + FileLockWait();
    for (;;) {
        if (attempt()) {
            error = 0;
            return true;
        }
        error = ::GetLastError();
        const bool busy = IsBusy(error) || (accessDeniedIsBusy && error == ERROR_ACCESS_DENIED);
        if (!busy || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Opens a file that must be a file on a disk; returns INVALID_HANDLE_VALUE with error set.
HANDLE OpenFile(const std::string& fileName, DWORD access, DWORD share, DWORD disposition, DWORD& error,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const std::wstring name = WideFromUtf8(fileName);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = kIsDirectory;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    const bool opened = RetryWhileBusy(
        [&] {
            handle = ::CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        },
        error);
    if (!opened)
        return INVALID_HANDLE_VALUE;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        error = kNotRegularFile;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Loops until count bytes moved, the end of the file, or an error: files deliver full blocks.
int64_t ReadHandle(HANDLE handle, void* buffer, int64_t count) {
    int64_t total = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (total < count) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - total, 1 << 30));
        if (!::ReadFile(handle, bytes + total, chunk, &n, nullptr) || n == 0)
            break;
        total += n;
    }
    return total;
}

int64_t WriteHandle(HANDLE handle, const void* buffer, int64_t count) {
    int64_t total = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (total < count) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - total, 1 << 30));
        if (!::WriteFile(handle, bytes + total, chunk, &n, nullptr) || n == 0)
            break;
        total += n;
    }
    return total;
}

int64_t SeekHandle(HANDLE handle, int64_t offset, TSeekOrigin origin) {
    const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                         : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                            : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(handle, distance, &position, method))
        return -1;
    return position.QuadPart;
}

// A stream over an open handle, which it closes.
class THandleStream : public TStream {
public:
    explicit THandleStream(HANDLE handle) : FHandle(handle) {}
    ~THandleStream() override { Close(); }
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override { return ReadHandle(FHandle, buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return WriteHandle(FHandle, buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return SeekHandle(FHandle, offset, origin); }
    HANDLE Handle() const { return FHandle; }
    void Close() {
        if (FHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FHandle;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
    DWORD error = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    switch (mode) {
    case TFileMode::OpenReadShareDenyWrite:
        handle = OpenFile(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, error);
        break;
    case TFileMode::OpenReadWriteExclusive:
        handle = OpenFile(fileName, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, error);
        break;
    case TFileMode::CreateExclusive:
        // Opened first and cut short only once it is ours, so a reader never sees it half gone.
        handle = OpenFile(fileName, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, error);
        if (handle != INVALID_HANDLE_VALUE && !::SetEndOfFile(handle)) {
            error = ::GetLastError();
            ::CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
        break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        if (mode == TFileMode::CreateExclusive)
            RaiseCreateError(fileName, error);
        RaiseOpenError(fileName, error);
    }
    FHandle = reinterpret_cast<intptr_t>(handle);
}

TFileStream::~TFileStream() {
    ::CloseHandle(AsHandle(FHandle));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    return ReadHandle(AsHandle(FHandle), buffer, count);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    return WriteHandle(AsHandle(FHandle), buffer, count);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    return SeekHandle(AsHandle(FHandle), offset, origin);
}

void TFileStream::Sync() {
    if (!::FlushFileBuffers(AsHandle(FHandle)))
        throw EWriteError();
}

// ---------------------------------------------------------------------------------------------
// Paths

std::string ExpandFileName(const std::string& fileName) {
    const std::wstring name = WideFromUtf8(fileName);
    const DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (name.empty() || length == 0)
        return fileName;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return fileName;
    full.resize(written);
    return Utf8FromWide(full);
}

bool FileExists(const std::string& fileName) {
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(fileName).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TFileKind FileKindOf(const std::string& fileName) {
    const std::wstring name = WideFromUtf8(fileName);
    // Opening a named pipe would take one of its instances: whatever is there, it is no file.
    if (name.rfind(L"\\\\.\\", 0) == 0)
        return TFileKind::Other;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A path that cannot be examined is left to opening it, which reports the system's reason.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TFileKind::Missing : TFileKind::Regular;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TFileKind::Directory;
    // Devices (NUL, CON, COM1) answer to every folder's name; only their handle tells.
    HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return TFileKind::Regular;
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    return type == FILE_TYPE_DISK ? TFileKind::Regular : TFileKind::Other;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, int64_t maxBytes) {
    const std::wstring name = WideFromUtf8(fileName);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RaiseOpenError(fileName, kIsDirectory);
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseOpenError(fileName, ::GetLastError());
    THandleStream stream(handle);
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, block, sizeof block, &n, nullptr)) {
            // A pipe whose writer has finished ends this way.
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                return bytes;
            throw EReadError();
        }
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
[[noreturn]] void RaiseTemporaryError(const std::string& fileName, const std::string& target, DWORD error) {
    if (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT)
        RaiseCreateError(fileName, error);
    RaiseFolderRefusesNewFiles(fileName, target, ErrorText(error));
}

const char* const kTemporaryInfix = ".tmp-";
constexpr size_t kTemporarySuffixLength = 6;

std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[kTemporarySuffixLength];
    SystemRandomBytes(random, sizeof random);
    std::string suffix;
    for (const uint8_t byte : random)
        suffix.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    return suffix;
}

// A stream over the temporary file that the caller writes; closes and removes it unless committed.
// It is open without sharing while it exists, so no other save can take it for one a killed save
// left behind and delete it.
class TTemporaryFile : public TStream {
public:
    TTemporaryFile(const std::string& target, const std::string& fileName) {
        for (;;) {
            FName = target + kTemporaryInfix + RandomSuffix();
            FHandle = ::CreateFileW(WideFromUtf8(FName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            if (FHandle != INVALID_HANDLE_VALUE)
                break;
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                RaiseTemporaryError(fileName, target, error);
        }
    }
    ~TTemporaryFile() override {
        if (FHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(FHandle);
        if (!FCommitted)
            ::DeleteFileW(WideFromUtf8(FName).c_str());
    }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override { return WriteHandle(FHandle, buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return SeekHandle(FHandle, offset, origin); }

    // Writes the bytes through to the disk and closes the file, ready to be moved into place.
    void Finish() {
        const bool flushed = ::FlushFileBuffers(FHandle) != 0;
        const bool closed = ::CloseHandle(FHandle) != 0;
        FHandle = INVALID_HANDLE_VALUE;
        if (!flushed || !closed)
            throw EWriteError();
    }

    // Moves the finished file to target; with replace an existing file there is replaced (readers
    // that hold it are waited for), without it an existing one is an error. The old file's
    // attributes (hidden, archive) carry over.
    void Commit(const std::string& target, const std::string& fileName, bool replace, DWORD attributes) {
        const std::wstring from = WideFromUtf8(FName);
        const std::wstring to = WideFromUtf8(target);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(from.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        DWORD error = 0;
        // A reader that has the old file open makes the replacement fail with one of both codes.
        if (!RetryWhileBusy([&] { return ::MoveFileExW(from.c_str(), to.c_str(), flags) != 0; }, error, replace))
            RaiseCreateError(fileName, error);
        FCommitted = true;
    }

private:
    std::string FName;
    HANDLE FHandle = INVALID_HANDLE_VALUE;
    bool FCommitted = false;
};

// Removes the temporary files that saves killed before their move left beside the target; one in
// use by a save in progress is open without sharing and cannot be deleted.
void RemoveStaleTemporaries(const std::string& target) {
    const std::wstring pattern = WideFromUtf8(target + kTemporaryInfix + "*");
    const std::string folder = ExtractFilePath(target);
    const size_t nameLength = ExtractFileName(target).size() + std::strlen(kTemporaryInfix) + kTemporarySuffixLength;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Utf8FromWide(found.cFileName, std::wcslen(found.cFileName));
        if (name.size() == nameLength && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ::DeleteFileW(WideFromUtf8(folder + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Output to a device or pipe: written as it comes, as by any program.
void WriteInto(const std::string& fileName, const std::function<void(TStream&)>& write) {
    HANDLE handle = ::CreateFileW(WideFromUtf8(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseCreateError(fileName, ::GetLastError());
    THandleStream stream(handle);
    write(stream);
}

std::string LockFileName(const std::string& target) {
    return target + ".lock";
}

} // namespace

// The settings file itself cannot stay open while it is replaced (the system refuses to replace an
// open file), so the change is guarded by a lock file beside it that every change of this layer
// holds from before loading until after the replacement. The system deletes it when its last
// handle closes, also when the program is killed.
class TExclusiveFile::TContent : public THandleStream {
public:
    TContent(HANDLE lock, HANDLE file) : THandleStream(file), FLock(lock) {}
    ~TContent() override {
        Close();
        ::CloseHandle(FLock);
    }

private:
    HANDLE FLock;
};

TExclusiveFile::TExclusiveFile(const std::string& fileName) : FFileName(fileName), FTarget(fileName) {
    if (FileKindOf(fileName) == TFileKind::Other)
        RaiseCreateError(fileName, kNotRegularFile);
    const std::wstring lockName = WideFromUtf8(LockFileName(FTarget));
    HANDLE lock = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // A lock file that its last holder has just closed is being deleted: access is denied for a moment.
    const bool locked = RetryWhileBusy(
        [&] {
            lock = ::CreateFileW(lockName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            return lock != INVALID_HANDLE_VALUE;
        },
        error, true);
    if (!locked) {
        // Without the file itself there is nothing to change, whatever the folder allows.
        if (!FileExists(fileName))
            RaiseCreateError(fileName, ERROR_FILE_NOT_FOUND);
        RaiseTemporaryError(fileName, FTarget, error);
    }
    // A file marked read-only is not ours to replace. Opening it for writing refuses it too, but
    // not where the system grants every access (Wine run by root).
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(FTarget).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        ::CloseHandle(lock);
        RaiseCreateError(fileName, ERROR_ACCESS_DENIED);
    }
    HANDLE file = OpenFile(FTarget, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, error);
    if (file == INVALID_HANDLE_VALUE) {
        ::CloseHandle(lock);
        RaiseCreateError(fileName, error);
    }
    FContent = std::make_unique<TContent>(lock, file);
}

TExclusiveFile::~TExclusiveFile() = default;

TStream& TExclusiveFile::Content() {
    FContent->SetPosition(0);
    return *FContent;
}

void TExclusiveFile::Replace(const std::function<void(TStream&)>& write) {
    RemoveStaleTemporaries(FTarget);
    TTemporaryFile temporary(FTarget, FFileName);
    write(temporary);
    temporary.Finish();
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(FTarget).c_str());
    // The lock file keeps other changes out while the file itself is closed for the move.
    FContent->Close();
    temporary.Commit(FTarget, FFileName, true, attributes);
}

void ReplaceFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write, TReplaceMode mode) {
    if (mode == TReplaceMode::CreateNew) {
        if (::GetFileAttributesW(WideFromUtf8(fileName).c_str()) != INVALID_FILE_ATTRIBUTES)
            RaiseCreateError(fileName, ERROR_FILE_EXISTS);
        TTemporaryFile temporary(fileName, fileName);
        write(temporary);
        temporary.Finish();
        // Without replacing, the move fails when the name was taken meanwhile.
        temporary.Commit(fileName, fileName, false, INVALID_FILE_ATTRIBUTES);
        return;
    }
    switch (FileKindOf(fileName)) {
    case TFileKind::Regular: {
        TExclusiveFile file(fileName);
        file.Replace(write);
        return;
    }
    case TFileKind::Missing: {
        TTemporaryFile temporary(fileName, fileName);
        write(temporary);
        temporary.Finish();
        temporary.Commit(fileName, fileName, true, INVALID_FILE_ATTRIBUTES);
        return;
    }
    case TFileKind::Directory:
        RaiseCreateError(fileName, kIsDirectory);
    case TFileKind::Other:
        if (mode != TReplaceMode::ReplaceOrWriteInto)
            RaiseCreateError(fileName, kNotRegularFile);
        WriteInto(fileName, write);
        return;
    }
}
