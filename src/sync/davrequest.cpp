#include "sync/davrequest.h"

#include "sync/syncaccount.h"

#include <QAuthenticator>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// On a reply: how many of its challenges were answered with the password, the address it has
// got to through redirects (kept by us, not taken on trust from Qt's own bookkeeping), and why
// it was stopped.
constexpr char kAnswered[] = "vantrelChallengesAnswered";
constexpr char kAt[] = "vantrelAddress";
constexpr char kStopped[] = "vantrelStopped";

int defaultPort(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

} // namespace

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

DavClient::DavClient(QObject *parent) : QObject(parent)
{
    connect(&mNetwork, &QNetworkAccessManager::authenticationRequired, this, &DavClient::authenticate);
}

DavClient::~DavClient() = default;

void DavClient::setAccount(const QUrl &address, const QString &user, const QString &password)
{
    const QUrl server =
        address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Qt answers later challenges from what it kept of the last login, another user's it may be.
    if (server != mServer || user != mUser || password != mPassword)
        mNetwork.clearAccessCache();
    mServer = server;
    mUser = user;
    mPassword = password;
}

void DavClient::setTimeoutMs(int ms)
{
    mTimeoutMs = ms;
}

void DavClient::setAnswerLimitMb(int mb)
{
    mAnswerLimitMb = mb;
}

bool DavClient::isOnServer(const QUrl &url) const
{
    return !mServer.isEmpty() && url.scheme().compare(mServer.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(mServer.host(), Qt::CaseInsensitive) == 0
           && url.port(defaultPort(url)) == mServer.port(defaultPort(mServer));
}

QString DavClient::elsewhere(const QUrl &url) const
{
    if (isOnServer(url))
        return QString();
    return QStringLiteral("The server named an address on another server, %1, which is not used.").arg(shown(url));
}

QString DavClient::redirectProblem(const QUrl &from, const QUrl &to) const
{
    // Followed elsewhere too, but without the password (see authenticate), and never down to
    // plain http.
    const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                           && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
    if (!downgrade && SyncAccount::urlProblem(to).isEmpty())
        return QString();
    return QStringLiteral("The server sent the request on to %1, which is not used: only https://, or http:// on "
                          "this computer.")
        .arg(shown(to));
}

void DavClient::authenticate(QNetworkReply *reply, QAuthenticator *authenticator) const
{
    // Left unanswered, the request ends with its 401. A second challenge for the same request
    // means the password was refused: asking again would only loop.
    const int answered = reply->property(kAnswered).toInt();
    const QUrl at = reply->property(kAt).toUrl();
    if (mUser.isEmpty() || answered > 0 || !isOnServer(at) || !SyncAccount::urlProblem(at).isEmpty())
        return;
    reply->setProperty(kAnswered, answered + 1);
    // Qt writes both into Basic and Digest as Latin-1, a '€' as '?'; servers compare the UTF-8
    // bytes (RFC 7617 and 7616 name UTF-8, and browsers and curl send it). Latin-1 characters
    // standing for the UTF-8 bytes make Qt send those.
    authenticator->setUser(QString::fromLatin1(mUser.toUtf8()));
    authenticator->setPassword(QString::fromLatin1(mPassword.toUtf8()));
}

QNetworkReply *DavClient::send(const DavRequest &request, QObject *context,
                               std::function<void(const DavRequest::Answer &)> done)
{
    QNetworkRequest out(request.url.adjusted(QUrl::RemoveUserInfo));
    out.setTransferTimeout(mTimeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!request.contentType.isEmpty())
        out.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    QNetworkReply *reply = mNetwork.sendCustomRequest(out, request.verb, request.body);
    reply->setProperty(kAt, out.url());

    const auto stop = [reply](const QString &why) {
        reply->setProperty(kStopped, why);
        reply->abort();
    };
    connect(reply, &QNetworkReply::redirected, reply, [this, reply, stop](const QUrl &to) {
        if (const QString problem = redirectProblem(reply->property(kAt).toUrl(), to); !problem.isEmpty())
            return stop(problem);
        reply->setProperty(kAt, to);
        emit reply->redirectAllowed();
    });
    // An answer too large is stopped as it passes the limit, not held whole first. Qt keeps
    // what has come in chunks; read once at the end, it is not copied as it grows.
    const int limitMb = mAnswerLimitMb;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, limitMb, stop] {
        if (reply->bytesAvailable() > qint64(limitMb) * 1024 * 1024 && !reply->property(kStopped).isValid())
            stop(QStringLiteral("The server's answer is larger than %1 MB.").arg(limitMb));
    });
    const QByteArray verb = request.verb;
    connect(reply, &QNetworkReply::finished, context, [this, reply, verb, done = std::move(done)] {
        reply->deleteLater();
        DavRequest::Answer answer;
        if (const QVariant stopped = reply->property(kStopped); stopped.isValid()) {
            answer.problem = stopped.toString();
            return done(answer);
        }
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isOpen())
            answer.body = reply->readAll();
        answer.etag = reply->rawHeader("ETag");
        if (answer.status == 0) {
            if (reply->error() == QNetworkReply::OperationCanceledError
                || reply->error() == QNetworkReply::TimeoutError)
                answer.problem = QStringLiteral("The server did not answer in time.");
            else
                answer.problem = QStringLiteral("The server cannot be reached: %1.").arg(reply->errorString());
        } else if (const QUrl at = reply->property(kAt).toUrl(); answer.status == 401 && !isOnServer(at)) {
            answer.problem =
                QStringLiteral("The server sent the request on to %1, which is not given the password.").arg(shown(at));
        } else {
            answer.problem = DavRequest::unexpected(verb, answer.status);
        }
        done(answer);
    });
    return reply;
}

QString davPath(const QUrl &collection, const QString &href)
{
    return collection.resolved(QUrl(href)).path(QUrl::FullyEncoded);
}
