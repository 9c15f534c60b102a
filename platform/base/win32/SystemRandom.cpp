/*
 * Fills a caller's buffer with bytes from the system-preferred CNG random generator, in calls of
 * at most 0x40000000 bytes each, and throws Exception with the status code when a call fails.
 */
#include "SystemRandom.h"

#include <cstdint>

#include <windows.h>

#include <bcrypt.h>

#include "SysUtils.h"

void SystemRandomBytes(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // BCryptGenRandom takes a ULONG count, so larger requests are split into several calls.
        const ULONG chunk = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
        const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // NTSTATUS values below zero are errors.
        if (status < 0)
            throw Exception(
                Format("Cannot read the system random source. CNG status 0x%08lX", static_cast<unsigned long>(status)));
        bytes += chunk;
        count -= chunk;
    }
}
