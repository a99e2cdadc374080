// machine_faults_test.cpp - a full device, a log folder removed under running points, mass removal
// of hanging checks, and a module started again after Uninit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

#include "probe/check_hook.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

using namespace std::chrono;
using namespace testsupport;

namespace {

// Holds every check until released; the destructor lets all of them out before it goes.
struct Hold {
    // lock guards open; cv wakes the waiting hooks; entered and left count the hooks that came in
    // and that went out again.
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0}, left{0};

    // Counts entry before blocking so a test can wait until every check is parked, then waits for
    // the gate and reports success once it opens.
    static void hook(sondel::PointCore& p, int32_t, void* ctx) {
        auto* h = static_cast<Hold*>(ctx);
        h->entered++;
        std::unique_lock<std::mutex> l(h->lock);
        h->cv.wait(l, [&] { return h->open; });
        p.m_nResult.store(0);
        l.unlock();
        h->left++;
    }
    // Opens the gate and waits at most 20 s until left catches up with entered, so hooks stop
    // touching the members before they are destroyed.
    ~Hold() {
        {
            std::lock_guard<std::mutex> l(lock);
            open = true;
        }
        cv.notify_all();
        eventually([&] { return left.load() == entered.load(); }, seconds(20));
    }
};

void passing(sondel::PointCore& p, int32_t, void*) { p.m_nResult.store(0); }

// Counts NOTIFY_END posts whose lParam is the given slot.
size_t endsFor(const RecordingTarget& t, intptr_t slot) {
    size_t n = 0;
    for (const Posted& p : t.posts())
        if (p.lParam == slot && p.wParam == NOTIFY_END) ++n;
    return n;
}

// Each test starts with the Ftp module initialised, posting to m_target and with checks that pass;
// TearDown removes every point before clearing the hook and the notify target.
class MachineFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Query_FtpInterface()->Init(), 0);
        Query_FtpInterface()->SetNotify(&m_target, 1326);
        sondel::setCheckHook(sondel::Module::Ftp, &passing, nullptr);
    }
    void TearDown() override {
        Query_FtpInterface()->RemoveAllPoints();
        sondel::setCheckHook(sondel::Module::Ftp, nullptr, nullptr);
        Query_FtpInterface()->SetNotify(nullptr, 0);
    }
    RecordingTarget m_target;
    TempDir m_dir;
};

} // namespace

// The /dev/full log never takes a line; the other log's folder is removed after its first line
// while the point keeps its open file; both points must keep ending checks.
TEST_F(MachineFaults, LogsThatCannotBeWrittenLoseTheirLinesAndNothingElse) {
    // A full device takes no line; a removed folder leaves the open file writable but unlinked.
    Item full;
    full.name = "full";
    full.logFile = "/dev/full";
    std::string folder = m_dir.file("logs");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Item gone;
    gone.name = "gone";
    gone.logFile = folder + "/gone.log";
    int32_t a = full.addFtp();
    int32_t b = gone.addFtp();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(eventually([&] { return logLines(gone.logFile).size() >= 1; }, seconds(5)));
    // Quoted so that the folder path goes to the shell as one argument.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    // The count at removal time, so the wait below needs two further ends for b.
    size_t before = endsFor(m_target, b);
    ASSERT_TRUE(eventually([&] { return endsFor(m_target, a) >= 3 && endsFor(m_target, b) >= before + 2; },
                           seconds(8)))
        << "both points go on checking";
    EXPECT_FALSE(fileExists(folder)) << "a removed folder is not made again";
}

// Every slot gets a check that hangs in the hook; removing all of them must return within the time
// below instead of waiting for each point.
TEST_F(MachineFaults, AllPointsOfAModuleRemovedWhileTheirChecksHang) {
    Hold hold;
    sondel::setCheckHook(sondel::Module::Ftp, &Hold::hook, &hold);
    Item it;
    it.logFile = m_dir.file("hang.log");
    // Slots are handed out in order from 0, which relies on TearDown having left the table empty.
    for (int i = 0; i < SONDEL_MAX_POINTS; ++i) ASSERT_EQ(it.addFtp(), i);
    // Only after every check is parked does the removal meet only hanging workers.
    ASSERT_TRUE(eventually([&] { return hold.entered.load() == SONDEL_MAX_POINTS; }, seconds(20)));
    auto t0 = steady_clock::now();
    EXPECT_EQ(Query_FtpInterface()->RemoveAllPoints(), 0);
    EXPECT_LT(steady_clock::now() - t0, milliseconds(4500)) << "three scans of 1100 ms and a final pass, no wait per point";
    // The module's live table; it is read again after the single removals below.
    CFtpPoint** table = Query_FtpInterface()->GetPoints(0);
    for (int i = 0; i < SONDEL_MAX_POINTS; ++i) ASSERT_EQ(table[i], nullptr) << i;

    // The same, one by one, for a few points: each waits its 3500 ms and then gives the worker up.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(it.addFtp(), i);
    // Workers of the first batch are still blocked, so entered keeps counting from
    // SONDEL_MAX_POINTS.
    ASSERT_TRUE(eventually([&] { return hold.entered.load() == SONDEL_MAX_POINTS + 3; }, seconds(5)));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Query_FtpInterface()->RemovePoint(i), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table[i], nullptr);
    // Post count before the gate opens; nothing may be added to it afterwards.
    size_t posted = m_target.posts().size();
    {
        std::lock_guard<std::mutex> l(hold.lock);
        hold.open = true;
    }
    hold.cv.notify_all();
    ASSERT_TRUE(eventually([&] { return hold.left.load() == hold.entered.load(); }, seconds(20)));
    // Gives any late post or log write time to arrive before the counts are compared.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(m_target.posts().size(), posted) << "given-up workers post nothing when their checks return";
    EXPECT_TRUE(logLines(it.logFile).empty()) << "nor do they log the checks that ended after the stop";
}

// A point added before Uninit stays in the table after Init again, and the next add takes the
// following slot; both points must log.
TEST_F(MachineFaults, InitAfterUninitKeepsTheModuleWorking) {
    Item it;
    it.logFile = m_dir.file("again.log");
    int32_t first = it.addFtp();
    ASSERT_GE(first, 0);
    EXPECT_EQ(Query_FtpInterface()->Uninit(), 0);
    EXPECT_EQ(Query_FtpInterface()->Init(), 0);
    EXPECT_NE(Query_FtpInterface()->GetPoints(0)[first], nullptr) << "the table and its points stay";
    int32_t second = it.addFtp();
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= 2; }, seconds(5)));
    EXPECT_EQ(Query_FtpInterface()->RemovePoint(first), 0);
    EXPECT_EQ(Query_FtpInterface()->RemovePoint(second), 0);
}
