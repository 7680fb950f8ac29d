#include "platform/instanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

#include <unistd.h>

namespace {

// One line names what the other start wants; a command carries its request in Base64.
const QByteArray ShowLine = "show";
const QByteArray CommandPrefix = "command ";
// A request that never ends is not waited for without bound.
constexpr qint64 kMaxRequestBytes = 256 * 1024 * 1024;

} // namespace

InstanceGuard::InstanceGuard(const QString &programFolder, QObject *parent) : QObject(parent)
{
    const QByteArray folder = QDir(programFolder).canonicalPath().toUtf8();
    // The user's id, not $USER: the variable can be empty or missing (services, sudo, cron).
    const QByteArray user = QByteArray::number(qulonglong(getuid()));
    mName = QStringLiteral("vantrel-")
            + QString::fromLatin1(
                QCryptographicHash::hash(user + '\0' + folder, QCryptographicHash::Sha1).toHex().left(16));
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::claim()
{
    {
        QLocalSocket probe;
        probe.connectToServer(mName);
        if (probe.waitForConnected(500)) {
            probe.write(ShowLine + '\n');
            probe.flush();
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!mServer->listen(mName)) {
        // Nobody answered, so the name is left over from a copy that died: take it over.
        QLocalServer::removeServer(mName);
        mServer->listen(mName);
    }
    connect(mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = mServer->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void InstanceGuard::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A start that left before saying anything (an older copy) still wants the window.
    auto answered = std::make_shared<bool>(false);
    const auto readLine = [this, socket, answered] {
        if (*answered || !socket->canReadLine()) {
            if (!*answered && socket->bytesAvailable() > kMaxRequestBytes)
                socket->abort();
            return;
        }
        *answered = true;
        const QByteArray line = socket->readLine().trimmed();
        if (line.startsWith(CommandPrefix) && commandHandler) {
            const QByteArray answer = commandHandler(QByteArray::fromBase64(line.mid(CommandPrefix.size())));
            socket->write(answer.toBase64() + '\n');
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        emit anotherStartRequested();
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, readLine);
    connect(socket, &QLocalSocket::disconnected, this, [this, answered] {
        if (!*answered) {
            *answered = true;
            emit anotherStartRequested();
        }
    });
    readLine();
}

InstanceGuard::Asked InstanceGuard::ask(const QByteArray &request, int timeoutMs, QByteArray &answer) const
{
    QLocalSocket socket;
    socket.connectToServer(mName);
    if (!socket.waitForConnected(qMin(timeoutMs, 1000)))
        return Asked::NotRunning;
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
