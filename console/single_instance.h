// single_instance.h - one running instance per user: a lock file held with flock, and a local
// server through which a later start asks the running one to raise its window.
#ifndef PELLIMOR_SINGLE_INSTANCE_H
#define PELLIMOR_SINGLE_INSTANCE_H

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace pellimor {

// The text on a command line that lets a start run beside a running instance.
constexpr const char* kBypassText = "a='";

// Whether the command line (program and arguments, joined by blanks) holds kBypassText.
bool bypassesSingleInstance(const QStringList& arguments);

// The running program's file name without its extension ("Pellimor").
QString programBaseName();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the program's base name. The lock file and the server live in $XDG_RUNTIME_DIR, else
    // in /tmp with the user id added to the name.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override; // releases the lock and stops listening

    // Takes the lock without waiting. True when no other instance holds it; the lock is then held
    // until this object goes or the process ends, and is not inherited by started programs.
    // A lock file that cannot be opened at all counts as free.
    bool acquire();

    // As the lock's holder: removes a stale server of the same name and listens for raise
    // requests, each emitted as raiseRequested(). False when it cannot listen.
    bool listen();

    // Asks the instance that listens under name to raise its window; false when none answered
    // within a bounded wait.
    static bool requestRaise(const QString& name);

    static QString lockPath(const QString& name);
    static QString serverPath(const QString& name);

signals:
    void raiseRequested();

private:
    QString m_name;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace pellimor

#endif
