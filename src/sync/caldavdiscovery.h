#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class DavClient;

// Finds the calendar collections behind a server's address: the address itself when it is one,
// else through current-user-principal and calendar-home-set (RFC 4791, RFC 5397).
class CalDavDiscovery : public QObject
{
    Q_OBJECT
public:
    struct Collection
    {
        QUrl url;
        QString name;
    };

    explicit CalDavDiscovery(QObject *parent = nullptr);
    ~CalDavDiscovery() override;

    void find(const QUrl &address, const QString &user, const QString &password);

signals:
    void found(const QList<CalDavDiscovery::Collection> &collections);
    // One line: why nothing could be found (refused address, wrong password, not CalDAV).
    void failed(const QString &problem);

private:
    DavClient *mClient;
};
