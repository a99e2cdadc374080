// dialog_template.cpp - the one builder that turns a dialog template into placed Qt controls.
#include "console/kit/dialog_template.h"

#include "console/kit/hyperlink.h"
#include "console/kit/updown_ctrl.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace pellimor::kit {

namespace {

QWidget* makeControl(QWidget* host, const DialogItem& item) {
    const QString text = QString::fromLatin1(item.text ? item.text : "");
    switch (item.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
        auto* b = new QPushButton(text, host);
        // Enter presses the focused push button, which takes the default frame meanwhile; the
        // default button takes Enter while no other push button has the focus.
        b->setDefault(item.kind == ControlKind::DefPushButton);
        b->setAutoDefault(true);
        return b;
    }
    case ControlKind::Edit: {
        auto* e = new QLineEdit(host);
        if (item.style & kStylePassword) e->setEchoMode(QLineEdit::Password);
        if (item.style & kStyleReadOnly) e->setReadOnly(true);
        if (item.style & kStyleTopText) e->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        e->setMaxLength(32767); // the record field's width is the only bound, applied on store
        return e;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, host);
    case ControlKind::Label: {
        auto* l = new QLabel(text, host);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
        return l;
    }
    case ControlKind::GroupBox: {
        auto* g = new QGroupBox(text, host);
        g->setFocusPolicy(Qt::NoFocus);
        return g;
    }
    case ControlKind::UpDown:
        return new UpDownCtrl(host);
    case ControlKind::Tab:
        return new QTabWidget(host);
    case ControlKind::Icon: {
        auto* l = new QLabel(host);
        const int side = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
        l->setPixmap(QApplication::windowIcon().pixmap(side, side));
        return l;
    }
    case ControlKind::HyperLink: {
        auto* h = new HyperLink(host);
        h->setLink(text, text);
        return h;
    }
    }
    return new QWidget(host);
}

// Tab sizes with a given padding; everything else as the application's style draws it.
class TabPaddingStyle : public QProxyStyle {
public:
    TabPaddingStyle(int horizontal, int vertical) : m_horizontal(horizontal), m_vertical(vertical) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 2 * m_horizontal;
        if (metric == PM_TabBarTabVSpace) return 2 * m_vertical;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_horizontal;
    int m_vertical;
};

bool isEdit(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) != nullptr; }

// The edit box that a label names: the first edit after it in the same row, else the
// nearest edit before it in that row.
QWidget* buddyFor(const DialogTemplate& tpl, const DialogControls& c, size_t row) {
    const DialogItem& label = tpl.items[row];
    const auto sameRow = [&](const DialogItem& other) { return std::abs(other.y - label.y) <= 4; };
    for (size_t i = row + 1; i < tpl.count; ++i)
        if (isEdit(c.row(i)) && sameRow(tpl.items[i]) && tpl.items[i].x > label.x) return c.row(i);
    for (size_t i = row; i-- > 0;)
        if (isEdit(c.row(i)) && sameRow(tpl.items[i])) return c.row(i);
    return nullptr;
}

// A one-line label whose text is wider than its place grows to its text, up to the next
// control on its right (or the host's edge), so that a font a little wider than the
// template's still shows the whole text.
void widenLabel(const DialogControls& c, size_t row, const QWidget* host) {
    auto* label = qobject_cast<QLabel*>(c.row(row));
    const QFontMetrics fm(label->font());
    const QRect place = label->geometry();
    if (place.height() >= 2 * fm.height()) return;
    const int needed = fm.horizontalAdvance(label->text());
    if (needed <= place.width()) return;
    int limit = host->width();
    for (size_t i = 0; i < c.rowCount(); ++i) {
        const QRect other = c.row(i)->geometry();
        if (i == row || qobject_cast<QGroupBox*>(c.row(i))) continue;
        if (other.left() >= place.right() && other.top() < place.bottom() && other.bottom() > place.top())
            limit = std::min(limit, other.left() - 1);
    }
    label->resize(std::max(place.width(), std::min(needed, limit - place.left())), place.height());
}

} // namespace

void setTabPadding(QTabWidget* tabs, int horizontal, int vertical) {
    if (!tabs) return;
    auto* style = new TabPaddingStyle(horizontal, vertical);
    style->setParent(tabs->tabBar());
    tabs->tabBar()->setStyle(style);
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = fm.height();
}

QFont templateFont(const DialogTemplate& tpl) {
    QFont font(QString::fromLatin1(tpl.fontFace ? tpl.fontFace : "Arial"));
    font.setPointSize(tpl.pointSize > 0 ? tpl.pointSize : 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogControls buildDialog(QWidget* host, const DialogTemplate& tpl) {
    const QFont font = templateFont(tpl);
    host->setFont(font);
    const DialogUnits du(font);
    DialogControls controls;
    controls.m_rows.reserve(tpl.count);
    QWidget* previous = nullptr;
    for (size_t i = 0; i < tpl.count; ++i) {
        const DialogItem& item = tpl.items[i];
        QWidget* w = makeControl(host, item);
        w->setObjectName(item.id == kStaticId ? QStringLiteral("static%1").arg(i) : QStringLiteral("id%1").arg(item.id));
        w->setGeometry(du.toPixelsX(item.x), du.toPixelsY(item.y), du.toPixelsX(item.cx), du.toPixelsY(item.cy));
        if (item.style & kStyleDisabled) w->setEnabled(false);
        if (item.style & kStyleNoTabStop) w->setFocusPolicy(Qt::ClickFocus);
        if (w->focusPolicy() & Qt::TabFocus) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
        if (item.kind == ControlKind::GroupBox) w->lower();
        controls.m_rows.push_back(w);
        if (item.id != kStaticId) controls.m_byId.insert(item.id, w);
    }
    for (size_t i = 0; i < tpl.count; ++i)
        if (tpl.items[i].kind == ControlKind::Label)
            if (QWidget* buddy = buddyFor(tpl, controls, i)) static_cast<QLabel*>(controls.row(i))->setBuddy(buddy);
    host->setFixedSize(du.toPixels(tpl.cx, tpl.cy));
    for (size_t i = 0; i < tpl.count; ++i)
        if (tpl.items[i].kind == ControlKind::Label) widenLabel(controls, i, host);
    if (tpl.caption) {
        // A pop-up with caption, system menu and modal frame: a close box, no minimise or maximise.
        host->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint);
        host->setWindowTitle(QString::fromLatin1(tpl.caption));
    }
    return controls;
}

} // namespace pellimor::kit
