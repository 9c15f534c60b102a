// The portable part of the streams: the abstract stream, the memory stream and path helpers. The
// file primitives live in the per-system folders (posix/, win32/).
#include "Classes.h"
#include "FileErrors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

// Milliseconds, atomic so that a test can change the wait while other threads read it; starts at
// 2000.
std::atomic<int64_t> gLockWaitMs{2000};

} // namespace

std::chrono::milliseconds FileLockWait() {
    return std::chrono::milliseconds(gLockWaitMs.load());
}

void SetFileLockWait(std::chrono::milliseconds wait) {
    gLockWaitMs.store(wait.count());
}

// Works for any stream whose Seek returns the resulting position: it remembers the position, seeks
// to the end for the size, then seeks back, so the caller sees no move.
int64_t TStream::GetSize() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

// Any short read, including one that stops at the end of the stream, raises EReadError.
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
    // Copies only what lies before the end: size 10, position 7 and count 5 read 3 bytes and leave
    // the position at 10.
    const int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    // A negative position, reachable through Seek, writes nothing and reports 0.
    if (count <= 0 || FPosition < 0)
        return 0;
    const int64_t end = FPosition + count;
    const int64_t size = GetSize();
    if (end <= size) {
        std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    } else {
        // Grown first so that repeated appends reallocate geometrically rather than on every
        // write.
        Grow(end);
        // A gap left by seeking past the end reads as zeros; the rest is appended, not first
        // cleared and then overwritten.
        if (FPosition > size)
            FData.resize(static_cast<size_t>(FPosition));
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // The part that still overwrites existing bytes: size 10, position 8 and count 5 overwrite
        // 2 bytes and append 3, giving size 13.
        const int64_t overlap = size > FPosition ? size - FPosition : 0;
        if (overlap > 0)
            std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(overlap));
        FData.insert(FData.end(), bytes + overlap, bytes + count);
    }
    FPosition = end;
    return count;
}

// No clamping: the position may go past the end, where the next Write zero-fills the gap, or below
// zero, where Write refuses.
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

// Negative sizes become 0; growing zero-fills through resize, and shrinking pulls a position past
// the new end back to it.
void TMemoryStream::SetSize(int64_t size) {
    if (size < 0)
        size = 0;
    Grow(size);
    FData.resize(static_cast<size_t>(size));
    if (FPosition > size)
        FPosition = size;
}

// Unlike SetSize(0), this also asks the vector to give back its storage.
void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::Assign(std::vector<uint8_t> bytes) {
    FData = std::move(bytes);
    FPosition = 0;
}

// The new capacity is the larger of the need and 1.5 times the old capacity plus 4096: from 0,
// needing 10 reserves 4096; from 8192, needing 8193 reserves 16384.
void TMemoryStream::Grow(int64_t size) {
    if (size > static_cast<int64_t>(FData.capacity()))
        Reserve(std::max<int64_t>(size, static_cast<int64_t>(FData.capacity()) * 3 / 2 + 4096));
}

void TMemoryStream::Reserve(int64_t size) {
    if (size <= static_cast<int64_t>(FData.capacity()))
        return;
    // Allocation failure and a request beyond the vector's maximum size both become the stream's
    // own error, so callers catch one exception type.
    try {
        FData.reserve(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EStreamError("Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
}

// Going through std::u8string makes the path read the bytes as UTF-8 rather than in the narrow
// system encoding.
std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ExtractFilePath(const std::string& fileName) {
    // Either separator counts on every system, so C:\dir/file.txt gives C:\dir/.
    const auto slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    // The text after the last slash or backslash; a path ending in a separator gives an empty
    // name, and one without any is returned whole.
    const auto slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Messages shared by the per-system file primitives

void RaiseFileTooLarge(const std::string& fileName, int64_t maxBytes) {
    throw EFOpenError(Format("Cannot open file \"%s\". It holds more than %lld bytes", ExpandFileName(fileName).c_str(),
                             static_cast<long long>(maxBytes)));
}

void RaiseFolderRefusesNewFiles(const std::string& fileName, const std::string& target, const std::string& reason) {
    // The folder comes from target, which may differ from fileName, while the message names
    // fileName; /home/u/ becomes /home/u, but / stays /.
    std::string folder = ExtractFilePath(ExpandFileName(target));
    // Without its final separator, unless that is all there is ("/", "C:\\").
    if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();
    throw EFCreateError(Format("Cannot create file \"%s\". The folder \"%s\" does not allow new files: %s",
                               ExpandFileName(fileName).c_str(), folder.c_str(), reason.c_str()));
}
