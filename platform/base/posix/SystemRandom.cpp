#include "SystemRandom.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/random.h>

#include "SysUtils.h"

void SystemRandomBytes(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    // getrandom may return fewer bytes than asked for large requests or when a signal arrives.
    while (count > 0) {
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Exception(std::string("Cannot read the system random source. ") + std::strerror(errno));
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
}
