// fuzz_require.h - the property check of the fuzz targets: a failed property aborts the run.
#ifndef FUZZ_FUZZ_REQUIRE_H
#define FUZZ_FUZZ_REQUIRE_H

#include <cstdio>
#include <cstdlib>

// Checked in every build, unlike assert. On failure it prints the file, the line and the
// condition's text, then aborts, which libFuzzer reports as a crash for that input. The
// do/while(0) lets the macro stand as one statement after an unbraced if.
#define FUZZ_REQUIRE(cond)                                                                                   \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);                 \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

#endif
