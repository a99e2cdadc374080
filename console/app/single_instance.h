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
    enum class Lock {
        Taken,   // this object holds the lock
        Held,    // another instance holds it
        Refused, // no safe lock could be had; error() names the path and the reason
    };
    Q_ENUM(Lock)

    // name: the program's base name, which names the lock file and the server in folder(name).
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override; // releases the lock and stops listening

    // Takes the lock without waiting; once Taken it is held until this object goes or the process
    // ends, and is not inherited by started programs. Refused when the folder is not the user's
    // own 0700 folder, or the lock path is not a regular file of the user's (a link, a folder,
    // another user's file) or cannot be opened.
    Lock acquire();
    QString error() const { return m_error; }

    // As the lock's holder: removes a stale server of the same name and listens for raise
    // requests, each emitted as raiseRequested(). False when it cannot listen.
    bool listen();

    // Asks the instance that listens under name to raise its window; false when none answered
    // within a bounded wait.
    static bool requestRaise(const QString& name);

    // The folder of the lock and the server: $XDG_RUNTIME_DIR when it is a folder of the user's own
    // with mode 0700 (a link there is not followed), else <name>-<uid> in the temporary folder
    // ($TMPDIR, else /tmp), which acquire() makes with mode 0700 when it is missing.
    static QString folder(const QString& name);
    static QString lockPath(const QString& name);   // folder/<name>.lock
    static QString serverPath(const QString& name); // folder/<name>.socket

signals:
    void raiseRequested();

private:
    QString m_name;
    QString m_error;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace pellimor

#endif
