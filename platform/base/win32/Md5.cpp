/*
 * Computes an MD5 digest through the Windows CNG (bcrypt) API and throws on any failure.
 */
#include "Md5.h"

#include <climits>

#include <windows.h>

#include <bcrypt.h>

#include "SysUtils.h"

TMd5Digest Md5Digest(const void* data, size_t size) {
    // BCryptHashData takes a ULONG length, so a larger buffer cannot be passed in one call.
    if (size > ULONG_MAX)
        throw Exception("MD5 digest failed");
    TMd5Digest digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The chain stops at the first step whose status is negative, which is an error.
    bool ok = ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) >= 0 &&
              ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0 &&
              ::BCryptHashData(hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0) >= 0 &&
              ::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) >= 0;
    // Handles are released on success and failure alike, before any throw.
    if (hash)
        ::BCryptDestroyHash(hash);
    if (algorithm)
        ::BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok)
        throw Exception("MD5 digest failed");
    return digest;
}
