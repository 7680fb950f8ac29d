#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QAuthenticator;
class QNetworkReply;

// One WebDAV request, sent through a DavClient.
struct DavRequest
{
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    struct Answer
    {
        // 0 when no HTTP answer came (refused, timed out, TLS failed, stopped).
        int status = 0;
        QByteArray body;
        QByteArray etag;
        // One sentence for the user when the request did not get the answer it wanted.
        QString problem;
    };

    // The sentence for an answer outside what the caller expected.
    static QString unexpected(const QByteArray &verb, int status);
};

// The account's side of every request: the user name and password go only to the account's
// server (its scheme, host and port), and only when it asks (Basic or Digest); a redirect never
// leads to plain http off this computer; an answer has a size limit and each transfer a
// time-out.
//
// Qt Network sends a request again when its connection closes before the answer begins (a few
// times, whatever the verb, PUT and DELETE too), and Qt 6.4 has no attribute to stop it: a resent
// PUT may meet the first one already applied (412). The round resolves such answers by looking.
class DavClient : public QObject
{
public:
    explicit DavClient(QObject *parent = nullptr);
    ~DavClient() override;

    // A change of server or login forgets what Qt kept of the last one.
    void setAccount(const QUrl &address, const QString &user, const QString &password);
    void setTimeoutMs(int ms);
    void setAnswerLimitMb(int mb);

    // Same scheme, host and port as the account's address.
    bool isOnServer(const QUrl &url) const;
    // Why an address the server named cannot be used, or empty when it is on the account's server.
    QString elsewhere(const QUrl &url) const;

    // done runs once, in context, with the answer; the reply is deleted after. A reply aborted
    // by the caller answers status 0.
    QNetworkReply *send(const DavRequest &request, QObject *context,
                        std::function<void(const DavRequest::Answer &)> done);

private:
    void authenticate(QNetworkReply *reply, QAuthenticator *authenticator) const;
    QString redirectProblem(const QUrl &from, const QUrl &to) const;

    QNetworkAccessManager mNetwork;
    QUrl mServer;
    QString mUser;
    QString mPassword;
    int mTimeoutMs = 30000;
    int mAnswerLimitMb = 64;
};

// A path as the records keep it: resolved against the collection, encoded the one way.
QString davPath(const QUrl &collection, const QString &href);
