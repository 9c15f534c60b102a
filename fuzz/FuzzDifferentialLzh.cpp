/*
 * Fuzzer entry point running the differential LZH check on each input.
 */
#include "DifferentialLzh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztargets::DifferentialLzh(data, size);
    return 0;
}
