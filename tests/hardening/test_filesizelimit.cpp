// A file size limit (ulimit -f) is a write that fails, not the end of the program: the real
// binary under a small limit says why in one line, and the reminders are all still there.

#include "fakes/testmain.h"
#include "store/reminderdatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {

// Below what any write of the database (a journal page) or of a whole export needs.
constexpr rlim_t kLimitBytes = 4096;
constexpr int kRunMs = 30000;

QByteArray calendar(const QString &prefix, int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vantrel tests//EN\r\n";
    for (int i = 0; i < events; ++i)
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:%1-%2@tests\r\nDTSTAMP:20260101T000000Z\r\n"
                               "DTSTART:20300601T090000\r\nSUMMARY:%1 reminder number %2\r\nEND:VEVENT\r\n")
                    .arg(prefix)
                    .arg(i)
                    .toUtf8();
    return text + "END:VCALENDAR\r\n";
}

struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exit = -1;
    QByteArray out;
    QByteArray err;
    // One line on standard error, and an end of its own, not the kernel's.
    bool failedWith(int code) const
    {
        return status == QProcess::NormalExit && exit == code && err.count('\n') == 1 && err.endsWith('\n');
    }
};

// The program copied into a folder of its own, with an empty database beside it.
struct Program
{
    Program()
    {
        QFile::copy(QStringLiteral(VANTREL_BINARY), dir.filePath(QStringLiteral("vantrel")));
        CreateReminderDatabase(dir.filePath(QStringLiteral("dbReminders.mdb")));
    }

    Run run(const QStringList &arguments, rlim_t fileLimit = RLIM_INFINITY)
    {
        QProcess process;
        process.setChildProcessModifier([fileLimit] {
            const rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(dir.filePath(QStringLiteral("vantrel")), arguments);
        if (!process.waitForFinished(kRunMs))
            process.kill();
        process.waitForFinished(kRunMs);
        return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString calendarFile(const QString &prefix)
    {
        QFile file(dir.filePath(prefix + QStringLiteral(".ics")));
        const QByteArray text = calendar(prefix, 40);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    QTemporaryDir dir;
};

} // namespace

class TestFileSizeLimit : public QObject
{
    Q_OBJECT

private slots:
    void writesPastTheLimitAreReported()
    {
        Program p;
        QCOMPARE(p.run({"--import", p.calendarFile("First")}).exit, 0);
        // The first export gives every reminder its identity, so the next writes no database.
        QCOMPARE(p.run({"--export", p.dir.filePath("identities.ics")}).exit, 0);
        const QByteArray list = p.run({"--list"}).out;
        QCOMPARE(list.count('\n'), 40);
        const QString second = p.calendarFile("Second");
        const QStringList files = entries(p.dir.path());

        const Run exported = p.run({"--export", p.dir.filePath("big.ics")}, kLimitBytes);
        QVERIFY2(exported.failedWith(1) && exported.err.contains("big.ics cannot be written"), exported.err);
        QCOMPARE(entries(p.dir.path()), files);
        const Run added = p.run({"--add", "Past the limit", "--at", "09:00"}, kLimitBytes);
        QVERIFY2(added.failedWith(2), added.err);
        const Run imported = p.run({"--import", second}, kLimitBytes);
        QVERIFY2(imported.failedWith(2), imported.err);
        QCOMPARE(p.run({"--list"}).out, list);

        // Standard output is no file: a pipe takes the whole export under the same limit.
        const Run piped = p.run({"--export", "-"}, kLimitBytes);
        QCOMPARE(piped.exit, 0);
        QCOMPARE(piped.out.count("BEGIN:VEVENT"), 40);
    }
};

QTEST_GUILESS_MAIN(TestFileSizeLimit)
#include "test_filesizelimit.moc"
