// qt_message_target.cpp - posting engine messages into the Qt event loop.
#include "console/qt_message_target.h"

#include "console/notify_slots.h"

#include <QCoreApplication>

namespace pellimor {

NotifyEvent::NotifyEvent(uint32_t m, uintptr_t w, intptr_t l, uint32_t g)
    : QEvent(eventType()), msg(m), wParam(w), lParam(l), generation(g) {}

// The function-local static makes registerEventType() run once, so every NotifyEvent shares a
// single type.
QEvent::Type NotifyEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Under the lock, nothing is posted after close() or while there is no receiver, and false is
// returned. The generation is taken at posting time and travels with the event.
bool QtMessageTarget::post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed || !m_receiver) return false;
    const uint32_t generation = notePosted(kindOfNotifyMessage(msg), lParam, wParam);
    QCoreApplication::postEvent(m_receiver, new NotifyEvent(msg, wParam, lParam, generation));
    return true;
}

// The aboutToQuit connection is made only once, on the first call that finds an application
// instance. Later calls just replace the receiver.
void QtMessageTarget::setReceiver(QObject* receiver) {
    static bool closesAtQuit = false;
    if (!closesAtQuit && QCoreApplication::instance()) {
        closesAtQuit = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { notifyTarget().close(); });
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_receiver = receiver;
}

void QtMessageTarget::forgetReceiver(QObject* receiver) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_receiver == receiver) m_receiver = nullptr;
}

void QtMessageTarget::close() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
}

QtMessageTarget& notifyTarget() {
    // The target is never deleted, so it stays valid for posts that arrive during shutdown.
    static QtMessageTarget* target = new QtMessageTarget; // never destroyed
    return *target;
}

} // namespace pellimor
