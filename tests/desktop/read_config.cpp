// read_config.cpp - prints the items of a default.dat, for the desktop tests.
//   desktop_read_config <folder>
// One line per item, in record order: name<TAB>host<TAB>port<TAB>digest, where digest is a hash
// of the whole record except its point slot (which every start assigns anew), so that two dumps
// tell whether a record changed. Exit: 0 printed, 1 bad arguments or no default.dat, 2 when the
// load fails.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "console/store/config_record.h"
#include "console/store/config_store.h"

namespace {

uint64_t recordDigest(pellimor::VigrelRecord rec) {
    rec.nPointIndex = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (size_t i = 0; i < sizeof rec; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 1;
    }
    pellimor::setConfigFolder(argv[1]);
    struct stat st {};
    if (::stat(pellimor::configFilePath().c_str(), &st) != 0) { // the load would make one
        std::fprintf(stderr, "no %s\n", pellimor::configFilePath().c_str());
        return 1;
    }
    if (pellimor::LoadConfigImage() != 0) {
        std::fprintf(stderr, "load: %s\n", pellimor::configStoreError().c_str());
        return 2;
    }
    const pellimor::ConfigImage& image = pellimor::g_ConfigImage;
    for (uint32_t i = 0; i < image.nCount && i < static_cast<uint32_t>(pellimor::MAX_VIGRELS); ++i) {
        const pellimor::VigrelRecord& rec = image.records[i];
        std::printf("%s\t%s\t%u\t%016" PRIx64 "\n", rec.szName, rec.szHost, static_cast<unsigned>(rec.wPort),
                    recordDigest(rec));
    }
    return 0;
}
