/*
 * Fills a buffer from the system's cryptographic source: CNG's preferred generator on Windows,
 * getrandom on Linux, getentropy elsewhere. Each branch loops until the whole count is delivered
 * and raises Exception with the system's reason when a call fails.
 */
#include "SystemRandom.h"

#include "SysUtils.h"

#if defined(_WIN32)
#include <windows.h>

#include <bcrypt.h>
#if defined(_MSC_VER)
#pragma comment(lib, "bcrypt.lib")
#endif
#elif defined(__linux__)
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#else
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

namespace {

[[noreturn]] void RaiseRandomError(const std::string& reason) {
    throw Exception("Cannot read the system random source. " + reason);
}

} // namespace

void SystemRandomBytes(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
#if defined(_WIN32)
    while (count > 0) {
        // BCryptGenRandom takes a ULONG count; capping each call at 0x40000000 keeps the cast from
        // truncating larger requests, so 3 GiB takes three calls.
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(count, 0x40000000));
        const NTSTATUS status = BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status))
            RaiseRandomError(Format("NTSTATUS 0x%08lX", static_cast<unsigned long>(status)));
        bytes += chunk;
        count -= chunk;
    }
#elif defined(__linux__)
    // getrandom may return fewer bytes than asked for large requests or when a signal arrives.
    while (count > 0) {
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            // An interrupted call is retried with the same pointer and count.
            if (errno == EINTR)
                continue;
            RaiseRandomError(std::strerror(errno));
        }
        // A partial result advances the pointer, so the next call asks only for the rest.
        bytes += got;
        count -= static_cast<size_t>(got);
    }
#else
    // getentropy serves at most 256 bytes per call.
    while (count > 0) {
        const size_t chunk = std::min<size_t>(count, 256);
        if (getentropy(bytes, chunk) != 0)
            RaiseRandomError(std::strerror(errno));
        bytes += chunk;
        count -= chunk;
    }
#endif
}
