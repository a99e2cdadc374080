// updown_ctrl.cpp - spin arrows over a buddy edit box.
#include "console/kit/updown_ctrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace pellimor::kit {

namespace {

// The buddy's text as an unsigned decimal number, blanks around it allowed.
bool parseNumber(const QString& text, int* out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < 0 || t.startsWith('+')) return false;
    *out = v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
    return true;
}

} // namespace

UpDownCtrl::UpDownCtrl(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(6, 6));
    }
    m_up->setObjectName("up");
    m_down->setObjectName("down");
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDownCtrl::setRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
}

void UpDownCtrl::setPos(int pos) {
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (m_buddy) m_buddy->setText(QString::number(m_pos));
}

void UpDownCtrl::setBuddy(QLineEdit* buddy) {
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy) m_buddy->installEventFilter(this);
}

void UpDownCtrl::stepBy(int delta) {
    int current = m_pos;
    if (m_buddy) parseNumber(m_buddy->text(), &current);
    const int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
    const long long next = std::clamp<long long>(static_cast<long long>(current) + delta, lo, hi);
    m_pos = static_cast<int>(next);
    if (m_buddy && m_buddy->isEnabled()) m_buddy->setText(QString::number(m_pos));
}

bool UpDownCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownCtrl::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace pellimor::kit
