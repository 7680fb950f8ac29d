// Reading rows one by one from the engine: the same values as the whole result, every kind, every
// stored date form, and a reading that is given up leaves the session as it was.

#include "platform/apperror.h"
#include "platform/databaseengine.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each row's values as the receiver saw them, kept beyond the row.
struct Collect final : RowReceiver
{
    // The column names are stored by begin, and row relies on their count because the fields
    // pointer carries no length.
    QStringList columns;
    QList<QList<FieldValue::Kind>> kinds;
    QList<QVariantList> values;
    // -1 never stops. Otherwise row throws AppError once that many rows are held, before storing
    // the next, so 1 keeps the first row and throws on the second.
    int stopAfter = -1;

    void begin(const QStringList &names) override { columns = names; }
    void row(const FieldValue *fields) override
    {
        if (values.size() == stopAfter)
            throw AppError(QStringLiteral("enough"));
        QList<FieldValue::Kind> k;
        QVariantList v;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            k << fields[i].kind;
            // Each value is converted at once, since fields is only read during this call.
            v << fields[i].toVariant();
        }
        kinds << k;
        values << v;
    }
};

// Extra has no declared type, so it keeps whatever kind is inserted. [Option] is bracket-quoted,
// and datetime and integer give those columns numeric affinity while text columns turn numbers
// into text.
const QString kSchema = QStringLiteral(
    "create table tblReminders (ID integer primary key, [Option] integer, StartDate datetime, "
    "StartTime datetime, Reminder text, Weekdays text, Extra)");

// A session that only answers whole results, as an engine may.
class WholeResults final : public DatabaseSession
{
public:
    // WholeResults does not override read, so calling read on it exercises DatabaseSession's own
    // row-by-row hand-over built on query.
    QueryResult result;
    void execute(const QString &) override {}
    QueryResult query(const QString &sql) override
    {
        // The "fail" query lets the last case check that an error from query leaves read.
        if (sql == QLatin1String("fail"))
            throw AppError(QStringLiteral("cannot read"));
        return result;
    }
};

} // namespace

class TestRowReading : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each case and gives it a fresh file in a new temporary folder. cleanup
    // closes only the session, and the folder lasts until the next init replaces it.
    void init()
    {
        mDir = std::make_unique<QTemporaryDir>();
        mFile = mDir->filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(SqliteEngine::createNew(mFile, kSchema));
        mSession = SqliteEngine().open(mFile);
    }
    void cleanup() { mSession.reset(); }

    void rowsMatchTheWholeResult()
    {
        // Each row fills Option through Extra. Row four puts text in numeric columns and numbers
        // in text ones, and ends with the smallest 64-bit integer. Row five holds an impossible
        // day and hour. Row six holds a date as a real number, a datetime without seconds and an
        // empty blob.
        const char *rows[] = {
            "(1, '2012-10-23 00:00:00', '1899-12-30 15:03:07', 'Don''t forget', 'Mon, Wed', NULL)",
            "(2.5, '2024-02-29', '2024-02-29T07:05:01.250', 'Größe ✓', '', X'00ff')",
            "(NULL, NULL, NULL, NULL, NULL, 1e300)",
            "('x', 'tomorrow', 12, 42, 7, -9223372036854775808)",
            "(3, '2023-02-29 00:00:00', '2023-02-28 24:00:00', '', 'Sun', 'text')",
            "(3, 4.75, '1899-12-30 23:59', X'', ' Wed', 0)",
        };
        for (const char *values : rows)
            mSession->execute(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,"
                                             "Weekdays,Extra) values %1")
                                  .arg(QString::fromUtf8(values)));
        const QString sql = QStringLiteral("select * from tblReminders order by ID");
        // The whole result from query is the reference: read must give the same columns, row
        // count, QVariant types and values.
        const QueryResult whole = mSession->query(sql);
        Collect rowByRow;
        mSession->read(sql, rowByRow);
        QCOMPARE(rowByRow.columns, whole.columns);
        QCOMPARE(rowByRow.values.size(), qsizetype(whole.rows.size()));
        for (qsizetype r = 0; r < rowByRow.values.size(); ++r) {
            for (qsizetype c = 0; c < whole.columns.size(); ++c) {
                const QVariant &expected = whole.rows[std::size_t(r)][std::size_t(c)];
                const QVariant &actual = rowByRow.values[r][c];
                QCOMPARE(actual.userType(), expected.userType());
                QCOMPARE(actual, expected);
                // QDateTime equality compares instants, so the date, time and time spec are also
                // compared one by one to catch a shifted spec.
                if (expected.userType() == QMetaType::QDateTime) {
                    QCOMPARE(actual.toDateTime().date(), expected.toDateTime().date());
                    QCOMPARE(actual.toDateTime().time(), expected.toDateTime().time());
                    QCOMPARE(actual.toDateTime().timeSpec(), expected.toDateTime().timeSpec());
                }
            }
        }
        using K = FieldValue::Kind;
        QCOMPARE(rowByRow.kinds[0], (QList<K>{K::Integer, K::Integer, K::DateTime, K::DateTime, K::Text, K::Text, K::Null}));
        QCOMPARE(rowByRow.kinds[1], (QList<K>{K::Integer, K::Real, K::DateTime, K::DateTime, K::Text, K::Text, K::Blob}));
        // 'x' and 'tomorrow' stay text in numeric columns, while 42 and 7 become text in the text
        // columns.
        QCOMPARE(rowByRow.kinds[3], (QList<K>{K::Integer, K::Text, K::Text, K::Integer, K::Text, K::Text, K::Integer}));
        QCOMPARE(rowByRow.kinds[4][2], K::Text); // no 29 February in 2023
        QCOMPARE(rowByRow.kinds[4][3], K::Text); // no hour 24
        // The empty blob stays a blob even in a text column.
        QCOMPARE(rowByRow.kinds[5][4], K::Blob);
        // Milliseconds survive, so .250 reads back as 250 ms.
        QCOMPARE(rowByRow.values[1][3].toDateTime().time(), QTime(7, 5, 1, 250));
        QCOMPARE(rowByRow.values[1][4].toString(), QStringLiteral("Größe ✓"));
    }

    // Stored days across the calendar's corners read as their dates; days that do not exist stay text.
    void storedDaysReadAsTheirDates()
    {
        // The years hit the leap-year rules (divisible by 4, 100 and 400), and days 0 and 32 never
        // exist. The three fixed strings add year zero and months 00 and 13.
        const int years[] = {1, 4, 99, 100, 400, 1582, 1600, 1700, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 9999};
        const int days[] = {0, 1, 28, 29, 30, 31, 32};
        QStringList stored{QStringLiteral("0000-01-01"), QStringLiteral("2024-00-10"), QStringLiteral("2024-13-01")};
        for (int year : years)
            for (int month = 1; month <= 12; ++month)
                for (int day : days)
                    stored << QStringLiteral("%1-%2-%3").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        // One transaction covers all 16 × 12 × 7 + 3 = 1347 inserts.
        mSession->execute(QStringLiteral("begin"));
        for (const QString &text : stored)
            mSession->execute(QStringLiteral("insert into tblReminders (StartDate) values ('%1')").arg(text));
        mSession->execute(QStringLiteral("commit"));

        struct Dates final : RowReceiver
        {
            QList<FieldValue> values;
            QStringList texts;
            void begin(const QStringList &) override {}
            void row(const FieldValue *f) override
            {
                values << f[0];
                texts << f[0].text();
            }
        } read;
        mSession->read(QStringLiteral("select StartDate from tblReminders order by ID"), read);
        QCOMPARE(read.values.size(), stored.size());
        int valid = 0;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const QDate expected = QDate::fromString(stored[i], QStringLiteral("yyyy-MM-dd"));
            // The row stored as 0000-01-01 is always expected as text, whatever QDate makes of it.
            if (expected.isValid() && stored[i] != QLatin1String("0000-01-01")) {
                ++valid;
                QCOMPARE(read.values[i].kind, FieldValue::DateTime);
                QCOMPARE(read.values[i].date, expected);
                QCOMPARE(read.values[i].time, QTime(0, 0));
            } else {
                QCOMPARE(read.values[i].kind, FieldValue::Text);
                QCOMPARE(read.texts[i], stored[i]);
            }
        }
        // A common year gives 53 valid days from the list and a leap year 54, so about 850 rows
        // should read as dates. Requiring more than 700 shows the date branch really ran.
        QVERIFY(valid > 700);
    }

    // A receiver that throws ends the reading; nothing stays locked or half-read.
    void givingUpLeavesTheSessionUsable()
    {
        for (int i = 0; i < 3; ++i)
            mSession->execute(QStringLiteral("insert into tblReminders (Reminder) values ('r%1')").arg(i));
        Collect partial;
        partial.stopAfter = 1;
        // The receiver takes the first row and throws on the second, and the AppError comes out of
        // read.
        QVERIFY_THROWS_EXCEPTION(AppError, mSession->read(QStringLiteral("select * from tblReminders"), partial));
        QCOMPARE(partial.values.size(), 1);
        // Another connection can write at once: no reading transaction was left open.
        auto other = SqliteEngine(50).open(mFile);
        // This delete from a second connection has to succeed right after the aborted read.
        other->execute(QStringLiteral("delete from tblReminders where Reminder = 'r0'"));
        Collect all;
        mSession->read(QStringLiteral("select * from tblReminders"), all);
        QCOMPARE(all.values.size(), 2);
        // A query on a table that does not exist throws AppError rather than delivering no rows.
        QVERIFY_THROWS_EXCEPTION(AppError, mSession->read(QStringLiteral("select * from tblReminder"), all));
    }

    // An engine that only gives whole results still hands its rows over one by one.
    void wholeResultsAreHandedOverRowByRow()
    {
        WholeResults session;
        const QDateTime moment(QDate(2030, 1, 2), QTime(3, 4, 5, 6));
        session.result.columns = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                  QStringLiteral("e"), QStringLiteral("f")};
        // The expected kinds follow the QVariant types: qint64 is Integer, double is Real, QString
        // is Text, QByteArray is Blob, QDateTime is DateTime and an invalid QVariant is Null.
        session.result.rows.push_back({QVariant(qint64(-5)), QVariant(2.25), QVariant(QStringLiteral("Größe")),
                                       QVariant(QByteArray("\0\1", 2)), QVariant(moment), QVariant()});
        // The second row holds edge values: a plain int, a bool, a null string, empty bytes and an
        // invalid date-time.
        session.result.rows.push_back({QVariant(7), QVariant(true), QVariant(QString()), QVariant(QByteArray()),
                                       QVariant(QDateTime()), QVariant(QStringLiteral("x"))});
        Collect c;
        session.read(QStringLiteral("select"), c);
        using K = FieldValue::Kind;
        QCOMPARE(c.columns, session.result.columns);
        QCOMPARE(c.kinds[0], (QList<K>{K::Integer, K::Real, K::Text, K::Blob, K::DateTime, K::Null}));
        QCOMPARE(c.values[0][0], QVariant(qint64(-5)));
        QCOMPARE(c.values[0][1], QVariant(2.25));
        QCOMPARE(c.values[0][2], QVariant(QStringLiteral("Größe")));
        QCOMPARE(c.values[0][3], QVariant(QByteArray("\0\1", 2)));
        QCOMPARE(c.values[0][4].toDateTime().date(), moment.date());
        QCOMPARE(c.values[0][4].toDateTime().time(), moment.time());
        QVERIFY(!c.values[0][5].isValid());
        QCOMPARE(c.kinds[1][0], K::Integer);
        // The bool is handed over as the text "true".
        QCOMPARE(c.values[1][1].toString(), QStringLiteral("true")); // other kinds come as their text
        QVERIFY(!c.values[1][4].toDateTime().isValid());
        QCOMPARE(c.values[1][5], QVariant(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(AppError, session.read(QStringLiteral("fail"), c));
    }

private:
    // The temporary folder is owned here so the database file outlives each case's session.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mFile;
    std::unique_ptr<DatabaseSession> mSession;
};

QTEST_GUILESS_MAIN(TestRowReading)
#include "test_rowreading.moc"
