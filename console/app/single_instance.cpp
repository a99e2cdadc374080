// single_instance.cpp - flock on a lock file in a private folder decides "am I first?"; a
// QLocalServer in the same folder carries the later start's raise request.
#include "console/app/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellimor {

namespace {

// Each of requestRaise's three waits (connect, write, disconnect) is bounded by this, so a later
// start that gets no answer gives up after at most about 6000 ms in all.
constexpr int kRaiseWaitMs = 2000;
constexpr const char kRaiseLine[] = "raise\n";
// Caps what the server takes from one peer: a peer that sends this many bytes without a newline is
// read once and disconnected, and its text cannot match kRaiseLine.
constexpr qint64 kMaxRequest = 64;

// Why st is not a private folder of the user's; empty when it is one.
QString folderFault(const struct stat& st) {
    // The first failing test names the fault. For example, a folder of the user's with mode 0755
    // passes the first two tests and is reported as "mode 0755", printed in octal and padded to
    // four digits.
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("is not a folder");
    if (st.st_uid != ::geteuid()) return QStringLiteral("belongs to another user (uid %1)").arg(st.st_uid);
    // Only the permission bits are compared, and the test is exact: 0750 and 0600 both fail.
    // Set-id and sticky bits show in the message but do not count.
    if ((st.st_mode & 0777) != 0700)
        return QStringLiteral("is open to other users (mode %1, 0700 needed)")
            .arg(st.st_mode & 07777, 4, 8, QChar('0'));
    return {};
}

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// This is a substring test on the joined text, so any entry that holds the text anywhere counts,
// for example "xa='b".
bool bypassesSingleInstance(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' ')).contains(QLatin1String(kBypassText));
}

// The /proc link is resolved to the executable's real file, so a start through a symbolic link
// takes the target's name. completeBaseName drops only the last extension: "a.b.c" gives "a.b". If
// the link cannot be read, the name is empty.
QString programBaseName() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe).completeBaseName();
}

QString SingleInstance::folder(const QString& name) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // lstat does not follow a link, so a link at $XDG_RUNTIME_DIR fails the folder test and the
    // temporary-folder path is used instead.
    if (!runtime.isEmpty() && ::lstat(runtime.constData(), &st) == 0 && folderFault(st).isEmpty())
        return QFile::decodeName(runtime);
    QByteArray base = qgetenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp. For name "Pellimor" and uid 1000,
    // that gives "/tmp/Pellimor-1000". This path is not checked here; acquire() checks it.
    if (!base.startsWith('/')) base = "/tmp";
    return QFile::decodeName(base) + QStringLiteral("/%1-%2").arg(name).arg(::geteuid());
}

QString SingleInstance::lockPath(const QString& name) {
    return folder(name) + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SingleInstance::serverPath(const QString& name) {
    return folder(name) + QLatin1Char('/') + name + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

// A second call after Taken returns Taken without touching the file again. Held means a busy lock;
// Refused means the paths failed the checks below.
SingleInstance::Lock SingleInstance::acquire() {
    if (m_lockFd >= 0) return Lock::Taken;
    const auto refuse = [this](const QString& path, const QString& reason) {
        m_error = path + QLatin1Char(' ') + reason;
        return Lock::Refused;
    };
    // The folder is opened without following a link and checked through that descriptor, and the
    // lock is opened inside it, so that nothing can be swapped in between.
    const QString folderPath = folder(m_name);
    const QByteArray dir = QFile::encodeName(folderPath);
    // An existing path (EEXIST) is accepted here, because the checks on the opened descriptor
    // below decide whether it may be used.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(folderPath, QStringLiteral("cannot be made: ") + errnoText(errno));
    // O_NOFOLLOW makes a link fail with ELOOP, and O_DIRECTORY makes a non-folder fail with
    // ENOTDIR; both are reported as "is not a folder".
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return refuse(folderPath, errno == ELOOP || errno == ENOTDIR
                                      ? QStringLiteral("is not a folder")
                                      : QStringLiteral("cannot be opened: ") + errnoText(errno));
    struct stat st {};
    const QString dirFault = ::fstat(dirFd, &st) != 0 ? errnoText(errno) : folderFault(st);
    if (!dirFault.isEmpty()) {
        ::close(dirFd);
        return refuse(folderPath, dirFault);
    }
    const QString fileName = m_name + QStringLiteral(".lock");
    const QString path = folderPath + QLatin1Char('/') + fileName;
    // openat resolves the name inside the folder already checked. A missing file is created with
    // mode 0600, and a link at the lock name fails with ELOOP.
    const int fd = ::openat(dirFd, QFile::encodeName(fileName).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // errno is kept before close(dirFd), which may overwrite it.
    const int openErr = errno;
    ::close(dirFd);
    if (fd < 0)
        return refuse(path, openErr == ELOOP    ? QStringLiteral("is a symbolic link")
                            : openErr == EISDIR ? QStringLiteral("is a folder")
                                                : QStringLiteral("cannot be opened: ") + errnoText(openErr));
    QString fileFault;
    // An existing file may be a fifo or another user's file, so it is checked through the
    // descriptor. Its mode is not checked.
    if (::fstat(fd, &st) != 0)
        fileFault = errnoText(errno);
    else if (!S_ISREG(st.st_mode))
        fileFault = QStringLiteral("is not a regular file");
    else if (st.st_uid != ::geteuid())
        fileFault = QStringLiteral("belongs to another user (uid %1)").arg(st.st_uid);
    if (!fileFault.isEmpty()) {
        ::close(fd);
        return refuse(path, fileFault);
    }
    int rc;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. Only an interrupted
    // call is retried; any other failure ends as Held.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return Lock::Held;
    }
    // The descriptor stays open, and with it the lock. O_CLOEXEC keeps it from passing to started
    // programs.
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleInstance::listen() {
    // A second call makes no new server; it reports whether the first one listens.
    if (m_server) return m_server->isListening();
    const QString path = serverPath(m_name);
    // The caller holds the lock, so no running instance owns a socket of this name. A leftover
    // file from an earlier run is removed so that listen() can bind.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            const auto readRequest = [this, peer] {
                // This runs at once and on every readyRead. It waits for a full line or
                // kMaxRequest bytes, then reads one line and drops the peer. Each connection thus
                // carries one request, and only the exact text "raise\n" emits the signal.
                if (!peer->canReadLine() && peer->bytesAvailable() < kMaxRequest) return;
                const QByteArray line = peer->readLine(kMaxRequest);
                peer->disconnectFromServer();
                if (line == kRaiseLine) emit raiseRequested();
            };
            connect(peer, &QLocalSocket::readyRead, this, readRequest);
            // Data may have arrived before readyRead was connected, so the first check runs now.
            readRequest();
        }
    });
    return m_server->listen(path);
}

bool SingleInstance::requestRaise(const QString& name) {
    // Blocking calls on a local socket need no event loop, so this works before the application's
    // loop runs.
    QLocalSocket socket;
    socket.connectToServer(serverPath(name));
    if (!socket.waitForConnected(kRaiseWaitMs)) return false;
    socket.write(kRaiseLine);
    const bool written = socket.waitForBytesWritten(kRaiseWaitMs);
    socket.disconnectFromServer();
    // Waiting for the disconnect lets the written bytes leave before the socket is destroyed at
    // return.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kRaiseWaitMs);
    return written;
}

} // namespace pellimor
