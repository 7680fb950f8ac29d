// The countdown, the alarm and the snooze, driven tick by tick on a fake clock.

#include "cyclefixture.h"

#include "fakes/testmain.h"

#include "platform/errorlocations.h"
#include "platform/errorreport.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

QString caption(const QString &left)
{
    return AlarmCycle::CaptionPrefix + left;
}

// A once reminder with warnings ahead (seconds before it), as the editor stores it.
void addWarned(CycleFixture &f, const QDateTime &due, const QString &message, const QList<int> &warnings)
{
    ReminderDetails details;
    details.warnings = warnings;
    f.db.store.add(Reminder{0, Repetition::Once, due.date(), due.time(), message, QString(), details});
}

} // namespace

class TestCountdown : public QObject
{
    Q_OBJECT

private slots:
    void formatSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00:00";
        QTest::newRow("59") << qint64(59) << "00:00:59";
        QTest::newRow("hour") << qint64(3600) << "01:00:00";
        QTest::newRow("below a day") << qint64(86399) << "23:59:59";
        QTest::newRow("one day") << qint64(86400 + 5 * 3600) << "1 day 05:00:00";
        QTest::newRow("three days") << qint64(3 * 86400 + 5 * 3600) << "3 days 05:00:00";
        QTest::newRow("negative") << qint64(-5) << "00:00:05";
        QTest::newRow("negative days") << qint64(-2 * 86400 - 1) << "2 days 00:00:01";
    }
    void formatSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(AlarmCycle::formatCountdown(seconds), text);
    }

    void nothingDueChangesNothing()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(9, 0, 0, 0), QStringLiteral("gone"));
        f.view.caption = QStringLiteral("Next alarm will play in");
        f.startUp();
        QVERIFY(!f.cycle->nextAlarm().isValid());
        f.tickSeconds(5);
        QCOMPARE(f.view.caption, QStringLiteral("Next alarm will play in"));
        QVERIFY(f.view.alerts.isEmpty());
        QVERIFY(f.player.calls.isEmpty());
    }

    // The caption counts whole seconds to the due second, days included; the alarm rings on the
    // tick just after the due second begins, and never before.
    void countsDownAndRingsOnTime()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 5, 0), QStringLiteral("tea"));
        f.db.add(Repetition::Once, QDateTime(f.clock.now().date().addDays(3), QTime(15, 0)), QStringLiteral("later"));
        f.startUp();
        QCOMPARE(f.cycle->nextAlarm(), f.at(10, 0, 5, 0));
        f.tickAt(f.at(10, 0, 1));
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:00:04")));
        f.tickAt(f.at(10, 0, 4, 999));
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:00:01")));
        QVERIFY(f.view.alerts.isEmpty());
        f.tickAt(f.at(10, 0, 5, 1));
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("tea")});
        // After "Stop" the next one is selected and the countdown goes on.
        QVERIFY(f.cycle->isTicking());
        f.tickAt(f.at(10, 0, 6));
        QCOMPARE(f.view.caption, caption(QStringLiteral("3 days 04:59:54")));
    }

    // A tick that comes late, even hours late after a sleep, rings the alarm once.
    void lateTickRingsOnce_data()
    {
        QTest::addColumn<int>("lateSeconds");
        QTest::newRow("1 s") << 1;
        QTest::newRow("40 s") << 40;
        QTest::newRow("5 h asleep") << 5 * 3600;
    }
    void lateTickRingsOnce()
    {
        QFETCH(int, lateSeconds);
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 5, 0), QStringLiteral("tea"));
        f.startUp();
        f.tickAt(f.at(10, 0, 4));
        f.tickAt(f.at(10, 0, 5).addSecs(lateSeconds));
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("tea")});
        f.tickSeconds(3);
        QCOMPARE(f.view.alerts.size(), 1);
        QVERIFY(!f.cycle->nextAlarm().isValid());
    }

    // A selection made once the due second has begun, before its tick, does not pass over the
    // alarm due in that very second.
    void selectionBeforeTheTickKeepsTheDueAlarm()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 5, 0), QStringLiteral("due"));
        f.startUp();
        f.tickAt(f.at(10, 0, 4, 990));
        f.clock.set(f.at(10, 0, 5, 1));
        f.db.add(Repetition::Once, f.at(11, 0, 0, 0), QStringLiteral("added"));
        f.cycle->selectNextReminder();
        f.tickAt(f.at(10, 0, 5, 2));
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("due")});
        QCOMPARE(f.cycle->nextMessage(), QStringLiteral("added"));
    }

    // Two reminders at the same second each ring once, in listing order.
    void equalMomentsEachRingOnce()
    {
        CycleFixture f;
        f.db.add(Repetition::EveryDay, f.at(10, 0, 3, 0).addDays(-2), QStringLiteral("daily"));
        f.db.add(Repetition::Once, f.at(10, 0, 3, 0), QStringLiteral("once"));
        f.startUp();
        f.tickSeconds(6);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("daily"), QStringLiteral("once")}));
        QCOMPARE(f.cycle->nextAlarm(), f.at(10, 0, 3, 0).addDays(1));
    }

    // The clock set back an hour replays moments that already rang: nothing rings twice, not
    // even after a new selection, while a reminder added for the replayed hour still rings.
    void clockSetBackRingsNothingTwice()
    {
        CycleFixture f;
        f.db.add(Repetition::EveryDay, f.at(10, 0, 3, 0).addDays(-2), QStringLiteral("daily"));
        f.db.add(Repetition::Once, f.at(10, 0, 3, 0), QStringLiteral("once"));
        f.startUp();
        f.tickSeconds(6);
        QCOMPARE(f.view.alerts.size(), 2);
        f.clock.set(f.at(9, 0, 6));
        f.cycle->selectNextReminder();
        f.db.add(Repetition::Once, f.at(9, 30, 0, 0), QStringLiteral("added"));
        f.cycle->selectNextReminder();
        f.tickAt(f.at(9, 29, 59));
        f.tickSeconds(60 * 31);
        QCOMPARE(f.view.alerts,
                 (QStringList{QStringLiteral("daily"), QStringLiteral("once"), QStringLiteral("added")}));
        QCOMPARE(f.cycle->nextAlarm(), f.at(10, 0, 3, 0).addDays(1));
    }

    // Three days asleep: the daily reminder rings once, saying how often it was missed.
    void missedOccurrencesRingOnce()
    {
        CycleFixture f;
        f.db.add(Repetition::EveryDay, f.at(10, 0, 3, 0), QStringLiteral("daily"));
        f.startUp();
        f.tickSeconds(3);
        f.tickAt(f.at(10, 30, 0).addDays(3));
        f.tickSeconds(3);
        QCOMPARE(f.view.alerts,
                 (QStringList{QStringLiteral("daily"), QStringLiteral("daily\r\n\r\n(missed 3 times)")}));
        QCOMPARE(f.view.notices, (QStringList{QString(), QStringLiteral("Due 10:00, 29 min ago")}));
        QCOMPARE(f.cycle->nextAlarm(), f.at(10, 0, 3, 0).addDays(1));
    }

    // Due while the program was not running: each reminder rings once after start-up, oldest
    // first, marked late; the next start rings nothing again, and a first start nothing old.
    void missedWhileNotRunningRingAfterStart()
    {
        CycleFixture f;
        const auto handledUntil = [&f] { return f.settings.read(SettingsKeys::HandledUntil, QString()); };
        f.db.add(Repetition::EveryDay, f.at(9, 30, 0, 0).addDays(-5), QStringLiteral("daily"));
        f.db.add(Repetition::Once, f.at(18, 0, 0, 0), QStringLiteral("once"));
        f.db.add(Repetition::Once, f.at(8, 0, 0, 0).addDays(-1), QStringLiteral("handled before"));
        f.startUp();
        QVERIFY(f.view.alerts.isEmpty());
        QVERIFY(!handledUntil().isEmpty());
        f.tickSeconds(1);
        QVERIFY(f.view.alerts.isEmpty());

        f.cycle->shutdown();
        f.clock.set(f.at(10, 0, 0, 2).addDays(1));
        f.settings.write(SettingsKeys::HandledUntil, f.at(9, 0, 0, 0).addDays(-1).toUTC().toString(Qt::ISODate));
        const auto restart = [&f] {
            f.cycle = std::make_unique<AlarmCycle>(f.clock, f.wake, f.messages, f.settings, f.files, f.player, f.dialog,
                                                   f.db.store, f.view);
            f.view.alerts.clear();
            f.view.notices.clear();
            f.startUp();
        };
        restart();
        QVERIFY(f.view.alerts.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.view.alerts.size(), 2, 500);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("once"), QStringLiteral("daily")}));
        QCOMPARE(f.view.notices, (QStringList{QStringLiteral("Due 2026-12-07 18:00, 16 h ago"),
                                              QStringLiteral("Missed 2 times, last due 09:30, 30 min ago")}));
        f.tickSeconds(2);
        QCOMPARE(f.view.alerts.size(), 2);

        f.cycle->shutdown();
        restart();
        QTest::qWait(10);
        f.tickSeconds(1);
        QVERIFY(f.view.alerts.isEmpty());
    }

    // The session ends under an alert nobody answered, or before a snooze came back: the next
    // start rings the reminder again, late, the snooze from its own end and with its own text
    // even when the reminder has been deleted meanwhile.
    void unansweredAtShutdownRingsAtNextStart_data()
    {
        QTest::addColumn<bool>("snoozed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("alert open") << false << QStringLiteral("Due 10:00, 5 min ago");
        QTest::newRow("snooze waiting") << true << QStringLiteral("Due 10:05, 5 min ago");
    }
    void unansweredAtShutdownRingsAtNextStart()
    {
        QFETCH(bool, snoozed);
        QFETCH(QString, notice);
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 2, 0), QStringLiteral("unanswered"));
        f.startUp();
        f.view.onAlert = [&f, snoozed](const QString &) {
            f.view.reply = snoozed;
            if (!snoozed)
                f.cycle->shutdown();
        };
        f.tickSeconds(3);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("unanswered")});
        if (snoozed) {
            f.clock.set(f.at(10, 1, 0, 0));
            f.cycle->shutdown();
            f.db.store.remove(f.db.store.all().front().id);
        }
        f.clock.set(f.at(10, snoozed ? 10 : 5, 2, 0));

        f.view.onAlert = nullptr;
        f.view.alerts.clear();
        f.cycle = std::make_unique<AlarmCycle>(f.clock, f.wake, f.messages, f.settings, f.files, f.player, f.dialog,
                                               f.db.store, f.view);
        f.startUp();
        QTest::qWait(10);
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("unanswered")});
        QCOMPARE(f.view.notices.last(), notice);
    }

    // A snoozed, B stopped, then a restart: A comes back at its snooze's end, B stays stopped.
    void restartKeepsTheSnoozeAndWhatWasStopped()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("A"));
        f.db.add(Repetition::Once, f.at(10, 2, 1, 0), QStringLiteral("B"));
        f.answers = {true, false};
        f.startUp();
        f.tickSeconds(125);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        f.clock.set(f.at(10, 3, 0, 0));
        f.cycle->shutdown();

        f.view.alerts.clear();
        f.cycle = std::make_unique<AlarmCycle>(f.clock, f.wake, f.messages, f.settings, f.files, f.player, f.dialog,
                                               f.db.store, f.view);
        f.startUp();
        QTest::qWait(10);
        f.tickSeconds(120);
        QVERIFY2(f.view.alerts.isEmpty(), qPrintable(f.view.alerts.join(QLatin1Char(' '))));
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("A")});
        QCOMPARE(f.view.notices.last(), QString());
    }

    // A reminder due while another's alert is open rings at its moment in an alert of its own;
    // the sound plays on until the last of them is answered, and each answer is its own.
    void alertsOpenTogether()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("first"));
        f.db.add(Repetition::Once, f.at(10, 0, 6, 0), QStringLiteral("second"));
        f.view.onAlert = [](const QString &) {};
        f.startUp();
        f.tickSeconds(5);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("first")});
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        f.player.calls.clear();
        f.view.answer(f.view.open.first(), true);
        QVERIFY(f.player.calls.isEmpty());
        f.view.answer(f.view.open.first(), false);
        QCOMPARE(f.player.calls, QStringList{QStringLiteral("stop")});
        f.tickSeconds(300);
        QCOMPARE(f.view.alerts.last(), QStringLiteral("first"));
        QCOMPARE(f.view.alerts.size(), 3);
    }

    // The sound loops from before the alert opens until after it closes; the sound test plays
    // once, and the next alarm loops again.
    void soundAroundTheAlert()
    {
        CycleFixture f;
        QFile chosen(f.view.file);
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        f.db.add(Repetition::Once, f.at(10, 0, 2, 0), QStringLiteral("tea"));
        f.startUp();
        f.cycle->sound().test(f.view.file);
        f.tickSeconds(2);
        const QString play = QStringLiteral("play ") + f.view.file;
        QCOMPARE(f.player.calls,
                 (QStringList{QStringLiteral("stop"), play + QStringLiteral(" once"), QStringLiteral("stop"),
                              play + QStringLiteral(" repeat"), QStringLiteral("alert tea"), QStringLiteral("stop")}));
    }

    // A database that cannot be read is reported, selects nothing, and is tried again by the
    // countdown until it reads; the alarm that fell due meanwhile rings then.
    void unreadableDatabase()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 20, 0), QStringLiteral("tea"));
        f.db.refuseReads();
        const QString reason = errorOf([&] { f.db.store.all(); });
        QVERIFY2(reason.contains(QLatin1String("locked")), qPrintable(reason));
        f.startUp();
        QVERIFY(!f.cycle->nextAlarm().isValid());
        QCOMPARE(f.messages.boxes.size(), 1);
        QCOMPARE(f.messages.boxes[0].text, ErrorReporting::text(reason, ErrorLocation::SelectNextReminder, 102));
        QCOMPARE(f.messages.boxes[0].icon, MessageIcon::Warning);
        f.tickSeconds(20);
        QCOMPARE(f.messages.boxes.size(), 1); // retries are quiet
        f.db.allowReads();
        f.tickSeconds(AlarmCycle::kRetrySeconds);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("tea")});
    }

    // An error inside a tick is reported with the tick's place and step, and the tick goes on.
    void tickSurvivesErrors()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 2, 0), QStringLiteral("tea"));
        f.db.add(Repetition::Once, f.at(10, 0, 9, 0), QStringLiteral("later"));
        f.startUp();
        f.view.failCaption = true;
        f.tickSeconds(1);
        f.db.refuseReads();
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("tea")});
        QCOMPARE(f.messages.boxes.size(), 3);
        QVERIFY(f.messages.boxes[0].text.contains(QStringLiteral("Form1.Timer1 at line 104")));
        QVERIFY(f.messages.boxes[2].text.contains(QStringLiteral("Form1.GetLatestReminder at line 102")));
        QVERIFY(f.cycle->isTicking());
        f.view.failCaption = false;
        f.db.allowReads();
        f.tickSeconds(AlarmCycle::kRetrySeconds);
        QCOMPARE(f.view.alerts.size(), 2);
    }

    // The timers aim at the clock's next second and sleep while disabled.
    void timerFollowsTheClock()
    {
        FakeClock clock(QDateTime(QDate(2026, 12, 7), QTime(10, 0, 0, 300)));
        SecondTimer timer(clock);
        QCOMPARE(timer.msUntilNextSecond(), 700 + SecondTimer::kPastBoundaryMs);
        timer.setInterval(1000);
        QVERIFY(!timer.isArmed());
        timer.setEnabled(true);
        QVERIFY(timer.isArmed());
        timer.setInterval(0);
        QVERIFY(!timer.isArmed());
        timer.setInterval(1000);
        timer.setEnabled(false);
        QVERIFY(!timer.isArmed());
    }
};

class TestSnooze : public QObject
{
    Q_OBJECT

private slots:
    // Five minutes: 00:04:59 with the bar at 1 of 300 on the first tick; the alarm comes back
    // with the same message on the 300th.
    void fiveMinuteSnooze()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.answers = {true};
        f.startUp();
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts.size(), 1);
        QVERIFY(f.cycle->isTicking());
        f.tickSeconds(1);
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:04:59")));
        QCOMPARE(f.view.barMaximum, 300);
        QCOMPARE(f.view.barValue, 1);
        f.tickSeconds(298);
        QCOMPARE(f.view.alerts.size(), 1);
        QCOMPARE(f.view.barValue, 299);
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("tea"), QStringLiteral("tea")}));
        QCOMPARE(f.view.barValue, 0);
        QVERIFY(f.cycle->isTicking());
    }

    void frequencyClickRestartsTheCount()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.answers = {true};
        f.startUp();
        f.tickSeconds(201);
        QCOMPARE(f.view.barValue, 200);
        f.view.row = 4;
        f.view.rowSeconds = 3600;
        f.cycle->snoozeIntervalClicked();
        QCOMPARE(f.settings.values.value(SettingsKeys::OftenIndex), QStringLiteral("4"));
        f.tickSeconds(1);
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:59:59")));
        QCOMPARE(f.view.barMaximum, 3600);
        f.tickSeconds(3598);
        QCOMPARE(f.view.alerts.size(), 1);
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts.size(), 2);

        // Without a selected row the click does nothing.
        f.view.row = 0;
        f.view.rowSeconds = 0;
        f.settings.writes = 0;
        f.cycle->snoozeIntervalClicked();
        QCOMPARE(f.settings.writes, 0);
    }

    // With no interval selected the snooze still brings the alarm back.
    void unselectedIntervalStillRings()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.view.row = 0;
        f.view.rowSeconds = 0;
        f.answers = {true};
        f.startUp();
        f.tickSeconds(1 + AlarmCycle::kUnselectedSnoozeSeconds);
        QCOMPARE(f.view.alerts.size(), 2);
    }

    // The snooze count goes with the clock: a sleep during the snooze does not stretch it.
    void snoozeFollowsTheClock()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.answers = {true};
        f.startUp();
        f.tickSeconds(11);
        QCOMPARE(f.view.barValue, 10);
        f.tickAt(f.at(11, 30, 0));
        QCOMPARE(f.view.alerts.size(), 2);
    }

    // A snooze does not hold the countdown up: what falls due meanwhile rings at its moment, and
    // each snoozed alarm comes back with its own message after its own interval. The caption
    // counts down to whichever comes first.
    void snoozesAreIndependent()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("first"));
        f.db.add(Repetition::Once, f.at(10, 2, 0, 0), QStringLiteral("third"));
        f.db.add(Repetition::Once, f.at(10, 1, 0, 0), QStringLiteral("second"));
        f.answers = {true, true};
        QStringList ringTimes;
        f.view.onAlert = [&](const QString &message) {
            ringTimes << message + f.clock.now().toString(QStringLiteral(" hh:mm:ss"));
            f.view.reply = f.answers.isEmpty() ? false : f.answers.takeFirst();
        };
        f.startUp();
        f.tickSeconds(30);
        // The next reminder is 30 s away, the snooze 271 s.
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:00:30")));
        f.tickSeconds(361);
        QCOMPARE(ringTimes, (QStringList{QStringLiteral("first 10:00:01"), QStringLiteral("second 10:01:00"),
                                         QStringLiteral("third 10:02:00"), QStringLiteral("first 10:05:01"),
                                         QStringLiteral("second 10:06:00")}));
        QVERIFY(f.cycle->waitingAlarms().empty());
        QVERIFY(f.cycle->isTicking());
    }

    // A snooze held up by an alert left open for an hour says how late it comes, from its end.
    void snoozeHeldUpSaysItIsLate()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.db.add(Repetition::Once, f.at(10, 4, 1, 0), QStringLiteral("call"));
        f.answers = {true};
        f.view.onAlert = [&](const QString &message) {
            if (message == QLatin1String("call"))
                f.clock.set(f.at(11, 2, 1));
            f.view.reply = f.answers.isEmpty() ? false : f.answers.takeFirst();
        };
        f.startUp();
        f.tickSeconds(241);
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts, (QStringList{QStringLiteral("tea"), QStringLiteral("call"), QStringLiteral("tea")}));
        QCOMPARE(f.view.notices, (QStringList{QString(), QString(), QStringLiteral("Due 10:05, 57 min ago")}));
    }

    // An hour chosen on the alert while the list says five minutes: the bar and the caption count
    // the hour, and a click on the list does not restart it.
    void chosenIntervalKeepsItsLength()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.view.onAlert = [](const QString &) {};
        f.startUp();
        f.tickSeconds(1);
        QCOMPARE(f.view.open.size(), 1);
        f.cycle->alertSnoozedFor(f.view.open.takeFirst(), 3600);
        f.tickSeconds(1);
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:59:59")));
        QCOMPARE(f.view.barMaximum, 3600);
        f.tickSeconds(199);
        f.view.row = 2;
        f.view.rowSeconds = 600;
        f.cycle->snoozeIntervalClicked();
        f.tickSeconds(1);
        QCOMPARE(f.view.barValue, 201);
        f.tickSeconds(3398);
        QCOMPARE(f.view.alerts.size(), 1);
        f.tickSeconds(1);
        QCOMPARE(f.view.alerts.size(), 2);
    }

    // "Until tomorrow" at the time the alarm was due: it keeps that end across a restart,
    // where a snooze of the list's five minutes would have come back long before.
    void untilTomorrowSurvivesARestart()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.view.onAlert = [](const QString &) {};
        f.startUp();
        f.tickSeconds(1);
        const int alert = f.view.open.takeFirst();
        const QDateTime due = f.cycle->alertDue(alert);
        QCOMPARE(due, f.at(10, 0, 1, 0));
        const QDateTime end(due.date().addDays(1), QTime(10, 0));
        f.cycle->alertSnoozedUntil(alert, end);
        f.tickSeconds(2);
        f.cycle->shutdown();

        f.cycle = std::make_unique<AlarmCycle>(f.clock, f.wake, f.messages, f.settings, f.files, f.player, f.dialog,
                                               f.db.store, f.view);
        f.startUp();
        QCOMPARE(f.cycle->waitingAlarms().front().snoozeEnd, end);
        f.tickSeconds(600);
        f.tickAt(end.addMSecs(-1000 + SecondTimer::kPastBoundaryMs));
        QCOMPARE(f.view.alerts.size(), 1);
        f.tickAt(end.addMSecs(SecondTimer::kPastBoundaryMs));
        QCOMPARE(f.view.alerts.size(), 2);
        QCOMPARE(f.view.notices.last(), QString());
    }

    void overflowIsReportedAndTheCountStays()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 0, 1, 0), QStringLiteral("tea"));
        f.answers = {true};
        f.startUp();
        f.tickSeconds(2);
        // Beyond the count's range: seventy years on.
        f.clock.set(f.clock.now().addYears(70));
        f.tickSeconds(1);
        QCOMPARE(f.messages.boxes.size(), 1);
        QCOMPARE(f.messages.boxes[0].text,
                 ErrorReporting::text(QStringLiteral("Overflow"), ErrorLocation::SnoozeTick, 102));
        // The count stays, past the interval, so the alarm comes back in the same tick.
        QCOMPARE(f.view.alerts.size(), 2);
    }
};

// Warnings ahead ring as alarms of their own, apart from the reminder they warn of.
class TestWarnings : public QObject
{
    Q_OBJECT

private slots:
    // The countdown and the wake go to the warning first; whatever becomes of its alert, the
    // reminder rings at its own moment. A snoozed warning says the time really left.
    void warningRingsFirstAndLeavesTheReminder_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("alerts");
        const QString warning = QStringLiteral("in 15 minutes: tea");
        const QString tea = QStringLiteral("tea");
        QTest::newRow("stopped") << "stop" << QStringList{warning, tea};
        QTest::newRow("left open") << "none" << QStringList{warning, tea};
        QTest::newRow("snoozed") << "snooze" << QStringList{warning, QStringLiteral("in 10 minutes: tea"), tea};
    }
    void warningRingsFirstAndLeavesTheReminder()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, alerts);
        CycleFixture f;
        addWarned(f, f.at(10, 20, 0, 0), QStringLiteral("tea"), {900});
        if (answer == QLatin1String("snooze"))
            f.answers = {true};
        if (answer == QLatin1String("none"))
            f.view.onAlert = [&f](const QString &message) {
                if (message == QLatin1String("tea"))
                    f.view.reply = false;
            };
        f.startUp();
        f.cycle->setDisplayed(false);
        QCOMPARE(f.wake.armedFor(), f.at(10, 5, 0));
        f.cycle->setDisplayed(true);
        f.tickSeconds(1);
        QCOMPARE(f.view.caption, caption(QStringLiteral("00:04:59")));
        f.tickAt(f.at(10, 4, 59));
        QVERIFY(f.view.alerts.isEmpty());
        f.tickAt(f.at(10, 5, 0));
        QCOMPARE(f.view.alerts, QStringList{alerts.first()});
        QCOMPARE(f.cycle->nextAlarm(), f.at(10, 20, 0, 0));
        f.tickAt(f.at(10, 10, 0));
        f.tickAt(f.at(10, 19, 59));
        f.tickAt(f.at(10, 20, 0));
        QCOMPARE(f.view.alerts, alerts);
        QCOMPARE(f.view.open.size(), answer == QLatin1String("none") ? 1 : 0);
    }

    // Whole days count on the local clock, the rest of a lead in real time, across the night
    // summer time ends.
    void leadAcrossAClockChange()
    {
        ZoneGuard zone("Europe/Berlin");
        const QDateTime nine(QDate(2026, 10, 25), QTime(9, 0));
        QCOMPARE(warningMoment(nine, 86400), QDateTime(QDate(2026, 10, 24), QTime(9, 0)));
        QCOMPARE(warningMoment(nine, 86400 + 3600), QDateTime(QDate(2026, 10, 24), QTime(8, 0)));
        QCOMPARE(warningMoment(nine, 12 * 3600), QDateTime(QDate(2026, 10, 24), QTime(22, 0)));
    }

    // Rung, then the program dies before the reminder: the restart does not ring the warning
    // again, while one that fell due while it was down rings once, saying the time left.
    void restartRingsAWarningOnce()
    {
        CycleFixture f;
        addWarned(f, f.at(10, 20, 0, 0), QStringLiteral("tea"), {900});
        addWarned(f, f.at(10, 22, 0, 0), QStringLiteral("call"), {600});
        f.startUp();
        f.tickAt(f.at(10, 5, 0));
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("in 15 minutes: tea")});

        f.clock.set(f.at(10, 15, 0, 2));
        f.view.alerts.clear();
        f.cycle = std::make_unique<AlarmCycle>(f.clock, f.wake, f.messages, f.settings, f.files, f.player, f.dialog,
                                               f.db.store, f.view);
        f.startUp();
        QTest::qWait(10);
        f.tickSeconds(7 * 60 + 1);
        QCOMPARE(f.view.alerts,
                 (QStringList{QStringLiteral("in 7 minutes: call"), QStringLiteral("tea"), QStringLiteral("call")}));
    }
};

// Out of sight the program sleeps: no tick, one wall-clock alarm at the next moment that matters.
class TestAsleep : public QObject
{
    Q_OBJECT

private slots:
    void unseenItWakesOnlyForTheAlarmAndTheSnooze()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(10, 5, 0, 0), QStringLiteral("tea"));
        f.answers = {true};
        f.startUp();
        f.cycle->setDisplayed(false);
        QVERIFY(!f.cycle->isTicking());
        QCOMPARE(f.wake.armedFor(), f.at(10, 5, 0));

        f.clock.set(f.at(10, 5, 0));
        f.wake.ring();
        QCOMPARE(f.view.alerts, QStringList{QStringLiteral("tea")});
        // Snoozed: the next wake is the snooze's end, and nothing ticks in between.
        QVERIFY(!f.cycle->isTicking());
        const QDateTime snoozeEnd = wholeSecond(f.clock.now()).addSecs(300).addMSecs(SecondTimer::kPastBoundaryMs);
        QCOMPARE(f.wake.armedFor(), snoozeEnd);
        f.clock.set(snoozeEnd);
        f.wake.ring();
        QCOMPARE(f.view.alerts.size(), 2);
        // Nothing left to wait for: no wake at all.
        QVERIFY(!f.wake.armedFor().isValid());
    }

    void seenAgainTheCountdownIsRightAtOnce()
    {
        CycleFixture f;
        f.db.add(Repetition::Once, f.at(12, 0, 0, 0), QStringLiteral("lunch"));
        f.startUp();
        f.tickSeconds(1);
        f.cycle->setDisplayed(false);
        f.clock.set(f.at(11, 0, 0, 500));
        f.cycle->setDisplayed(true);
        QCOMPARE(f.view.caption, caption(QStringLiteral("01:00:00")));
        QVERIFY(f.cycle->isTicking());
        QVERIFY(!f.wake.armedFor().isValid());
    }

    // A jump of the wall clock while asleep is heard at once: what became due rings now, once.
    void clockJumpRingsWhatBecameDue()
    {
        CycleFixture f;
        f.db.add(Repetition::EveryDay, f.at(18, 0, 0, 0), QStringLiteral("walk"));
        f.startUp();
        f.cycle->setDisplayed(false);
        f.clock.set(f.clock.now().addDays(2).addSecs(9 * 3600)); // two days later, 19:00
        f.wake.jump();
        QCOMPARE(f.view.alerts, QStringList{AlarmCycle::alertText(QStringLiteral("walk"), 3)});
        f.wake.jump();
        QCOMPARE(f.view.alerts.size(), 1);
        QCOMPARE(f.wake.armedFor(),
                 QDateTime(f.clock.now().date().addDays(1), QTime(18, 0, 0, SecondTimer::kPastBoundaryMs)));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        TestCountdown countdown;
        failures += QTest::qExec(&countdown, argc, argv);
    }
    {
        TestSnooze snooze;
        failures += QTest::qExec(&snooze, argc, argv);
    }
    {
        TestWarnings warnings;
        failures += QTest::qExec(&warnings, argc, argv);
    }
    {
        TestAsleep asleep;
        failures += QTest::qExec(&asleep, argc, argv);
    }
    return failures;
}

#include "test_alarmcycle.moc"
