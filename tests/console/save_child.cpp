// save_child.cpp - loads default.dat from a folder and saves the next generation of it, over and over.
//   config_save_child <folder> [rounds]    rounds 0 (the default) saves until the process is killed
// Before each save it writes "<generation>\n" to stdout. Exit: 0 after the rounds, 2 when a load
// fails, 3 when a save fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/config_record.h"
#include "console/config_store.h"
#include "tests/console/save_child_image.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [rounds]\n", argv[0]);
        return 1;
    }
    pellimor::setConfigFolder(argv[1]);
    const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    for (long n = 0; rounds == 0 || n < rounds; ++n) {
        if (pellimor::LoadConfigImage() != 0) {
            std::fprintf(stderr, "load: %s\n", pellimor::configStoreError().c_str());
            return 2;
        }
        const uint64_t next = savechild::generationOf(pellimor::g_ConfigImage) + 1;
        savechild::fillGenerationImage(pellimor::g_ConfigImage, next);
        const std::string line = std::to_string(next) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
        if (pellimor::SaveConfigImage() != 0) {
            std::fprintf(stderr, "save: %s\n", pellimor::configStoreError().c_str());
            return 3;
        }
    }
    return 0;
}
