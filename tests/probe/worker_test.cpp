// worker_test.cpp - the worker loop: pacing, pause, check-now, stop, and the two failure actions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tick_clock.h"
#include "probe/action_due.h"
#include "probe/check_hook.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

using namespace std::chrono;
using namespace testsupport;

namespace {

// The scripted check: every check is recorded with its start tick, lasts 'lastsMs' and ends
// with 'result'.
struct Script {
    // Guards starts, which the hook appends to on a worker thread while the test thread reads it
    // through count() and ticks().
    std::mutex lock;
    std::vector<uint32_t> starts;
    // Atomic so a test can change the duration and the result between cases while a worker may be
    // reading them.
    std::atomic<uint32_t> lastsMs{0};
    std::atomic<uint8_t> result{0};

    // Registered as the Port module's check hook in SetUp. It records the start tick, sleeps
    // lastsMs, and only then stores result, so a start is visible before its outcome is known.
    static void hook(sondel::PointCore& p, int32_t, void* ctx) {
        auto* s = static_cast<Script*>(ctx);
        {
            std::lock_guard<std::mutex> g(s->lock);
            // Taken from the same tick clock the tests shift with setTickStart, so the recorded
            // gaps compare directly with the engine's pacing.
            s->starts.push_back(platform::tickCount());
        }
        std::this_thread::sleep_for(milliseconds(s->lastsMs.load()));
        p.m_nResult.store(s->result.load());
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return starts.size();
    }
    // Returns a copy, so the caller can index it without holding the lock while the worker keeps
    // appending.
    std::vector<uint32_t> ticks() {
        std::lock_guard<std::mutex> g(lock);
        return starts;
    }
};

class WorkerTest : public ::testing::Test {
protected:
    // A failing ASSERT here stops the test before its body runs. Every test in this fixture shares
    // one Port interface, one notify target and one scripted hook whose context is m_script.
    void SetUp() override {
        ASSERT_EQ(Query_AllInterface()->Init(), 0);
        Query_AllInterface()->SetNotify(&m_target, 1329);
        sondel::setCheckHook(sondel::Module::Port, &Script::hook, &m_script);
        // Each test logs into its own fresh temporary folder, and logLines reads that file back.
        m_item.logFile = m_dir.file("worker.log");
    }
    void TearDown() override {
        Query_AllInterface()->RemoveAllPoints();
        sondel::setCheckHook(sondel::Module::Port, nullptr, nullptr);
        platform::setTickStart(platform::tickCount());
    }
    CAllPoint* point(int32_t slot) { return Query_AllInterface()->GetPoints(0)[slot]; }
    // Counts hook calls, which begin before that check's log line is written; tests that need the
    // line also wait with waitLines.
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

// The size test comes first because s.size() - tail.size() would wrap around as a size_t when s is
// shorter.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST_F(WorkerTest, APassedCheckIsLoggedAndActsOnNothing) {
    m_item.mailTo = "ops@example.invalid";
    m_item.runTarget = "/bin/true";
    int32_t slot = m_item.addPort();
    // A passing check should log its line without any MAIL or EXECUTE part, although both actions
    // are configured.
    ASSERT_TRUE(waitLines(1, seconds(5)));
    auto lines = logLines(m_item.logFile);
    EXPECT_TRUE(endsWith(lines[0], "; 0; STATE OK;")) << lines[0];
    std::string all = readFile(m_item.logFile);
    EXPECT_TRUE(endsWith(all, "\r\n"));
    EXPECT_EQ(all.find("MAIL"), std::string::npos);
    EXPECT_EQ(all.find("EXECUTE"), std::string::npos);
    auto posts = m_target.postsFor(slot);
    // At least two, since with a 1 s interval more checks may have run by the time the line is
    // seen.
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
        // The count before this case, so starts left over from the previous case's point are not
        // measured.
        size_t first = m_script.count();
        ASSERT_TRUE(waitChecks(first + 3, seconds(8)));
        // Removed before the next case, so two points never call the shared hook at the same time.
        Query_AllInterface()->RemovePoint(slot);
        auto t = m_script.ticks();
        for (size_t i = first + 1; i < first + 3; ++i) {
            // Start-to-start gaps with a 1 s interval: a 400 ms check gives about 1000 ms, and a
            // 1500 ms check about 1500 ms because the overrun starts the next check at once.
            // Unsigned subtraction keeps the gap correct even if the tick count wrapped in
            // between.
            uint32_t gap = t[i] - t[i - 1];
            EXPECT_GE(gap, c.minGap) << "check of " << c.lastsMs << " ms";
            EXPECT_LE(gap, c.maxGap) << "check of " << c.lastsMs << " ms";
        }
    }
}

TEST_F(WorkerTest, CheckNowCutsTheWaitShort) {
    // With an hour's interval, a second check within the next few seconds can only come from
    // QueryImmediate.
    m_item.checkSeconds = 3600;
    int32_t slot = m_item.addPort();
    ASSERT_TRUE(waitChecks(1, seconds(5)));
    // Waits for the first line too, so the second line counted below belongs to the requested
    // check.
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
    // QueryService reads 0 while running and 1 once paused. StopService is called twice to show
    // that a second pause also returns 0.
    EXPECT_EQ(p->QueryService(), 0);
    EXPECT_EQ(p->StopService(), 0);
    EXPECT_EQ(p->StopService(), 0);
    EXPECT_EQ(p->QueryService(), 1);
    p->QueryImmediate(); // ends the wait; the worker then finds the pause at the top
    std::this_thread::sleep_for(milliseconds(300));
    p->QueryImmediate(); // stays pending while paused
    // After 1.5 s there is still no new check: the pause holds back even the requested one, and
    // the request stays pending.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(m_script.count(), 1u) << "no check while paused";
    EXPECT_TRUE(p->isCheckNowPending());

    // The post count so far. After the resume, two checks each post NOTIFY_BEGIN and NOTIFY_END,
    // which gives posted + 4.
    size_t posted = m_target.postsFor(slot).size();
    EXPECT_EQ(p->StartService(), 0);
    EXPECT_EQ(p->QueryService(), 0);
    ASSERT_TRUE(waitChecks(3, seconds(4))) << "a check on resume, then the pending request at once";
    // The hour interval means no further check should follow, so the count must still be 3 after
    // this wait.
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_EQ(m_script.count(), 3u);
    EXPECT_EQ(m_target.postsFor(slot).size(), posted + 4);
}

TEST_F(WorkerTest, AStopDuringACheckEndsTheWorkerWithoutLineOrAction) {
    // An 800 ms check gives RemovePoint time to land mid-check. The result is a failure, so only
    // the stop keeps a log line and the touch launch from following.
    m_script.lastsMs = 800;
    m_script.result = 31;
    std::string flag = m_dir.file("ran");
    // m_item holds only a raw pointer into params, which lives until the end of the test.
    std::string params = flag;
    m_item.runTarget = "/usr/bin/touch";
    m_item.runParams = params.c_str();
    int32_t slot = m_item.addPort();
    ASSERT_TRUE(waitChecks(1, seconds(5)));
    // The assertions below expect the running check to have ended by the time RemovePoint returns,
    // with its NOTIFY_END posted and nothing logged or launched.
    EXPECT_EQ(Query_AllInterface()->RemovePoint(slot), 0);
    EXPECT_TRUE(logLines(m_item.logFile).empty());
    EXPECT_FALSE(fileExists(flag));
    auto posts = m_target.postsFor(slot);
    ASSERT_EQ(posts.size(), 2u) << "the check still ends with its notification";
    EXPECT_EQ(posts[1].wParam, static_cast<uintptr_t>(NOTIFY_END));
}

TEST_F(WorkerTest, FailureActionsAppendTheirPartsInOrder) {
    m_script.result = 31;
    // The parameters hold two "ERRO;" markers, the first inside a quoted path that contains a
    // space. The test expects only the first to be replaced by the code, which gives "code
    // 31.flag".
    std::string params = "\"" + m_dir.file("code ERRO;.flag") + "\" " + m_dir.file("ERRO;");
    // 100,000,000 ms is above the 3,600,000 ms of the mail interval, so the uptime alone satisfies
    // both intervals.
    platform::setTickStart(100'000'000); // the system has been up for more than both intervals
    m_item.mailTo = "ops@example.invalid"; // no mail server: the delivery fails
    m_item.mailSeconds = 3600;
    m_item.runTarget = "/usr/bin/touch";
    m_item.runParams = params.c_str();
    m_item.runSeconds = 0;
    m_item.addPort();
    // The first failure mails and runs. The second comes one check later, inside the 3600 s mail
    // interval, so it only runs, because runSeconds is 0.
    ASSERT_TRUE(waitLines(2, seconds(6)));
    auto lines = logLines(m_item.logFile);
    EXPECT_TRUE(endsWith(lines[0], "; 31; ; MAIL SEND ERROR; EXECUTE OK;")) << lines[0];
    EXPECT_TRUE(endsWith(lines[1], "; 31; ; EXECUTE OK;")) << "the mail waits its interval: " << lines[1];
    EXPECT_TRUE(fileExists(m_dir.file("code 31.flag"))) << "the first marker becomes the code";
    EXPECT_TRUE(fileExists(m_dir.file("ERRO;"))) << "later markers stay";
}

TEST_F(WorkerTest, AMissingProgramIsAFailedLaunchEveryTime) {
    // No runTarget is set, so every launch fails. runSeconds 0 makes the launch due on each check,
    // so every line must show EXECUTE ERROR.
    m_script.result = 30;
    m_item.runSeconds = 0;
    m_item.addPort();
    ASSERT_TRUE(waitLines(2, seconds(6)));
    for (const std::string& l : logLines(m_item.logFile)) EXPECT_TRUE(endsWith(l, "; 30; ; EXECUTE ERROR;")) << l;
}

TEST(ActionDue, TheTickDifferenceDecidesOnBothSidesOfTheWrap) {
    // kWrap - n is 2^32 - n as a uint32_t, and the cases compare now - last modulo 2^32 with
    // seconds * 1000. Last 2^32 - 1000 with now 999 gives 1999 ms, which is not due, while now
    // 1000 gives 2000 and is due. For last 2^32 - 500, last + 1000 wraps to 500, so a plain now >=
    // last + interval would call 2^32 - 100 due, yet the difference is only 400.
    constexpr uint32_t kWrap = 0; // 2^32 modulo 2^32
    const struct {
        const char* what;
        bool ran;
        uint32_t last, now;
        int32_t seconds;
        bool due;
    } cases[] = {
        {"first run, just booted", false, 0, 5, 3600, true},
        {"first run, just before the wrap", false, 0, kWrap - 10, 3600, true},
        {"first run, just after the wrap", false, 0, 10, 3600, true},
        {"before the wrap, not yet", true, kWrap - 3000, kWrap - 1001, 2, false},
        {"before the wrap, due", true, kWrap - 3000, kWrap - 1000, 2, true},
        {"across the wrap, not yet", true, kWrap - 1000, 999, 2, false},
        {"across the wrap, due", true, kWrap - 1000, 1000, 2, true},
        {"last plus interval wraps, the count not yet", true, kWrap - 500, kWrap - 100, 1, false},
        {"the count wraps, last plus interval not", true, kWrap - 5000, 100, 2, true},
        {"after the wrap", true, 500, 2499, 2, false},
        {"after the wrap, due", true, 500, 2500, 2, true},
        {"interval 0", true, 7, 7, 0, true},
        {"negative interval counts as 0", true, 7, 7, -5, true},
        {"longest interval, not yet", true, 0, 4294966999u, 4294967, false},
        {"longest interval, due", true, 0, 4294967000u, 4294967, true},
        {"beyond the longest tick difference", true, 1, 0, 5000000, true},
    };
    // An action that never ran is due at any tick. 4294967 s is 4,294,967,000 ms, the largest
    // whole-second interval below 2^32. For 5,000,000 s, past that range, the test expects due
    // even at a difference of 2^32 - 1.
    for (const auto& c : cases)
        EXPECT_EQ(sondel::actionDue({c.ran, c.last}, c.now, c.seconds), c.due) << c.what;
}

TEST_F(WorkerTest, FailureActionsAreDueByTheTickDifferenceAcrossTheWrap) {
    // Checks every 2 s (the first 1 s after the start), actions at most every 3 s: the first
    // failure acts, the second is 2 s later and does not, the third is 4 s later and does.
    struct Case {
        const char* what;
        // The tick count when the point is added; the first check comes about 1 s later and the
        // next two follow at 2 s steps.
        uint32_t tickAtStart;
    };
    // With 0u - 3500, the checks fall near 2^32 - 2500, 2^32 - 500 and 1500. At the first, last +
    // 3000 wraps; the second is 2000 ms on and not due; the third is 4000 ms on after the count
    // wrapped. With 0u - 4500, the checks fall near 2^32 - 3500, 2^32 - 1500 and 500.
    const Case cases[] = {
        {"just booted: the first action is due at once", 100},
        {"last plus interval wraps while the count has not", 0u - 3500},
        {"the count wraps while last plus interval has not", 0u - 4500},
    };
    // One entry per expected line: only the first and third checks act.
    const std::vector<bool> acted = {true, false, true};
    for (const Case& c : cases) {
        TempDir dir;
        // A copy of the fixture's item with its own log folder, so each case reads only its own
        // lines; the fixture's hook and target still serve it.
        Item it = m_item;
        it.logFile = dir.file("wrap.log");
        it.checkSeconds = 2;
        it.mailTo = "ops@example.invalid"; // no mail server: each delivery fails at once
        it.mailSeconds = 3;
        it.runSeconds = 3;
        it.runTarget = "/bin/true";
        m_script.result = 31;
        platform::setTickStart(c.tickAtStart);
        int32_t slot = it.addPort();
        ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= acted.size(); }, seconds(12)));
        // Removed before the next case sets a new tick start, so only one point is running at any
        // time.
        Query_AllInterface()->RemovePoint(slot);
        auto lines = logLines(it.logFile);
        for (size_t i = 0; i < acted.size(); ++i) {
            // Acting lines carry both action parts; a skipped one ends right after the result with
            // "; 31; ;".
            const char* tail = acted[i] ? "; 31; ; MAIL SEND ERROR; EXECUTE OK;" : "; 31; ;";
            EXPECT_TRUE(endsWith(lines[i], tail)) << c.what << ", line " << i << ": " << lines[i];
        }
    }
}

namespace {

// A check that throws on its first run (what it throws is its context), and passes after.
struct Thrower {
    std::atomic<int> runs{0};
    int kind = 0; // 0 std::bad_alloc, 1 std::runtime_error, 2 an int

    static void hook(sondel::PointCore& p, int32_t, void* ctx) {
        auto* t = static_cast<Thrower*>(ctx);
        // The post-increment tests the old value, so exactly the first call throws, whichever
        // thread makes it.
        if (t->runs++ == 0) {
            if (t->kind == 0) throw std::bad_alloc();
            if (t->kind == 1) throw std::runtime_error("check broke");
            // Kind 2 throws a plain int, which derives from no exception class.
            throw 7;
        }
        p.m_nResult.store(0);
    }
};

} // namespace

// For each of the three throw kinds, every module's first check should log that module's
// failed-connect code with EXECUTE ERROR, since no runTarget is set. The next check should log
// STATE OK, and the throwing check should still post NOTIFY_END.
TEST(WorkerExceptions, AThrowingCheckEndsAsAFailedConnectAndTheWorkerGoesOn) {
    RecordingTarget target;
    const struct {
        sondel::Module module;
        int code; // the module's code for a failed connect
        int32_t (*add)(const Item&);
        int32_t (*remove)(int32_t);
        int32_t (*setNotify)(void*, uint32_t);
        int32_t (*init)();
    } modules[] = {
        {sondel::Module::Web, 20, [](const Item& i) { return i.addWeb(); }, Query_Interface()->RemovePoint,
         Query_Interface()->SetNotify, Query_Interface()->Init},
        {sondel::Module::Ftp, 20, [](const Item& i) { return i.addFtp(); }, Query_FtpInterface()->RemovePoint,
         Query_FtpInterface()->SetNotify, Query_FtpInterface()->Init},
        {sondel::Module::Pop3, 63, [](const Item& i) { return i.addPop3(); }, Query_Pop3Interface()->RemovePoint,
         Query_Pop3Interface()->SetNotify, Query_Pop3Interface()->Init},
        {sondel::Module::Smtp, 52, [](const Item& i) { return i.addSmtp(); }, Query_SmtpInterface()->RemovePoint,
         Query_SmtpInterface()->SetNotify, Query_SmtpInterface()->Init},
        {sondel::Module::Port, 31, [](const Item& i) { return i.addPort(); }, Query_AllInterface()->RemovePoint,
         Query_AllInterface()->SetNotify, Query_AllInterface()->Init},
    };
    constexpr size_t kModules = sizeof modules / sizeof modules[0];
    // The five modules side by side, once for each kind of exception.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE("exception kind " + std::to_string(kind));
        // Per-kind arrays; each hook gets the address of its own Thrower, which must stay valid
        // until that hook is cleared in the second loop.
        Thrower throwers[kModules];
        TempDir dir;
        Item items[kModules];
        int32_t slots[kModules];
        target.clear();
        for (size_t i = 0; i < kModules; ++i) {
            const auto& m = modules[i];
            throwers[i].kind = kind;
            items[i].logFile = dir.file("throw" + std::to_string(i) + ".log");
            ASSERT_EQ(m.init(), 0);
            // Each module gets a distinct message number, 1400 + i, so its posts can be told apart
            // in the one shared target.
            m.setNotify(&target, 1400 + static_cast<uint32_t>(i));
            sondel::setCheckHook(m.module, &Thrower::hook, &throwers[i]);
            slots[i] = m.add(items[i]);
            ASSERT_GE(slots[i], 0);
        }
        for (size_t i = 0; i < kModules; ++i) {
            const auto& m = modules[i];
            SCOPED_TRACE("module " + std::to_string(i));
            EXPECT_TRUE(eventually([&] { return logLines(items[i].logFile).size() >= 2; }, seconds(6)))
                << "the worker went on after the exception";
            // The point is removed and the hook and target cleared before throwers goes out of
            // scope at the end of this kind's pass.
            m.remove(slots[i]);
            sondel::setCheckHook(m.module, nullptr, nullptr);
            m.setNotify(nullptr, 0);
            auto lines = logLines(items[i].logFile);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_TRUE(endsWith(lines[0], "; " + std::to_string(m.code) + "; ; EXECUTE ERROR;")) << lines[0];
            EXPECT_TRUE(endsWith(lines[1], "; 0; STATE OK;")) << lines[1];
            std::vector<uintptr_t> seen;
            for (const Posted& post : target.posts())
                if (post.msg == 1400 + i && post.lParam == slots[i]) seen.push_back(post.wParam);
            // Begin and end of the throwing check, then at least the begin of the next one.
            ASSERT_GE(seen.size(), 4u);
            EXPECT_EQ(seen[0], static_cast<uintptr_t>(NOTIFY_BEGIN));
            EXPECT_EQ(seen[1], static_cast<uintptr_t>(NOTIFY_END)) << "the failed check still ends";
            EXPECT_EQ(seen[2], static_cast<uintptr_t>(NOTIFY_BEGIN));
        }
    }
}

TEST_F(WorkerTest, SetExecInfoWhileTheWorkerLaunchesTakesEffectAtTheNextLaunch) {
    // The check fails every second and runSeconds is 0, so the worker launches on each check while
    // the loop below changes its settings.
    m_script.result = 31;
    m_item.runTarget = "/bin/true";
    m_item.runSeconds = 0;
    int32_t slot = m_item.addPort();
    ASSERT_GE(slot, 0);
    CAllPoint* p = point(slot);
    std::string flag = m_dir.file("launched");
    // The worker reads the run interval and launches while these calls change both.
    for (int i = 0; i < 300; ++i) {
        p->SetExecInfo(i % 2 ? "/bin/false" : "/bin/true", nullptr, 0, i % 3);
        std::this_thread::sleep_for(milliseconds(5));
    }
    // Sets touch with interval 0; the flag file appearing within 4 s shows that a later launch
    // used these settings.
    EXPECT_EQ(p->SetExecInfo("/usr/bin/touch", flag.c_str(), 0, 0), 0);
    EXPECT_TRUE(eventually([&] { return fileExists(flag); }, seconds(4)));
}
