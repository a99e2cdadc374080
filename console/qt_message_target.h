// qt_message_target.h - the engine's window handle in the console: posts land in the Qt event loop.
//
// DESIGN
// One target for the whole process, never destroyed: given-up workers may post after every
// window is gone. post() runs on worker threads; it only queues a NotifyEvent at the receiver
// (QCoreApplication::postEvent) under a short lock that the user-interface thread also takes to
// change the receiver or to close the target, so no post reaches a receiver being destroyed
// and none is made after close().
#ifndef PELLIMOR_QT_MESSAGE_TARGET_H
#define PELLIMOR_QT_MESSAGE_TARGET_H

#include "platform/message_target.h"

#include <QEvent>
#include <cstdint>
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

private:
    std::mutex m_lock;
    QObject* m_receiver = nullptr;
    bool m_closed = false;
};

// The process's target, handed to every module's SetNotify. Closes itself when the application quits.
QtMessageTarget& notifyTarget();

} // namespace pellimor

#endif
