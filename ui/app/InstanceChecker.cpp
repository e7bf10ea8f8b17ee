/*
 * Keeps one instance per user with a lock file and a local socket in one folder. A start calls
 * LockStartup, then FindRunningInstance. A later instance passes its argument with
 * HandOverToRunningInstance, while the first instance calls PublishWindow, which listens before it
 * drops the lock, so a start that waits for the lock always connects. The hand-over message is a
 * QDataStream bool and string, answered with "ok" once the callback has returned. The destructor
 * drops the lock and closes the server.
 */
#include "ui/app/InstanceChecker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>

#include "config/ProductInfo.h"

namespace {

// The user's runtime folder, or a private folder of ours in /tmp when there is none.
QString DefaultFolder() {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QString::fromLocal8Bit(runtime);
    }
    // mkdir fails without harm when the folder already exists; FolderIsPrivate checks its owner
    // and mode before any socket is published.
    QString folder = QString("/tmp/orvane-%1").arg(::getuid());
    ::mkdir(folder.toLocal8Bit().constData(), 0700);
    return folder;
}

// Only a folder of this user that nobody else can enter may hold the socket.
bool FolderIsPrivate(const QString& folder) {
    struct stat st {};
    // (st_mode & 077) == 0 means no permission bits are set for group or others.
    return ::stat(folder.toLocal8Bit().constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

constexpr int kHandOverWaitMs = 120000;  // the running instance may be asking the user first

}  // namespace

CInstanceChecker::CInstanceChecker(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

CInstanceChecker::~CInstanceChecker() {
    ReleaseStartup();
    m_server.close();
}

QString CInstanceChecker::MappingName() const {
    return QString("CInstanceChecker_MMF_%1").arg(kProductName);
}

QString CInstanceChecker::SocketPath() const {
    return m_folder + "/" + MappingName();
}

void CInstanceChecker::LockStartup() {
    if (m_lockFd >= 0) return;
    QByteArray path = (m_folder + "/" + MappingName() + ".lock").toLocal8Bit();
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // When the file cannot be opened, start-up goes on without the lock.
    if (m_lockFd < 0) return;
    // An flock interrupted by a signal is retried; any other error ends the loop without the lock.
    while (::flock(m_lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void CInstanceChecker::ReleaseStartup() {
    if (m_lockFd < 0) return;
    ::flock(m_lockFd, LOCK_UN);
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool CInstanceChecker::FindRunningInstance() const {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    return socket.waitForConnected(2000);
}

bool CInstanceChecker::PublishWindow(std::function<void(std::optional<QString>)> onHandOver) {
    if (FindRunningInstance() || !FolderIsPrivate(m_folder)) return false;
    // A socket file left by an instance that ended without closing it.
    QLocalServer::removeServer(SocketPath());
    if (!m_server.listen(SocketPath())) return false;
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, onHandOver] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onHandOver] {
                QDataStream in(socket);
                // The transaction rolls back a partial read, so the next readyRead reads again
                // from the start.
                in.startTransaction();
                bool hasArgument = false;
                QString argument;
                in >> hasArgument >> argument;
                if (!in.commitTransaction()) return;  // the rest is still on its way
                onHandOver(hasArgument ? std::optional<QString>(argument) : std::nullopt);
                // The reply is sent only after onHandOver, so the later instance's wait covers the
                // handling.
                socket->write("ok");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    // The lock is released only once the server listens, so a start waiting in LockStartup then
    // finds this instance.
    ReleaseStartup();
    return true;
}

bool CInstanceChecker::HandOverToRunningInstance(const std::optional<QString>& argument) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    bool handed = false;
    if (socket.waitForConnected(2000)) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << argument.has_value() << argument.value_or(QString());
        socket.write(message);
        // True only when the whole reply is exactly "ok" within kHandOverWaitMs.
        handed = socket.waitForBytesWritten(2000) && socket.waitForReadyRead(kHandOverWaitMs) &&
                 socket.readAll() == "ok";
    }
    ReleaseStartup();
    return handed;
}
