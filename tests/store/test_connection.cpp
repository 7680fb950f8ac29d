/*
 * Checks the reminder store end to end: connection text, opening and closing a Connection, the
 * insert, update, delete, sample and listing statements run against a real SQLite-backed engine,
 * and reading back through RecordSet and ReadReminders. Each test builds a Fixture that creates a
 * fresh database file in its own temporary folder and opens a connection on it, so tests share no
 * data. The database must be created before Open, and work needs an open connection. Failures come
 * back as text from errorOf, where an empty string means that nothing was thrown. The last test
 * swaps in FakeDatabaseEngine, which turns open, execute and query failures on and off.
 */
#include "fakes/testmain.h"
#include "fakes/fakedatabaseengine.h"
#include "platform/apperror.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/reminderdatabase.h"
#include "store/reminderreader.h"
#include "store/statements.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// A fresh reminder database in its own folder, opened on a connection.
struct Fixture
{
    // Declaration order matters: the folder must exist before the file path is taken from it, and
    // the engine before the connection that uses it.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
    SqliteEngine engine{50};
    Connection conn{engine};

    Fixture()
    {
        // Without a database no test can go on, so the whole run stops.
        if (!CreateReminderDatabase(file))
            qFatal("no database");
        conn.Open(ConnectionText(file));
    }

    // Inserts one row and returns its ID by asking for the largest ID. This relies on a new row
    // getting an ID above every existing one.
    qint64 insert(const QString &message, int code = 1, QDate date = QDate(2026, 1, 2), QTime time = QTime(8, 0),
                  const QString &weekdays = QString())
    {
        conn.Execute(Statements::Insert(code, date, time, message, weekdays));
        RecordSet rs;
        rs.Open(QStringLiteral("select max(ID) as ID from tblReminders"), conn, 3, 1);
        return rs.Value(QStringLiteral("ID")).toLongLong();
    }
};

} // namespace

// The connection: opening by connection text, its state, and refusing work while closed.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    // Connection text puts a space after "Data Source=". DataSourceOf takes the path back even
    // when it holds spaces or a semicolon, matches the key in any case, and throws when the source
    // is missing or blank.
    void connectionText()
    {
        QCOMPARE(ConnectionText(QStringLiteral("/opt/v/dbReminders.mdb")),
                 QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source= /opt/v/dbReminders.mdb"));
        QCOMPARE(DataSourceOf(ConnectionText(QStringLiteral("/a b/c;d.mdb"))), QStringLiteral("/a b/c;d.mdb"));
        QCOMPARE(DataSourceOf(QStringLiteral("data source=/x.mdb")), QStringLiteral("/x.mdb"));
        QVERIFY(!errorOf([] { DataSourceOf(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0")); }).isEmpty());
        QVERIFY(!errorOf([] { DataSourceOf(QStringLiteral("Data Source= ")); }).isEmpty());
    }

    // State is 1 while open and 0 while closed. A second Open is refused and leaves the connection
    // open, and Close on a closed connection does nothing. Execute and RecordSet::Open both fail
    // with "closed" while closed, and the recordset stays closed.
    void stateFollowsOpenAndClose()
    {
        Fixture f;
        QCOMPARE(f.conn.State(), 1);
        QVERIFY2(errorOf([&] { f.conn.Open(ConnectionText(f.file)); }).contains(QLatin1String("already open")),
                 "a second Open must be refused");
        QCOMPARE(f.conn.State(), 1);
        f.conn.Close();
        QCOMPARE(f.conn.State(), 0);
        f.conn.Close();
        QCOMPARE(f.conn.State(), 0);
        QVERIFY(errorOf([&] { f.conn.Execute(Statements::SampleInsert()); }).contains(QLatin1String("closed")));
        RecordSet rs;
        QVERIFY(errorOf([&] { rs.Open(Statements::ListingQuery(), f.conn, 3, 1); }).contains(QLatin1String("closed")));
        QCOMPARE(rs.State(), 0);
        f.conn.Open(ConnectionText(f.file));
        f.conn.Execute(Statements::SampleInsert());
        // Only one row after reopening: the refused Execute wrote nothing.
        QCOMPARE(ReadReminders(f.conn).size(), std::size_t(1));
    }

    // Opening a file that does not exist fails with its path in the message, leaves the connection
    // closed and does not create the file.
    void failedOpenStaysClosed()
    {
        QTemporaryDir dir;
        SqliteEngine engine;
        Connection conn(engine);
        const QString missing = dir.filePath(QStringLiteral("dbReminders.mdb"));
        const QString error = errorOf([&] { conn.Open(ConnectionText(missing)); });
        QVERIFY2(error.contains(missing), qPrintable(error));
        QCOMPARE(conn.State(), 0);
        QVERIFY(!QFile::exists(missing));
    }
};

// The five statements against a real database, read back through a recordset.
class TestRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void insertUpdateDelete()
    {
        Fixture f;
        const qint64 first = f.insert(QStringLiteral("first"), 1, QDate(2012, 10, 23), QTime(15, 3, 0));
        const qint64 second = f.insert(QStringLiteral("second"), 2, QDate(2013, 1, 1), QTime(9, 0, 0), "Mon");

        // Update takes the row's ID as text, last. With the second and seventh day ticked,
        // Weekdays::Text gives " Wed,Sun", the value read back below.
        f.conn.Execute(Statements::Update(3, QDate(2014, 2, 3), QTime(23, 59, 59), QStringLiteral("changed"),
                                          Weekdays::Text({false, false, true, false, false, false, true}),
                                          QString::number(second)));
        std::vector<ReminderRecord> rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(2));
        // Rows come back in listing order, so the 2012 row comes before the one moved to 2014.
        QCOMPARE(rows[0].ID, first);
        QCOMPARE(rows[0].Option, 1);
        QCOMPARE(rows[0].StartDate, QDate(2012, 10, 23));
        QCOMPARE(rows[0].StartTime, QTime(15, 3, 0));
        QCOMPARE(rows[0].Reminder, QStringLiteral("first"));
        QCOMPARE(rows[0].Weekdays, QString());
        QCOMPARE(rows[1].ID, second);
        QCOMPARE(rows[1].Option, 3);
        QCOMPARE(rows[1].StartDate, QDate(2014, 2, 3));
        QCOMPARE(rows[1].StartTime, QTime(23, 59, 59));
        QCOMPARE(rows[1].Reminder, QStringLiteral("changed"));
        QCOMPARE(rows[1].Weekdays, QStringLiteral(" Wed,Sun"));

        // A key that matches nothing changes nothing and is no error.
        f.conn.Execute(Statements::Delete(QStringLiteral("999")));
        f.conn.Execute(Statements::Delete(QString::number(first)));
        rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].ID, second);
    }

    // Each run of the sample statement adds a new row with its own ID and the same fixed content.
    void sampleTwiceGivesTwoRows()
    {
        Fixture f;
        f.conn.Execute(Statements::SampleInsert());
        f.conn.Execute(Statements::SampleInsert());
        const std::vector<ReminderRecord> rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(2));
        QVERIFY(rows[0].ID != rows[1].ID);
        for (const ReminderRecord &r : rows) {
            QCOMPARE(r.Option, int(ReminderOption::Once));
            QCOMPARE(r.StartDate, QDate(2012, 10, 23));
            QCOMPARE(r.StartTime, QTime(15, 3, 0));
            QCOMPARE(r.Reminder, QStringLiteral("Sample Reminder"));
            QCOMPARE(r.Weekdays, QString());
        }
    }

    void listingOrder()
    {
        Fixture f;
        f.insert("c", 1, QDate(2026, 5, 1), QTime(9, 0));
        f.insert("a", 1, QDate(2025, 12, 31), QTime(23, 0));
        f.insert("d", 1, QDate(2026, 5, 1), QTime(10, 0));
        f.insert("b", 1, QDate(2026, 5, 1), QTime(0, 30));
        f.insert("b2", 1, QDate(2026, 5, 1), QTime(0, 30));
        QStringList order;
        for (const ReminderRecord &r : ReadReminders(f.conn))
            order << r.Reminder;
        QCOMPARE(order.size(), 5);
        QCOMPARE(order.first(), QStringLiteral("a"));
        // b and b2 share a date and time, so either order between them is accepted. Rows are
        // otherwise listed by date, then time: a (2025) first, then 00:30, 09:00 and 10:00 on the
        // same day.
        QVERIFY((order.mid(1, 2) == QStringList{"b", "b2"}) || (order.mid(1, 2) == QStringList{"b2", "b"}));
        QCOMPARE(order.mid(3), (QStringList{"c", "d"}));
    }

    void messagesKeptExactly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("apostrophes") << "O'Neil's";
        QTest::newRow("only apostrophes") << "''''";
        QTest::newRow("hash and literal") << "Call #1 at #10/23/2012# or #";
        QTest::newRow("brackets and quotes") << "[Option] \"x\" `y`";
        QTest::newRow("blanks and breaks") << "  two\r\nlines\n\tand a tab  ";
        QTest::newRow("accents") << QStringLiteral("Café, naïve, Ångström, e\u0301");
        QTest::newRow("CJK") << QStringLiteral("会議は三時から");
        QTest::newRow("emoji") << QStringLiteral("🎂 birthday 👩‍👩‍👧 🏳️‍🌈");
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u202Eabc");
        QTest::newRow("statement text") << "'); delete from tblReminders; --";
        QTest::newRow("placeholders") << "%1 %2 %%";
        QTest::newRow("backslashes") << "C:\\Users\\me\\n";
        QTest::newRow("empty") << "";
    }

    // Each awkward string is stored as both the message and the weekdays, then replaced by itself
    // twice, so both insert and update are checked for exact round trips.
    void messagesKeptExactly()
    {
        QFETCH(QString, message);
        Fixture f;
        const qint64 id = f.insert(message, 1, QDate(2026, 1, 1), QTime(1, 0), message);
        std::vector<ReminderRecord> rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].Reminder, message);
        QCOMPARE(rows[0].Weekdays, message);

        const QString changed = message + message;
        f.conn.Execute(Statements::Update(2, QDate(2026, 1, 1), QTime(1, 0), changed, QString(), QString::number(id)));
        rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].Reminder, changed);
    }

    void megabyteMessage()
    {
        Fixture f;
        const QString piece = QStringLiteral("Line with 'quotes', #hashes#, [brackets] and 日本 🎉\r\n");
        // One more piece than 1 MiB divided by the piece's UTF-8 size, so the message is just over
        // one megabyte.
        const QString message = piece.repeated(1024 * 1024 / int(piece.toUtf8().size()) + 1);
        QVERIFY(message.toUtf8().size() > 1024 * 1024);
        f.insert(message);
        const std::vector<ReminderRecord> rows = ReadReminders(f.conn);
        QCOMPARE(rows.size(), std::size_t(1));
        QVERIFY(rows[0].Reminder == message);
    }

    void badStatementsRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two statements") << Statements::SampleInsert() + "; delete from tblReminders"
                                        << "one statement";
        QTest::newRow("unknown table") << "delete from tblReminder where id=1" << "no such table";
        QTest::newRow("bad literal") << "insert into tblReminders ([StartDate]) values (#13/1/2012#)" << "#13/1/2012#";
        QTest::newRow("unterminated quote") << "insert into tblReminders ([Reminder]) values ('abc)"
                                            << "without its closing";
    }

    // A refused statement must throw with the expected reason, leave the one sample row in place
    // and keep the connection open. For two joined statements this means the delete after the
    // semicolon never runs.
    void badStatementsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        Fixture f;
        f.conn.Execute(Statements::SampleInsert());
        const QString error = errorOf([&] { f.conn.Execute(statement); });
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(ReadReminders(f.conn).size(), std::size_t(1));
        QCOMPARE(f.conn.State(), 1);
    }
};

// The recordset: a static snapshot read row by row, fields by name in any case.
class TestRecordSet : public QObject
{
    Q_OBJECT

private slots:
    // Field names match in any case. ID and Option come back as 64-bit integers and both dates as
    // date-times, with StartTime carrying the date 1899-12-30. An unknown field is named in the
    // error. Value and MoveNext at the end, Eof on a closed set, and Open on an open set all
    // throw.
    void readsRowsByFieldName()
    {
        Fixture f;
        f.insert("x", 3, QDate(2012, 10, 23), QTime(15, 3, 0), " Wed");
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), f.conn, 3, 1);
        QCOMPARE(rs.State(), 1);
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.Value("ID").userType(), int(QMetaType::LongLong));
        QCOMPARE(rs.Value("id"), rs.Value("ID"));
        QCOMPARE(rs.Value("option").userType(), int(QMetaType::LongLong));
        QCOMPARE(rs.Value("OPTION").toInt(), 3);
        QCOMPARE(rs.Value("startdate").userType(), int(QMetaType::QDateTime));
        QCOMPARE(rs.Value("StartDate").toDateTime().date(), QDate(2012, 10, 23));
        QCOMPARE(rs.Value("StartTime").toDateTime().time(), QTime(15, 3, 0));
        QCOMPARE(rs.Value("StartTime").toDateTime().date(), QDate(1899, 12, 30));
        QCOMPARE(rs.Value("weekdays").toString(), QStringLiteral(" Wed"));
        QVERIFY(errorOf([&] { rs.Value("Remind"); }).contains(QLatin1String("Remind")));
        rs.MoveNext();
        QVERIFY(rs.Eof());
        QVERIFY(!errorOf([&] { rs.Value("ID"); }).isEmpty());
        QVERIFY(!errorOf([&] { rs.MoveNext(); }).isEmpty());
        rs.Close();
        QCOMPARE(rs.State(), 0);
        QVERIFY(!errorOf([&] { rs.Eof(); }).isEmpty());
        // A closed recordset opens again.
        rs.Open(Statements::ListingQuery(), f.conn, 3, 1);
        QVERIFY(!rs.Eof());
        QVERIFY(errorOf([&] { rs.Open(Statements::ListingQuery(), f.conn, 3, 1); }).contains("already open"));
    }

    void emptyTableIsEofAtOnce()
    {
        Fixture f;
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), f.conn, 3, 1);
        QVERIFY(rs.Eof());
        // Even with no rows, the recordset knows all six field names.
        QCOMPARE(rs.FieldNames().size(), 6);
        QVERIFY(!errorOf([&] { rs.MoveNext(); }).isEmpty());
    }

    // The rows are copied when the recordset opens: a later insert, deleting the row being read
    // and even closing the connection leave what it holds unchanged.
    void snapshotTakenAtOpen()
    {
        Fixture f;
        f.insert("one");
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), f.conn, 3, 1);
        f.conn.Execute(Statements::SampleInsert());
        f.conn.Execute(Statements::Delete(rs.Value("ID").toString()));
        f.conn.Close();
        QCOMPARE(rs.Value("Reminder").toString(), QStringLiteral("one"));
        rs.MoveNext();
        QVERIFY(rs.Eof());
    }

    // What other parts' tests rely on: failures switch on and off while sessions stay open.
    void fakeEngineInjectsFailures()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(file));
        FakeDatabaseEngine engine;
        Connection conn(engine);
        engine.failOpen("disk on fire");
        QCOMPARE(errorOf([&] { conn.Open(ConnectionText(file)); }), QStringLiteral("disk on fire"));
        engine.clearFailures();
        conn.Open(ConnectionText(file));
        QCOMPARE(engine.openedFiles().last(), file);

        // A failure stays on for every call until clearFailures, as the two identical errors show.
        engine.failExecute("cannot write");
        QCOMPARE(errorOf([&] { conn.Execute(Statements::SampleInsert()); }), QStringLiteral("cannot write"));
        QCOMPARE(errorOf([&] { conn.Execute(Statements::SampleInsert()); }), QStringLiteral("cannot write"));
        engine.failQuery("cannot read");
        QCOMPARE(errorOf([&] { ReadReminders(conn); }), QStringLiteral("cannot read"));
        engine.clearFailures();
        QCOMPARE(ReadReminders(conn).size(), std::size_t(0));
        conn.Execute(Statements::SampleInsert());
        QCOMPARE(ReadReminders(conn).size(), std::size_t(1));
        // Failed attempts count too: two refused inserts plus one that worked make three executes,
        // and one failed read plus two good ones make three queries.
        QCOMPARE(engine.executes(), 3);
        QCOMPARE(engine.queries(), 3);
        // The statement text that reaches the engine writes the sample's date as '2012-10-23
        // 00:00:00'.
        QVERIFY(engine.executed().last().contains(QLatin1String("'2012-10-23 00:00:00'")));
        // One open connection holds one engine session, and Close ends it.
        QCOMPARE(engine.openSessions(), 1);
        conn.Close();
        QCOMPARE(engine.openSessions(), 0);
    }
};

int main(int argc, char *argv[])
{
    // QCoreApplication is enough here, because none of these tests uses widgets.
    return runTestClasses<QCoreApplication, TestConnection, TestRoundTrip, TestRecordSet>(argc, argv);
}

#include "test_connection.moc"
