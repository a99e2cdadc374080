// config_load_fuzz.cpp - any bytes as default.dat: refused or loaded, never a read beyond a field.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/config_fuzz_check.h"
#include "fuzz/fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* failed = configfuzz::checkInOwnFolder(&configfuzz::loadProperty, data, size);
    if (failed) std::fprintf(stderr, "%s\n", failed);
    FUZZ_REQUIRE(failed == nullptr);
    return 0;
}
