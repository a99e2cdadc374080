// worker_thread.cpp - std::thread with a condition-variable sleep and the abandon race.
#include "platform/worker_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// The thread stores kEnded once its body has returned, and endWithin stores kAbandoned when its
// wait runs out. Each side uses one exchange, so the side that comes second sees the other's value
// and alone decides who destroys the item.
enum Owner : int { kRunning = 0, kEnded = 1, kAbandoned = 2 };
}

// The handle and the thread's lambda each hold a shared_ptr to this, so it lives until both are
// finished. That includes a thread that was given up and keeps running after its owner is gone.
struct WorkerThread::State {
    Body body = nullptr;
    Reclaim reclaim = nullptr;
    void* item = nullptr;
    intptr_t param = 0;
    WorkerThread* handle = nullptr;

    std::mutex lock;           // guards started, ended, wakeups, and the sleep/end waits
    std::condition_variable cv;
    bool started = false;
    bool ended = false;
    uint64_t wakeups = 0;

    std::mutex postLock;       // held around a guarded post and around the give-up
    std::atomic<bool> abandoned{false};
    std::atomic<int> owner{kRunning};
    std::atomic<uint32_t> tid{0};
};

WorkerThread::WorkerThread(std::shared_ptr<State> state) : m_state(std::move(state)) {}

// A std::thread that is still joinable would call std::terminate when destroyed. Detaching here
// lets a handle be deleted while a given-up thread still runs.
WorkerThread::~WorkerThread() {
    if (m_thread.joinable()) m_thread.detach();
}

WorkerThread* WorkerThread::create(Body body, Reclaim reclaim, void* item, intptr_t param) noexcept {
    std::shared_ptr<State> state;
    try {
        state = std::make_shared<State>();
    } catch (...) {
        return nullptr;
    }
    state->body = body;
    state->reclaim = reclaim;
    state->item = item;
    state->param = param;
    WorkerThread* handle = new (std::nothrow) WorkerThread(state);
    if (!handle) return nullptr;
    // The handle is stored before the thread starts, so the body can be given *handle. If the
    // thread cannot be started, m_thread stays unjoinable and the handle can simply be deleted.
    state->handle = handle;
    try {
        handle->m_thread = std::thread([state] {
            state->tid.store(static_cast<uint32_t>(syscall(SYS_gettid)));
            {
                std::unique_lock<std::mutex> g(state->lock);
                // The body does not start until go() sets started.
                state->cv.wait(g, [&] { return state->started; });
            }
            state->body(state->item, state->param, *state->handle);
            {
                std::lock_guard<std::mutex> g(state->lock);
                state->ended = true;
            }
            state->cv.notify_all();
            // If the owner already exchanged in kAbandoned, it has detached and will not touch the
            // item, so this thread reclaims it. Otherwise the owner's later exchange sees kEnded
            // and the owner keeps the item.
            if (state->owner.exchange(kEnded) == kAbandoned) state->reclaim(state->item);
        });
    } catch (...) { // std::system_error, or std::bad_alloc for the thread's own state
        delete handle;
        return nullptr;
    }
    return handle;
}

void WorkerThread::go() {
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->started = true;
    }
    m_state->cv.notify_all();
}

bool WorkerThread::endWithin(uint32_t ms) {
    State& s = *m_state;
    bool ended;
    {
        std::unique_lock<std::mutex> g(s.lock);
        // With a predicate, wait_for returns the predicate's last value, so ended is false only
        // when the body was still running at the timeout.
        ended = s.cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return s.ended; });
    }
    if (!ended) {
        {
            // Taking postLock waits out any post that postGuarded is running; once abandoned is
            // set, no further post starts.
            std::lock_guard<std::mutex> g(s.postLock);
            s.abandoned.store(true);
        }
        // If the body returned between the timed wait and this exchange, kEnded comes back; the
        // thread is then joined and true returned, as if the wait had succeeded.
        if (s.owner.exchange(kAbandoned) != kEnded) {
            m_thread.detach();
            return false;
        }
    }
    if (m_thread.joinable()) m_thread.join();
    return true;
}

bool WorkerThread::hasEnded() const {
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->ended;
}

void WorkerThread::wake() {
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        ++m_state->wakeups;
    }
    m_state->cv.notify_all();
}

uint64_t WorkerThread::wakeMark() const {
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->wakeups;
}

void WorkerThread::sleep(uint32_t ms, uint64_t mark) {
    State& s = *m_state;
    std::unique_lock<std::mutex> g(s.lock);
    // The wait ends early as soon as wakeups differs from mark. Example: mark taken as 3, then a
    // wake() makes it 4; sleep returns at once instead of sleeping through that request.
    s.cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return s.wakeups != mark; });
}

uint32_t WorkerThread::threadId() const { return m_state->tid.load(); }

bool WorkerThread::abandoned() const { return m_state->abandoned.load(); }
void WorkerThread::lockPosts() { m_state->postLock.lock(); }
void WorkerThread::unlockPosts() { m_state->postLock.unlock(); }

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace platform
