// MD5 (RFC 1321) from the system's own cryptography library: libcrypto on POSIX systems, CNG on
// Windows. The password record needs nothing else of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TMd5Digest = std::array<uint8_t, 16>;

// Raises Exception "MD5 digest failed" when the library refuses.
TMd5Digest Md5Digest(const void* data, size_t size);
