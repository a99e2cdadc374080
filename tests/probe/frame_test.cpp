// frame_test.cpp - the module frame through the exported tables: results, slots, removal, notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "probe/check_hook.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

using namespace std::chrono;
using namespace testsupport;

namespace {

// The message number given to SetNotify; posts to the recording target carry it.
constexpr uint32_t kPortMsg = 1329;

// A check that blocks until released; counts the checks that began.
struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    // Every hook call bumps entered before it blocks and left after its last use of the gate, so
    // equal counts mean no worker is inside.
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    uint8_t result = 0;

    ~Gate() {
        release(); // a given-up worker may still be inside: let it out before the gate goes
        // Without this wait, a worker released here could still lock the mutex or bump left after
        // the gate is destroyed.
        eventually([&] { return left.load() == entered.load(); }, seconds(10));
    }

    // Matches the check-hook signature. entered is bumped before the lock is taken, so a test can
    // see that a check began while the check is still blocked. The gate's result is then stored
    // into the point.
    static void hook(sondel::PointCore& p, int32_t, void* ctx) {
        auto* g = static_cast<Gate*>(ctx);
        g->entered++;
        std::unique_lock<std::mutex> l(g->lock);
        g->cv.wait(l, [&] { return g->open; });
        p.m_nResult.store(g->result);
        l.unlock();
        g->left++; // the last touch of the gate
    }
    // open is set under the lock so that a worker between its predicate test and its wait cannot
    // miss the change. The notify happens after the lock is dropped.
    void release() {
        {
            std::lock_guard<std::mutex> l(lock);
            open = true;
        }
        cv.notify_all();
    }
};

// Replaces the port check so that every check passes at once without touching the network.
void passingCheck(sondel::PointCore& p, int32_t, void*) { p.m_nResult.store(0); }

template <class F> milliseconds timed(F f) {
    auto t0 = steady_clock::now();
    f();
    return duration_cast<milliseconds>(steady_clock::now() - t0);
}

} // namespace

// Runs first: nothing has been initialised yet in this process.
TEST(Frame, GetPointsBeforeInitIsNull) {
    // The SMTP table is used because the fixture below initialises only the port module's table.
    EXPECT_EQ(Query_SmtpInterface()->GetPoints(0), nullptr);
}

class FrameTest : public ::testing::Test {
protected:
    // An interval of 3600 s means that after the first check, which starts about a second after
    // the add, no second check runs during a test.
    void SetUp() override {
        auto* port = Query_AllInterface();
        ASSERT_EQ(port->Init(), 0);
        port->SetNotify(&m_target, kPortMsg);
        sondel::setCheckHook(sondel::Module::Port, &passingCheck, nullptr);
        m_item.logFile = m_dir.file("port.log");
        m_item.checkSeconds = 3600;
    }
    // Clearing the points first means every test starts with an empty port table.
    void TearDown() override {
        Query_AllInterface()->RemoveAllPoints();
        Query_AllInterface()->SetNotify(nullptr, 0);
        sondel::setCheckHook(sondel::Module::Port, nullptr, nullptr);
    }
    CAllPoint** table() { return Query_AllInterface()->GetPoints(0); }

    RecordingTarget m_target;
    TempDir m_dir;
    Item m_item;
};

TEST_F(FrameTest, ExportsAndPointTables) {
    EXPECT_EQ(Query_AllInterface(), Query_AllInterface());
    EXPECT_EQ(Query_Interface(), Query_Interface());
    CAllPoint** t = table();
    ASSERT_NE(t, nullptr);
    // Indexes 0, 1 and 2 all give the same table; 3 and -1 give null.
    EXPECT_EQ(Query_AllInterface()->GetPoints(1), t);
    EXPECT_EQ(Query_AllInterface()->GetPoints(2), t);
    EXPECT_EQ(Query_AllInterface()->GetPoints(3), nullptr);
    EXPECT_EQ(Query_AllInterface()->GetPoints(-1), nullptr);
    EXPECT_EQ(Query_AllInterface()->Init(), 0) << "a second Init keeps the table";
    EXPECT_EQ(Query_AllInterface()->GetPoints(0), t);
    EXPECT_EQ(Query_AllInterface()->SetMailServer(nullptr, "a", nullptr, "b", 1), 0);
}

TEST_F(FrameTest, IntervalIsCheckedFirst) {
    struct Case {
        int32_t seconds;
        bool accepted;
    };
    for (Case c : {Case{0, false}, Case{65536, false}, Case{65537, true}, Case{1, true}}) {
        Item it = m_item;
        it.checkSeconds = c.seconds;
        it.logFile = m_dir.file("i" + std::to_string(c.seconds) + ".log");
        int32_t r = it.addPort();
        if (!c.accepted) {
            EXPECT_EQ(r, ADDPOINT_BAD_INTERVAL) << c.seconds;
            // A rejected interval leaves no log file, so the interval is tested before the log is
            // created.
            EXPECT_FALSE(fileExists(it.logFile)) << "nothing is created for " << c.seconds;
        } else {
            ASSERT_GE(r, 0) << c.seconds;
            EXPECT_EQ(table()[r]->m_nInterval, static_cast<uint32_t>(c.seconds) & 0xFFFFu);
            EXPECT_TRUE(fileExists(it.logFile));
        }
    }
}

TEST_F(FrameTest, FullTableAndSlotReuse) {
    for (int i = 0; i < SONDEL_MAX_POINTS; ++i) ASSERT_EQ(m_item.addPort(), i);
    EXPECT_EQ(m_item.addPort(), ADDPOINT_FULL);
    Item zero = m_item;
    zero.checkSeconds = 0;
    EXPECT_EQ(zero.addPort(), ADDPOINT_BAD_INTERVAL) << "the interval is looked at before the table";

    EXPECT_EQ(Query_AllInterface()->RemovePoint(5), 0);
    EXPECT_EQ(table()[5], nullptr);
    EXPECT_EQ(m_item.addPort(), 5) << "the lowest free slot is reused";

    // Even though every check passes at once, removing a full table is expected to take at least
    // one 1100 ms scan.
    auto took = timed([] { EXPECT_EQ(Query_AllInterface()->RemoveAllPoints(), 0); });
    EXPECT_GE(took, milliseconds(1100));
    for (int i = 0; i < SONDEL_MAX_POINTS; ++i) ASSERT_EQ(table()[i], nullptr) << i;
}

TEST_F(FrameTest, RemovePointResults) {
    int32_t slot = m_item.addPort();
    ASSERT_EQ(slot, 0);
    // A negative index, an index past the table, an empty slot and a slot already removed all give
    // -1. Only the occupied slot gives 0.
    EXPECT_EQ(Query_AllInterface()->RemovePoint(-4), -1);
    EXPECT_EQ(Query_AllInterface()->RemovePoint(1024), -1);
    EXPECT_EQ(Query_AllInterface()->RemovePoint(7), -1);
    EXPECT_NE(table()[0], nullptr);
    EXPECT_EQ(Query_AllInterface()->RemovePoint(0), 0);
    EXPECT_EQ(Query_AllInterface()->RemovePoint(0), -1);
}

TEST_F(FrameTest, RemovingAWaitingWorkerIsQuick) {
    int32_t slot = m_item.addPort();
    ASSERT_GE(slot, 0);
    // Two posts are the BEGIN and END of the first check. After them the worker is only waiting
    // out its 3600 s interval.
    ASSERT_TRUE(m_target.waitForCount(2, seconds(5))) << "the first check starts after about a second";
    auto took = timed([&] { EXPECT_EQ(Query_AllInterface()->RemovePoint(slot), 0); });
    EXPECT_LT(took, milliseconds(2500)) << "well before the 3500 ms a hung check costs";
}

TEST_F(FrameTest, RemovingAHungCheckGivesTheWorkerUp) {
    Gate gate;
    sondel::setCheckHook(sondel::Module::Port, &Gate::hook, &gate);
    int32_t slot = m_item.addPort();
    ASSERT_GE(slot, 0);
    // A count of 1 proves that the worker is blocked inside the gate's hook.
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 1; }, seconds(5)));
    EXPECT_TRUE(table()[slot]->isChecking());

    auto took = timed([&] { EXPECT_EQ(Query_AllInterface()->RemovePoint(slot), 0); });
    // RemovePoint waits roughly 3500 ms for the hung check before it gives the worker up.
    EXPECT_GE(took, milliseconds(3400));
    EXPECT_LT(took, milliseconds(6000));
    EXPECT_EQ(table()[slot], nullptr) << "the slot is free when RemovePoint returns";

    // The old worker finishes its check later, destroys its point and posts nothing more.
    size_t before = m_target.posts().size();
    gate.release();
    // This gives the released worker time to end its check and post anything it still would.
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(m_target.posts().size(), before);
    // The gate dies when the body ends, before TearDown removes the new point. Its check must
    // therefore not call the gate's hook.
    sondel::setCheckHook(sondel::Module::Port, &passingCheck, nullptr);
    EXPECT_EQ(m_item.addPort(), slot) << "the freed slot is taken by the next point";
}

TEST_F(FrameTest, RemoveAllWaitsForHungChecksAtMostAboutThreeSeconds) {
    Gate gate;
    sondel::setCheckHook(sondel::Module::Port, &Gate::hook, &gate);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(m_item.addPort(), i);
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 8; }, seconds(5)));
    auto took = timed([] { Query_AllInterface()->RemoveAllPoints(); });
    EXPECT_GE(took, milliseconds(3300));
    // The expected span, 3300 to 4500 ms, covers three 1100 ms scans plus a final pass.
    EXPECT_LT(took, milliseconds(4500)) << "three scans of 1100 ms and a final pass";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(table()[i], nullptr);
    // The given-up workers are let out of the gate only after the table is empty.
    gate.release();
    sondel::setCheckHook(sondel::Module::Port, &passingCheck, nullptr);
}

TEST_F(FrameTest, NotificationsGoToTheCurrentTarget) {
    // With no target and a 1 s interval, posts from the first checks are dropped while checks keep
    // running.
    Query_AllInterface()->SetNotify(nullptr, 0);
    m_item.checkSeconds = 1;
    int32_t slot = m_item.addPort();
    ASSERT_GE(slot, 0);
    // A log line shows that at least one check ended before the second target is set.
    ASSERT_TRUE(eventually([&] { return fileExists(m_item.logFile) && !logLines(m_item.logFile).empty(); },
                           seconds(5)));
    EXPECT_TRUE(m_target.posts().empty()) << "posts without a target are lost";

    RecordingTarget second;
    Query_AllInterface()->SetNotify(&second, 4321);
    ASSERT_TRUE(second.waitForCount(2, seconds(5)));
    ASSERT_TRUE(second.waitForCount(3, seconds(5)));
    auto posts = second.posts();
    size_t begin = posts[0].wParam == NOTIFY_BEGIN ? 0 : 1; // the target may change mid-check
    EXPECT_EQ(posts[begin], (Posted{4321, NOTIFY_BEGIN, slot}));
    EXPECT_EQ(posts[begin + 1], (Posted{4321, NOTIFY_END, slot}));
    Query_AllInterface()->RemovePoint(slot);
}
