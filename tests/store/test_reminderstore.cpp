/*
 * Tests ReminderStore against a database file that version 1.0 wrote, against files other programs
 * wrote or changed, and against locking and journal modes, and tests the stored text form of dates
 * and times. TestWrittenByOneZero reads the fixture file, then replays the same adds, update,
 * removal and samples on a fresh file and compares every stored value and storage class with the
 * fixture. TestReminderStore mostly changes or inspects the file behind the store's back through
 * RawDatabase, then checks what the store reads or refuses. TestStoredDateTime checks the texts
 * StoredDateTime writes and the forms it accepts.
 */
#include "fakes/rawdatabase.h"
#include "fakes/testmain.h"
#include "fixturerows.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"
#include "store/storeddatetime.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fixture folder comes from the compile-time macro VANTREL_STORE_FIXTURES.
const QString kFixture = QStringLiteral(VANTREL_STORE_FIXTURES "/written-by-1.0.mdb");

// Every stored value with its storage class, texts as the hex of their bytes.
const QString kEveryValue = QStringLiteral(
    "select ID, typeof(ID), [Option], typeof([Option]), StartDate, typeof(StartDate), StartTime, typeof(StartTime), "
    "hex(Reminder), typeof(Reminder), hex(Weekdays), typeof(Weekdays) from tblReminders order by ID");

// A fresh, empty reminder database in its own folder.
struct Fresh
{
    QTemporaryDir dir;
    // Members initialize in declaration order, so dir exists before file is built from its path.
    QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
    ReminderStore store{50};

    Fresh()
    {
        // qFatal ends the whole test program, since a constructor cannot fail a test through
        // QVERIFY.
        if (!CreateReminderDatabase(file))
            qFatal("no database");
        store.open(file);
    }
};

Reminder reminderOf(const Fixture::Row &row)
{
    // ID 0 marks a new reminder; the fixture's code is cast straight to Repetition, so codes with
    // no name pass through unchanged.
    return Reminder{0, Repetition(row.code), row.date, row.time, row.message, row.weekdays, {}};
}

// The IDs in the order version 1.0 listed them, as its dump recorded.
QList<qint64> recordedListingOrder()
{
    const QStringList lines = QString::fromUtf8(contents(QStringLiteral(VANTREL_STORE_FIXTURES "/written-by-1.0.txt")))
                                  .split(QLatin1Char('\n'));
    QList<qint64> ids;
    // Stopping one line short ensures every header has a following line; that line holds the IDs
    // separated by single spaces.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("# Listing order"))) {
            for (const QString &id : lines[i + 1].split(QLatin1Char(' ')))
                ids << id.toLongLong();
        }
    }
    return ids;
}

} // namespace

// The file version 1.0 wrote: read exactly, and written again byte for byte.
class TestWrittenByOneZero : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryRowAsWritten()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(QFile::copy(kFixture, copy));
        ReminderStore store;
        store.open(copy);
        const std::vector<Reminder> listed = store.all();

        std::map<qint64, Fixture::Row> expected;
        // Fixture rows take IDs 1, 2, … in order; the updated and deleted rows are then adjusted,
        // and the samples continue the numbering after the last fixture row, so the deleted ID is
        // never reused.
        qint64 id = 0;
        for (const Fixture::Row &row : Fixture::rows())
            expected[++id] = row;
        expected[Fixture::UpdatedId] = Fixture::updated();
        expected.erase(Fixture::DeletedId);
        for (int i = 0; i < Fixture::Samples; ++i)
            expected[++id] = {1, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Sample Reminder"), QString()};

        QList<qint64> order;
        for (const Reminder &r : listed) {
            order << r.id;
            // An ID that should not exist fails and names itself.
            QVERIFY2(expected.count(r.id), qPrintable(QString::number(r.id)));
            const Fixture::Row &row = expected[r.id];
            QCOMPARE(int(r.repetition), row.code);
            QCOMPARE(r.date, row.date);
            QCOMPARE(r.time, row.time);
            // QVERIFY2 names the ID on failure instead of printing the message, which may be long.
            QVERIFY2(r.message == row.message, qPrintable(QString::number(r.id)));
            QCOMPARE(r.weekdays, row.weekdays);
        }
        // The order must match what 1.0 recorded, and the size check catches an expected row that
        // was never listed.
        QCOMPARE(order, recordedListingOrder());
        QCOMPARE(order.size(), qsizetype(expected.size()));
    }

    void writesTheSameBytes()
    {
        Fresh f;
        qint64 expectedId = 0;
        for (const Fixture::Row &row : Fixture::rows())
            QCOMPARE(f.store.add(reminderOf(row)), ++expectedId);
        Reminder changed = reminderOf(Fixture::updated());
        changed.id = Fixture::UpdatedId;
        f.store.update(changed);
        f.store.remove(Fixture::DeletedId);
        for (int i = 0; i < Fixture::Samples; ++i)
            f.store.addSample();
        // Closed before reading raw, so every write is in the file.
        f.store.close();

        RawDatabase ours(f.file);
        RawDatabase theirs(kFixture);
        const QStringList written = ours.rows(kEveryValue);
        const QStringList recorded = theirs.rows(kEveryValue);
        QCOMPARE(written.size(), recorded.size());
        for (qsizetype i = 0; i < written.size(); ++i)
            QVERIFY2(written[i] == recorded[i],
                     qPrintable(written[i].left(300) + QStringLiteral("\n") + recorded[i].left(300)));
        // sqlite_sequence holds the highest automatic ID given out, so it matches only when the
        // same inserts happened, the deleted row's ID included.
        const QString sequence = QStringLiteral("select name, seq from sqlite_sequence");
        QCOMPARE(ours.rows(sequence), theirs.rows(sequence));
    }
};

// The store over files of its own and of others.
class TestReminderStore : public QObject
{
    Q_OBJECT

private slots:
    // Values are bound, never part of a statement: whatever the text, it comes back as it went in.
    void textsComeBackAsTheyWent()
    {
        Fresh f;
        // Placeholder marks, quotes, a statement separator, a comment start and an embedded NUL
        // would break the statement or cut the text if it were spliced in.
        const QString message =
            QStringLiteral("?1 :a @b $c ') ; drop table tblReminders; --") + QChar(0) + QStringLiteral("after a NUL");
        Reminder r{0, Repetition::Weekly, QDate(2026, 1, 2), QTime(8, 0, 0, 900), message, QStringLiteral(" Wed"), {}};
        r.id = f.store.add(r);
        std::vector<Reminder> all = f.store.all();
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all[0].message, message);
        QCOMPARE(all[0].time, QTime(8, 0, 0)); // seconds are the finest part kept

        r.message = message + message;
        r.repetition = Repetition::EveryDay;
        f.store.update(r);
        all = f.store.all();
        QCOMPARE(all[0].message, r.message);
        QCOMPARE(all[0].repetition, Repetition::EveryDay);
        // Weekdays with a leading blank keep it through add and update.
        QCOMPARE(all[0].weekdays, QStringLiteral(" Wed"));
        // An ID that matches nothing changes nothing and is no error.
        f.store.remove(r.id + 1);
        QCOMPARE(f.store.all().size(), std::size_t(1));
    }

    // A listing read before is never served once the table changed, here or in another program.
    void listingFollowsEveryChange()
    {
        Fresh f;
        const qint64 id = f.store.add(
            Reminder{0, Repetition::Once, QDate(2026, 1, 2), QTime(8, 0), QStringLiteral("mine"), QString(), {}});
        QCOMPARE(f.store.all().size(), std::size_t(1));
        // Another connection adds a row after the store has listed; all must return it, so no
        // earlier listing is served.
        RawDatabase(f.file).exec(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,"
                                                "Weekdays) values (1,'2026-01-01 00:00:00','1899-12-30 07:00:00',"
                                                "'theirs','')"));
        std::vector<Reminder> all = f.store.all();
        QCOMPARE(all.size(), std::size_t(2));
        // The other row, dated a day earlier, lists first.
        QCOMPARE(all[0].message, QStringLiteral("theirs"));
        f.store.remove(id);
        all = f.store.all();
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all[0].message, QStringLiteral("theirs"));
    }

    // Details live in their own table, made only when needed; an older version that changes the
    // row's repetition makes the row say how it repeats again.
    void detailsBesideTheRow()
    {
        Fresh f;
        Reminder plain{0, Repetition::Once, QDate(2026, 1, 2), QTime(8, 0), QStringLiteral("plain"), QString(), {}};
        f.store.add(plain);
        const auto tableCount = [&] {
            return RawDatabase(f.file).value(
                QStringLiteral("select count(*) from sqlite_master where name='tblReminderDetails'"));
        };
        // A reminder without details must not create the details table.
        QCOMPARE(tableCount(), QStringLiteral("0"));

        Reminder rich = plain;
        rich.repetition = Repetition::Weekly;
        rich.weekdays = QStringLiteral("Mon,Thu");
        rich.details.rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH");
        rich.details.skipped = {QDate(2026, 1, 12)};
        rich.details.moved = {{QDate(2026, 1, 15), QDate(2026, 1, 16), QTime(9, 30)}};
        rich.details.warnings = {900, 86400};
        rich.details.sound = QStringLiteral("/home/u/bell é.wav");
        rich.details.swellSeconds = 30;
        rich.id = f.store.add(rich);
        std::vector<Reminder> all = f.store.all();
        QCOMPARE(all.size(), std::size_t(2));
        QVERIFY(all[0].details.isEmpty());
        // The first reminder has no details, and the rich one's details round-trip whole.
        QCOMPARE(all[1].details, rich.details);

        // A raw change of Option, as an older version would write it, leaves the details row in
        // place; the store then reads details that no longer change occurrences but keep their
        // warnings.
        RawDatabase(f.file).exec(QStringLiteral("update tblReminders set [Option]=2 where ID=%1").arg(rich.id));
        all = f.store.all();
        QVERIFY(!all[1].details.changesOccurrences());
        QCOMPARE(all[1].details.warnings, rich.details.warnings);

        // Empty details written by update read back empty, and removing the row leaves no detail
        // row behind.
        rich.details = ReminderDetails();
        f.store.update(rich);
        QVERIFY(f.store.all()[1].details.isEmpty());
        f.store.remove(rich.id);
        QCOMPARE(RawDatabase(f.file).value(QStringLiteral("select count(*) from tblReminderDetails")),
                 QStringLiteral("0"));
    }

    // Many at once: all of them, or none when one cannot be saved.
    void addAllIsAllOrNothing()
    {
        Fresh f;
        std::vector<Reminder> many(
            3, Reminder{0, Repetition::Once, QDate(2026, 1, 2), QTime(8, 0), QStringLiteral("m"), QString(), {}});
        // The third reminder has no start date, so addAll must fail and keep neither of the two
        // valid ones.
        many[2].date = QDate();
        QVERIFY(errorOf([&] { f.store.addAll(many); }).contains(QLatin1String("no valid start date")));
        QVERIFY(f.store.all().empty());
        many.pop_back();
        f.store.addAll(many);
        QCOMPARE(f.store.all().size(), std::size_t(2));
    }

    // Rows another program wrote, with values of other kinds, read as the list has always shown them.
    void otherProgramsValues()
    {
        Fresh f;
        RawDatabase(f.file).exec(
            QStringLiteral("insert into tblReminders (ID,[Option],StartDate,StartTime,Reminder,Weekdays) values "
                           "(1, 9,    '2030-01-02',          '1899-12-30T07:05:01.250', 42,      7),"
                           "(2, '2',  '2030-01-02 24:00:00', '2030-01-03T07:05:01+01:00', X'4869', 2.5),"
                           "(3, 2.5,  'tomorrow',            12,                        NULL,    NULL),"
                           "(4, NULL, '2023-02-29 00:00:00', '1899-12-30 25:00:00',     '',      ''),"
                           "(5, 'x',  2.5,                   NULL,                      'five',  'Sun'),"
                           "(6, 4294967297, '2030-01-01',    '1899-12-30 06:00',        'big',   '')"));
        std::map<qint64, Reminder> byId;
        for (const Reminder &r : f.store.all())
            byId[r.id] = r;
        QCOMPARE(byId.size(), std::size_t(6));
        // An unnamed repetition code such as 9 is kept as it is.
        QCOMPARE(int(byId[1].repetition), 9);
        QCOMPARE(byId[1].date, QDate(2030, 1, 2));
        // The fraction of another program's time is kept, unlike the store's own writes, which
        // keep only seconds.
        QCOMPARE(byId[1].time, QTime(7, 5, 1, 250));
        QCOMPARE(byId[1].message, QStringLiteral("42"));
        QCOMPARE(byId[1].weekdays, QStringLiteral("7"));
        // The text '2' reads as the number 2.
        QCOMPARE(byId[2].repetition, Repetition::EveryDay);
        QCOMPARE(byId[2].date, QDate(2030, 1, 3)); // 24:00 is the next day's start
        // The zone offset +01:00 is dropped, leaving 07:05:01 as written, and the time's date part
        // is ignored.
        QCOMPARE(byId[2].time, QTime(7, 5, 1));
        QCOMPARE(byId[2].message, QStringLiteral("Hi"));
        QCOMPARE(byId[2].weekdays, QStringLiteral("2.5"));
        QCOMPARE(byId[3].repetition, Repetition::Weekly); // 2.5 rounds
        QVERIFY(!byId[3].date.isValid());
        QVERIFY(!byId[3].time.isValid());
        // NULL reads as a null message, while the empty text of row 4 reads as empty but not null.
        QVERIFY(byId[3].message.isNull());
        QCOMPARE(int(byId[4].repetition), 0);
        QVERIFY(!byId[4].date.isValid());
        QVERIFY(!byId[4].time.isValid());
        QVERIFY(!byId[4].message.isNull() && byId[4].message.isEmpty());
        // The text 'x' gives repetition 0.
        QCOMPARE(int(byId[5].repetition), 0);
        QVERIFY(!byId[5].date.isValid());
        // 4294967297 is 2^32 + 1, which cutting to 32 bits would turn into 1; it is expected to
        // give 0 instead.
        QCOMPARE(int(byId[6].repetition), 0);
        // A time without seconds still reads.
        QCOMPARE(byId[6].time, QTime(6, 0));
    }

    void refusedFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The second column is a piece of text each refusal's error must contain, compared
        // ignoring case.
        QTest::newRow("missing") << "missing"
                                 << "does not exist";
        QTest::newRow("text file") << "text"
                                   << "not a database";
        QTest::newRow("another program's database") << "other"
                                                    << "no table tblReminders";
        QTest::newRow("folder") << "folder"
                                << "folder";
    }

    void refusedFilesAreLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Reminders, as a person might keep them in a text file.\n").repeated(200));
        } else if (kind == QLatin1String("other")) {
            // A valid SQLite file of another schema in WAL mode; the folder listing below checks
            // that the store leaves no file of its own beside it.
            RawDatabase(file, true)
                .exec(QStringLiteral("pragma journal_mode=wal; create table notes (body text);"
                                     "insert into notes values ('keep me')"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dbReminders.mdb")));
        }
        const QByteArray before = contents(file);
        const QStringList filesBefore = entries(dir.path());

        ReminderStore store;
        const QString error = errorOf([&] { store.open(file); });
        // The error names the file in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
        // After a refused open the store stays closed, and later calls fail saying it is not open.
        QVERIFY(!store.isOpen());
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), filesBefore);
        QVERIFY(errorOf([&] { store.all(); }).contains(QLatin1String("not open")));
    }

    // Another process writing: writes fail soon with the reason; with an exclusive lock reads
    // fail too; once it lets go, everything works and nothing was written meanwhile.
    void lockedDatabaseFailsSoonWithReason()
    {
        Fresh f;
        f.store.addSample();
        const QStringList before = RawDatabase(f.file).rows(kEveryValue);
        RawDatabase other(f.file);
        // The other connection's immediate transaction stops writers but still lets readers in, as
        // the listing after the loop shows.
        other.exec(QStringLiteral("begin immediate; insert into tblReminders (Reminder) values ('theirs')"));
        Reminder mine = f.store.all().at(0);
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { f.store.add(mine); }, [&] { f.store.update(mine); }, [&] { f.store.remove(mine.id); }}) {
            const QString error = errorOf(write);
            QVERIFY2(error.contains(QLatin1String("locked")), qPrintable(error));
            QVERIFY2(error.contains(QDir::toNativeSeparators(f.file)), qPrintable(error));
        }
        QCOMPARE(f.store.all().size(), std::size_t(1));

        // An exclusive transaction keeps readers out too, so listing fails with the same reason.
        other.exec(QStringLiteral("rollback; begin exclusive; insert into tblReminders (Reminder) values ('theirs')"));
        QVERIFY(errorOf([&] { f.store.all(); }).contains(QLatin1String("locked")));
        other.exec(QStringLiteral("rollback"));
        // After the rollback the stored values equal those before, so none of the failed writes
        // left anything.
        QCOMPARE(RawDatabase(f.file).rows(kEveryValue), before);
        f.store.addSample();
        QCOMPARE(f.store.all().size(), std::size_t(2));
    }

    // Nothing but the file itself stays beside it: a write-ahead log is turned back into a journal.
    void keepsRollbackJournal()
    {
        Fresh f;
        f.store.close();
        // WAL mode is switched on behind the closed store; after opening and writing, no log file
        // may sit beside the database, and once closed the mode reads delete.
        RawDatabase(f.file).exec(QStringLiteral("pragma journal_mode=wal"));
        f.store.open(f.file);
        f.store.addSample();
        QCOMPARE(entries(f.dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        f.store.close();
        QCOMPARE(RawDatabase(f.file).value(QStringLiteral("pragma journal_mode")), QStringLiteral("delete"));
    }
};

// The stored text of start dates and times.
class TestStoredDateTime : public QObject
{
    Q_OBJECT

private slots:
    void writtenForm()
    {
        // Dates are written with a midnight time; times are written on 1899-12-30 without
        // milliseconds, so 15:03:07.999 becomes 15:03:07.
        QCOMPARE(StoredDateTime::fromDate(QDate(2012, 10, 23)), QByteArray("2012-10-23 00:00:00"));
        QCOMPARE(StoredDateTime::fromDate(QDate(1, 1, 1)), QByteArray("0001-01-01 00:00:00"));
        QCOMPARE(StoredDateTime::fromTime(QTime(15, 3, 7, 999)), QByteArray("1899-12-30 15:03:07"));
        // An invalid date, years outside 1 to 9999 and an invalid time all raise an error instead
        // of writing a text.
        QVERIFY(!errorOf([] { StoredDateTime::fromDate(QDate()); }).isEmpty());
        QVERIFY(!errorOf([] { StoredDateTime::fromDate(QDate(10000, 1, 1)); }).isEmpty());
        QVERIFY(!errorOf([] { StoredDateTime::fromDate(QDate(-5, 1, 1)); }).isEmpty());
        QVERIFY(!errorOf([] { StoredDateTime::fromTime(QTime()); }).isEmpty());
    }

    void readForms_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("written") << QByteArray("2012-10-23 15:03:07") << QDate(2012, 10, 23) << QTime(15, 3, 7);
        QTest::newRow("date alone") << QByteArray("2024-02-29") << QDate(2024, 2, 29) << QTime(0, 0);
        QTest::newRow("minutes") << QByteArray("1899-12-30 23:59") << QDate(1899, 12, 30) << QTime(23, 59);
        QTest::newRow("T and fraction") << QByteArray("2030-01-03T07:05:01.25") << QDate(2030, 1, 3)
                                        << QTime(7, 5, 1, 250);
        // 24:00 means the next day's start: 2023-02-28 24:00:00 reads as 2023-03-01 at midnight.
        QTest::newRow("end of day") << QByteArray("2023-02-28 24:00:00") << QDate(2023, 3, 1) << QTime(0, 0);
        // A trailing Z is accepted and ignored.
        QTest::newRow("with a zone") << QByteArray("2030-01-03T07:05:01Z") << QDate(2030, 1, 3) << QTime(7, 5, 1);
        QTest::newRow("no such day") << QByteArray("2023-02-29 00:00:00") << QDate() << QTime();
        QTest::newRow("no such hour") << QByteArray("1899-12-30 25:00:00") << QDate() << QTime();
        QTest::newRow("words") << QByteArray("tomorrow") << QDate() << QTime();
        QTest::newRow("empty") << QByteArray() << QDate() << QTime();
        // A leading blank makes the text unreadable, giving no date and no time.
        QTest::newRow("leading blank") << QByteArray(" 2030-01-03") << QDate() << QTime();
    }

    void readForms()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const StoredDateTime::Parts parts = StoredDateTime::read(text);
        QCOMPARE(parts.date, date);
        QCOMPARE(parts.time, time);
    }
};

int main(int argc, char *argv[])
{
    // The three classes run in one process under one QCoreApplication.
    return runTestClasses<QCoreApplication, TestWrittenByOneZero, TestReminderStore, TestStoredDateTime>(argc, argv);
}

#include "test_reminderstore.moc"
