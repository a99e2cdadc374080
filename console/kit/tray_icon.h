// tray_icon.h - the program's icon in the desktop's notification area, behind a small interface.
#ifndef PELLIMOR_KIT_TRAY_ICON_H
#define PELLIMOR_KIT_TRAY_ICON_H

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QSystemTrayIcon;
class QTimer;

namespace pellimor::kit {

enum class TrayMouse { LeftClick, DoubleClick, RightClick, Other };

constexpr int kTrayTipLength = 63; // longest tip the icon keeps
constexpr int kTrayRetryMs = 1000;  // how often a missing notification area is looked for

// The icon, added when the desktop has a notification area. One that appears later (a panel
// started after the program) gets the icon too: it is looked for every kTrayRetryMs and at each
// ensureShown() until the icon stands.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;
    // Adds the icon with tip (cut to kTrayTipLength characters) now, or once a notification area
    // appears. True when the icon stands now.
    bool create(const QString& tip, const QIcon& icon);
    // Adds the created icon now if it is still missing and a notification area exists; whether
    // the icon stands.
    bool ensureShown();
    // Whether the icon stands in a notification area now.
    virtual bool isShown() const = 0;
    // The tip as the icon holds it.
    virtual QString tip() const = 0;

signals:
    // The mouse on the icon.
    void activated(pellimor::kit::TrayMouse what);

protected:
    // Adds the icon; false, and no icon, when the desktop has no notification area.
    virtual bool addIcon(const QString& tip, const QIcon& icon) = 0;

private:
    QString m_tip;
    QIcon m_icon;
    QTimer* m_retry = nullptr;
};

// The icon over QSystemTrayIcon; removed when destroyed.
class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;
    bool isShown() const override;
    QString tip() const override;

protected:
    bool addIcon(const QString& tip, const QIcon& icon) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// A stand-in for tests: a notification area that exists or not (and may appear later), and a
// mouse that tests move.
class FakeTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit FakeTrayIcon(bool areaExists, QObject* parent = nullptr)
        : TrayIcon(parent), m_areaExists(areaExists) {}
    bool isShown() const override { return m_shown; }
    QString tip() const override { return m_tip; }
    void mouse(TrayMouse what) { emit activated(what); }
    void setAreaExists(bool exists) { m_areaExists = exists; }

protected:
    bool addIcon(const QString& tip, const QIcon& icon) override;

private:
    bool m_areaExists;
    bool m_shown = false;
    QString m_tip;
};

} // namespace pellimor::kit

#endif
