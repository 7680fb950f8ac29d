/*
 * Tests the SQLite-backed database engine from three sides, each class run in turn under one
 * QCoreApplication: opening an existing reminder file, running statements through an open session,
 * and creating a new file. Every test builds its file inside a QTemporaryDir. A separate raw
 * sqlite3 connection (RawDb) plays another program: it prepares foreign or locked files and reads
 * back what the engine left. Refusals are checked two ways. The error text must name the file in
 * native form and give a reason. The file's bytes and the folder's listing, taken before and after
 * the call, must match, so a refused call is seen to change nothing.
 */
#include "fakes/testmain.h"
#include "platform/apperror.h"
#include "platform/databaseengine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

namespace {

// The table the engine expects, passed to createNew as the text to run. It has six columns, which
// createsWhereNameIsFree and valuesComeBackTyped count. The open tests rely on the name
// tblReminders, which refusals mention when it is absent.
const QString kSchema = QStringLiteral(
    "create table tblReminders (ID integer primary key autoincrement, [Option] integer, StartDate datetime, "
    "StartTime datetime, Reminder text, Weekdays text)");

// A second, independent connection, as another program would hold one.
class RawDb
{
public:
    // Opens read-write and creates the file if it is absent, so a foreign database can be made on
    // a fresh path. A failure here ends the whole run through qFatal, not just the current test.
    explicit RawDb(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
    }
    // Closing ends this connection's locks. A temporary RawDb is therefore closed again by the end
    // of its statement.
    ~RawDb() { sqlite3_close_v2(mDb); }
    // Runs any number of statements. On error it records a test failure with SQLite's message, and
    // the calling test goes on, since only the QFAIL macro returns. The message is allocated by
    // SQLite and must be released with sqlite3_free.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
        }
    }
    // Gives the first column of the first row as text, or an empty string when preparing fails or
    // no row comes. sqlite3_finalize runs in every case and is harmless on a null statement.
    QString text(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        QString value;
        if (sqlite3_prepare_v2(mDb, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return value;
    }

private:
    sqlite3 *mDb = nullptr;
};

} // namespace

// Opening: only an existing reminder database opens, and a refused file is left as it was.
class TestSqliteOpen : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives how the path is prepared and a word that must appear in the refusal, compared
    // case-insensitively. The WAL row matters because opening a WAL database can create -wal and
    // -shm files beside it, and the listing comparison catches any left behind.
    void refusesAndLeavesFileAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "does not exist";
        QTest::newRow("text file") << "text" << "not a database";
        QTest::newRow("empty file") << "empty" << "no table tblReminders";
        QTest::newRow("other database") << "other" << "no table tblReminders";
        QTest::newRow("other database in WAL mode") << "otherwal" << "no table tblReminders";
        QTest::newRow("folder") << "folder" << "folder";
    }

    // "missing" prepares nothing, and "folder" puts a directory at the path. The file name is the
    // usual reminder name, so only the content decides the refusal.
    void refusesAndLeavesFileAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Reminders, as a person might keep them in a text file.\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind.startsWith(QLatin1String("other"))) {
            RawDb raw(file);
            if (kind == QLatin1String("otherwal"))
                raw.exec(QStringLiteral("pragma journal_mode=wal"));
            raw.exec(QStringLiteral("create table notes (id integer primary key, body text)"));
            raw.exec(QStringLiteral("insert into notes (body) values ('keep me')"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dbReminders.mdb")));
        }
        // Snapshots taken before opening; equality afterwards shows a refused open neither wrote
        // the file nor left journal files.
        const QByteArray before = contents(file);
        const QStringList filesBefore = entries(dir.path());

        SqliteEngine engine(50);
        const QString error = errorOf([&] { engine.open(file); });
        // The path must appear as the user sees it, with native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), filesBefore);
    }

    void lockedDatabaseFailsSoonWithReason()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(SqliteEngine::createNew(file, kSchema));
        SqliteEngine engine(50);
        auto session = engine.open(file);

        // begin immediate gives the other connection the write lock while still letting readers
        // in, so the session's insert cannot start its write and fails as locked.
        RawDb other(file);
        other.exec(QStringLiteral("begin immediate"));
        other.exec(QStringLiteral("insert into tblReminders (Reminder) values ('theirs')"));
        // The other side's uncommitted insert is not expected in the main file yet, so these bytes
        // must stay the same across the failed insert.
        const QByteArray before = contents(file);

        QString error = errorOf([&] {
            session->execute(QStringLiteral("insert into tblReminders (Reminder) values ('mine')"));
        });
        QVERIFY2(error.contains(QLatin1String("locked")), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QCOMPARE(contents(file), before);

        // An exclusive lock keeps even a new connection from reading the file.
        other.exec(QStringLiteral("rollback"));
        // begin exclusive shuts out readers too, so even opening, which has to read the file to
        // find tblReminders, fails as locked.
        other.exec(QStringLiteral("begin exclusive"));
        other.exec(QStringLiteral("insert into tblReminders (Reminder) values ('theirs')"));
        error = errorOf([&] { engine.open(file); });
        QVERIFY2(error.contains(QLatin1String("locked")), qPrintable(error));
        other.exec(QStringLiteral("rollback"));

        // The session stays usable after its failed insert. "theirs" was rolled back twice, so
        // exactly one row, "mine", is there.
        session->execute(QStringLiteral("insert into tblReminders (Reminder) values ('mine')"));
        QCOMPARE(session->query(QStringLiteral("select Reminder from tblReminders")).rows.size(), std::size_t(1));
    }

    // A file switched to WAL elsewhere must be used in rollback-journal mode. No side file remains
    // after a commit, and the header says delete once the session has closed.
    void keepsRollbackJournal()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(SqliteEngine::createNew(file, kSchema));
        // The temporary connection closes at the end of this statement, leaving WAL recorded in
        // the file but no connection holding it.
        RawDb(file).exec(QStringLiteral("pragma journal_mode=wal"));

        SqliteEngine engine;
        auto session = engine.open(file);
        session->execute(QStringLiteral("insert into tblReminders (Reminder) values ('x')"));
        // In delete mode the journal is removed when the insert commits, so only the database
        // itself is listed.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        // The engine's connection closes before a fresh raw one reads the mode.
        session.reset();
        QCOMPARE(RawDb(file).text(QStringLiteral("pragma journal_mode")), QStringLiteral("delete"));
    }
};

// Statements: exactly one per call, failures described, values typed by their column.
class TestSqliteStatements : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // The folder lives for the whole class; init makes a fresh file in it before each test
    // function.
    QString mFile;
    SqliteEngine mEngine{50};
    std::unique_ptr<DatabaseSession> mSession;

    // Counts rows through the session itself; count(*) comes back as an integer QVariant.
    qint64 count()
    {
        return mSession->query(QStringLiteral("select count(*) from tblReminders")).rows.at(0).at(0).toLongLong();
    }

private slots:
    // Runs before each test function. It removes the previous test's file and creates an empty
    // table, so every test starts from zero rows.
    void init()
    {
        mFile = mDir.filePath(QStringLiteral("dbReminders.mdb"));
        QFile::remove(mFile);
        QVERIFY(SqliteEngine::createNew(mFile, kSchema));
        mSession = mEngine.open(mFile);
    }
    // Closes the session after each test so its file is not in use when the next init removes it.
    void cleanup() { mSession.reset(); }

    // A closing semicolon, even with blanks or line breaks after it, is accepted. Anything else
    // after it, even a second semicolon or a comment, makes the text count as more than one
    // statement.
    void oneStatementOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        const QString insert = QStringLiteral("insert into tblReminders (Reminder) values ('a')");
        QTest::newRow("plain") << insert << true;
        QTest::newRow("closing semicolon") << insert + QStringLiteral(";") << true;
        QTest::newRow("semicolon and blanks") << insert + QStringLiteral(" ;\r\n\t ") << true;
        QTest::newRow("second statement") << insert + QStringLiteral("; delete from tblReminders") << false;
        QTest::newRow("second without blank") << insert + QStringLiteral(";") + insert << false;
        QTest::newRow("two semicolons then text") << insert + QStringLiteral(";;x") << false;
        QTest::newRow("trailing comment") << insert + QStringLiteral("; -- note") << false;
    }

    void oneStatementOnly()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        const QString error = errorOf([&] { mSession->execute(sql); });
        // An empty error text means the call went through, so it must be empty exactly for the
        // accepted rows.
        QCOMPARE(error.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(error.contains(QLatin1String("one statement")), qPrintable(error));
        // A refused text runs nothing at all, not even its first statement.
        QCOMPARE(count(), accepted ? 1 : 0);
        // query keeps the same one-statement rule as execute.
        QVERIFY(!errorOf([&] { mSession->query(QStringLiteral("select 1; select 2")); }).isEmpty());
    }

    // Each reason must appear in the messages of both execute and query. SQLite stops reading at a
    // NUL, so the delete after it would go unseen; the engine must refuse the text and name the
    // NUL.
    void failuresAreDescribed_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown table") << "delete from tblReminder where id=1" << "no such table: tblReminder";
        QTest::newRow("syntax") << "selec * from tblReminders" << "syntax error";
        QTest::newRow("unknown column") << "select Nowhere from tblReminders" << "no such column";
        QTest::newRow("empty") << "  ;  " << "empty";
        QTest::newRow("NUL") << QStringLiteral("select 1") + QChar(0) + QStringLiteral("; delete from tblReminders")
                             << "NUL";
    }

    void failuresAreDescribed()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        // Each row's text goes through both calls, checked for the reason and the native file
        // path.
        for (bool asQuery : {false, true}) {
            const QString error = errorOf([&] {
                if (asQuery)
                    mSession->query(sql);
                else
                    mSession->execute(sql);
            });
            QVERIFY2(error.contains(reason), qPrintable(error));
            QVERIFY2(error.contains(QDir::toNativeSeparators(mFile)), qPrintable(error));
        }
    }

    // Values take their type from the column: integers come back as LongLong, datetime text as
    // QDateTime, other text as QString, and NULL as an invalid QVariant. StartTime holds a time on
    // 1899-12-30, and both parts must survive.
    void valuesComeBackTyped()
    {
        mSession->execute(QStringLiteral(
            "insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
            "values (3,'2012-10-23 00:00:00','1899-12-30 15:03:07','Don''t forget',NULL)"));
        const QueryResult r = mSession->query(QStringLiteral("select * from tblReminders"));
        // The column named [Option] in the schema comes back without its brackets.
        QCOMPARE(r.columns, (QStringList{"ID", "Option", "StartDate", "StartTime", "Reminder", "Weekdays"}));
        QCOMPARE(r.rows.size(), std::size_t(1));
        const auto &row = r.rows.front();
        QCOMPARE(row[0].userType(), int(QMetaType::LongLong));
        QCOMPARE(row[0].toLongLong(), 1);
        QCOMPARE(row[1].userType(), int(QMetaType::LongLong));
        QCOMPARE(row[1].toLongLong(), 3);
        QCOMPARE(row[2].userType(), int(QMetaType::QDateTime));
        QCOMPARE(row[2].toDateTime().date(), QDate(2012, 10, 23));
        QCOMPARE(row[2].toDateTime().time(), QTime(0, 0));
        QCOMPARE(row[3].toDateTime().date(), QDate(1899, 12, 30));
        QCOMPARE(row[3].toDateTime().time(), QTime(15, 3, 7));
        QCOMPARE(row[4].userType(), int(QMetaType::QString));
        QCOMPARE(row[4].toString(), QStringLiteral("Don't forget"));
        QVERIFY(!row[5].isValid());
    }

    // Accepted forms are a date alone, a date with minutes or seconds, and a T separator with
    // milliseconds. A day or hour that does not exist, words, or trailing text leave the value as
    // the stored string, which the invalid expected value marks.
    void storedDateForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected"); // invalid: stays text
        QTest::newRow("date and time") << "2024-02-29 23:59:59" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
        QTest::newRow("date alone") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("no seconds") << "2024-02-29 07:05" << QDateTime(QDate(2024, 2, 29), QTime(7, 5));
        QTest::newRow("T and fraction") << "2024-02-29T07:05:01.250"
                                        << QDateTime(QDate(2024, 2, 29), QTime(7, 5, 1, 250));
        QTest::newRow("no such day") << "2023-02-29 00:00:00" << QDateTime();
        QTest::newRow("no such hour") << "2023-02-28 24:00:00" << QDateTime();
        QTest::newRow("words") << "tomorrow" << QDateTime();
        QTest::newRow("trailing text") << "2023-02-28 10:00:00x" << QDateTime();
    }

    void storedDateForms()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        // The stored string is put straight into the quoted literal; none of the rows holds a
        // quote.
        mSession->execute(QStringLiteral("insert into tblReminders (StartDate) values ('%1')").arg(stored));
        const QVariant v = mSession->query(QStringLiteral("select StartDate from tblReminders")).rows.at(0).at(0);
        if (expected.isValid()) {
            QCOMPARE(v.toDateTime().date(), expected.date());
            QCOMPARE(v.toDateTime().time(), expected.time());
        } else {
            QCOMPARE(v.userType(), int(QMetaType::QString));
            QCOMPARE(v.toString(), stored);
        }
    }

    // A midnight that the local clock skips (Havana moves 00:00 to 01:00) keeps its date and time.
    void dateInDaylightSavingGapKeepsItsParts()
    {
        const ZoneGuard zone("America/Havana");
        mSession->execute(QStringLiteral("insert into tblReminders (StartDate) values ('2024-03-10 00:00:00')"));
        mSession->execute(QStringLiteral("insert into tblReminders (StartDate) values ('2024-07-01 12:00:00')"));
        const QueryResult r = mSession->query(QStringLiteral("select StartDate from tblReminders order by ID"));
        // 2024-03-10 00:00 does not exist on the local clock. A conversion that moved it to 01:00
        // or gave an invalid value would fail these checks.
        const QDateTime v = r.rows.at(0).at(0).toDateTime();
        QVERIFY(v.isValid());
        QCOMPARE(v.date(), QDate(2024, 3, 10));
        QCOMPARE(v.time(), QTime(0, 0));
        // An ordinary value is the moment the local time names, so it compares with the clock.
        const QDateTime summer = r.rows.at(1).at(0).toDateTime();
        // July is daylight time there, UTC-4, so 12:00 local equals this local-time QDateTime and
        // its offset is -14400 seconds.
        QCOMPARE(summer, QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime));
        QCOMPARE(summer.offsetFromUtc(), -4 * 3600);
        QCOMPARE(summer.time(), QTime(12, 0));
    }
};

// Creating a new database file: only where the name is free, never half-made.
class TestSqliteCreate : public QObject
{
    Q_OBJECT

private slots:
    // On a free name the new file is the only entry, with no journal left, and it opens with the
    // six-column table.
    void createsWhereNameIsFree()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(SqliteEngine::createNew(file, kSchema));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        SqliteEngine engine;
        auto session = engine.open(file);
        QCOMPARE(session->query(QStringLiteral("select * from tblReminders")).columns.size(), 6);
    }

    // An existing reminder database with a row in it, an unrelated file, and a symbolic link whose
    // target is missing.
    void neverReplaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("database") << "database";
        QTest::newRow("other file") << "file";
        QTest::newRow("dangling link") << "link";
    }

    void neverReplaces()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        if (kind == QLatin1String("database")) {
            QVERIFY(SqliteEngine::createNew(file, kSchema));
            RawDb(file).exec(QStringLiteral("insert into tblReminders (Reminder) values ('keep')"));
        } else if (kind == QLatin1String("file")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        } else {
            // The link points at gone.mdb, which does not exist. Creating through it would make
            // that file, which the end of the test checks for.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.mdb")), file));
        }
        const QByteArray before = contents(file);
        const QStringList filesBefore = entries(dir.path());
        // Here the refusal shows as a false return. Bytes and listing must be unchanged
        // afterwards.
        QVERIFY(!SqliteEngine::createNew(file, kSchema));
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), filesBefore);
        if (kind == QLatin1String("link"))
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone.mdb"))));
    }

    // A missing parent folder and a schema that fails to run must both give a message and leave
    // the folder empty. The file begun for the bad schema must not be kept.
    void failuresLeaveNothing()
    {
        QTemporaryDir dir;
        QString error = errorOf([&] {
            SqliteEngine::createNew(dir.filePath(QStringLiteral("no/such/folder/dbReminders.mdb")), kSchema);
        });
        QVERIFY2(error.contains(QLatin1String("folder does not exist")), qPrintable(error));

        error = errorOf([&] {
            SqliteEngine::createNew(dir.filePath(QStringLiteral("dbReminders.mdb")), QStringLiteral("create tabel x"));
        });
        QVERIFY2(error.contains(QLatin1String("syntax error")), qPrintable(error));
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

// The three classes run one after another in a single QCoreApplication.
int main(int argc, char *argv[])
{
    return runTestClasses<QCoreApplication, TestSqliteOpen, TestSqliteStatements, TestSqliteCreate>(argc, argv);
}

#include "test_sqliteengine.moc"
