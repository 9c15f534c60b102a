/*
 * Computes an MD5 digest with OpenSSL in a single call.
 */
#include "Md5.h"

#include <openssl/evp.h>

#include "SysUtils.h"

TMd5Digest Md5Digest(const void* data, size_t size) {
    TMd5Digest digest{};
    unsigned int length = 0;
    // Failure, or a length unlike the digest's size, throws.
    if (EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) != 1 || length != digest.size())
        throw Exception("MD5 digest failed");
    return digest;
}
