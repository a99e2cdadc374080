// main.cpp - the program Pellimor.
#include "console/app/app.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    pellimor::CPellimorApp app(argc, argv);
    const int code = app.run();
    // The probe engine's workers may still be checking: end without running library destructors.
    std::fflush(nullptr);
    _exit(code);
}
