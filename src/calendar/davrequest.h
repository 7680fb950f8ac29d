#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// One WebDAV request with the account's credentials and a time-out, answered on the event loop.
struct DavRequest
{
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    struct Answer
    {
        // 0 when no HTTP answer came (refused, timed out, TLS failed).
        int status = 0;
        QByteArray body;
        QByteArray etag;
        // One sentence for the user when the request did not get the answer it wanted.
        QString problem;
    };

    // done runs once, in context, with the answer; the reply is deleted after.
    void send(QNetworkAccessManager &network, const QString &user, const QString &password, int timeoutMs,
              QObject *context, std::function<void(const Answer &)> done) const;

    // The sentence for an answer outside what the caller expected.
    static QString unexpected(const QByteArray &verb, int status);
};

// A path as the records keep it: resolved against the collection, encoded the one way.
QString davPath(const QUrl &collection, const QString &href);
