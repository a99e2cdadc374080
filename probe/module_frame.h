// module_frame.h - the machinery every protocol module shares: state, the eight operations,
// the worker loop and the notification posters, parameterised by the module's traits.
//
// DESIGN
// All operations run on the caller's one user-interface thread; only AddPoint, RemovePoint
// and RemoveAllPoints change the point table. Each point has one worker thread, which reads
// its slot once, touches only its own point, and reaches the caller only by posting.
// RemovePoint asks the worker to stop and waits REMOVE_WAIT_MS; a worker still inside a check
// then is given up (platform::WorkerThread): the slot is freed at once, the worker destroys
// the point itself when its check returns, and it posts nothing more.
// Module state is allocated once and never destroyed, so a given-up worker that outlives
// everything else still finds its module's lock and target.
//
// Traits provide: using Point; static const ModuleRow row; static void check(Point&, int32_t
// slot); static PointView view(const Point&); static void beforeFirstCheck(Point&).
#ifndef SONDEL_MODULE_FRAME_H
#define SONDEL_MODULE_FRAME_H

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "platform/message_target.h"
#include "platform/tick_clock.h"
#include "platform/worker_thread.h"
#include "probe/action_due.h"
#include "probe/alert_text.h"
#include "probe/check_hook.h"
#include "probe/checks.h"
#include "probe/log_line.h"
#include "probe/point_args.h"
#include "probe/point_ops.h"
#include "sondel/sondel.h"

namespace sondel {

constexpr int32_t MAX_POINTS = SONDEL_MAX_POINTS;
constexpr uint32_t REMOVE_WAIT_MS = 3500;
constexpr int REMOVE_ALL_SCANS = 3;
constexpr uint32_t REMOVE_ALL_SCAN_DELAY_MS = 1100;
constexpr uint32_t WORKER_START_DELAY_MS = 1000;
// Longest single sleep of a waiting or paused worker. Stop, pause and check-now requests wake
// it at once, so the slice only bounds how long a sleep trusts its own arithmetic.
constexpr uint32_t WORKER_MAX_SLEEP_MS = 60000;

// Starts what the socket layer needs once per process: writes to a closed peer give an
// error, not a signal.
void startSocketLayer();

template <class T> struct PointArgsMember;
template <class M> struct PointArgsMember<M PointArgs::*> {
    using type = M;
};

// The AddPoint of a module whose parameters are the given PointArgs fields, in their order;
// its type is checked against the module's interface table where it is stored.
template <class Frame, auto... Fields> struct AddPointWith {
    static int32_t call(typename PointArgsMember<decltype(Fields)>::type... values) {
        PointArgs a;
        ((a.*Fields = values), ...);
        return Frame::AddPoint(a);
    }
};

template <class Traits> class ModuleFrame {
public:
    using Point = typename Traits::Point;

    struct State {
        Point** points = nullptr;
        std::atomic<void*> notifyWnd{nullptr};
        std::atomic<uint32_t> notifyMsg{0};
        std::mutex logLock;
        bool socketsStarted = false;
        std::string mailServer, mailSender, mailAccount, mailPassword;
        int32_t mailLogon = 0;
    };

    static State& state() {
        static State* s = new State; // never destroyed: given-up workers may outlive the library's exit
        return *s;
    }

    // The module's interface table, slot by slot.
    template <class Interface, class AddPointFn> static constexpr Interface makeInterface() {
        return {
            /* SetNotify       */ &SetNotify,
            /* GetPoints       */ &GetPoints,
            /* SetMailServer   */ &SetMailServer,
            /* Init            */ &Init,
            /* Uninit          */ &Uninit,
            /* AddPoint        */ &AddPointFn::call,
            /* RemovePoint     */ &RemovePoint,
            /* RemoveAllPoints */ &RemoveAllPoints,
        };
    }

    // ---- the eight operations ----

    static int32_t SetNotify(void* hWnd, uint32_t nMsg) {
        state().notifyWnd.store(hWnd);
        state().notifyMsg.store(nMsg);
        return 0;
    }

    static Point** GetPoints(int32_t nKind) { return nKind >= 0 && nKind <= 2 ? state().points : nullptr; }

    static int32_t SetMailServer(const char* server, const char* sender, const char* account, const char* password,
                                 int32_t logon) {
        State& s = state();
        try {
            s.mailServer = server ? server : "";
            s.mailSender = sender ? sender : "";
            s.mailAccount = account ? account : "";
            s.mailPassword = password ? password : "";
        } catch (...) {
        }
        s.mailLogon = logon;
        return 0;
    }

    static int32_t Init() {
        State& s = state();
        if (!s.socketsStarted) {
            startSocketLayer();
            s.socketsStarted = true;
        }
        if (!s.points) {
            s.points = new (std::nothrow) Point*[MAX_POINTS]();
            if (!s.points) return 1;
        }
        return 0;
    }

    // The table, its points and the lock stay; the socket layer needs no release here.
    static int32_t Uninit() { return 0; }

    static int32_t AddPoint(const PointArgs& args) {
        if ((static_cast<uint32_t>(args.checkSeconds) & 0xFFFFu) == 0) return ADDPOINT_BAD_INTERVAL;
        State& s = state();
        if (!s.points) return ADDPOINT_FULL;
        int32_t slot = 0;
        while (slot < MAX_POINTS && s.points[slot]) ++slot;
        if (slot == MAX_POINTS) return ADDPOINT_FULL;

        Point* p = nullptr;
        try {
            PointArgs a = args;
            a.defaultPort = Traits::row.defaultPort;
            p = new Point(a);
        } catch (...) {
            return ADDPOINT_NO_MEMORY;
        }
        s.points[slot] = p;
        platform::WorkerThread* t = platform::WorkerThread::create(&workerEntry, &reclaim, p, slot);
        if (!t) { // no thread was started: the slot is free again and the point is gone
            s.points[slot] = nullptr;
            delete p;
            return ADDPOINT_NO_THREAD;
        }
        p->m_hThread = t;
        t->go();
        return slot;
    }

    static int32_t RemovePoint(int32_t nIndex) {
        State& s = state();
        if (nIndex < 0 || nIndex >= MAX_POINTS || !s.points || !s.points[nIndex]) return -1;
        Point* p = s.points[nIndex];
        requestStop(*p);
        bool ended = p->m_hThread->endWithin(REMOVE_WAIT_MS);
        s.points[nIndex] = nullptr;
        if (ended) delete p; // else the given-up worker destroys it
        return 0;
    }

    static int32_t RemoveAllPoints() {
        State& s = state();
        if (s.points)
            for (int32_t i = 0; i < MAX_POINTS; ++i)
                if (s.points[i]) requestStop(*s.points[i]);
        for (int scan = 0; scan < REMOVE_ALL_SCANS; ++scan) {
            platform::sleepMs(REMOVE_ALL_SCAN_DELAY_MS);
            if (!s.points) continue;
            bool reachedEnd = true;
            for (int32_t i = 0; i < MAX_POINTS; ++i) {
                Point* p = s.points[i];
                if (!p) continue;
                if (!p->m_hThread->hasEnded()) {
                    reachedEnd = false;
                    break;
                }
                p->m_hThread->endWithin(0);
                s.points[i] = nullptr;
                delete p;
            }
            if (reachedEnd) break;
        }
        if (s.points)
            for (int32_t i = 0; i < MAX_POINTS; ++i) {
                Point* p = s.points[i];
                if (!p) continue;
                bool ended = p->m_hThread->endWithin(0);
                s.points[i] = nullptr;
                if (ended) delete p;
            }
        return 0;
    }

    // ---- notifications ----

    // Posts the module's message about slot, unless the point's worker has been given up.
    static void notify(Point& p, int32_t slot, uintptr_t what) {
        auto post = [&] {
            State& s = state();
            platform::postMessage(s.notifyWnd.load(), s.notifyMsg.load(), what, slot);
        };
        if (p.m_hThread)
            p.m_hThread->postGuarded(post);
        else
            post();
    }

private:
    static void requestStop(Point& p) {
        p.m_bStop.store(1);
        p.m_hThread->wake();
    }

    static void reclaim(void* item) { delete static_cast<Point*>(item); }

    static void workerEntry(void* /*item*/, intptr_t param, platform::WorkerThread& self) {
        try {
            ProbeWorker(static_cast<int32_t>(param), self);
        } catch (...) {
            // A worker never lets an exception end the process; the point simply stops checking.
        }
    }

    static bool stopRequested(const Point& p) { return p.m_bStop.load() != 0; }

    // The check cycle of one point; returns when the point's stop request is seen.
    static void ProbeWorker(int32_t slot, platform::WorkerThread& self) {
        Point& p = *state().points[slot];
        p.m_dwThreadId = self.threadId();
        ActionClock mailClock;
        ActionClock runClock;
        char line[LOG_LINE_BYTES];

        self.sleep(WORKER_START_DELAY_MS);
        Traits::beforeFirstCheck(p);
        for (;;) {
            uint64_t mark = self.wakeMark();
            if (stopRequested(p)) return;
            if (p.QueryService()) {
                self.sleep(WORKER_MAX_SLEEP_MS, mark);
                continue;
            }

            p.m_stBegin = platform::getLocalTime();
            uint32_t startTick = platform::tickCount();
            p.m_nResult.store(0);
            p.m_bState.fetch_or(p.m_checkingBit);
            notify(p, slot, NOTIFY_BEGIN);

            runCheck(p, slot);

            p.m_stEnd = platform::getLocalTime();
            p.m_bState.fetch_and(static_cast<uint8_t>(~p.m_checkingBit));
            notify(p, slot, NOTIFY_END);
            if (stopRequested(p)) return;

            uint32_t now = platform::tickCount();
            PointView v = Traits::view(p);
            line[0] = '\0';
            FormatLogLine(line, LOG_CHECK, Traits::row, v, now - startTick, p.m_stEnd);
            if (v.code != 0) {
                try {
                    failureActions(p, v, line, now, mailClock, runClock);
                } catch (...) {
                    // The line keeps the parts appended so far; the worker goes on.
                }
            }
            WriteLogLine(line, p.m_hLogFile, state().logLock);

            if (!waitForNextCheck(p, self, startTick)) return;
        }
    }

    // The module's check, or the test's hook in its place. An exception out of it ends the
    // check as a failed connect; what the check left open is released.
    static void runCheck(Point& p, int32_t slot) {
        try {
            if (!runCheckHook(Traits::row.module, p, slot)) Traits::check(p, slot);
        } catch (...) {
            p.m_nResult.store(Traits::row.connectFailCode);
            releaseCheck(p);
        }
    }

    // The mail action, then the launch action, each when due (actionDue: at once after the
    // worker starts, then when its interval has passed since its last run).
    static void failureActions(Point& p, const PointView& v, char* line, uint32_t now, ActionClock& mailClock,
                               ActionClock& runClock) {
        if (!p.m_strMailTo.empty() && actionDue(mailClock, now, p.m_nMailInterval)) {
            char subject[ALERT_SUBJECT_BYTES];
            char body[ALERT_BODY_BYTES];
            formatAlertSubject(subject, p.m_pszName, p.m_stEnd);
            formatAlertBody(body, Traits::row, v);
            int32_t r = p.SendMailTo(p.m_strMailTo.c_str(), subject, body);
            now = platform::tickCount();
            noteMailResult(p, r);
            FormatLogLine(line, r == 0 ? LOG_MAIL_OK : LOG_MAIL_ERROR, Traits::row, v, 0, p.m_stEnd);
            mailClock = {true, now};
        }
        if (actionDue(runClock, now, runInterval(p))) {
            int32_t r = p.CallExec();
            FormatLogLine(line, r > 32 ? LOG_EXEC_OK : LOG_EXEC_ERROR, Traits::row, v, 0, p.m_stEnd);
            runClock = {true, now};
        }
    }

    // Waits until the interval, counted from startTick, is over, or a check-now request
    // comes. Returns false when a stop request ends the worker. A request wakes the sleep at
    // once; the worker does not poll.
    static bool waitForNextCheck(Point& p, platform::WorkerThread& self, uint32_t startTick) {
        uint32_t due = p.m_nInterval * 1000u;
        if (due < platform::tickCount() - startTick) return true; // overrun: next check at once
        for (;;) {
            uint64_t mark = self.wakeMark();
            if (stopRequested(p)) return false;
            if (p.m_bState.load() & p.m_checkNowBit) {
                p.m_bState.fetch_and(static_cast<uint8_t>(~p.m_checkNowBit));
                return true;
            }
            uint32_t spent = platform::tickCount() - startTick;
            if (spent >= due) return true;
            uint32_t left = due - spent;
            self.sleep(left < WORKER_MAX_SLEEP_MS ? left : WORKER_MAX_SLEEP_MS, mark);
        }
    }
};

} // namespace sondel

#endif
