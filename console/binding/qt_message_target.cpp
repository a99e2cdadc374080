// qt_message_target.cpp - posting engine messages into the Qt event loop.
#include "console/binding/qt_message_target.h"

#include "console/binding/notify_slots.h"

#include <QCoreApplication>
#include <QTimer>

namespace pellimor {

namespace {

// Lives on the user-interface thread: a wake-up from a worker starts the batch timer, whose
// end delivers the queue.
class DeliveryPump final : public QObject {
public:
    DeliveryPump() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        m_timer.setInterval(QtMessageTarget::kBatchMs);
        connect(&m_timer, &QTimer::timeout, this, [] { notifyTarget().deliverPending(); });
    }
    static QEvent::Type wakeType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // A delivery is due in kBatchMs, unless one is due already.
    void arm() {
        if (!m_timer.isActive()) m_timer.start();
    }
    void disarm() { m_timer.stop(); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != wakeType()) return QObject::event(e);
        arm();
        return true;
    }

private:
    QTimer m_timer;
};

} // namespace

NotifyEvent::NotifyEvent(uint32_t m, uintptr_t w, intptr_t l, uint32_t g, uint64_t b)
    : QEvent(eventType()), msg(m), wParam(w), lParam(l), generation(g), batch(b) {}

QEvent::Type NotifyEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool QtMessageTarget::post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed || !m_receiver) return false;
    const uint32_t generation = notePosted(kindOfNotifyMessage(msg), lParam, wParam);
    m_pending.push_back({msg, wParam, lParam, generation, m_posted++});
    if (!m_wakePosted) {
        m_wakePosted = true;
        QCoreApplication::postEvent(m_pump, new QEvent(DeliveryPump::wakeType()));
    }
    return true;
}

void QtMessageTarget::deliverPending() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_wakePosted = false; // what is queued from now on wakes the thread again
    }
    auto* pump = static_cast<DeliveryPump*>(m_pump);
    for (;;) {
        Pending next{};
        QObject* receiver = nullptr;
        bool more = false;
        uint64_t batch = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_closed || !m_receiver) m_pending.clear();
            if (m_pending.empty()) {
                // Nothing is left for a delivery that is due: the next post wakes the thread again.
                m_wakePosted = false;
                if (pump) pump->disarm();
                return;
            }
            next = m_pending.front();
            m_pending.pop_front();
            if (next.sequence >= m_batchEnd) { // a new batch: what is queued now
                ++m_batch;
                m_batchEnd = m_posted;
            }
            more = !m_pending.empty();
            batch = m_batch;
            receiver = m_receiver;
        }
        // The handler may run a nested event loop (a warning box): the rest is then delivered there.
        if (more && pump) pump->arm();
        NotifyEvent event(next.msg, next.wParam, next.lParam, next.generation, batch);
        QCoreApplication::sendEvent(receiver, &event);
    }
}

void QtMessageTarget::setReceiver(QObject* receiver) {
    static bool closesAtQuit = false;
    if (!closesAtQuit && QCoreApplication::instance()) {
        closesAtQuit = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { notifyTarget().close(); });
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_pump) m_pump = new DeliveryPump; // never destroyed, like the target
    m_receiver = receiver;
}

void QtMessageTarget::forgetReceiver(QObject* receiver) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_receiver == receiver) m_receiver = nullptr;
}

void QtMessageTarget::close() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
    m_pending.clear();
}

QtMessageTarget& notifyTarget() {
    static QtMessageTarget* target = new QtMessageTarget; // never destroyed
    return *target;
}

} // namespace pellimor
