// gtest_main.cpp - runs the GoogleTest cases. A run that skipped cases and failed none exits
// kSkippedExit, which CTest shows as skipped; any failure keeps GoogleTest's own exit status.
#include <gtest/gtest.h>

namespace {
constexpr int kSkippedExit = 77;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSkippedExit;
    return status;
}
