#include "platform/instanceguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

InstanceGuard::InstanceGuard(const QString &programFolder, QObject *parent) : QObject(parent)
{
    const QByteArray folder = QDir(programFolder).canonicalPath().toUtf8();
    const QByteArray user = qgetenv("USER");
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
            probe.write("show\n");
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
        while (QLocalSocket *socket = mServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit anotherStartRequested();
        }
    });
    return true;
}
