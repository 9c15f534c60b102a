// Byte streams: the abstract stream, a growable memory stream and a file stream with sharing modes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SysUtils.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many came (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Total size, not the remainder after the position.
    virtual int64_t GetSize();

    // Exactly count bytes or EReadError / EWriteError; a count of 0 does nothing.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }

    void SetSize(int64_t size);
    // Makes room for size bytes in all, so that writing up to there does not move the content;
    // raises "Out of memory while expanding memory stream" when it cannot. The size stays.
    void Reserve(int64_t size);
    void Clear();
    const uint8_t* Memory() const { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    // Replaces the content and rewinds.
    void Assign(std::vector<uint8_t> bytes);

private:
    // Reserve with room to spare, so that appending piece by piece stays linear.
    void Grow(int64_t size);

    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// Open modes of TFileStream, as the settings file needs them.
enum class TFileMode {
    OpenReadShareDenyWrite, // read; others may read but not write while it is open
    OpenReadWriteExclusive, // read and write an existing file; nobody else may open it
    CreateExclusive,        // create or truncate, read and write; nobody else may open it
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError "Cannot open file "%s". %s" or EFCreateError "Cannot create file "%s". %s".
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    // Forces the written bytes to the disk; raises EWriteError when the system cannot.
    void Sync();
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    intptr_t FHandle = -1; // a descriptor or a HANDLE, as the system has it
};

// Paths are UTF-8 text throughout the program; std::filesystem takes narrow text in the ANSI code
// page on Windows, so every path crosses over through these two.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string PathToUtf8(const std::filesystem::path& path);

// The absolute form of a path, as file error messages show it.
std::string ExpandFileName(const std::string& fileName);
bool FileExists(const std::string& fileName);
// Folder part of a path including its final separator ("" when there is none).
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);

// How long opening or replacing a file waits for another program that holds it. Saves and loads
// take milliseconds, so 2 s is a generous grace period; tests shorten it.
std::chrono::milliseconds FileLockWait();
void SetFileLockWait(std::chrono::milliseconds wait);

// Replaces fileName with what write produces, never leaving a partial file: the bytes go to a
// temporary file in the same folder, which is synced and then renamed over the old file, keeping
// its permissions and, where allowed, its owner. A symbolic link stays and the file it names gets
// the new content. The old file is locked against other writers and readers meanwhile. On any
// failure the old file is intact, the temporary file removed and the error passed on; a failure
// to create or lock raises EFCreateError for fileName. Only a regular file (or none) is replaced:
// anything else is refused with EFCreateError "... Not a regular file".
enum class TReplaceMode {
    Replace,   // the old file, if any, is replaced
    CreateNew, // only a file that does not exist yet is created; EFCreateError "... File exists" otherwise
    // As Replace for a regular file or none; a device, pipe, terminal or a descriptor of the
    // process (/dev/stdout) is written into directly, as any program writing output would.
    ReplaceOrWriteInto,
};

void ReplaceFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write,
                       TReplaceMode mode = TReplaceMode::Replace);

// An existing regular file held for a change: locked against every other reader and writer of
// this layer, and checked after locking to still be the file its name shows (a save that finished
// while we waited replaced the one we locked). Read its content, then Replace it: the lock lasts
// until the object is destroyed, so that load, change and save are one step for everyone else.
// Raises EFCreateError when the file cannot be had, with the reason.
class TExclusiveFile {
public:
    explicit TExclusiveFile(const std::string& fileName);
    ~TExclusiveFile();
    TExclusiveFile(const TExclusiveFile&) = delete;
    TExclusiveFile& operator=(const TExclusiveFile&) = delete;

    // The content as it is now, read from the start.
    TStream& Content();
    // Safely replaces the file, as ReplaceFileSafely does; once only.
    void Replace(const std::function<void(TStream&)>& write);
    const std::string& FileName() const { return FFileName; }

private:
    class TContent;

    std::string FFileName; // as given, for messages
    std::string FTarget;   // symbolic links resolved: the file that is replaced
    std::unique_ptr<TContent> FContent;
};

// What a path names, symbolic links followed.
enum class TFileKind { Missing, Regular, Directory, Other };
TFileKind FileKindOf(const std::string& fileName);

// The whole content of any readable file, pipe or device, read once; EFOpenError when it cannot be
// opened or holds more than maxBytes, EReadError when reading fails.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName, int64_t maxBytes);
