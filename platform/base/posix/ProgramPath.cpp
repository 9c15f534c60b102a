/*
 * Finds the running program's path through the /proc/self/exe link, and packs the four
 * compile-time version numbers into two 32-bit words of two 16-bit halves each.
 */
#include "ProgramPath.h"

#include <filesystem>
#include <system_error>

#include "SysUtils.h"

std::string ProgramFileName() {
    std::error_code error;
    // read_symlink reports failure through error instead of throwing; the link exists on Linux.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("Cannot determine the program's file name. " + error.message());
    return path.string();
}

// A version resource holds four 16-bit numbers; a larger one would not survive the round trip.
static_assert(KR_VERSION_MAJOR >= 0 && KR_VERSION_MAJOR <= 0xFFFF, "major version must fit in 16 bits");
static_assert(KR_VERSION_MINOR >= 0 && KR_VERSION_MINOR <= 0xFFFF, "minor version must fit in 16 bits");
static_assert(KR_VERSION_RELEASE >= 0 && KR_VERSION_RELEASE <= 0xFFFF, "release number must fit in 16 bits");
static_assert(KR_VERSION_BUILD >= 0 && KR_VERSION_BUILD <= 0xFFFF, "build number must fit in 16 bits");

bool ProgramVersion(uint32_t& versionMS, uint32_t& versionLS) {
    versionMS = (uint32_t{KR_VERSION_MAJOR} << 16) | uint32_t{KR_VERSION_MINOR};
    versionLS = (uint32_t{KR_VERSION_RELEASE} << 16) | uint32_t{KR_VERSION_BUILD};
    return true;
}
