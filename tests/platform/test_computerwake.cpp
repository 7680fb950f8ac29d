// The wake-up helper's protocol, and what the program says when it cannot wake the computer.

#include "platform/computerwake.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestComputerWake : public QObject
{
    Q_OBJECT

    static QByteArray ask(QProcess &helper, const QByteArray &line)
    {
        // One command per line, and the reply is read as the next line.
        helper.write(line + '\n');
        return answer(helper);
    }
    static QByteArray answer(QProcess &helper)
    {
        // Polls in 100 ms steps up to 50 times, about five seconds; with no line the result is
        // empty and the comparison fails.
        for (int i = 0; i < 50 && !helper.canReadLine(); ++i)
            helper.waitForReadyRead(100);
        return helper.readLine().trimmed();
    }

private slots:
    void helperArmsClearsAndRings()
    {
        QProcess helper;
        helper.start(QStringLiteral(VANTREL_WAKE_HELPER), {});
        QVERIFY(helper.waitForStarted());
        // The helper speaks first, before any command is sent.
        const QByteArray hello = answer(helper);
        // Without the capability the helper says so instead of "ready", and this test cannot run.
        if (hello.startsWith("unable permission"))
            QSKIP("needs cap_wake_alarm (root, or the installed helper)");
        // "ready no-rtc" on a machine without a wake-up clock: the timer works all the same.
        QVERIFY2(hello.startsWith("ready"), hello);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The helper echoes the time it armed.
        QCOMPARE(ask(helper, "arm " + QByteArray::number(now + 3600)), "armed " + QByteArray::number(now + 3600));
        QCOMPARE(ask(helper, "clear"), QByteArray("cleared"));
        // A negative time is not accepted as an arm command.
        QCOMPARE(ask(helper, "arm -5"), QByteArray("error unknown command"));
        // A hundred digits exceed the helper's line limit.
        QCOMPARE(ask(helper, QByteArray(100, '9')), QByteArray("error line too long"));
        // A moment already past rings at once; re-arming replaced the earlier one.
        QCOMPARE(ask(helper, "arm " + QByteArray::number(now + 7200)), "armed " + QByteArray::number(now + 7200));
        // A time five seconds past is still armed, then answered by a separate line when it rings.
        QCOMPARE(ask(helper, "arm " + QByteArray::number(now - 5)), "armed " + QByteArray::number(now - 5));
        QCOMPARE(answer(helper), "rang " + QByteArray::number(now - 5));
        // Closing input ends the helper, which must then exit with 0.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(2000));
        QCOMPARE(helper.exitCode(), 0);
    }

    void helperWithoutThePermissionSaysSo()
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (geteuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to take the capability away");
        QProcess helper;
        // setpriv drops wake_alarm from both the bounding and inheritable sets before starting the
        // helper, so even root lacks it.
        helper.start(setpriv, {QStringLiteral("--bounding-set=-wake_alarm"), QStringLiteral("--inh-caps=-wake_alarm"),
                               QStringLiteral(VANTREL_WAKE_HELPER)});
        QVERIFY(helper.waitForFinished(2000));
        QVERIFY2(helper.readAll().startsWith("unable permission"), "no permission, no timer");
    }

    void programSaysWhatToDo()
    {
        QTemporaryDir dir;
        // Arms a minute ahead and waits up to two seconds for problemChanged; the problem text is
        // read whether or not the signal came.
        const auto problemOf = [](const QString &helper) {
            const auto wake = ComputerWake::create(helper);
            QSignalSpy told(wake.get(), &ComputerWake::problemChanged);
            wake->arm(QDateTime::currentDateTime().addSecs(60));
            told.wait(2000);
            return wake->problem();
        };
        // A path where no helper exists.
        QVERIFY(problemOf(dir.filePath(QStringLiteral("missing")))
                    .endsWith(QLatin1String("is missing beside the program.")));
        const QString unable = dir.filePath(QStringLiteral("unable"));
        QFile script(unable);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'unable permission Operation not permitted'\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // The message must give the setcap command that grants the capability.
        QVERIFY(problemOf(unable).contains(QLatin1String("sudo setcap cap_wake_alarm+ep")));
    }
};

QTEST_GUILESS_MAIN(TestComputerWake)
#include "test_computerwake.moc"
