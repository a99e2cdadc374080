// single_instance.cpp - flock on a lock file decides "am I first?"; a QLocalServer carries the
// later start's raise request.
#include "console/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pellimor {

namespace {

// Each wait in requestRaise() (connect, write, disconnect) is bounded separately by this value.
constexpr int kRaiseWaitMs = 2000;
constexpr const char kRaiseLine[] = "raise\n";
// This is the longest request read. A peer that sends 64 bytes without a newline is read at that
// point and then dropped.
constexpr qint64 kMaxRequest = 64;

// Folder and file stem of the lock and the server.
QString pathStem(const QString& name) {
    // If XDG_RUNTIME_DIR is set and is a directory, it is used. Otherwise, for name "Pellimor" and
    // user id 1000, the stem is "/tmp/Pellimor-1000".
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QFile::decodeName(runtime)).isDir())
        return QFile::decodeName(runtime) + QLatin1Char('/') + name;
    return QStringLiteral("/tmp/%1-%2").arg(name).arg(::getuid());
}

} // namespace

// This is a substring match on the joined line, so the text can be found anywhere, even spanning
// two arguments.
bool bypassesSingleInstance(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' ')).contains(QLatin1String(kBypassText));
}

QString programBaseName() {
    // The link /proc/self/exe is resolved, and completeBaseName() drops only the last extension.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe).completeBaseName();
}

QString SingleInstance::lockPath(const QString& name) {
    return pathStem(name) + QStringLiteral(".lock");
}

QString SingleInstance::serverPath(const QString& name) {
    return pathStem(name) + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

// A second call returns true without reopening the file. The flock is retried when interrupted by
// a signal. Any other failure, such as another holder, closes the descriptor and returns false.
// O_CLOEXEC keeps started programs from inheriting the lock.
bool SingleInstance::acquire() {
    if (m_lockFd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockPath(m_name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::listen() {
    if (m_server) return m_server->isListening();
    const QString path = serverPath(m_name);
    // Removing first lets listen() succeed when a socket file from an earlier run is still there.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // readRequest waits for a whole line or 64 bytes. It is also called once right away, in
        // case data arrived before the connection to readyRead. The peer is disconnected after the
        // first line, and only an exact "raise\n" emits raiseRequested().
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            const auto readRequest = [this, peer] {
                if (!peer->canReadLine() && peer->bytesAvailable() < kMaxRequest) return;
                const QByteArray line = peer->readLine(kMaxRequest);
                peer->disconnectFromServer();
                if (line == kRaiseLine) emit raiseRequested();
            };
            connect(peer, &QLocalSocket::readyRead, this, readRequest);
            readRequest();
        }
    });
    return m_server->listen(path);
}

// This returns true only when the request was written within the wait. The disconnect wait runs
// only if the socket is not already unconnected.
bool SingleInstance::requestRaise(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(serverPath(name));
    if (!socket.waitForConnected(kRaiseWaitMs)) return false;
    socket.write(kRaiseLine);
    const bool written = socket.waitForBytesWritten(kRaiseWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kRaiseWaitMs);
    return written;
}

} // namespace pellimor
