/*
 * Finds the running executable's full path and reads the file version from its version resource.
 * ProgramFileName grows its buffer until the whole path fits and throws Exception on failure.
 * ProgramVersion builds on it and reports every failure, including one from ProgramFileName, as
 * false.
 */
#include "ProgramPath.h"

#include <vector>

#include "SysUtils.h"
#include "WinText.h"

std::string ProgramFileName() {
    // Long paths do not fit MAX_PATH; the system says so by filling the buffer to the brim.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A null module handle asks for the running executable. When the path is cut short, the
        // returned length equals the buffer size.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw Exception("Cannot determine the program's file name. " + SystemErrorMessage(::GetLastError()));
        // A result shorter than the buffer means the path and its terminator both fit; the length
        // excludes the terminator.
        if (length < buffer.size())
            return Utf8FromWide(buffer.data(), length);
        // Sizes go 260, 520, … 16640, 33280; once a full buffer reaches 32768 characters or more,
        // it gives up instead of doubling again.
        if (buffer.size() >= 32768)
            throw Exception("Cannot determine the program's file name. " +
                            SystemErrorMessage(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

bool ProgramVersion(uint32_t& versionMS, uint32_t& versionLS) {
    // The running executable's own version resource, as Explorer shows it.
    std::wstring name;
    try {
        // Failure here becomes false, like every other failure in this function.
        name = WideFromUtf8(ProgramFileName());
    } catch (const Exception&) {
        return false;
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return false;
    std::vector<uint8_t> data(size);
    if (!::GetFileVersionInfoW(name.c_str(), 0, size, data.data()))
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // "\\" is the root block, which holds the VS_FIXEDFILEINFO; the length check rejects a block
    // too short to read.
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    versionMS = info->dwFileVersionMS;
    versionLS = info->dwFileVersionLS;
    return true;
}
