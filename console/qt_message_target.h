// qt_message_target.h - the engine's window handle in the console: posts land in the Qt event loop.
//
// DESIGN
// One target for the whole process, never destroyed: given-up workers may post after every
// window is gone. post() runs on worker threads; under a short lock it appends the message to
// a queue and, when no delivery is due yet, wakes the user-interface thread once. That thread
// delivers the queue kBatchMs later, in order, as NotifyEvents sent to the receiver, so that
// the messages of many checks cost one wake-up and one repaint of the list instead of one each.
// The user-interface thread takes the same lock to change the receiver or to close the target,
// so no message reaches a receiver being destroyed and none is queued after close().
#ifndef PELLIMOR_QT_MESSAGE_TARGET_H
#define PELLIMOR_QT_MESSAGE_TARGET_H

#include "platform/message_target.h"

#include <QEvent>
#include <cstdint>
#include <deque>
#include <mutex>

class QObject;

namespace pellimor {

// One posted engine message, stamped with its slot's generation at posting.
class NotifyEvent : public QEvent {
public:
    NotifyEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t generation);
    static QEvent::Type eventType();

    const uint32_t msg;
    const uintptr_t wParam;
    const intptr_t lParam;
    const uint32_t generation;
};

class QtMessageTarget final : public platform::MessageTarget {
public:
    // Any thread. Queues the message at the receiver; false (dropped) without one or after close().
    bool post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    // User-interface thread. The object that gets the events from now on; null drops them.
    void setReceiver(QObject* receiver);
    // User-interface thread. Drops the receiver when it is still `receiver` (before it is destroyed).
    void forgetReceiver(QObject* receiver);
    // User-interface thread. Drops every later post for good (shutdown).
    void close();
    // User-interface thread. Sends every queued message to the receiver now, in order; a message
    // handled in a nested event loop (a warning box) may deliver the rest of the queue itself.
    void deliverPending();

    // How long the first message of a batch waits for the others, in milliseconds.
    static constexpr int kBatchMs = 50;

private:
    struct Pending {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t lParam;
        uint32_t generation;
    };

    std::mutex m_lock;
    QObject* m_receiver = nullptr;
    QObject* m_pump = nullptr; // the user-interface thread's timer owner, never destroyed
    std::deque<Pending> m_pending;
    bool m_wakePosted = false;
    bool m_closed = false;
};

// The process's target, handed to every module's SetNotify. Closes itself when the application quits.
QtMessageTarget& notifyTarget();

} // namespace pellimor

#endif
