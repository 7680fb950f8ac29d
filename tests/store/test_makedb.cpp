#include "fakes/testmain.h"
#include "platform/apperror.h"
#include "platform/databaseengine.h"
#include "store/connection.h"
#include "store/reminderreader.h"
#include "store/statements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

struct Run
{
    int exitCode;
    QString output;
};

Run makedb(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VANTREL_MAKEDB), args);
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("did not finish")};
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
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(dir.filePath(QStringLiteral("dbReminders.mdb"))));
        QCOMPARE(ReadReminders(conn).size(), std::size_t(0));
        conn.Execute(Statements::SampleInsert());
        QCOMPARE(ReadReminders(conn).size(), std::size_t(1));
    }

    void keepsExistingDatabase()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QCOMPARE(makedb({dir.path()}).exitCode, 0);
        {
            SqliteEngine engine;
            Connection conn(engine);
            conn.Open(ConnectionText(file));
            conn.Execute(Statements::SampleInsert());
            conn.Execute(Statements::Insert(3, QDate(2026, 3, 4), QTime(5, 6, 7), "mine", " Wed"));
        }
        const QByteArray before = contents(file);
        const Run run = makedb({dir.path()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(contents(file), before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dbReminders.mdb")});
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(file));
        QCOMPARE(ReadReminders(conn).size(), std::size_t(2));
    }

    void reportsFailure()
    {
        QTemporaryDir dir;
        const Run run = makedb({dir.filePath(QStringLiteral("missing"))});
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
