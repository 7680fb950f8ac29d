// The sync engine against servers that misbehave, the account's address rule, and the store's
// guard for reminders changed during a round. The real two-way runs are end-to-end scenarios.
#include "calendar/calendarsync.h"
#include "calendar/syncaccount.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers every request on the loopback address with the same bytes (or never, when empty).
class FakeEndpoint : public QObject
{
public:
    // An empty answer makes the endpoint accept and read but never reply, which is how the silent
    // case reaches the client's timeout.
    explicit FakeEndpoint(QByteArray answer) : mAnswer(std::move(answer))
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                // The socket is the connection's context, so the handler goes away with the
                // socket; pending sockets are children of the server and go with it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is read and thrown away: the reply does not depend on what was
                    // asked.
                    socket->readAll();
                    if (!mAnswer.isEmpty())
                        socket->write(mAnswer);
                });
            }
        });
        // No port is given, so the system picks a free one; url reads it back.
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
    // Makes a one-day self-signed RSA key and certificate in folder with the openssl tool, loads
    // both and listens on loopback; false on any failure, and the test then skips.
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
        // waitForFinished also returns false when openssl cannot be started at all, for instance
        // when it is not installed.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QFile keyFile(key), certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        mKey = QSslKey(keyFile.readAll(), QSsl::Rsa);
        mCert = QSslCertificate(certFile.readAll());
        return listen(QHostAddress::LocalHost);
    }
    // The host is localhost to agree with the certificate's CN=localhost.
    QUrl url() const { return QUrl(QStringLiteral("https://localhost:%1/cal/").arg(serverPort())); }

protected:
    // Each connection becomes a server-side TLS socket owned by the server; it is never queued as
    // a pending connection and never sends data, since only the handshake is needed.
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

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body)
{
    // The length is counted from the body, so an empty body gives Content-Length: 0; the type is
    // XML even on error statuses.
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One calendar resource of a multistatus answer, with its ETag and text.
QByteArray resource(const QByteArray &name, const QByteArray &calendar)
{
    // The calendar text is HTML-escaped so its characters stay text inside the XML; every resource
    // carries the same ETag.
    return "<d:response><d:href>/cal/" + name
           + ".ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
             "<c:calendar-data>"
           + QString::fromUtf8(calendar).toHtmlEscaped().toUtf8()
           + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

QByteArray vcalendar(const QByteArray &body)
{
    // The body must end in CRLF itself, as each body passed in here does.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + body + "END:VCALENDAR\r\n";
}

} // namespace

// Each test starts from a fresh database file holding one reminder, Presents.
class TestCalendarSync : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; the file is removed first so reminders from an earlier test
    // cannot remain.
    void init()
    {
        QVERIFY(mDir.isValid());
        mFile = mDir.filePath(QStringLiteral("dbReminders.mdb"));
        QFile::remove(mFile);
        QVERIFY(CreateReminderDatabase(mFile));
        mStore.open(mFile);
        mStore.add(Reminder{0, Repetition::Once, QDate(2026, 12, 24), QTime(18, 0), QStringLiteral("Presents"), {}});
    }
    // Runs after every test function, so init can remove and recreate the file.
    void cleanup() { mStore.close(); }

    // Each row pairs a bad server reply with a piece of the problem text the user must see.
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
        // A short timeout keeps the silent row quick; the 5000 ms wait below leaves ample margin.
        sync.setTimeoutMs(300);
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        QVERIFY(finished.wait(5000));
        // The first argument of the first finished emission carries the round's outcome.
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.problem.contains(problem), qPrintable(outcome.problem));
        // A failed round leaves the store as init made it: one reminder and no sync records.
        QCOMPARE(mStore.all().size(), std::size_t(1));
        QVERIFY(mStore.syncRecords().empty());
    }

    void anUnverifiedCertificateIsRefused()
    {
        SelfSignedEndpoint endpoint;
        // The test needs the openssl tool; without it the case is skipped, not failed.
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

    void onlyHttpsOrThisComputer()
    {
        for (const char *url : {"https://dav.example.com/cal/", "http://localhost:5232/u/cal/",
                                "http://127.0.0.1:5232/cal/", "http://[::1]:5232/cal/"})
            QVERIFY2(SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
        // Refused: plain HTTP to another host, another scheme, and text that is no address.
        for (const char *url : {"http://dav.example.com/cal/", "ftp://example.com/", "no address"})
            QVERIFY2(!SyncAccount::urlProblem(QUrl(QLatin1String(url))).isEmpty(), url);
    }

    // Calendars made to crash or freeze the reader: the round goes on, names what it cannot
    // hold and takes the rest.
    void hostileEventsAreNamedNotSynced()
    {
        // Twenty unknown components nested inside one another within the event.
        const QByteArray deep =
            vcalendar("BEGIN:VEVENT\r\nUID:deep\r\nSUMMARY:Deep\r\n" + QByteArray("BEGIN:X\r\n").repeated(20)
                      + QByteArray("END:X\r\n").repeated(20) + "DTSTART:20260105T090000\r\nEND:VEVENT\r\n");
        // A time zone whose rule repeats every minute from 1970, so expanding it up to the event's
        // start would mean millions of transitions.
        const QByteArray minutely = vcalendar(
            "BEGIN:VTIMEZONE\r\nTZID:Evil\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
            "TZOFFSETTO:+0200\r\nRRULE:FREQ=MINUTELY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"
            "UID:evil\r\nSUMMARY:Evil\r\nDTSTART;TZID=Evil:20260105T090000\r\nEND:VEVENT\r\n");
        // 2 << 20 is 2,097,152 bytes of description, about 2 MiB.
        const QByteArray large = vcalendar("BEGIN:VEVENT\r\nUID:large\r\nSUMMARY:Large\r\nDTSTART:20260105T090000\r\n"
                                           "DESCRIPTION:"
                                           + QByteArray(2 << 20, 'x') + "\r\nEND:VEVENT\r\n");
        const QByteArray fine = vcalendar("BEGIN:VEVENT\r\nUID:fine\r\nSUMMARY:Fine\r\nDTSTART:20260105T090000\r\n"
                                          "END:VEVENT\r\n");
        // One reply holding all four resources and a sync token.
        FakeEndpoint endpoint(httpAnswer(
            "207 Multi-Status", "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                    + resource("deep", deep) + resource("evil", minutely) + resource("large", large)
                                    + resource("fine", fine) + "<d:sync-token>t1</d:sync-token></d:multistatus>"));
        CalendarSync sync(mStore);
        sync.setAccount(endpoint.url(), QString(), QString());
        QSignalSpy finished(&sync, &CalendarSync::finished);
        sync.start();
        QVERIFY(finished.wait(60000));
        const auto outcome = finished.first().first().value<CalendarSync::Outcome>();
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        // Only the fine event is taken; the other three are named instead.
        QCOMPARE(outcome.received, 1);
        QStringList notSynced = outcome.notSynced;
        notSynced.sort();
        // Each name is the event's summary in curly quotes; sorting removes any dependence on the
        // order they were met.
        QCOMPARE(notSynced, (QStringList{"\u201cDeep\u201d", "\u201cEvil\u201d", "\u201cLarge\u201d"}));
        QStringList messages;
        for (const Reminder &r : mStore.all())
            messages << r.message;
        messages.sort();
        QCOMPARE(messages, (QStringList{"Fine", "Presents"}));
    }

    // The user's edit made while a round was on the network is not overwritten by it.
    void aReminderChangedMeanwhileIsLeftAlone()
    {
        // The changes below are built from this copy taken before the edit, as a round started
        // earlier would hold it.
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
        // Both entries name the edited reminder, yet it keeps the user's message and no sync
        // record is stored.
        QCOMPARE(mStore.applySync(changes), 2);
        QCOMPARE(mStore.all().front().message, edited.message);
        QVERIFY(mStore.syncRecords().empty());
    }

private:
    QTemporaryDir mDir;
    QString mFile;
    ReminderStore mStore;
};

// The tests need the event loop for sockets and signals but no widgets, so a GUI-less application
// is enough.
QTEST_GUILESS_MAIN(TestCalendarSync)
#include "test_calendarsync.moc"
