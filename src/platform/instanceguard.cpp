#include "platform/instanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line names what the other start wants; a command carries its request in Base64.
const QByteArray ShowLine = "show";
const QByteArray CommandPrefix = "command ";
// A request that never ends is not waited for without bound.
constexpr qint64 kMaxRequestBytes = 256 * 1024 * 1024;
// How long a start that finds the lock held waits for its holder to listen: the holder takes
// the lock a moment before it listens.
constexpr int kHolderListensMs = 2000;
constexpr int kRetryMs = 50;
constexpr int kConnectMs = 500;

const char *const Unguarded = "running without the one-copy check";
const char *const Direct = "the command works on the database directly";

uid_t kernelPeerUid(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return uid_t(-1);
    return cred.uid;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Empty when the path is a folder (not a link to one) of this user's that nobody else may
// enter or change; else why not.
QString notPrivate(const QString &path)
{
    struct stat st = {};
    if (lstat(encoded(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != getuid())
        return QStringLiteral("another user's (uid %1)").arg(st.st_uid);
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("open to other users (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

} // namespace

InstanceGuard::Config InstanceGuard::Config::system()
{
    Config config;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        config.runtimeFolders << runtime;
    // Where the session keeps it, for a cron job or su without the variable.
    config.runtimeFolders << QStringLiteral("/run/user/%1").arg(getuid());
    config.tempFolder = QStringLiteral("/tmp");
    config.peerUid = kernelPeerUid;
    config.notice = [](const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); };
    return config;
}

InstanceGuard::InstanceGuard(const QString &programFolder, QObject *parent)
    : InstanceGuard(programFolder, Config::system(), parent)
{
}

InstanceGuard::InstanceGuard(const QString &programFolder, Config config, QObject *parent)
    : QObject(parent),
      mConfig(std::move(config))
{
    const QByteArray folder = QDir(programFolder).canonicalPath().toUtf8();
    // The user's id, not $USER: the variable can be empty or missing (services, sudo, cron).
    const QByteArray user = QByteArray::number(qulonglong(getuid()));
    mName = QStringLiteral("vantrel-")
            + QString::fromLatin1(
                QCryptographicHash::hash(user + '\0' + folder, QCryptographicHash::Sha1).toHex().left(16));
}

InstanceGuard::~InstanceGuard()
{
    if (mServer) {
        mServer->close();
        // Removed while the lock is still held, so it is never a successor's socket.
        ::unlink(encoded(mSocketPath).constData());
    }
    if (mLockFd >= 0)
        ::close(mLockFd);
}

QString InstanceGuard::folder(const char *without) const
{
    for (const QString &runtime : mConfig.runtimeFolders)
        if (QDir::isAbsolutePath(runtime) && notPrivate(runtime).isEmpty())
            return runtime;
    // A name anyone can work out, so anyone may have made it first: then it is not used. A
    // folder of a random name instead would not be found by the next start.
    const QString own = QStringLiteral("%1/vantrel-%2").arg(mConfig.tempFolder, QString::number(getuid()));
    ::mkdir(encoded(own).constData(), 0700);
    const QString problem = notPrivate(own);
    if (problem.isEmpty())
        return own;
    mConfig.notice(QStringLiteral("vantrel: %1 is %2; %3").arg(own, problem, QLatin1String(without)));
    return QString();
}

std::optional<uid_t> InstanceGuard::reach(QLocalSocket &socket, const QString &path, int timeoutMs) const
{
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    return mConfig.peerUid(int(socket.socketDescriptor()));
}

void InstanceGuard::askToComeForward(QLocalSocket &socket) const
{
    socket.write(ShowLine + '\n');
    socket.flush();
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
}

bool InstanceGuard::claim()
{
    const QString dir = folder(Unguarded);
    if (dir.isEmpty())
        return true;
    const QString path = dir + QLatin1Char('/') + mName;
    mLockFd =
        ::open(encoded(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mLockFd < 0) {
        mConfig.notice(QStringLiteral("vantrel: %1.lock cannot be opened: %2; %3")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno)), QLatin1String(Unguarded)));
        return true;
    }
    if (::flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
        // Only this user can have taken it: a copy that runs, or is about to listen.
        ::close(mLockFd);
        mLockFd = -1;
        const QDeadlineTimer deadline(kHolderListensMs);
        do {
            QLocalSocket probe;
            if (reach(probe, path, kConnectMs) == getuid()) {
                askToComeForward(probe);
                return false;
            }
            QThread::msleep(kRetryMs);
        } while (!deadline.hasExpired());
        mConfig.notice(QStringLiteral("vantrel: another Vantrel of yours holds %1.lock but does not answer; "
                                      "this one does not start beside it")
                           .arg(path));
        return false;
    }

    {
        QLocalSocket probe;
        const std::optional<uid_t> peer = reach(probe, path, kConnectMs);
        if (peer == getuid()) {
            // Ours, listening without the lock: its lock file was removed under it.
            askToComeForward(probe);
            ::close(mLockFd);
            mLockFd = -1;
            return false;
        }
        if (peer)
            mConfig.notice(QStringLiteral("vantrel: %1 was another user's (uid %2); this copy listens there instead")
                               .arg(path, QString::number(*peer)));
    }
    // Whatever else is on the name is a dead copy's, or was put there to be in the way.
    ::unlink(encoded(path).constData());
    mServer = new QLocalServer(this);
    if (!mServer->listen(path)) {
        mConfig.notice(QStringLiteral("vantrel: %1 cannot be listened on: %2; %3")
                           .arg(path, mServer->errorString(), QLatin1String(Unguarded)));
        delete mServer;
        mServer = nullptr;
        return true;
    }
    mSocketPath = path;
    connect(mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = mServer->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void InstanceGuard::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (mConfig.peerUid(int(socket->socketDescriptor())) != getuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A connection that stays silent, or does not take its answer, does not stay for ever.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(mConfig.idleMs);
    auto done = std::make_shared<bool>(false);
    connect(idle, &QTimer::timeout, socket, [socket, done] {
        *done = true;
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
    const auto readLine = [this, socket, idle, done] {
        if (*done)
            return;
        idle->start();
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequestBytes) {
                *done = true;
                socket->abort();
            }
            return;
        }
        *done = true;
        const QByteArray line = socket->readLine().trimmed();
        if (line.startsWith(CommandPrefix) && commandHandler) {
            // The command line waits for the answer on its own clock; silence meanwhile is work.
            idle->stop();
            const QPointer<QLocalSocket> asker(socket);
            commandHandler(QByteArray::fromBase64(line.mid(CommandPrefix.size())),
                           [asker, idle](const QByteArray &answer) {
                               if (!asker)
                                   return;
                               asker->write(answer.toBase64() + '\n');
                               idle->start();
                               asker->disconnectFromServer();
                           });
            return;
        }
        if (line == ShowLine)
            emit anotherStartRequested();
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, readLine);
    readLine();
}

InstanceGuard::Asked InstanceGuard::ask(const QByteArray &request, int timeoutMs, QByteArray &answer) const
{
    const QString dir = folder(Direct);
    if (dir.isEmpty())
        return Asked::NotRunning;
    QLocalSocket socket;
    const QString path = dir + QLatin1Char('/') + mName;
    const std::optional<uid_t> peer = reach(socket, path, qMin(timeoutMs, 1000));
    if (!peer)
        return Asked::NotRunning;
    if (*peer != getuid()) {
        mConfig.notice(QStringLiteral("vantrel: %1 is another user's (uid %2) and was told nothing; %3")
                           .arg(path, QString::number(*peer), QLatin1String(Direct)));
        return Asked::NotRunning;
    }
    socket.write(CommandPrefix + request.toBase64() + '\n');
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return Asked::NoAnswer;
    }
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState
            || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    if (!socket.canReadLine())
        return Asked::NoAnswer;
    answer = QByteArray::fromBase64(socket.readLine().trimmed());
    return Asked::Answered;
}
