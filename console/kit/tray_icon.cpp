// tray_icon.cpp - the notification-area icon over QSystemTrayIcon, and its test stand-in.
#include "console/kit/tray_icon.h"

#include <QSystemTrayIcon>

namespace pellimor::kit {

namespace {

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

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::create(const QString& tip, const QIcon& icon) {
    if (m_icon || !QSystemTrayIcon::isSystemTrayAvailable()) return m_icon != nullptr;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip.left(kTrayTipLength));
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

bool FakeTrayIcon::create(const QString& tip, const QIcon&) {
    if (!m_areaExists) return false;
    m_tip = tip.left(kTrayTipLength);
    m_shown = true;
    return true;
}

} // namespace pellimor::kit
