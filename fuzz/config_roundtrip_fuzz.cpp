// config_roundtrip_fuzz.cpp - load, save, load of any default.dat: the same image, the bytes beyond it kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/config_fuzz_check.h"
#include "fuzz/fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* failed = configfuzz::checkInOwnFolder(&configfuzz::roundTripProperty, data, size);
    if (failed) std::fprintf(stderr, "%s\n", failed);
    FUZZ_REQUIRE(failed == nullptr);
    return 0;
}
