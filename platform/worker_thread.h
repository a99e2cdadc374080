// worker_thread.h - a thread with a bounded wait for its end, interruptible sleeps and a safe give-up.
//
// DESIGN
// Linux has no safe forced end of a thread. When the owner's wait runs out, it gives the
// thread up (abandon): from then on the thread owns its work item and destroys it through
// the reclaim function when its body returns, and its guarded posts are dropped.
// Whether the body ended first or the owner gave up first is settled by one atomic exchange
// of m_owner; exactly one side destroys the item. The shared State outlives both sides.
#ifndef PLATFORM_WORKER_THREAD_H
#define PLATFORM_WORKER_THREAD_H

#include <cstdint>
#include <memory>
#include <thread>

namespace platform {

class WorkerThread {
public:
    using Body = void (*)(void* item, intptr_t param, WorkerThread& self);
    using Reclaim = void (*)(void* item);

    // Starts body(item, param, *handle) on a new thread, but only once go() is called (the
    // caller first stores the handle where the body will look for it). Returns nullptr when
    // no thread can be started or no memory had; throws nothing.
    static WorkerThread* create(Body body, Reclaim reclaim, void* item, intptr_t param) noexcept;
    void go();

    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Owner side. Waits at most ms for the body to return. true: it returned, the thread is
    // joined and the owner destroys the item. false: the thread was given up; it destroys
    // the item itself later, and posts through postGuarded() no longer happen.
    bool endWithin(uint32_t ms);

    // Owner side: whether the body has returned (nothing is waited for).
    bool hasEnded() const;

    // Wakes a sleep() at once (a stop, pause or check-now request arrived).
    void wake();

    // Thread side. The count of wake() calls so far. A thread takes it before it looks at the
    // requests that wake() announces, then sleeps with it, so that no request made in between
    // is slept through.
    uint64_t wakeMark() const;

    // Thread side. Sleeps ms, or less when wake() has been called since mark was taken.
    void sleep(uint32_t ms, uint64_t mark);
    void sleep(uint32_t ms) { sleep(ms, wakeMark()); }

    // Thread side. Runs post() unless the thread has been given up; no give-up can happen
    // while post() runs.
    template <class F> void postGuarded(F&& post);

    uint32_t threadId() const;

private:
    struct State;
    explicit WorkerThread(std::shared_ptr<State> state);
    bool abandoned() const;
    void lockPosts();
    void unlockPosts();

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

template <class F> void WorkerThread::postGuarded(F&& post) {
    lockPosts();
    if (!abandoned()) post();
    unlockPosts();
}

// Sleeps the calling thread for ms milliseconds.
void sleepMs(uint32_t ms);

} // namespace platform

#endif
