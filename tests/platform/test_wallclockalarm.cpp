/*
 * Arms the platform's alarm on the real wall clock. A moment 1.5 s ahead must ring exactly once,
 * never before that moment, and leave nothing armed. A moment already past must ring at once, and
 * a later arming that is then disarmed must not ring.
 */
#include "platform/wallclockalarm.h"

#include <QSignalSpy>
#include <QTest>

// The real alarm on this machine's wall clock (which the test never sets).
class TestWallClockAlarm : public QObject
{
    Q_OBJECT

private slots:
    void ringsAtItsMomentNotBefore()
    {
        const std::unique_ptr<WallClockAlarm> alarm = WallClockAlarm::create();
        QSignalSpy rang(alarm.get(), &WallClockAlarm::rang);
        QDateTime heardAt;
        connect(alarm.get(), &WallClockAlarm::rang, this, [&] { heardAt = QDateTime::currentDateTime(); });
        const QDateTime at = QDateTime::currentDateTime().addMSecs(1500);
        alarm->arm(at);
        QCOMPARE(alarm->armedFor(), at);
        QVERIFY(rang.wait(10000));
        // heardAt is stamped by a connection made after the spy, so it holds when the signal
        // arrived; on failure the message shows that time to the millisecond.
        QVERIFY2(heardAt >= at, qPrintable(heardAt.toString(Qt::ISODateWithMs)));
        QVERIFY(!alarm->armedFor().isValid());
        QCOMPARE(rang.size(), 1);
    }

    void aMomentPastRingsAtOnceAndDisarmedNothingRings()
    {
        const std::unique_ptr<WallClockAlarm> alarm = WallClockAlarm::create();
        QSignalSpy rang(alarm.get(), &WallClockAlarm::rang);
        alarm->arm(QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(rang.wait(5000));
        alarm->arm(QDateTime::currentDateTime().addMSecs(300));
        alarm->disarm();
        // The one-second wait outlasts the 300 ms the alarm was armed for, so a ring here would
        // mean disarm left it armed.
        QVERIFY(!rang.wait(1000));
        QCOMPARE(rang.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWallClockAlarm)
#include "test_wallclockalarm.moc"
