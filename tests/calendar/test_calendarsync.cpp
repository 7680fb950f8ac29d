// The sync engine against servers that misbehave, the account's address rule, and the store's
// guard for reminders changed during a round. The real two-way runs are end-to-end scenarios.
#include "calendar/caldavdiscovery.h"
#include "calendar/calendarsync.h"
#include "calendar/syncaccount.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {

// Answers every request on the loopback address with the same bytes (or never, when empty).
class FakeEndpoint : public QObject
{
public:
    explicit FakeEndpoint(QByteArray answer) : mAnswer(std::move(answer))
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (!mAnswer.isEmpty())
                        socket->write(mAnswer);
                });
            }
        });
        mServer.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/cal/").arg(mServer.serverPort())); }

private:
    QTcpServer mServer;
    QByteArray mAnswer;
};

// A TLS endpoint with a certificate nobody vouches for, made for the test.
class SelfSignedEndpoint : public QTcpServer
{
public:
    bool start(const QString &folder)
    {
        const QString key = folder + QStringLiteral("/key.pem"), cert = folder + QStringLiteral("/cert.pem");
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QFile keyFile(key), certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        mKey = QSslKey(keyFile.readAll(), QSsl::Rsa);
        mCert = QSslCertificate(certFile.readAll());
        return listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("https://localhost:%1/cal/").arg(serverPort())); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setPrivateKey(mKey);
        socket->setLocalCertificate(mCert);
        socket->startServerEncryption();
    }

private:
    QSslKey mKey;
    QSslCertificate mCert;
};

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body, const QByteArray &headers = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
}

const QByteArray kBasicChallenge = "WWW-Authenticate: Basic realm=\"cal\"\r\n";

QByteArray listing(const QString &href)
{
    return httpAnswer("207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>" + href.toUtf8()
                                              + "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag></d:prop>"
                                                "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                                                "<d:sync-token>t1</d:sync-token></d:multistatus>");
}

// A loopback HTTP/1.1 server that reads whole requests, keeps them, and lets the test answer.
class HttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray verb;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };
    using Handler = std::function<void(const Request &, QTcpSocket &)>;

    explicit HttpServer(Handler handler) : mHandler(std::move(handler))
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = mServer.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(*socket); });
        });
        mServer.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path = QStringLiteral("/cal/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path));
    }

    std::vector<Request> requests;

private:
    void take(QTcpSocket &socket)
    {
        QByteArray &buffer = mBuffers[&socket];
        buffer += socket.readAll();
        for (int end; (end = int(buffer.indexOf("\r\n\r\n"))) >= 0;) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            Request request;
            const QList<QByteArray> first = lines.front().trimmed().split(' ');
            request.verb = first.value(0);
            request.path = first.value(1);
            for (const QByteArray &line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = end + 4 + request.headers.value("content-length").toLongLong();
            if (buffer.size() < length)
                return;
            buffer.remove(0, length);
            requests.push_back(request);
            mHandler(request, socket);
        }
    }

    QTcpServer mServer;
    Handler mHandler;
    std::map<QTcpSocket *, QByteArray> mBuffers;
};

QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The fields of an "Authorization: Digest" header (RFC 7616).
QMap<QByteArray, QByteArray> digestFields(const QByteArray &header)
{
    QMap<QByteArray, QByteArray> fields;
    static const QRegularExpression field(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|([^,\\s]*))"));
    for (const auto &match : field.globalMatch(QString::fromLatin1(header.mid(6))))
        fields.insert(match.captured(1).toLatin1(), (match.captured(2) + match.captured(3)).toLatin1());
    return fields;
}

} // namespace

class TestCalendarSync : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(mDir.isValid());
        mFile = mDir.filePath(QStringLiteral("dbReminders.mdb"));
        QFile::remove(mFile);
        QVERIFY(CreateReminderDatabase(mFile));
        mStore.open(mFile);
        mStore.add(Reminder{0, Repetition::Once, QDate(2026, 12, 24), QTime(18, 0), QStringLiteral("Presents"), {}});
    }
    void cleanup() { mStore.close(); }

    void badAnswersChangeNothingHere_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not XML") << httpAnswer("207 Multi-Status", "<<<garbage") << QStringLiteral("could not be read");
        QTest::newRow("not WebDAV") << httpAnswer("207 Multi-Status", "<html>hello</html>")
                                    << QStringLiteral("could not be read");
        QTest::newRow("refused") << httpAnswer("401 Unauthorized", "") << QStringLiteral("user name or password");
        QTest::newRow("server error") << httpAnswer("500 Internal Server Error", "") << QStringLiteral("answered 500");
        QTest::newRow("silent") << QByteArray() << QStringLiteral("did not answer in time");
    }
    void badAnswersChangeNothingHere()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, problem);
        FakeEndpoint endpoint(answer);
        CalendarSync sync(mStore);
        sync.setAccount(endpoint.url(), QString(), QString());
        sync.setTimeoutMs(300);
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        QVERIFY(finished.wait(5000));
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.problem.contains(problem), qPrintable(outcome.problem));
        QCOMPARE(mStore.all().size(), std::size_t(1));
        QVERIFY(mStore.syncRecords().empty());
    }

    void anUnverifiedCertificateIsRefused()
    {
        SelfSignedEndpoint endpoint;
        if (!endpoint.start(mDir.path()))
            QSKIP("openssl cannot make a certificate here");
        CalendarSync sync(mStore);
        sync.setAccount(endpoint.url(), QStringLiteral("me"), QStringLiteral("secret"));
        sync.setTimeoutMs(5000);
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        QVERIFY(finished.wait(10000));
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.problem.contains(QLatin1String("SSL")), qPrintable(outcome.problem));
        QVERIFY(mStore.syncRecords().empty());
    }

    // The password goes to the account's server only: not along a redirect to another server,
    // not to an address a listing names elsewhere, never over plain http off this computer.
    void credentialsStayWithTheirServer_data()
    {
        QTest::addColumn<QString>("sendOnTo"); // %1: the other server's port
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("otherAsked");
        QTest::newRow("redirect to another port")
            << QStringLiteral("http://127.0.0.1:%1/cal/") << true << QStringLiteral("not given the password") << true;
        QTest::newRow("redirect to plain http elsewhere")
            << QStringLiteral("http://dav.example.invalid/cal/") << true << QStringLiteral("is not used") << false;
        QTest::newRow("listing names another server")
            << QStringLiteral("http://127.0.0.1:%1/cal/a.ics") << false << QStringLiteral("another server") << false;
    }
    void credentialsStayWithTheirServer()
    {
        QFETCH(QString, sendOnTo);
        QFETCH(bool, redirect);
        QFETCH(QString, problem);
        QFETCH(bool, otherAsked);
        HttpServer other([](const HttpServer::Request &, QTcpSocket &socket) {
            socket.write(httpAnswer("401 Unauthorized", "", kBasicChallenge));
        });
        if (sendOnTo.contains(QLatin1String("%1")))
            sendOnTo = sendOnTo.arg(other.url().port());
        HttpServer server([&](const HttpServer::Request &request, QTcpSocket &socket) {
            if (!request.headers.contains("authorization"))
                socket.write(httpAnswer("401 Unauthorized", "", kBasicChallenge));
            else if (redirect)
                socket.write(httpAnswer("307 Temporary Redirect", "", "Location: " + sendOnTo.toUtf8() + "\r\n"));
            else
                socket.write(listing(sendOnTo));
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QStringLiteral("me"), QStringLiteral("secret"));
        const auto outcome = round(sync);
        QVERIFY(!server.requests.empty() && server.requests.back().headers.contains("authorization"));
        for (const HttpServer::Request &request : other.requests)
            QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(!other.requests.empty(), otherAsked);
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.problem.contains(problem), qPrintable(outcome.problem));
        QVERIFY(mStore.syncRecords().empty());
    }

    void findingCalendarsStaysOnTheTypedServer()
    {
        HttpServer other([](const HttpServer::Request &, QTcpSocket &socket) {
            socket.write(httpAnswer("401 Unauthorized", "", kBasicChallenge));
        });
        HttpServer server([&](const HttpServer::Request &request, QTcpSocket &socket) {
            if (!request.headers.contains("authorization")) {
                socket.write(httpAnswer("401 Unauthorized", "", kBasicChallenge));
                return;
            }
            socket.write(httpAnswer("207 Multi-Status",
                                    "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/</d:href><d:propstat>"
                                    "<d:prop><d:current-user-principal><d:href>"
                                        + other.url(QStringLiteral("/me/")).toEncoded()
                                        + "</d:href></d:current-user-principal></d:prop>"
                                          "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                                          "</d:multistatus>"));
        });
        CalDavDiscovery discovery;
        QSignalSpy failed(&discovery, &CalDavDiscovery::failed);
        discovery.find(server.url(QStringLiteral("/")), QStringLiteral("me"), QStringLiteral("secret"));
        QVERIFY(failed.wait(10000));
        QVERIFY2(failed.first().first().toString().contains(QLatin1String("another server")),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(other.requests.empty());
    }

    // Digest (RFC 7616, MD5, qop=auth) as SabreDAV asks for it; a wrong password is refused once,
    // not asked again and again.
    void digestSignsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("right password") << QStringLiteral("secret");
        QTest::newRow("wrong password") << QStringLiteral("guess");
    }
    void digestSignsIn()
    {
        QFETCH(QString, password);
        const QByteArray nonce = "5c0ffee";
        int challenges = 0;
        HttpServer server([&](const HttpServer::Request &request, QTcpSocket &socket) {
            const QByteArray header = request.headers.value("authorization");
            const auto field = digestFields(header);
            const QByteArray known = md5("me:cal:secret"), asked = md5(request.verb + ':' + field.value("uri"));
            const QByteArray expected =
                md5(known + ':' + nonce + ':' + field.value("nc") + ':' + field.value("cnonce") + ":auth:" + asked);
            if (!header.startsWith("Digest ") || field.value("username") != "me" || field.value("nonce") != nonce
                || field.value("uri") != request.path || field.value("qop") != "auth"
                || field.value("response") != expected) {
                ++challenges;
                socket.write(httpAnswer("401 Unauthorized", "",
                                        "WWW-Authenticate: Digest realm=\"cal\", nonce=\"" + nonce
                                            + "\", qop=\"auth\", algorithm=MD5\r\n"));
            } else if (request.verb == "PUT") {
                socket.write(httpAnswer("201 Created", "", "ETag: \"2\"\r\n"));
            } else {
                socket.write(httpAnswer("207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1"
                                                            "</d:sync-token></d:multistatus>"));
            }
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QStringLiteral("me"), password);
        const auto outcome = round(sync);
        if (password == QLatin1String("secret")) {
            QVERIFY2(outcome.ok, qPrintable(outcome.problem));
            QCOMPARE(outcome.sent, 1);
            // Asked once a round: the later requests go signed in without a challenge of their own.
            QCOMPARE(challenges, 1);
        } else {
            QCOMPARE(outcome.problem, QStringLiteral("The server refused the user name or password."));
            QCOMPARE(challenges, 2);
        }
    }

    void tooLargeOrTooSlowAnswersStopTheRound_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<QString>("problem");
        QTest::newRow("endless") << false << QStringLiteral("The server's answer is larger than 1 MB.");
        QTest::newRow("one byte a second")
            << true << QStringLiteral("The sync took longer than 2 seconds and was stopped.");
    }
    void tooLargeOrTooSlowAnswersStopTheRound()
    {
        QFETCH(bool, trickle);
        QFETCH(QString, problem);
        constexpr qint64 kMb = 1024 * 1024;
        qint64 sent = 0;
        QTimer drip;
        HttpServer server([&](const HttpServer::Request &, QTcpSocket &socket) {
            socket.write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                         "Content-Length: 1000000000\r\n\r\n<d:multistatus xmlns:d=\"DAV:\">");
            QTcpSocket *out = &socket;
            if (trickle) {
                connect(&drip, &QTimer::timeout, out, [&sent, out] {
                    if (sent++ < 60)
                        out->write(" ");
                });
                return drip.start(1000);
            }
            const auto more = [&sent, out] {
                const QByteArray zeros(64 * 1024, '0');
                while (out->bytesToWrite() < kMb && sent < 256 * kMb) {
                    out->write(zeros);
                    sent += zeros.size();
                }
            };
            connect(out, &QTcpSocket::bytesWritten, out, more);
            more();
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QString(), QString());
        sync.setAnswerLimitMb(1);
        sync.setRoundLimitMs(trickle ? 2000 : 60000);
        const auto outcome = round(sync);
        QCOMPARE(outcome.problem, problem);
        // Stopped at the limit, not read to the end first.
        QVERIFY(sent < 64 * kMb);
        QCOMPARE(mStore.all().size(), std::size_t(1));
        QVERIFY(mStore.syncRecords().empty());
    }

    void onlyHttpsOrThisComputer()
    {
        for (const char *url : {"https://dav.example.com/cal/", "http://localhost:5232/u/cal/",
                                "http://127.0.0.1:5232/cal/", "http://[::1]:5232/cal/"})
            QVERIFY2(SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
        for (const char *url : {"http://dav.example.com/cal/", "ftp://example.com/", "no address"})
            QVERIFY2(!SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
    }

    // The user's edit made while a round was on the network is not overwritten by it.
    void aReminderChangedMeanwhileIsLeftAlone()
    {
        const Reminder before = mStore.all().front();
        Reminder edited = before;
        edited.message = QStringLiteral("Presents, wrapped");
        mStore.update(edited);
        SyncChanges changes;
        Reminder fromServer = before;
        fromServer.message = QStringLiteral("Presents (server)");
        changes.changed.push_back(
            {before, fromServer,
             SyncRecord{QStringLiteral("/cal/a.ics"), before.id, QStringLiteral("\"1\""), QStringLiteral("a"), {}}});
        changes.removed.push_back(before);
        QCOMPARE(mStore.applySync(changes), 2);
        QCOMPARE(mStore.all().front().message, edited.message);
        QVERIFY(mStore.syncRecords().empty());
    }

private:
    static CalendarSync::Outcome round(CalendarSync &sync)
    {
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        if (!finished.wait(15000)) {
            CalendarSync::Outcome none;
            none.problem = QStringLiteral("(the round did not end)");
            return none;
        }
        return finished.first().first().value<CalendarSync::Outcome>();
    }

    QTemporaryDir mDir;
    QString mFile;
    ReminderStore mStore;
};

QTEST_GUILESS_MAIN(TestCalendarSync)
#include "test_calendarsync.moc"
