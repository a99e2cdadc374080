// message_target.h - the window handle of the engine: an opaque target with a thread-safe post.
#ifndef PLATFORM_MESSAGE_TARGET_H
#define PLATFORM_MESSAGE_TARGET_H

#include <cstdint>

namespace platform {

// A receiver of posted messages. post() may be called from any thread at any time while the
// target lives, must not block for long, and returns whether the message was queued.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual bool post(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
};

// PostMessage: queues msg at the target hWnd (a MessageTarget*). A post to no target is lost
// and returns false.
inline bool postMessage(void* hWnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!hWnd) return false;
    return static_cast<MessageTarget*>(hWnd)->post(msg, wParam, lParam);
}

} // namespace platform

#endif
