// save_child.cpp - loads default.dat from a folder and saves the next generation of it, over and over.
//   config_save_child <folder> [rounds [stop-at]]
// rounds 0 (the default) saves until the process is killed. With stop-at, one of the names below,
// the child stops itself (SIGSTOP) each time a save reaches that point. Before each save it writes
// "<generation>\n" to stdout. Exit: 0 after the rounds, 1 on a bad argument, 2 when a load fails,
// 3 when a save fails.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "tests/console/save_child_image.h"

namespace {

using pellimor::SavePoint;

struct NamedPoint {
    const char* name;
    SavePoint point;
};
constexpr NamedPoint kPoints[] = {
    {"new-file-made", SavePoint::NewFileMade},
    {"mid-write", SavePoint::MidWrite},
    {"new-file-synced", SavePoint::NewFileSynced},
    {"before-rename", SavePoint::BeforeRename},
    {"renamed", SavePoint::Renamed},
    {"before-folder-sync", SavePoint::BeforeFolderSync},
    {"in-place-mid-write", SavePoint::InPlaceMidWrite},
};

SavePoint g_stopAt;

void stopAtPoint(SavePoint point) {
    if (point == g_stopAt) ::raise(SIGSTOP);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [rounds [stop-at]]\n", argv[0]);
        return 1;
    }
    pellimor::setConfigFolder(argv[1]);
    const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (argc > 3) {
        const NamedPoint* found = nullptr;
        for (const NamedPoint& p : kPoints)
            if (std::strcmp(p.name, argv[3]) == 0) found = &p;
        if (!found) {
            std::fprintf(stderr, "unknown stop point %s\n", argv[3]);
            return 1;
        }
        g_stopAt = found->point;
        pellimor::setSavePointHook(stopAtPoint);
    }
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
