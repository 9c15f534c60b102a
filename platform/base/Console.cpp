#include "Console.h"

#include <cstddef>

void WipeText(std::string& text) {
    WipeBytes(text.data(), text.size());
    text.clear();
}

void WipeBytes(void* data, size_t size) {
    // Through a volatile pointer, so the compiler cannot drop stores to memory about to be freed.
    volatile auto* p = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}
