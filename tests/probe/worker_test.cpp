// worker_test.cpp - the worker loop: pacing, pause, check-now, stop, and the two failure actions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tick_clock.h"
#include "probe/check_hook.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

using namespace std::chrono;
using namespace testsupport;

namespace {

// The scripted check: every check is recorded with its start tick, lasts 'lastsMs' and ends
// with 'result'.
struct Script {
    std::mutex lock;
    std::vector<uint32_t> starts;
    std::atomic<uint32_t> lastsMs{0};
    std::atomic<uint8_t> result{0};

    static void hook(sondel::PointCore& p, int32_t, void* ctx) {
        auto* s = static_cast<Script*>(ctx);
        {
            std::lock_guard<std::mutex> g(s->lock);
            s->starts.push_back(platform::tickCount());
        }
        std::this_thread::sleep_for(milliseconds(s->lastsMs.load()));
        p.m_nResult.store(s->result.load());
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return starts.size();
    }
    std::vector<uint32_t> ticks() {
        std::lock_guard<std::mutex> g(lock);
        return starts;
    }
};

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Query_AllInterface()->Init(), 0);
        Query_AllInterface()->SetNotify(&m_target, 1329);
        sondel::setCheckHook(sondel::Module::Port, &Script::hook, &m_script);
        m_item.logFile = m_dir.file("worker.log");
    }
    void TearDown() override {
        Query_AllInterface()->RemoveAllPoints();
        sondel::setCheckHook(sondel::Module::Port, nullptr, nullptr);
        platform::setTickStart(platform::tickCount());
    }
    CAllPoint* point(int32_t slot) { return Query_AllInterface()->GetPoints(0)[slot]; }
    bool waitChecks(size_t n, milliseconds t) {
        return eventually([&] { return m_script.count() >= n; }, t);
    }
    bool waitLines(size_t n, milliseconds t) {
        return eventually([&] { return logLines(m_item.logFile).size() >= n; }, t);
    }

    RecordingTarget m_target;
    Script m_script;
    TempDir m_dir;
    Item m_item;
};

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST_F(WorkerTest, APassedCheckIsLoggedAndActsOnNothing) {
    m_item.mailTo = "ops@example.invalid";
    m_item.runTarget = "/bin/true";
    int32_t slot = m_item.addPort();
    ASSERT_TRUE(waitLines(1, seconds(5)));
    auto lines = logLines(m_item.logFile);
    EXPECT_TRUE(endsWith(lines[0], "; 0; STATE OK;")) << lines[0];
    std::string all = readFile(m_item.logFile);
    EXPECT_TRUE(endsWith(all, "\r\n"));
    EXPECT_EQ(all.find("MAIL"), std::string::npos);
    EXPECT_EQ(all.find("EXECUTE"), std::string::npos);
    auto posts = m_target.postsFor(slot);
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts[0].wParam, static_cast<uintptr_t>(NOTIFY_BEGIN));
    EXPECT_EQ(posts[1].wParam, static_cast<uintptr_t>(NOTIFY_END));
}

TEST_F(WorkerTest, IntervalRunsFromStartToStartAndOverrunsStartAtOnce) {
    struct Case {
        uint32_t lastsMs;
        uint32_t minGap, maxGap;
    };
    // A 400 ms check keeps the 1 s pace; a 1500 ms check starts the next one right away.
    for (Case c : {Case{400, 950, 1700}, Case{1500, 1450, 2400}}) {
        m_script.lastsMs = c.lastsMs;
        m_item.checkSeconds = 1;
        int32_t slot = m_item.addPort();
        ASSERT_GE(slot, 0);
        size_t first = m_script.count();
        ASSERT_TRUE(waitChecks(first + 3, seconds(8)));
        Query_AllInterface()->RemovePoint(slot);
        auto t = m_script.ticks();
        for (size_t i = first + 1; i < first + 3; ++i) {
            uint32_t gap = t[i] - t[i - 1];
            EXPECT_GE(gap, c.minGap) << "check of " << c.lastsMs << " ms";
            EXPECT_LE(gap, c.maxGap) << "check of " << c.lastsMs << " ms";
        }
    }
}

TEST_F(WorkerTest, CheckNowCutsTheWaitShort) {
    m_item.checkSeconds = 3600;
    int32_t slot = m_item.addPort();
    ASSERT_TRUE(waitChecks(1, seconds(5)));
    ASSERT_TRUE(waitLines(1, seconds(2)));
    EXPECT_EQ(point(slot)->QueryImmediate(), 0);
    ASSERT_TRUE(waitChecks(2, seconds(3)));
    ASSERT_TRUE(waitLines(2, seconds(2)));
    EXPECT_FALSE(point(slot)->isCheckNowPending()) << "the request is cleared when served";
}

TEST_F(WorkerTest, PauseHoldsChecksAndACheckNowWaitsForTheResume) {
    m_item.checkSeconds = 3600;
    int32_t slot = m_item.addPort();
    CAllPoint* p = point(slot);
    ASSERT_TRUE(waitChecks(1, seconds(5)));
    EXPECT_EQ(p->QueryService(), 0);
    EXPECT_EQ(p->StopService(), 0);
    EXPECT_EQ(p->StopService(), 0);
    EXPECT_EQ(p->QueryService(), 1);
    p->QueryImmediate(); // ends the wait; the worker then finds the pause at the top
    std::this_thread::sleep_for(milliseconds(300));
    p->QueryImmediate(); // stays pending while paused
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(m_script.count(), 1u) << "no check while paused";
    EXPECT_TRUE(p->isCheckNowPending());

    size_t posted = m_target.postsFor(slot).size();
    EXPECT_EQ(p->StartService(), 0);
    EXPECT_EQ(p->QueryService(), 0);
    ASSERT_TRUE(waitChecks(3, seconds(4))) << "a check on resume, then the pending request at once";
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_EQ(m_script.count(), 3u);
    EXPECT_EQ(m_target.postsFor(slot).size(), posted + 4);
}

TEST_F(WorkerTest, AStopDuringACheckEndsTheWorkerWithoutLineOrAction) {
    m_script.lastsMs = 800;
    m_script.result = 31;
    std::string flag = m_dir.file("ran");
    std::string params = flag;
    m_item.runTarget = "/usr/bin/touch";
    m_item.runParams = params.c_str();
    int32_t slot = m_item.addPort();
    ASSERT_TRUE(waitChecks(1, seconds(5)));
    EXPECT_EQ(Query_AllInterface()->RemovePoint(slot), 0);
    EXPECT_TRUE(logLines(m_item.logFile).empty());
    EXPECT_FALSE(fileExists(flag));
    auto posts = m_target.postsFor(slot);
    ASSERT_EQ(posts.size(), 2u) << "the check still ends with its notification";
    EXPECT_EQ(posts[1].wParam, static_cast<uintptr_t>(NOTIFY_END));
}

TEST_F(WorkerTest, FailureActionsAppendTheirPartsInOrder) {
    m_script.result = 31;
    std::string params = "\"" + m_dir.file("code ERRO;.flag") + "\" " + m_dir.file("ERRO;");
    platform::setTickStart(100'000'000); // the system has been up for more than both intervals
    m_item.mailTo = "ops@example.invalid"; // no mail server: the delivery fails
    m_item.mailSeconds = 3600;
    m_item.runTarget = "/usr/bin/touch";
    m_item.runParams = params.c_str();
    m_item.runSeconds = 0;
    m_item.addPort();
    ASSERT_TRUE(waitLines(2, seconds(6)));
    auto lines = logLines(m_item.logFile);
    EXPECT_TRUE(endsWith(lines[0], "; 31; ; MAIL SEND ERROR; EXECUTE OK;")) << lines[0];
    EXPECT_TRUE(endsWith(lines[1], "; 31; ; EXECUTE OK;")) << "the mail waits its interval: " << lines[1];
    EXPECT_TRUE(fileExists(m_dir.file("code 31.flag"))) << "the first marker becomes the code";
    EXPECT_TRUE(fileExists(m_dir.file("ERRO;"))) << "later markers stay";
}

TEST_F(WorkerTest, AMissingProgramIsAFailedLaunchEveryTime) {
    m_script.result = 30;
    m_item.runSeconds = 0;
    m_item.addPort();
    ASSERT_TRUE(waitLines(2, seconds(6)));
    for (const std::string& l : logLines(m_item.logFile)) EXPECT_TRUE(endsWith(l, "; 30; ; EXECUTE ERROR;")) << l;
}

TEST_F(WorkerTest, LaunchDueLogicAcrossTheTickWrap) {
    struct Case {
        const char* what;
        uint32_t ticksBeforeWrap; // the clock starts this far before 2^32
        int32_t checkSeconds, runSeconds;
        std::vector<bool> launched; // per check line
    };
    const Case cases[] = {
        // last + interval wraps first: the sum is small, so the next failure launches early.
        {"sum wraps", 2500, 1, 2, {true, true, false}},
        // the tick count wraps while the sum did not: nothing is due until it climbs past it.
        {"tick wraps", 4500, 2, 3, {true, false, false}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Item it = m_item;
        it.logFile = dir.file("wrap.log");
        it.checkSeconds = c.checkSeconds;
        it.runSeconds = c.runSeconds;
        it.runTarget = "/bin/true";
        m_script.result = 31;
        platform::setTickStart(0u - c.ticksBeforeWrap);
        int32_t slot = it.addPort();
        ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= c.launched.size(); },
                               seconds(3 * c.launched.size() + 3)));
        Query_AllInterface()->RemovePoint(slot);
        auto lines = logLines(it.logFile);
        for (size_t i = 0; i < c.launched.size(); ++i)
            EXPECT_EQ(endsWith(lines[i], "EXECUTE OK;"), c.launched[i]) << c.what << " line " << i << ": " << lines[i];
    }
}
