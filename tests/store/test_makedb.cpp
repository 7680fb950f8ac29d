/*
 * Runs the database-making tool as a separate process and checks that it creates an empty, usable
 * reminder database only where nothing holds the name, leaves any existing file byte for byte as
 * it was, and reports failures through distinct exit codes. The makedb helper starts the tool at
 * the compiled-in path VANTREL_MAKEDB and returns its exit code with everything it printed. The
 * tests then inspect the result through ReminderStore, raw file contents and the folder listing.
 * CreateReminderDatabase is also called directly to show it refuses every kind of existing entry.
 */
#include "fakes/rawdatabase.h"
#include "fakes/testmain.h"
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Outcome of one tool run; exitCode is -1 whenever no real exit code exists, that is on a timeout
// or a crash.
struct Run
{
    int exitCode;
    QString output;
};

Run makedb(const QStringList &args)
{
    QProcess p;
    // Merging the channels puts messages written to stderr into output too, which reportsFailure
    // searches.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VANTREL_MAKEDB), args);
    // Waits at most 30 seconds, so a hung tool yields -1 and a fixed message instead of blocking
    // the whole run.
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("did not finish")};
    // After a crash the exit status is not NormalExit and exitCode carries no meaning, so it is
    // mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

} // namespace

// The tool that supplies the empty database: makes one where none is, never touches one that is.
class TestMakeDb : public QObject
{
    Q_OBJECT

private slots:
    void makesEmptyDatabase()
    {
        QTemporaryDir dir;
        const Run run = makedb({dir.path()});
        QCOMPARE(run.exitCode, 0);
        // The folder must hold the database alone, with no journal or other file left beside it.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        ReminderStore store;
        store.open(dir.filePath(QStringLiteral("dbReminders.mdb")));
        QCOMPARE(store.all().size(), std::size_t(0));
        // Adding a sample shows the new file is writable and has the table the store expects, not
        // merely that it opens.
        store.addSample();
        QCOMPARE(store.all().size(), std::size_t(1));
    }

    void keepsExistingDatabase()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QCOMPARE(makedb({dir.path()}).exitCode, 0);
        {
            ReminderStore store;
            store.open(file);
            store.addSample();
            store.add(Reminder{0, Repetition::Weekly, QDate(2026, 3, 4), QTime(5, 6, 7), "mine", " Wed", {}});
        }
        // Read after the store's scope has ended, so every write of the block above is already in
        // the file.
        const QByteArray before = contents(file);
        const Run run = makedb({dir.path()});
        QCOMPARE(run.exitCode, 0);
        // Equal bytes prove the second run did not rewrite or recreate the database holding two
        // rows.
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        ReminderStore store;
        store.open(file);
        QCOMPARE(store.all().size(), std::size_t(2));
    }

    // Whatever holds the name, a file, a database or a link to nothing, stays exactly as it was.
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
            QVERIFY(CreateReminderDatabase(file));
            // The extra row makes this database differ from a fresh one, so any replacement would
            // show in the bytes.
            RawDatabase(file).exec(QStringLiteral("insert into tblReminders (Reminder) values ('keep')"));
        } else if (kind == QLatin1String("file")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        } else {
            // A link to a file that does not exist; creating through it would make gone.mdb
            // appear, which the last check rules out.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.mdb")), file));
        }
        const QByteArray before = contents(file);
        const QStringList filesBefore = entries(dir.path());
        // Called directly rather than through the tool, it must return false for every kind of
        // entry.
        QVERIFY(!CreateReminderDatabase(file));
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), filesBefore);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone.mdb"))));
    }

    void reportsFailure()
    {
        QTemporaryDir dir;
        const Run run = makedb({dir.filePath(QStringLiteral("missing"))});
        // A folder that does not exist gives exit code 1 and a readable reason; no argument at all
        // gives 2.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(QLatin1String("folder does not exist")), qPrintable(run.output));
        QCOMPARE(makedb({}).exitCode, 2);
    }
};

// An error the engine throws where none was expected fails the run instead of aborting it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    try {
        {
            // The inner scope destroys the test object inside the try, so an AppError thrown while
            // it is torn down is caught as well.
            TestMakeDb t;
            status |= QTest::qExec(&t, argc, argv);
        }
    } catch (const AppError &e) {
        std::fprintf(stderr, "FAIL: unexpected error: %s\n", qPrintable(e.description()));
        return 1;
    }
    return status;
}

#include "test_makedb.moc"
