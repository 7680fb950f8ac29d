// The sync engine against servers that misbehave, the account's address rule, and the store's
// guard for reminders changed during a round, and the sync tables of earlier files. The real
// two-way runs are end-to-end scenarios.
#include "sync/caldavdiscovery.h"
#include "sync/calendarsync.h"
#include "sync/syncaccount.h"
#include "sync/synctables.h"
#include "calendar/icalendar.h"
#include "fakes/rawdatabase.h"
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

// A loopback HTTP server that keeps the requests it reads and answers each through the test's
// handler: by default the same bytes every time, or never when they are empty.
class FakeEndpoint : public QObject
{
public:
    // One parsed request: verb and path are the first two words of the request line, and headers
    // holds every later header line.
    struct Request
    {
        QByteArray verb, path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };
    using Handler = std::function<void(const Request &, QTcpSocket &)>;

    explicit FakeEndpoint(QByteArray answer)
        : FakeEndpoint([answer](const Request &, QTcpSocket &socket) { socket.write(answer); })
    {
    }
    explicit FakeEndpoint(Handler handler)
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this, handler] {
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                // The buffer lives in the mutable lambda, one per socket, so bytes from several
                // readyRead signals add up until a whole request is there.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, handler, in = QByteArray()]() mutable {
                    in += socket->readAll();
                    // The loop handles every complete request already buffered, so two requests
                    // arriving in one read are both answered; a header block ends at the first
                    // blank line.
                    for (qsizetype end; (end = in.indexOf("\r\n\r\n")) >= 0;) {
                        // Splitting on '\n' leaves a '\r' at each line end; trimmed() removes it
                        // from header values, and it sits on the protocol word of the request
                        // line, which is not kept.
                        const QList<QByteArray> lines = in.left(end).split('\n');
                        Request request{lines.front().split(' ').value(0), lines.front().split(' ').value(1), {}};
                        for (const QByteArray &line : lines.mid(1))
                            request.headers.insert(line.left(line.indexOf(':')).toLower(),
                                                   line.mid(line.indexOf(':') + 1).trimmed());
                        // A full request is the header block, the 4 bytes of CRLF CRLF, and the
                        // body from Content-Length, or no body if that header is missing. Example:
                        // a 100-byte header block with Content-Length 20 needs 124 bytes.
                        const qsizetype length = end + 4 + request.headers.value("content-length").toLongLong();
                        // If the body has not fully arrived, the handler returns and keeps the
                        // buffer until the next read.
                        if (in.size() < length)
                            return;
                        // The whole request, body included, is dropped before answering, so the
                        // next pass of the loop starts at the following request.
                        in.remove(0, length);
                        requests.push_back(request);
                        // The request is recorded before the handler runs, so tests can inspect
                        // requests even when the handler writes nothing.
                        handler(request, *socket);
                    }
                });
            }
        });
        // The port is picked by the system; url() reads it back.
        mServer.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/cal/").arg(mServer.serverPort())); }

    std::vector<Request> requests;

private:
    QTcpServer mServer;
};

// A TLS endpoint with a certificate nobody vouches for, made for the test.
class SelfSignedEndpoint : public QTcpServer
{
public:
    // Makes a one-day self-signed RSA key and certificate for localhost with the openssl program,
    // in the given folder. It returns false if openssl is absent, fails, takes over 30 seconds, or
    // its files cannot be read, and the caller then skips the test.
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
    // Each connection becomes a QSslSocket with the test's key and certificate and starts the
    // server side of the handshake. Nothing here reads requests; the test only needs the client to
    // face the unverified certificate.
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to the server, so each socket is deleted with it.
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

// Builds a full answer: status line, XML content type, a Content-Length matching the body exactly,
// any extra headers (each must end in CRLF), a blank line, then the body. httpAnswer("401
// Unauthorized", "") carries Content-Length: 0.
QByteArray httpAnswer(const QByteArray &status, const QByteArray &body, const QByteArray &headers = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
}

// Lower-case hex digest, the form digest authentication hashes and compares.
QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// One calendar resource of a multistatus answer, with its ETag and text.
QByteArray resource(const QByteArray &name, const QByteArray &calendar)
{
    // The calendar text is HTML-escaped so that <, > and & in it keep the XML readable; every
    // resource carries the ETag "1".
    return "<d:response><d:href>/cal/" + name
           + ".ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
             "<c:calendar-data>"
           + QString::fromUtf8(calendar).toHtmlEscaped().toUtf8()
           + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

QByteArray vcalendar(const QByteArray &body)
{
    // Wraps event lines in a minimal VCALENDAR; the body must end in CRLF itself.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + body + "END:VCALENDAR\r\n";
}

} // namespace

class TestCalendarSync : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: it removes the previous file, creates a new database, opens the store
    // and adds one reminder, so every test starts with exactly one reminder and no sync records.
    void init()
    {
        QVERIFY(mDir.isValid());
        mFile = mDir.filePath(QStringLiteral("dbReminders.mdb"));
        QFile::remove(mFile);
        QVERIFY(CreateReminderDatabase(mFile));
        mStore.open(mFile);
        mStore.add(
            Reminder{0, Repetition::Once, QDate(2026, 12, 24), QTime(18, 0), QStringLiteral("Presents"), {}, {}});
    }
    // Closing the store after each test lets the next init remove and recreate the file.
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
        // An empty answer means the server never writes, so only the round's timeout can end it.
        QTest::newRow("silent") << QByteArray() << QStringLiteral("did not answer in time");
    }
    void badAnswersChangeNothingHere()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, problem);
        FakeEndpoint endpoint(answer);
        CalendarSync sync(mStore);
        sync.setAccount(endpoint.url(), QString(), QString());
        // 300 ms keeps the silent row short; the spy's 5 seconds leave ample room.
        sync.setTimeoutMs(300);
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        QVERIFY(finished.wait(5000));
        // The outcome is the only argument of the first finished signal.
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.problem.contains(problem), qPrintable(outcome.problem));
        // Whatever went wrong, the one reminder is still there and no sync record was written.
        QCOMPARE(mStore.all().size(), std::size_t(1));
        QVERIFY(SyncTables(mStore).records().empty());
    }

    void anUnverifiedCertificateIsRefused()
    {
        SelfSignedEndpoint endpoint;
        // Without openssl the test cannot make its certificate, so it is skipped rather than
        // failed.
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
        QVERIFY(SyncTables(mStore).records().empty());
    }

    // The password goes to the account's server only: not along a redirect to another server or
    // to plain http off this computer, not to an address a listing or "Find calendars" is given.
    void credentialsStayWithTheirServer_data()
    {
        QTest::addColumn<QString>("elsewhere"); // %1: the other server's port
        QTest::addColumn<QByteArray>("body"); // answered to a signed-in request, %1: elsewhere; none: a redirect
        QTest::addColumn<bool>("find");
        QTest::addColumn<QString>("problem");
        // %1 is filled in with the port of the other endpoint below.
        const QString other = QStringLiteral("http://127.0.0.1:%1/cal/");
        // An empty body makes the server answer its signed-in request with a 307 to the other
        // address instead of a listing.
        QTest::newRow("redirect to another port")
            << other << QByteArray() << false << QStringLiteral("not given the password");
        QTest::newRow("redirect to plain http elsewhere") << QStringLiteral("http://dav.example.invalid/cal/")
                                                          << QByteArray() << false << QStringLiteral("is not used");
        QTest::newRow("listing names another server")
            << other
            << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>%1</d:href>"
                          "<d:status>HTTP/1.1 404 Not Found</d:status></d:response></d:multistatus>")
            << false << QStringLiteral("another server");
        // Only this row goes through CalDavDiscovery; the others run a sync round.
        QTest::newRow("principal on another server")
            << other
            << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/</d:href><d:propstat><d:prop>"
                          "<d:current-user-principal><d:href>%1</d:href></d:current-user-principal></d:prop>"
                          "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>")
            << true << QStringLiteral("another server");
    }
    void credentialsStayWithTheirServer()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QByteArray, body);
        QFETCH(bool, find);
        QFETCH(QString, problem);
        // The other endpoint only ever answers with this Basic challenge, so any password sent to
        // it would show as an authorization header in its requests.
        const QByteArray challenge = httpAnswer("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"cal\"\r\n");
        FakeEndpoint other(challenge);
        const QByteArray to = elsewhere.arg(other.url().port()).toUtf8();
        // Traced for the first row: a signed-in request to the account's server gets a 307 whose
        // Location names the other endpoint's port; with a body, each %1 is replaced by that
        // address.
        const QByteArray answer = body.isEmpty() ? httpAnswer("307 Temporary Redirect", "", "Location: " + to + "\r\n")
                                                 : httpAnswer("207 Multi-Status", body.replace("%1", to));
        // The account's server challenges until the client signs in, so the password has really
        // been sent here before the answer points elsewhere.
        FakeEndpoint server([&](const FakeEndpoint::Request &request, QTcpSocket &socket) {
            socket.write(request.headers.contains("authorization") ? answer : challenge);
        });
        QString said;
        if (find) {
            CalDavDiscovery discovery;
            QSignalSpy failed(&discovery, &CalDavDiscovery::failed);
            discovery.find(server.url(), QStringLiteral("me"), QStringLiteral("secret"));
            // The first argument of failed is the message; if no failure comes within 10 seconds
            // the text stays empty and the contains check below fails.
            said = failed.wait(10000) ? failed.first().first().toString() : QString();
        } else {
            CalendarSync sync(mStore);
            sync.setAccount(server.url(), QStringLiteral("me"), QStringLiteral("secret"));
            said = round(sync).problem;
        }
        // The last request to the account's server carried the password, which shows the client
        // did sign in there.
        QVERIFY(!server.requests.empty() && server.requests.back().headers.contains("authorization"));
        for (const FakeEndpoint::Request &request : other.requests)
            QVERIFY(!request.headers.contains("authorization"));
        QVERIFY2(said.contains(problem), qPrintable(said));
        QVERIFY(SyncTables(mStore).records().empty());
    }

    // Digest (RFC 7616, MD5, qop=auth) as SabreDAV asks for it; a wrong password is refused, not
    // tried again and again.
    void digestSignsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("right");
        QTest::newRow("right password") << QStringLiteral("secret") << QStringLiteral("secret");
        // Hashed as UTF-8, as SabreDAV and curl do (Qt alone would send Latin-1, '€' as '?').
        QTest::newRow("beyond ASCII") << QStringLiteral("Grüße, 42 €") << QStringLiteral("Grüße, 42 €");
        QTest::newRow("wrong password") << QStringLiteral("guess") << QStringLiteral("secret");
    }
    void digestSignsIn()
    {
        QFETCH(QString, password);
        QFETCH(QString, right);
        // Counts the 401 answers, so the test can tell how often the client was asked to sign in.
        int challenges = 0;
        FakeEndpoint server([&](const FakeEndpoint::Request &request, QTcpSocket &socket) {
            QMap<QString, QByteArray> field;
            // Reads key=value pairs from the Authorization header, with or without quotes; a value
            // stops at a quote or comma.
            static const QRegularExpression pair(QStringLiteral("(\\w+)=\"?([^\",]*)"));
            for (const auto &match : pair.globalMatch(QString::fromLatin1(request.headers.value("authorization"))))
                field.insert(match.captured(1), match.captured(2).toLatin1());
            // Digest with qop=auth: HA1 is md5 of user:realm:password, HA2 md5 of method:path, and
            // the response md5 of HA1:nonce:nc:cnonce:auth:HA2. The user is "me", the realm "cal",
            // the nonce the fixed one in the challenge, and the password encoded as UTF-8.
            const QByteArray expected =
                md5(md5("me:cal:" + right.toUtf8()) + ":5c0ffee:" + field.value("nc") + ':' + field.value("cnonce")
                    + ":auth:" + md5(request.verb + ':' + request.path));
            // Any request without a matching response, including one with no Authorization header,
            // gets a Digest challenge.
            if (field.value(QStringLiteral("response")) != expected) {
                ++challenges;
                socket.write(httpAnswer("401 Unauthorized", "",
                                        "WWW-Authenticate: Digest realm=\"cal\", nonce=\"5c0ffee\", qop=\"auth\"\r\n"));
            } else {
                // Signed in, a PUT is stored with ETag "2", and any other request gets an empty
                // listing.
                socket.write(request.verb == "PUT"
                                 ? httpAnswer("201 Created", "", "ETag: \"2\"\r\n")
                                 : httpAnswer("207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"/>"));
            }
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QStringLiteral("me"), password);
        const auto outcome = round(sync);
        if (password == right) {
            // The store's one reminder is the one upload.
            QVERIFY2(outcome.ok && outcome.sent == 1, qPrintable(outcome.problem));
            // Asked once a round: the PUT after the REPORT goes signed in without a challenge.
            QCOMPARE(challenges, 1);
        } else {
            QCOMPARE(outcome.problem, QStringLiteral("The server refused the user name or password."));
            // The first unsigned request is challenged, then the one signed attempt with the wrong
            // password, and then the round gives up: two challenges.
            QCOMPARE(challenges, 2);
        }
    }

    void tooLargeOrTooSlowAnswersStopTheRound_data()
    {
        // false sends an endless stream as fast as possible; true sends one byte per second.
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<QString>("problem");
        QTest::newRow("endless") << false << QStringLiteral("The server's answer is larger than 1 MB.");
        QTest::newRow("a byte a second") << true
                                         << QStringLiteral("The sync took longer than 2 seconds and was stopped.");
    }
    void tooLargeOrTooSlowAnswersStopTheRound()
    {
        QFETCH(bool, trickle);
        QFETCH(QString, problem);
        constexpr qint64 kMb = 1024 * 1024;
        qint64 sent = 0;
        QTimer drip;
        FakeEndpoint server([&](const FakeEndpoint::Request &, QTcpSocket &socket) {
            // The header announces a body far over the limit, then only the opening of a
            // multistatus follows; the rest comes by one of the two routes below.
            socket.write(
                "HTTP/1.1 207 Multi-Status\r\nContent-Length: 1000000000\r\n\r\n<d:multistatus xmlns:d=\"DAV:\">");
            QTcpSocket *out = &socket;
            if (trickle) {
                // Each timer tick adds one blank, up to 60 bytes in all; sent counts what was
                // written.
                connect(&drip, &QTimer::timeout, out, [&sent, out] { sent += sent < 60 ? out->write(" ") : 0; });
                return drip.start(1000);
            }
            // Zeros as fast as they go, well past the limit.
            const auto more = [&sent, out] {
                // Keeps about 1 MB queued and tops it up on each bytesWritten, stopping at 256 MB
                // in total. A client reading to the end would push sent far past the 64 MB checked
                // below.
                while (out->bytesToWrite() < kMb && sent < 256 * kMb)
                    sent += out->write(QByteArray(64 * 1024, '0'));
            };
            connect(out, &QTcpSocket::bytesWritten, out, more);
            more();
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QString(), QString());
        // The 1 MB answer limit stops the endless row. Its round limit is 60 seconds, so it fails
        // on size, while the trickle row's 2-second limit ends it on time.
        sync.setAnswerLimitMb(1);
        sync.setRoundLimitMs(trickle ? 2000 : 60000);
        QCOMPARE(round(sync).problem, problem);
        // Stopped at the limit, not read to the end first.
        QVERIFY(sent < 64 * kMb);
        QCOMPARE(mStore.all().size(), std::size_t(1));
        QVERIFY(SyncTables(mStore).records().empty());
    }

    void onlyHttpsOrThisComputer()
    {
        for (const char *url : {"https://dav.example.com/cal/", "http://localhost:5232/u/cal/",
                                "http://127.0.0.1:5232/cal/", "http://[::1]:5232/cal/"})
            QVERIFY2(SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
        // Refused: plain http to any other host, other schemes, and text that is no address.
        for (const char *url : {"http://dav.example.com/cal/", "ftp://example.com/", "no address"})
            QVERIFY2(!SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
    }

    // Calendars made to crash or freeze the reader: the round goes on, names what it cannot
    // hold and takes the rest.
    void hostileEventsAreNamedNotSynced()
    {
        // Twenty nested unknown components inside one event.
        const QByteArray deep =
            vcalendar("BEGIN:VEVENT\r\nUID:deep\r\nSUMMARY:Deep\r\n" + QByteArray("BEGIN:X\r\n").repeated(20)
                      + QByteArray("END:X\r\n").repeated(20) + "DTSTART:20260105T090000\r\nEND:VEVENT\r\n");
        // A timezone whose standard-time rule repeats every minute from 1970, used by the event's
        // start.
        const QByteArray minutely = vcalendar(
            "BEGIN:VTIMEZONE\r\nTZID:Evil\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
            "TZOFFSETTO:+0200\r\nRRULE:FREQ=MINUTELY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"
            "UID:evil\r\nSUMMARY:Evil\r\nDTSTART;TZID=Evil:20260105T090000\r\nEND:VEVENT\r\n");
        // A description of 2 << 20 bytes, that is 2,097,152.
        const QByteArray large = vcalendar("BEGIN:VEVENT\r\nUID:large\r\nSUMMARY:Large\r\nDTSTART:20260105T090000\r\n"
                                           "DESCRIPTION:"
                                           + QByteArray(2 << 20, 'x') + "\r\nEND:VEVENT\r\n");
        // An ordinary event, the only one expected to be taken.
        const QByteArray fine = vcalendar("BEGIN:VEVENT\r\nUID:fine\r\nSUMMARY:Fine\r\nDTSTART:20260105T090000\r\n"
                                          "END:VEVENT\r\n");
        // One answer lists all four calendars with the sync token t1.
        FakeEndpoint endpoint(httpAnswer(
            "207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                    + resource("deep", deep) + resource("evil", minutely) + resource("large", large)
                                    + resource("fine", fine) + "<d:sync-token>t1</d:sync-token></d:multistatus>"));
        CalendarSync sync(mStore);
        sync.setAccount(endpoint.url(), QString(), QString());
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        // The wait is long so that a slow reader still finishes within it.
        QVERIFY(finished.wait(60000));
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        QCOMPARE(outcome.received, 1);
        QStringList notSynced = outcome.notSynced;
        notSynced.sort();
        // Events not taken are named by their summary in curly quotes; the list is sorted because
        // its order is not fixed.
        QCOMPARE(notSynced, (QStringList{"\u201cDeep\u201d", "\u201cEvil\u201d", "\u201cLarge\u201d"}));
        QStringList messages;
        for (const Reminder &r : mStore.all())
            messages << r.message;
        messages.sort();
        // The fine event is added next to the existing reminder.
        QCOMPARE(messages, (QStringList{"Fine", "Presents"}));
    }

    // An upload's answer is not taken on trust: a 412 to our own create (Qt resends a PUT whose
    // answer was lost, and the server has the first) is ours once read back; a 2xx without an
    // ETag that the server never stored is not. The round's own uploads do not come back as
    // news: the token after them is kept.
    void uploadsAreSeenStored_data()
    {
        QTest::addColumn<bool>("stores");
        QTest::newRow("412, stored before") << true;
        QTest::newRow("2xx, never stored") << false;
    }
    void uploadsAreSeenStored()
    {
        QFETCH(bool, stores);
        // path is where the PUT went; stored becomes non-empty once the server is to behave as
        // holding the upload.
        QByteArray path, stored;
        int puts = 0;
        FakeEndpoint server([&](const FakeEndpoint::Request &request, QTcpSocket &socket) {
            // The listing names the uploaded resource with ETag "7" only once it counts as stored.
            const auto listing = [&](const QByteArray &token) {
                const QByteArray member = stored.isEmpty() ? QByteArray()
                                                           : "<d:response><d:href>" + path
                                                                 + "</d:href><d:propstat><d:prop><d:getetag>\"7\""
                                                                   "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK"
                                                                   "</d:status></d:propstat></d:response>";
                return httpAnswer("207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\">" + member + "<d:sync-token>"
                                                          + token + "</d:sync-token></d:multistatus>");
            };
            // Each PUT is counted and its path kept. With stores, it is answered 412 as though an
            // earlier copy had landed; otherwise it gets 201 without an ETag and nothing is kept.
            if (request.verb == "PUT") {
                ++puts;
                path = request.path;
                if (stores)
                    stored = "x"; // what the lost first answer was for
                socket.write(stores ? httpAnswer("412 Precondition Failed", "") : httpAnswer("201 Created", ""));
            } else if (request.verb == "GET") {
                // Reading back: the store's only reminder written as iCalendar under its calendar
                // UID with ETag "7" if stored, else 404.
                const Reminder r = mStore.all().front();
                const QString uid = mStore.calendarUids().at(r.id);
                socket.write(stored.isEmpty() ? httpAnswer("404 Not Found", "")
                                              : httpAnswer("200 OK", ICalendar::write({r}, {{r.id, uid}}, {}).text,
                                                           "ETag: \"7\"\r\n"));
            } else {
                // Listings carry token t1 before any upload and t2 after it.
                socket.write(listing(puts == 0 ? "t1" : "t2"));
            }
        });
        CalendarSync sync(mStore);
        sync.setAccount(server.url(), QString(), QString());
        const auto outcome = round(sync);
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        // The 412 is not answered with a second PUT.
        QCOMPARE(puts, 1);
        const std::vector<SyncRecord> records = SyncTables(mStore).records();
        QCOMPARE(mStore.all().size(), std::size_t(1));
        // Stored: one record with the ETag from the read-back, the PUT's path, the stored flag,
        // and the token t2 kept.
        if (stores) {
            QCOMPARE(records.size(), std::size_t(1));
            QCOMPARE(records.front().etag, QStringLiteral("\"7\""));
            QCOMPARE(records.front().href.toUtf8(), path);
            QVERIFY(records.front().stored);
            QCOMPARE(SyncTables(mStore).state().at(QStringLiteral("SyncToken")), QStringLiteral("t2"));
        } else {
            // Not stored: no record is kept and the token does not move on to t2.
            QVERIFY(records.empty());
            QVERIFY(SyncTables(mStore).state().at(QStringLiteral("SyncToken")) != QStringLiteral("t2"));
        }
    }

    // A file an earlier version synced: its records read as seen stored, without the server's
    // text, and take both once written again.
    void recordsOfEarlierVersionsStillRead()
    {
        // Builds the sync table with raw SQL in a layout without the stored flag or calendar text,
        // holding one row.
        RawDatabase(mFile).exec(QStringLiteral(
            "create table tblCalendarSync (Href text primary key, ReminderID integer not null, ETag text not null, "
            "Uid text not null, Fingerprint text not null);"
            "insert into tblCalendarSync values ('/cal/a.ics', 1, '\"1\"', 'a', 'f')"));
        SyncTables tables(mStore);
        SyncRecord record = tables.records().at(0);
        // That row reads as stored with no calendar text.
        QVERIFY(record.stored && record.calendar.isEmpty());
        record.stored = false;
        record.calendar = "BEGIN:VCALENDAR";
        SyncChanges changes;
        changes.records.push_back(record);
        // The record written back keeps the new flag and text, as the next read shows.
        tables.apply(changes);
        record = tables.records().at(0);
        QVERIFY(!record.stored);
        QCOMPARE(record.calendar, QByteArray("BEGIN:VCALENDAR"));
    }

    // The user's edit made while a round was on the network is not overwritten by it.
    void aReminderChangedMeanwhileIsLeftAlone()
    {
        // before is taken first and the store then edited, which stands for a user edit made
        // during the round.
        const Reminder before = mStore.all().front();
        Reminder edited = before;
        edited.message = QStringLiteral("Presents, wrapped");
        mStore.update(edited);
        SyncChanges changes;
        Reminder fromServer = before;
        fromServer.message = QStringLiteral("Presents (server)");
        // Both changes, the server's new text and a removal, are based on the unedited version.
        changes.changed.push_back(
            {before, fromServer,
             SyncRecord{
                 QStringLiteral("/cal/a.ics"), before.id, QStringLiteral("\"1\""), QStringLiteral("a"), {}, true, {}}});
        changes.removed.push_back(before);
        QCOMPARE(SyncTables(mStore).apply(changes), 2);
        // Neither change touched the edited reminder: it is still there with the user's text, and
        // no sync record was written for it.
        QCOMPARE(mStore.all().front().message, edited.message);
        QVERIFY(SyncTables(mStore).records().empty());
    }

private:
    // Starts one round and waits up to 15 seconds. If it does not end, a failed outcome naming
    // that is returned, so checks on problem fail with readable text instead of reading an empty
    // spy.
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

    // One temporary folder serves every test; init recreates the file inside it each time.
    QTemporaryDir mDir;
    QString mFile;
    ReminderStore mStore;
};

// Runs without a GUI; the core event loop is what the signal spies wait on.
QTEST_GUILESS_MAIN(TestCalendarSync)
#include "test_calendarsync.moc"
