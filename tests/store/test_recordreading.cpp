// The readers of many rows read typed values straight from the engine; they must read what a
// recordset's values give, whatever kind of value a row holds.

#include "fakes/testmain.h"
#include "fakes/fakedatabaseengine.h"
#include "platform/apperror.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/reminderdatabase.h"
#include "store/reminderreader.h"
#include "store/statements.h"
#include "store/textpool.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows the program writes, and rows written behind its back with values of other kinds.
void fillOddRows(const QString &file)
{
    // The first row goes through the program's own Insert statement into the fresh table, so it
    // gets ID 1; the seven raw rows below follow with IDs 2 to 8 in array order, which byId relies
    // on.
    SqliteEngine engine;
    Connection conn(engine);
    conn.Open(ConnectionText(file));
    conn.Execute(Statements::Insert(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Plain"),
                                    QStringLiteral("Mon, Wed")));
    // A raw session bypasses the program's statements, so values of any storage class can be
    // written: reals, integers past 32 bits, blobs, NULLs and texts that are no valid date.
    auto session = engine.open(file);
    const char *rows[] = {
        "(2.5,  '2030-01-03',          '1899-12-30T07:05:01.250', X'4869', 7)",
        "(NULL, NULL,                  NULL,                      NULL, NULL)",
        "('x',  'tomorrow',            12,                        'Words', '')",
        "(4294967297, '2023-02-29 00:00:00', '2023-02-28 24:00:00', 'Not a day', 'Sun')",
        "(-7,   2.5,                   '1899-12-30 23:59',        'Minutes', ' Wed')",
        "(1,    '2030-01-01',          '1899-12-30 08:00:00',     X'', '')",
        "(2,    '2024-02-29',          '1899-12-30 00:00:00',     'Leap day', 'Mon, Wed')",
    };
    // Each entry is spliced into the statement as its values list through %1.
    for (const char *values : rows)
        session->execute(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                        "values %1")
                             .arg(QLatin1String(values)));
}

// Only a QDateTime yields a date; any other type gives an invalid QDate, which is what
// ReminderRecord is expected to hold for such values.
QDate datePart(const QVariant &v)
{
    return v.userType() == QMetaType::QDateTime ? v.toDateTime().date() : QDate();
}

// Same rule as datePart, for the time of day.
QTime timePart(const QVariant &v)
{
    return v.userType() == QMetaType::QDateTime ? v.toDateTime().time() : QTime();
}

} // namespace

class TestRecordReading : public QObject
{
    Q_OBJECT

private slots:
    void readersAgreeWithTheValues_data()
    {
        // Each check runs once against the real SQLite engine and once against FakeDatabaseEngine.
        QTest::addColumn<bool>("fakeEngine");
        QTest::newRow("SQLite") << false;
        QTest::newRow("whole results") << true;
    }

    void readersAgreeWithTheValues()
    {
        QFETCH(bool, fakeEngine);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(file));
        fillOddRows(file);
        SqliteEngine sqlite;
        FakeDatabaseEngine fake;
        // The cast gives both branches of the conditional the common type DatabaseEngine &, since
        // the two engine types differ.
        Connection conn(fakeEngine ? static_cast<DatabaseEngine &>(fake) : sqlite);
        conn.Open(ConnectionText(file));

        const std::vector<ReminderRecord> records = ReadReminders(conn);
        const QueryResult whole = conn.Query(Statements::ListingQuery());
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        // All three readings of the listing must see the same eight rows that fillOddRows wrote.
        QCOMPARE(std::size_t(rs.RecordCount()), records.size());
        QCOMPARE(whole.rows.size(), records.size());
        for (const ReminderRecord &r : records) {
            QVERIFY(!rs.Eof());
            // Every value of the snapshot as the whole result has it, empty texts included.
            const std::vector<QVariant> &expected = whole.rows[std::size_t(&r - records.data())];
            for (int i = 0; i < rs.FieldNames().size(); ++i) {
                const QVariant typed = rs.Field(i).toVariant();
                // Type, value, and whether the string and byte array conversions are null must all
                // agree, so that an empty text is never read as NULL or the reverse.
                QCOMPARE(typed.userType(), expected[std::size_t(i)].userType());
                QCOMPARE(typed, expected[std::size_t(i)]);
                QCOMPARE(typed.toString().isNull(), expected[std::size_t(i)].toString().isNull());
                QCOMPARE(typed.toByteArray().isNull(), expected[std::size_t(i)].toByteArray().isNull());
            }
            // Field names are given here in lower case while the table spells them otherwise, so
            // these lookups must not depend on case.
            QCOMPARE(r.ID, rs.Value(QStringLiteral("id")).toLongLong());
            QCOMPARE(r.Option, rs.Value(QStringLiteral("option")).toInt());
            // Through datePart and timePart, a value that is not a date-time must come out of the
            // reader as an invalid date or time.
            QCOMPARE(r.StartDate, datePart(rs.Value(QStringLiteral("startdate"))));
            QCOMPARE(r.StartTime, timePart(rs.Value(QStringLiteral("starttime"))));
            QCOMPARE(r.Reminder, rs.Value(QStringLiteral("reminder")).toString());
            QCOMPARE(r.Weekdays, rs.Value(QStringLiteral("weekdays")).toString());
            rs.MoveNext();
        }
        QVERIFY(rs.Eof());

        // Spelled out for the rows whose kinds matter most.
        auto byId = [&](qint64 id) {
            for (const ReminderRecord &r : records)
                if (r.ID == id)
                    return r;
            return ReminderRecord{};
        };
        QCOMPARE(byId(1).StartDate, QDate(2012, 10, 23));
        QCOMPARE(byId(1).StartTime, QTime(15, 3, 0));
        QCOMPARE(byId(1).Weekdays, QStringLiteral("Mon, Wed"));
        // The fraction .250 of the stored time text survives as 250 milliseconds.
        QCOMPARE(byId(2).StartTime, QTime(7, 5, 1, 250));
        QCOMPARE(byId(2).Reminder, QStringLiteral("Hi"));
        QCOMPARE(byId(2).Weekdays, QStringLiteral("7"));
        // Row 3 is all NULLs: no date and an empty reminder text.
        QVERIFY(!byId(3).StartDate.isValid());
        QVERIFY(byId(3).Reminder.isEmpty());
        // Row 4's date is the word tomorrow, which reads as no date.
        QVERIFY(!byId(4).StartDate.isValid());
        // Row 5 names a day February 2023 does not have, and neither its date nor its time is
        // expected to read as valid.
        QVERIFY(!byId(5).StartDate.isValid());
        QVERIFY(!byId(5).StartTime.isValid());
        // A negative option stays -7, and a time text without seconds still reads as 23:59.
        QCOMPARE(byId(6).Option, -7);
        QCOMPARE(byId(6).StartTime, QTime(23, 59));
        // 2024 is a leap year, so its February 29 reads as a real day.
        QCOMPARE(byId(8).StartDate, QDate(2024, 2, 29));
        // Empty text stays empty text, not a missing value.
        QVERIFY(byId(7).Reminder.isEmpty());
        // Row 7 holds an empty blob and an empty text; Weekdays must read as empty but not null.
        QVERIFY(!byId(7).Weekdays.isNull());
        QVERIFY(byId(7).Weekdays.isEmpty());
    }

    // The table lacks a Weekdays column, so both ReadReminders and RecordSet::Value must fail with
    // an error naming that field, while the fields that exist still read.
    void missingFieldIsNamed()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(SqliteEngine::createNew(file, QStringLiteral("create table tblReminders (ID integer primary key, "
                                                             "[Option] integer, StartDate datetime, "
                                                             "StartTime datetime, Reminder text)")));
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(file));
        conn.Execute(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder) "
                                    "values (1,'2012-10-23 00:00:00','1899-12-30 15:03:00','Sample Reminder')"));
        QCOMPARE(errorOf([&] { ReadReminders(conn); }),
                 QStringLiteral("Item \"Weekdays\" cannot be found among the recordset's fields."));
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        QCOMPARE(errorOf([&] { rs.Value(QStringLiteral("Weekdays")); }),
                 QStringLiteral("Item \"Weekdays\" cannot be found among the recordset's fields."));
        // FieldIndex finds the column Reminder from the lower-case name.
        QCOMPARE(rs.Field(rs.FieldIndex(QStringLiteral("reminder"))).text(), QStringLiteral("Sample Reminder"));
    }

    // Field values point into the snapshot, which lives until Close and is then given back.
    void fieldsReadFromTheSnapshot()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(file));
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(file));
        conn.Execute(Statements::Insert(1, QDate(2030, 5, 6), QTime(7, 8, 9), QStringLiteral("first"), QString()));
        conn.Execute(Statements::Insert(2, QDate(2031, 5, 6), QTime(7, 8, 9), QStringLiteral("zweite Größe"),
                                        QStringLiteral("Sun")));
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        const int message = rs.FieldIndex(QStringLiteral("Reminder"));
        // Taken before moving on and before every row is deleted; it must still read first
        // afterwards, so a FieldValue keeps its snapshot data rather than the live table.
        const FieldValue first = rs.Field(message);
        rs.MoveNext();
        // Deleting every row after Open must not change what the open recordset shows.
        conn.Execute(QStringLiteral("delete from tblReminders"));
        QCOMPARE(first.text(), QStringLiteral("first"));
        // Non-ASCII text from the second row reads back unchanged.
        QCOMPARE(rs.Field(message).text(), QStringLiteral("zweite Größe"));
        const FieldValue date = rs.Field(rs.FieldIndex(QStringLiteral("StartDate")));
        // A date written by Insert reads as the DateTime kind, with midnight as its time.
        QCOMPARE(date.kind, FieldValue::DateTime);
        QCOMPARE(date.date, QDate(2031, 5, 6));
        QCOMPARE(date.time, QTime(0, 0));
        QCOMPARE(rs.Field(rs.FieldIndex(QStringLiteral("ID"))).kind, FieldValue::Integer);
        // Index 6 is expected to lie outside the fields and to raise an error.
        QVERIFY(!errorOf([&] { rs.Field(6); }).isEmpty());
        rs.MoveNext();
        // A second MoveNext passes the last row, so reading a field there raises.
        QVERIFY(!errorOf([&] { rs.Field(message); }).isEmpty());
        rs.Close();
        // After Close the snapshot is given back, and reading a field raises too.
        QVERIFY(!errorOf([&] { rs.Field(message); }).isEmpty());
        // Reopening sees the deletion: no rows, and Eof at once.
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        QVERIFY(rs.Eof());
        QCOMPARE(rs.RecordCount(), 0);
    }
};

// Few distinct texts over many rows are kept once.
class TestTextPool : public QObject
{
    Q_OBJECT

private slots:
    void equalTextsAreShared()
    {
        // The same bytes, whether passed as a literal or a QByteArray, must give strings sharing
        // one buffer, so equal constData pointers show sharing.
        TextPool pool;
        const QString a = pool.text("Mon, Wed");
        const QString b = pool.text(QByteArray("Mon, Wed"));
        QCOMPARE(a, QStringLiteral("Mon, Wed"));
        QCOMPARE(b.constData(), a.constData());
        const QString c = pool.text("Mon,Wed");
        QCOMPARE(c, QStringLiteral("Mon,Wed"));
        // A text differing by one character gets a buffer of its own.
        QVERIFY(c.constData() != a.constData());
        // Non-ASCII input must come back as the same characters.
        QCOMPARE(pool.text("Größe"), QStringLiteral("Größe"));
        // A null view and an empty text both come back equal to an empty QString.
        QCOMPARE(pool.text(QByteArrayView()), QString());
        QCOMPARE(pool.text(""), QString());
        QCOMPARE(pool.text("Größe").constData(), pool.text("Größe").constData());
    }

    // Past its capacity, or for long texts, every text still comes back right, only unshared.
    void manyOrLongTextsStayRight()
    {
        TextPool pool;
        const QString first = pool.text("text 0");
        // Three times kMaxTexts distinct texts go past the pool's capacity, and each must still
        // come back right.
        for (int i = 0; i < 3 * TextPool::kMaxTexts; ++i) {
            const QByteArray bytes = "text " + QByteArray::number(i);
            QCOMPARE(pool.text(bytes), QString::fromLatin1(bytes));
        }
        // The text pooled first still shares its buffer, so going past capacity does not push out
        // texts already kept.
        QCOMPARE(pool.text("text 0").constData(), first.constData());
        // One byte longer than kMaxBytes, the text still comes back right.
        const QByteArray longText(TextPool::kMaxBytes + 1, 'x');
        QCOMPARE(pool.text(longText), QString::fromLatin1(longText));
    }
};

int main(int argc, char *argv[])
{
    // Both test classes run under one QCoreApplication.
    return runTestClasses<QCoreApplication, TestRecordReading, TestTextPool>(argc, argv);
}

#include "test_recordreading.moc"
