// save_child_image.h - configurations numbered by a generation, each one whole and recognisable, so that a
// file on disk can be told to be exactly one of them.
#ifndef TESTS_CONSOLE_SAVE_CHILD_IMAGE_H
#define TESTS_CONSOLE_SAVE_CHILD_IMAGE_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/store/config_record.h"
#include "console/store/record_text.h"

namespace savechild {

// The image of generation gen: every byte depends on gen; the text fields are terminated.
inline void fillGenerationImage(pellimor::ConfigImage& image, uint64_t gen) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
    uint64_t x = gen * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < sizeof image; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<uint8_t>(x);
    }
    std::memcpy(image.head, &gen, sizeof gen);
    image.nCount = static_cast<uint32_t>(gen % (pellimor::MAX_VIGRELS + 1));
    for (int i = 0; i < pellimor::MAX_VIGRELS; ++i) {
        pellimor::VigrelRecord& r = image.records[i];
        r.nKind = i % pellimor::kKindCount;
        char name[64];
        std::snprintf(name, sizeof name, "item %d of generation %llu \xE9\xFF", i,
                      static_cast<unsigned long long>(gen));
        pellimor::copyField(r.szName, name);
        pellimor::terminateTextFields(r);
    }
}

inline uint64_t generationOf(const pellimor::ConfigImage& image) {
    uint64_t gen;
    std::memcpy(&gen, image.head, sizeof gen);
    return gen;
}

// Whether image is exactly the image of its own generation.
inline bool isWholeGeneration(const pellimor::ConfigImage& image) {
    static pellimor::ConfigImage expected;
    fillGenerationImage(expected, generationOf(image));
    return std::memcmp(&expected, &image, sizeof image) == 0;
}

} // namespace savechild

#endif
