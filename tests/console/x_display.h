// x_display.h - a private X display for tests of the real program: Xvfb on a display number of its
// own choosing with openbox as the window manager; windows are found with xdotool and closed with
// wmctrl, as a user's close box would.
#ifndef TESTS_CONSOLE_X_DISPLAY_H
#define TESTS_CONSOLE_X_DISPLAY_H

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <utility>

namespace testsupport {

class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay() {
        for (QProcess* p : {&m_wm, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(kToolMs);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The first tool that is not installed; empty when all are.
    static QString missingTool() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "wmctrl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1(tool);
        return {};
    }

    // Starts the X server and the window manager; false with error() when one does not come up.
    bool start() {
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray number;
        for (int i = 0; i < kStartPolls && !number.contains('\n'); ++i) {
            if (m_xvfb.state() == QProcess::NotRunning) break;
            m_xvfb.waitForReadyRead(kPollMs);
            number += m_xvfb.readAllStandardOutput();
        }
        if (!number.contains('\n')) return failed("Xvfb did not start: " + m_xvfb.readAllStandardError());
        m_display = ":" + QString::fromLatin1(number.trimmed());
        m_wm.setProcessEnvironment(environment());
        m_wm.start("openbox", {});
        for (int i = 0; i < kStartPolls; ++i) {
            if (run("wmctrl", {"-m"}).first == 0) return true;
            QThread::msleep(kPollMs);
        }
        return failed("openbox did not start: " + m_wm.readAllStandardError());
    }

    // DISPLAY of the server, e.g. ":3".
    const QString& display() const { return m_display; }
    const QString& error() const { return m_error; }

    // The environment with DISPLAY set to this server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        return env;
    }

    // Id of the first visible window whose name matches the pattern; empty when there is none.
    QString visibleWindow(const QString& namePattern) {
        const auto [rc, out] = run("xdotool", {"search", "--onlyvisible", "--name", namePattern});
        return rc == 0 ? QString::fromLatin1(out.split('\n').value(0).trimmed()) : QString();
    }

    // Asks the window to close, through the window manager.
    bool closeWindow(const QString& id) { return run("wmctrl", {"-i", "-c", id}).first == 0; }

private:
    static constexpr int kToolMs = 10000;
    static constexpr int kPollMs = 100;
    static constexpr int kStartPolls = 300;

    std::pair<int, QByteArray> run(const QString& tool, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        if (!p.waitForFinished(kToolMs) || p.exitStatus() != QProcess::NormalExit) return {-1, {}};
        return {p.exitCode(), p.readAllStandardOutput()};
    }

    bool failed(const QByteArray& why) {
        m_error = QString::fromLocal8Bit(why);
        return false;
    }

    QProcess m_xvfb;
    QProcess m_wm;
    QString m_display;
    QString m_error;
};

} // namespace testsupport

#endif
