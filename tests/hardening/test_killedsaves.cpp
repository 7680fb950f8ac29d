// A process saving reminders is killed outright at a random moment. The file must stay sound
// and keep every save that had been reported as done.

#include "fakes/rawdatabase.h"
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <map>

#include <signal.h>

class TestKilledSaves : public QObject
{
    Q_OBJECT
private slots:
    void reportedSavesSurviveSigkill()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(database));

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator random(seed);

        // Every number ever reported, and every number that may have been saved unreported
        // (the one in flight when the kill came).
        QSet<qint64> reported, maybe;
        constexpr int Rounds = 6;
        for (int round = 1; round <= Rounds; ++round) {
            const qint64 first = qint64(round) * 1000000;
            QProcess saver;
            saver.start(QStringLiteral(VANTREL_BURSTSAVER),
                        {database, QString::number(first), QStringLiteral("900000")});
            QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
            // The burst is under way once its first save is reported; then a random moment.
            while (!saver.canReadLine()) {
                QVERIFY2(saver.waitForReadyRead(10000),
                         qPrintable(QString::fromLocal8Bit(saver.readAllStandardError())));
            }
            QThread::usleep(random.bounded(200000));
            QVERIFY(::kill(pid_t(saver.processId()), SIGKILL) == 0);
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

            // Only whole lines count: a number cut short was not reported.
            const QByteArray out = saver.readAllStandardOutput();
            const QList<QByteArray> lines = out.left(out.lastIndexOf('\n') + 1).split('\n');
            qint64 last = first - 1;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                bool ok = false;
                const qint64 n = line.toLongLong(&ok);
                QVERIFY2(ok && n == last + 1, line.constData());
                reported.insert(n);
                last = n;
            }
            QVERIFY(last >= first);
            maybe.insert(last + 1);
            const QString errors = QString::fromLocal8Bit(saver.readAllStandardError());
            QVERIFY2(errors.isEmpty(), qPrintable(errors));

            // What the next program to open the file finds.
            ReminderStore store;
            std::vector<Reminder> reminders;
            try {
                store.open(database);
                reminders = store.all();
            } catch (const AppError &e) {
                QFAIL(qPrintable(e.description()));
            }
            QCOMPARE(RawDatabase(database).rows(QStringLiteral("pragma integrity_check")),
                     QStringList{QStringLiteral("ok")});

            std::map<qint64, int> stored;
            const QRegularExpression burst(QStringLiteral("^Burst (\\d+)$"));
            for (const Reminder &r : reminders) {
                const QRegularExpressionMatch m = burst.match(r.message);
                QVERIFY2(m.hasMatch(), qPrintable(r.message));
                ++stored[m.captured(1).toLongLong()];
            }
            for (qint64 n : std::as_const(reported))
                QVERIFY2(stored.count(n) == 1, qPrintable(QStringLiteral("save %1 was reported but is %2")
                                                              .arg(n)
                                                              .arg(stored.count(n) ? "there twice" : "gone")));
            for (const auto &[n, times] : stored) {
                QCOMPARE(times, 1);
                QVERIFY2(reported.contains(n) || maybe.contains(n),
                         qPrintable(QStringLiteral("save %1 was never made").arg(n)));
            }
            qInfo("round %d: %lld saves reported before the kill", round, last - first + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestKilledSaves)
#include "test_killedsaves.moc"
