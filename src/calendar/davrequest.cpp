/*
 * Sends one WebDAV request through QNetworkAccessManager and turns the reply into an Answer with
 * its status, body, ETag and a sentence for the user. send() sets a transfer timeout, the redirect
 * policy, an optional content type, Basic credentials and any extra headers, then connects the
 * reply's finished signal, in context, to a lambda that fills the Answer and calls done.
 * unexpected() words a status the caller did not want, and davPath spells hrefs one way.
 */
#include "calendar/davrequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

void DavRequest::send(QNetworkAccessManager &network, const QString &user, const QString &password, int timeoutMs,
                      QObject *context, std::function<void(const Answer &)> done) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed except those to a less secure scheme, such as https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Sent at once rather than after a refusal: the address is https or this computer only.
    if (!user.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64());
    // The extra headers are set last, after the content type and credentials.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    // The verb is copied so the lambda does not refer to this DavRequest, which may be gone when
    // the reply arrives.
    const QByteArray what = verb;
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, what, done = std::move(done)] {
        // Deletion waits until control returns to the event loop, so the reads below still use a
        // live reply.
        reply->deleteLater();
        Answer answer;
        // An absent status attribute converts to 0, the value Answer uses for "no HTTP answer".
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isOpen())
            answer.body = reply->readAll();
        answer.etag = reply->rawHeader("ETag");
        // When the transfer timeout expires, Qt aborts the reply with OperationCanceledError, so
        // that case counts as no answer in time, the same as TimeoutError.
        if (answer.status == 0) {
            if (reply->error() == QNetworkReply::OperationCanceledError
                || reply->error() == QNetworkReply::TimeoutError)
                answer.problem = QStringLiteral("The server did not answer in time.");
            else
                answer.problem = QStringLiteral("The server cannot be reached: %1.").arg(reply->errorString());
        } else if (answer.status == 401) {
            answer.problem = QStringLiteral("The server refused the user name or password.");
        } else {
            // A sentence is filled for every status, 2xx included; the caller, which knows which
            // statuses it expected, decides whether to show it.
            answer.problem = unexpected(what, answer.status);
        }
        done(answer);
    });
}

// For example, (PUT, 403) gives "…change the calendar (PUT 403)." and (DELETE, 500) gives "The
// server answered 500 to DELETE.".
QString DavRequest::unexpected(const QByteArray &verb, int status)
{
    if (status == 401)
        return QStringLiteral("The server refused the user name or password.");
    if (status == 403)
        return QStringLiteral("The server does not allow this account to change the calendar (%1 %2).")
            .arg(QString::fromLatin1(verb))
            .arg(status);
    if (status == 404)
        return QStringLiteral("The calendar was not found on the server: check its address.");
    return QStringLiteral("The server answered %1 to %2.").arg(status).arg(QString::fromLatin1(verb));
}

QString davPath(const QUrl &collection, const QString &href)
{
    return collection.resolved(QUrl(href)).path(QUrl::FullyEncoded);
}
