// tray_icon.cpp - the notification-area icon over QSystemTrayIcon, and its test stand-in.
#include "console/kit/tray_icon.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace pellimor::kit {

namespace {

// Qt's Trigger, DoubleClick and Context reasons map to left, double and right clicks; any other
// reason becomes Other.
TrayMouse fromReason(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayMouse::LeftClick;
    case QSystemTrayIcon::DoubleClick:
        return TrayMouse::DoubleClick;
    case QSystemTrayIcon::Context:
        return TrayMouse::RightClick;
    default:
        return TrayMouse::Other;
    }
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

// The tip, cut to kTrayTipLength (a 100-character tip keeps its first 63), and the icon are kept
// so later retries add the same ones. On failure one retry timer, created on the first failure and
// reused after that, calls ensureShown every kTrayRetryMs.
bool TrayIcon::create(const QString& tip, const QIcon& icon) {
    m_tip = tip.left(kTrayTipLength);
    m_icon = icon;
    if (addIcon(m_tip, m_icon)) return true;
    if (!m_retry) {
        m_retry = new QTimer(this);
        connect(m_retry, &QTimer::timeout, this, &TrayIcon::ensureShown);
    }
    m_retry->start(kTrayRetryMs);
    return false;
}

// With no running timer nothing is pending, so this only reports isShown. Otherwise it tries
// addIcon again and stops the timer once the icon stands, which ends the retries.
bool TrayIcon::ensureShown() {
    if (!m_retry || !m_retry->isActive()) return isShown();
    if (!addIcon(m_tip, m_icon)) return false;
    m_retry->stop();
    return true;
}

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() = default;

// Once added, QSystemTrayIcon itself follows a notification area that is replaced.
bool SystemTrayIcon::addIcon(const QString& tip, const QIcon& icon) {
    // At most one QSystemTrayIcon is made. An existing icon answers true without a second one, and
    // no notification area answers false.
    if (m_icon || !QSystemTrayIcon::isSystemTrayAvailable()) return m_icon != nullptr;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { emit activated(fromReason(reason)); });
    m_icon->show();
    return true;
}

bool SystemTrayIcon::isShown() const {
    return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString SystemTrayIcon::tip() const {
    return m_icon ? m_icon->toolTip() : QString();
}

// The fake stands only while its area exists, so a test can call setAreaExists(true) and then let
// the retry or ensureShown add it.
bool FakeTrayIcon::addIcon(const QString& tip, const QIcon&) {
    if (!m_areaExists) return false;
    m_tip = tip;
    m_shown = true;
    return true;
}

} // namespace pellimor::kit
