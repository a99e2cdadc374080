// recording_target.h - a message target that records every post in order, for the tests.
#ifndef TESTS_RECORDING_TARGET_H
#define TESTS_RECORDING_TARGET_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/message_target.h"

namespace testsupport {

struct Posted {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

class RecordingTarget : public platform::MessageTarget {
public:
    // Called on the posting thread, after the message was recorded (may be empty).
    std::function<void(const Posted&)> onPost;

    bool post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        Posted p{msg, wParam, lParam};
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_posts.push_back(p);
        }
        m_cv.notify_all();
        if (onPost) onPost(p);
        return true;
    }

    std::vector<Posted> posts() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_posts;
    }

    std::vector<Posted> postsFor(intptr_t slot) const {
        std::vector<Posted> out;
        for (const Posted& p : posts())
            if (p.lParam == slot) out.push_back(p);
        return out;
    }

    void clear() {
        std::lock_guard<std::mutex> g(m_lock);
        m_posts.clear();
    }

    // Waits until at least n messages were posted, at most timeout. true when they were.
    bool waitForCount(size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_cv.wait_for(g, timeout, [&] { return m_posts.size() >= n; });
    }

    // Waits until pred(posts) holds, at most timeout.
    bool waitUntil(const std::function<bool(const std::vector<Posted>&)>& pred, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_cv.wait_for(g, timeout, [&] { return pred(m_posts); });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Posted> m_posts;
};

} // namespace testsupport

#endif
