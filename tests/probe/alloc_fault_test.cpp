// alloc_fault_test.cpp - AddPoint when an allocation fails at each of its steps in turn.
//
// This binary replaces the global operator new: a countdown armed on the test's thread makes
// the allocation it reaches throw std::bad_alloc, as a machine out of memory would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <new>
#include <string>

#include "probe/check_hook.h"
#include "support/probe_items.h"

namespace {

// Per-thread countdown: only allocations on the arming thread count down, so the point's worker
// threads allocate normally.
thread_local long t_allocationsLeft = -1; // -1: no failure armed

// Counts down on each allocation and disarms before throwing at zero, so exactly one allocation
// fails per arming. For example, failAt 2 lets two pass and fails the third. A zero-byte request
// asks malloc for one byte.
void* allocate(std::size_t n) {
    if (t_allocationsLeft == 0) {
        t_allocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (t_allocationsLeft > 0) --t_allocationsLeft;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// The nothrow forms turn the same failure into a null return.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
// Every new form above takes its memory from malloc, so each delete releases with free; the sized
// forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace testsupport;

// Each thread of the process has an entry under /proc/self/task, and the dot entries are skipped.
int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Check hook that passes at once, so the point's check needs no FTP server.
void passing(sondel::PointCore& p, int32_t, void*) { p.m_nResult.store(0); }

} // namespace

TEST(AllocationFaults, AddPointGivesACodeAndLeavesTheSlotFreeWhereverMemoryRunsOut) {
    ASSERT_EQ(Query_FtpInterface()->Init(), 0);
    sondel::setCheckHook(sondel::Module::Ftp, &passing, nullptr);
    TempDir dir;
    Item it;
    it.name = "out of memory";
    it.user = "someone";
    it.password = "secret";
    it.path = "file.txt";
    it.mailTo = "ops@example.org";
    it.logFile = dir.file("oom.log");
    CFtpPoint** table = Query_FtpInterface()->GetPoints(0);
    const int threads = threadCount();

    int failures = 0, noThread = 0;
    int32_t slot = -1;
    // failAt is how many allocations may succeed. It grows until AddPoint gets through, so each
    // step of AddPoint is made to fail in turn.
    for (long failAt = 0; failAt < 1000 && slot < 0; ++failAt) {
        t_allocationsLeft = failAt;
        slot = it.addFtp();
        // Still armed after a success means the planned failure was never reached, so no failed
        // allocation was passed over.
        const bool armedStill = t_allocationsLeft >= 0;
        t_allocationsLeft = -1;
        if (slot >= 0) {
            EXPECT_TRUE(armedStill) << "AddPoint passed with a failed allocation " << failAt;
            break;
        }
        ++failures;
        noThread += slot == ADDPOINT_NO_THREAD;
        EXPECT_TRUE(slot == ADDPOINT_NO_MEMORY || slot == ADDPOINT_NO_THREAD) << "allocation " << failAt << ": " << slot;
        EXPECT_EQ(table[0], nullptr) << "allocation " << failAt << " left a point in its slot";
        EXPECT_EQ(threadCount(), threads) << "allocation " << failAt << " left a thread";
    }
    // Every failure left slot 0 free, so the first success takes it.
    ASSERT_EQ(slot, 0) << "AddPoint never got through";
    EXPECT_GT(failures, 3) << "the countdown reached every step of AddPoint";
    EXPECT_GT(noThread, 0) << "some failures came after the point was stored, in the worker's creation";
    ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= 1; }, std::chrono::seconds(5)))
        << "the point added after the failures works";
    EXPECT_EQ(Query_FtpInterface()->RemovePoint(slot), 0);
    sondel::setCheckHook(sondel::Module::Ftp, nullptr, nullptr);
}
