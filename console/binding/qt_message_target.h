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
// A handler may run a nested event loop (a warning box); before each message that has others
// behind it the delivery is re-armed, so the rest reaches the receiver inside that loop,
// kBatchMs later. A batch is what was queued when its first message was taken; a delivery that
// goes on in a nested loop goes on with the same batch.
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
    NotifyEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t generation, uint64_t batch);
    static QEvent::Type eventType();

    const uint32_t msg;
    const uintptr_t wParam;
    const intptr_t lParam;
    const uint32_t generation;
    const uint64_t batch; // the number of the delivered batch it belongs to, from 1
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
    // User-interface thread. Sends every queued message to the receiver now, in order; while a
    // message is handled in a nested event loop (a warning box), the rest of the queue is
    // delivered inside that loop.
    void deliverPending();

    // How long the first message of a batch waits for the others, in milliseconds.
    static constexpr int kBatchMs = 50;

private:
    struct Pending {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t lParam;
        uint32_t generation;
        uint64_t sequence; // of the posts taken
    };

    std::mutex m_lock;
    QObject* m_receiver = nullptr;
    QObject* m_pump = nullptr; // the user-interface thread's timer owner, never destroyed
    std::deque<Pending> m_pending;
    bool m_wakePosted = false;
    bool m_closed = false;
    uint64_t m_posted = 0;   // posts taken so far
    uint64_t m_batch = 0;    // the batch being delivered
    uint64_t m_batchEnd = 0; // the sequence of the first post after it
};

// The process's target, handed to every module's SetNotify. Closes itself when the application quits.
QtMessageTarget& notifyTarget();

} // namespace pellimor

#endif
