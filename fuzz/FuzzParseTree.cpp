/*
 * Fuzzer entry point feeding each input to the settings tree parse check.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztargets::ParseTree(data, size);
    return 0;
}
