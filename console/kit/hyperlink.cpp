// hyperlink.cpp - an underlined text that opens its target on a click.
#include "console/kit/hyperlink.h"

#include "platform/shell_launch.h"

#include <QMouseEvent>

namespace pellimor::kit {

// The constructor makes the label look like a link: a pointing cursor, an underlined font and a
// fixed blue text colour. Plain text format shows any markup in the text as typed.
HyperLink::HyperLink(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 238));
    setPalette(p);
}

void HyperLink::setLink(const QString& text, const QString& target) {
    setText(text);
    m_target = target;
    setToolTip(target);
}

// The target opens only on a left-button release inside the label with a target set, so a press
// dragged off the label opens nothing. The base handler runs in every case.
void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_target.isEmpty())
        platform::openDocument(m_target.toLocal8Bit().constData());
    QLabel::mouseReleaseEvent(event);
}

} // namespace pellimor::kit
