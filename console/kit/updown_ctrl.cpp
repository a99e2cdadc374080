// updown_ctrl.cpp - spin arrows over a buddy edit box.
#include "console/kit/updown_ctrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

namespace pellimor::kit {

// Blanks and tabs are trimmed at both ends, and the value is built in 64 bits so the check after
// each digit catches overflow before it wraps. " 42\t" gives 42, and "4294967296" fails at its
// last digit. A text of only blanks trims to nothing and gives nullopt.
std::optional<uint32_t> parseUnsignedText(const QString& text) {
    const auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b == e) return std::nullopt;
    uint64_t value = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Both arrows auto-repeat while held and never take focus, so keyboard focus stays in the buddy.
// Each click steps by one.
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
    // The range may be given reversed, so the bounds are ordered before clamping: setRange(10, 0)
    // then setPos(50) gives 10.
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (m_buddy) m_buddy->setText(QString::number(m_pos));
}

// The key filter moves with the buddy, so a replaced edit box no longer sends its arrow keys here.
void UpDownCtrl::setBuddy(QLineEdit* buddy) {
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy) m_buddy->installEventFilter(this);
}

// The step starts from the number typed in the buddy, or from m_pos when the buddy holds none.
// Summing in long long lets a typed value above INT_MAX clamp instead of overflowing: with a range
// of 1 to 99, a typed 4000000000 plus 1 gives 99. A disabled buddy keeps its text while m_pos
// still moves.
void UpDownCtrl::stepBy(int delta) {
    long long current = m_pos;
    if (m_buddy)
        if (const std::optional<uint32_t> typed = parseUnsignedText(m_buddy->text())) current = *typed;
    const int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
    const long long next = std::clamp<long long>(current + delta, lo, hi);
    m_pos = static_cast<int>(next);
    if (m_buddy && m_buddy->isEnabled()) m_buddy->setText(QString::number(m_pos));
}

bool UpDownCtrl::eventFilter(QObject* watched, QEvent* event) {
    // In an enabled control the up and down keys are consumed, so the edit box never moves its
    // cursor on them.
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The arrows split the height in two; with an odd height the extra pixel goes to the down arrow.
void UpDownCtrl::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace pellimor::kit
