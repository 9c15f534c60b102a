// Random bytes from the operating system's cryptographic random source.
#pragma once

#include <cstddef>

// Fills count bytes of buffer. Raises Exception "Cannot read the system random source. <reason>" when
// the system refuses; never falls back to a weaker generator.
void SystemRandomBytes(void* buffer, size_t count);
