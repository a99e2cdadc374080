// tray_icon.h - the program's icon in the desktop's notification area, behind a small interface.
#ifndef PELLIMOR_KIT_TRAY_ICON_H
#define PELLIMOR_KIT_TRAY_ICON_H

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QSystemTrayIcon;

namespace pellimor::kit {

enum class TrayMouse { LeftClick, DoubleClick, RightClick, Other };

constexpr int kTrayTipLength = 63; // longest tip the icon keeps

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Adds the icon with tip (cut to kTrayTipLength characters); false, and no icon, when the
    // desktop has no notification area.
    virtual bool create(const QString& tip, const QIcon& icon) = 0;
    // Whether the icon stands in a notification area now.
    virtual bool isShown() const = 0;
    // The tip as the icon holds it.
    virtual QString tip() const = 0;

signals:
    // The mouse on the icon.
    void activated(pellimor::kit::TrayMouse what);
};

// The icon over QSystemTrayIcon; removed when destroyed.
class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;
    bool create(const QString& tip, const QIcon& icon) override;
    bool isShown() const override;
    QString tip() const override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// A stand-in for tests: a notification area that exists or not, and a mouse that tests move.
class FakeTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit FakeTrayIcon(bool areaExists, QObject* parent = nullptr)
        : TrayIcon(parent), m_areaExists(areaExists) {}
    bool create(const QString& tip, const QIcon& icon) override;
    bool isShown() const override { return m_shown; }
    QString tip() const override { return m_tip; }
    void mouse(TrayMouse what) { emit activated(what); }

private:
    bool m_areaExists;
    bool m_shown = false;
    QString m_tip;
};

} // namespace pellimor::kit

#endif
