// Which reminder rings next: the occurrence rules of the three kinds and the cursor.

#include "schedule/nextdue.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {

// Monday 7 December 2026, 08:00:00.400.
const QDate kMonday(2026, 12, 7);
// The 400 ms past 08:00:00 leave the present second partly gone: presentSecondIsNotAhead expects
// 08:00:00 to count as past and 08:00:01 as ahead.
const QDateTime kNow(kMonday, QTime(8, 0, 0, 400));

// Splits start into the row's date and time, names the message "R<id>" (row 2 gives "R2") and
// leaves the details empty, so any occurrence rule comes from repetition and weekdays alone.
Reminder row(qint64 id, Repetition repetition, const QDateTime &start, const QString &weekdays = QString())
{
    return Reminder{id, repetition, start.date(), start.time(), QStringLiteral("R%1").arg(id), weekdays, {}};
}

// Offsets count from Monday 7 December 2026 in whole seconds, so at(-21, …) and at(7, …) are
// Mondays too and at(4, …) is a Friday.
QDateTime at(int dayOffset, int h, int m, int s = 0)
{
    return QDateTime(kMonday.addDays(dayOffset), QTime(h, m, s));
}

} // namespace

// Each case builds its reminders with row() and its moments with at(), so every expected date is
// an offset from kMonday.
class TestNextDue : public QObject
{
    Q_OBJECT

private slots:
    // The dates step from the fixed Monday, so the expected names hold whatever day the suite runs
    // on.
    void todayName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("Monday") << kMonday << "Mon";
        QTest::newRow("Wednesday") << kMonday.addDays(2) << "Wed";
        QTest::newRow("Saturday") << kMonday.addDays(5) << "Sat";
        QTest::newRow("Sunday") << kMonday.addDays(6) << "Sun";
    }
    void todayName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        // The test expects three-letter English abbreviations with a capital first letter, the
        // same form the weekday tokens below must match.
        QCOMPARE(englishDayName(date), name);
    }

    void nothingDue()
    {
        const auto cursor = SelectionCursor::after(kNow);
        // An empty table gives no selection rather than an invalid moment.
        QVERIFY(!selectNextDue({}, cursor));
        // A once row whose moment has passed stays in the table and never rings again.
        QVERIFY(!selectNextDue({row(1, Repetition::Once, at(0, 7, 59, 59))}, cursor));
        // A once row never rolls forward to a later day, however far back its start lies.
        QVERIFY(!selectNextDue({row(1, Repetition::Once, at(-30, 9, 0))}, cursor));
        // A weekly row without a day never rings.
        QVERIFY(!selectNextDue({row(1, Repetition::Weekly, at(-7, 9, 0), QString())}, cursor));
    }

    // The present second is over at start-up; the next one is ahead.
    void presentSecondIsNotAhead()
    {
        const auto cursor = SelectionCursor::after(kNow);
        // 08:00:00 is inside kNow's own second, so the cursor from after() already counts it as
        // gone.
        QVERIFY(!selectNextDue({row(1, Repetition::Once, at(0, 8, 0, 0))}, cursor));
        const auto next = selectNextDue({row(2, Repetition::Once, at(0, 8, 0, 1))}, cursor);
        QVERIFY(next);
        QCOMPARE(next->due, at(0, 8, 0, 1));
        QCOMPARE(next->message, QStringLiteral("R2"));
    }

    void occurrences_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("weekdays");
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<QDateTime>("expected"); // invalid: none

        // The repetition goes through the table as an int, so the last row can carry the code 7,
        // which names no listed repetition.
        const int once = int(Repetition::Once);
        const int daily = int(Repetition::EveryDay);
        const int weekly = int(Repetition::Weekly);
        QTest::newRow("weekly today, started weeks back")
            << weekly << at(-21, 22, 0) << "Mon,Fri" << kNow << at(0, 22, 0);
        // Start 07:00 with the cursor at Monday 08:00: Monday's time has gone, so the next listed
        // day, Friday, is four days on.
        QTest::newRow("weekly today, time gone: next listed day")
            << weekly << at(-21, 7, 0) << "Mon,Fri" << kNow << at(4, 7, 0);
        QTest::newRow("weekly, one day a week, time gone: next week")
            << weekly << at(-21, 7, 0) << "Mon" << kNow << at(7, 7, 0);
        // The cursor at 10:00 is past Monday's 09:00, and " Wed" with its leading blank must still
        // match, giving Wednesday, two days on.
        QTest::newRow("weekly, blank-led Wednesday token")
            << weekly << at(-21, 9, 0) << "Mon, Wed" << at(0, 10, 0) << at(2, 9, 0);
        // Lower-case tokens match no day name, so the weekly row never rings.
        QTest::newRow("weekly, the test is case-sensitive")
            << weekly << at(-21, 9, 0) << "mon,wed,fri" << kNow << QDateTime();
        // Day 10 is a Thursday, so the start itself rings; with only "Mon" listed, the first
        // Monday on or after it is day 14.
        QTest::newRow("weekly starting later, on a listed day")
            << weekly << at(10, 9, 0) << "Thu" << kNow << at(10, 9, 0);
        QTest::newRow("weekly starting later, not a listed day")
            << weekly << at(10, 9, 0) << "Mon" << kNow << at(14, 9, 0);
        // Today's 07:00 passed an hour before the cursor, so tomorrow's comes next.
        QTest::newRow("every day, later days too") << daily << at(-30, 7, 0) << "" << kNow << at(1, 7, 0);
        QTest::newRow("every day, not before its start") << daily << at(5, 7, 0) << "" << kNow << at(5, 7, 0);
        QTest::newRow("every day ignores weekday tokens") << daily << at(-30, 7, 0) << "Sun" << kNow << at(1, 7, 0);
        QTest::newRow("once ahead") << once << at(3, 9, 0) << "Mon" << kNow << at(3, 9, 0);
        // Treated as once, a start of yesterday is already past, so nothing is due.
        QTest::newRow("unknown code counts as once") << 7 << at(-1, 9, 0) << "" << kNow << QDateTime();
    }
    void occurrences()
    {
        QFETCH(int, option);
        QFETCH(QDateTime, start);
        QFETCH(QString, weekdays);
        QFETCH(QDateTime, cursor);
        QFETCH(QDateTime, expected);
        // Built as Once and then overwritten, so the table's raw code, the unknown 7 included,
        // reaches nextOccurrence.
        Reminder r = row(1, Repetition::Once, start, weekdays);
        r.repetition = Repetition(option);
        const auto due = nextOccurrence(r, SelectionCursor::after(cursor));
        QCOMPARE(due.has_value(), expected.isValid());
        if (due)
            QCOMPARE(*due, expected);
    }

    // Right after a weekly alarm has rung and been stopped, the selection moves on.
    void weeklyAfterStopMovesOn()
    {
        const Reminder weekly = row(4, Repetition::Weekly, at(-21, 22, 0), "Mon,Tue");
        // Row 4 is marked as rung at Monday 22:00, so that moment is closed to it and Tuesday, the
        // next listed day, follows.
        const auto rang = SelectionCursor::from(at(0, 22, 0), {4});
        QCOMPARE(*nextOccurrence(weekly, rang), at(1, 22, 0));
        // Any other row at that very moment still rings there.
        const Reminder other = row(5, Repetition::Once, at(0, 22, 0));
        // The rung set closes a moment only to the ids it holds; row 5 is not among them.
        QCOMPARE(*nextOccurrence(other, rang), at(0, 22, 0));
    }

    // The earliest occurrence wins over the start order: at 08:00 the 10:00 once reminder of
    // today rings before the weekly one of 22:00 that started last year.
    void earliestWins()
    {
        const std::vector<Reminder> rows = {
            row(1, Repetition::Weekly, at(-365, 22, 0), "Mon,Tue,Wed,Thu,Fri,Sat,Sun"),
            row(2, Repetition::Once, at(0, 10, 0)),
        };
        auto next = selectNextDue(rows, SelectionCursor::after(kNow));
        QCOMPARE(next->id, 2);
        QCOMPARE(next->due, at(0, 10, 0));
        // With row 2 marked as rung at 10:00, the weekly row's 22:00 on the same day is the
        // earliest left.
        next = selectNextDue(rows, SelectionCursor::from(at(0, 10, 0), {2}));
        QCOMPARE(next->id, 1);
        QCOMPARE(next->due, at(0, 22, 0));
    }

    // Everything due between two moments, in one scan: each row's first occurrence by then,
    // the same as asked row by row.
    void firstOccurrencesUpToAMoment()
    {
        // Cursor yesterday 12:00, limit today 09:00: row 1 is before the cursor, row 5's Tuesday
        // and row 8's extra second are past the limit, and the monthly and yearly rows land on
        // today 08:15.
        const std::vector<Reminder> rows = {
            row(1, Repetition::Once, at(-1, 9, 0)),
            row(2, Repetition::Once, at(0, 9, 0)),
            row(3, Repetition::EveryDay, at(-30, 7, 59)),
            row(4, Repetition::Weekly, at(-30, 8, 30), "Mon"),
            row(5, Repetition::Weekly, at(-30, 8, 30), "Tue"),
            row(6, Repetition::EveryMonth, at(-30, 8, 15)),
            row(7, Repetition::EveryYear, at(-365, 8, 15)),
            row(8, Repetition::Once, at(0, 9, 0, 1)),
        };
        const auto cursor = SelectionCursor::after(at(-1, 12, 0));
        const auto found = firstOccurrencesBy(rows, cursor, at(0, 9, 0));
        QList<qint64> ids;
        // Each result pairs an index into rows with its moment, and the loop checks that moment
        // against asking nextOccurrence for that row alone.
        for (const auto &[index, moment] : found) {
            ids << rows[index].id;
            QCOMPARE(moment, *nextOccurrence(rows[index], cursor));
        }
        QCOMPARE(ids, (QList<qint64>{2, 3, 4, 6, 7}));
    }

    // Equal moments ring in listing order, each once.
    void equalMomentsInListingOrder()
    {
        const std::vector<Reminder> rows = {
            row(9, Repetition::EveryDay, at(-3, 10, 0)),
            row(3, Repetition::Once, at(0, 10, 0)),
            row(5, Repetition::Weekly, at(-7, 10, 0), "Mon"),
        };
        QList<qint64> order;
        auto cursor = SelectionCursor::after(kNow);
        for (int i = 0; i < 4; ++i) {
            const auto next = selectNextDue(rows, cursor);
            QVERIFY(next);
            order << next->id;
            // A pick at the cursor's own moment adds its id to the ids already rung there; a pick
            // at a later moment starts a fresh set, so the daily row 9 can ring again tomorrow.
            QSet<qint64> rung = cursor.moment == next->due ? cursor.rung : QSet<qint64>{};
            rung.insert(next->id);
            cursor = SelectionCursor::from(next->due, rung);
        }
        // All three rows meet at today 10:00 and ring in listing order, not by id; the fourth pick
        // is row 9 again, one day later.
        QCOMPARE(order, (QList<qint64>{9, 3, 5, 9}));
        QCOMPARE(cursor.moment, at(1, 10, 0));
    }

    void unreadableRowsArePassedOver()
    {
        Reminder broken = row(6, Repetition::Once, at(0, 9, 0));
        // An invalid time makes the row unreadable; it is reported through the optional list, not
        // selected, and row 7 still wins.
        broken.time = QTime();
        Reminder noDate = row(8, Repetition::EveryDay, at(0, 9, 0));
        noDate.date = QDate();
        QList<qint64> unreadable;
        const auto next = selectNextDue({broken, row(7, Repetition::Once, at(0, 11, 0)), noDate},
                                        SelectionCursor::after(kNow), &unreadable);
        QCOMPARE(next->id, 7);
        QCOMPARE(unreadable, (QList<qint64>{6, 8}));
    }

    // Rows whose details change their occurrences are selected by the rule engine; what was
    // handled of one holds until its rule or dates are edited.
    void rowsWithRulesAndSkippedDates()
    {
        Reminder fortnightly = row(1, Repetition::Weekly, at(-7, 9, 0), "Mon");
        // An iCalendar recurrence rule of every second Monday from day -7 gives days -7, 7, 21, so
        // today is no occurrence of it.
        fortnightly.details.rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO");
        Reminder daily = row(2, Repetition::EveryDay, at(-10, 9, 0));
        // Today's 09:00 would have won but is skipped, so the daily row's next is tomorrow, still
        // ahead of the fortnightly day 7.
        daily.details.skipped = {kMonday, kMonday.addDays(-2)};
        const auto next = selectNextDue({fortnightly, daily}, SelectionCursor::after(kNow));
        QCOMPARE(next->id, 2);
        QCOMPARE(next->due, at(1, 9, 0));
        QCOMPARE(*nextOccurrence(daily, SelectionCursor::from(at(1, 9, 0), {2})), at(2, 9, 0));
        // Between day -3 09:00 and now, days -3 and -1 count; day -2 is skipped, and today's 09:00
        // lies after kNow.
        const MissedOccurrences missed = missedUpTo(daily, at(-3, 9, 0), kNow);
        QCOMPARE(missed.count, 2);
        QCOMPARE(missed.latest, at(-1, 9, 0));

        HandledMoments handled;
        // With the day-7 occurrence marked as handled, the next one after it, day 21, is the
        // answer.
        handled.raise(fortnightly, at(7, 9, 0));
        QCOMPARE(*nextOccurrence(fortnightly, SelectionCursor::after(kNow), &handled), at(21, 9, 0));
        // Editing the skipped dates, even to a day a year away, clears what was handled, and day 7
        // is due again.
        fortnightly.details.skipped = {kMonday.addYears(1)};
        QCOMPARE(*nextOccurrence(fortnightly, SelectionCursor::after(kNow), &handled), at(7, 9, 0));
    }

    // A time the clock skips rings when the clock comes past it, and the next day as usual.
    void daylightSavingGap()
    {
        const QDate springForward(2026, 3, 29);
        // Where 02:30 on that date is a valid local time, the zone has no gap and the case cannot
        // be checked.
        if (QDateTime(springForward, QTime(2, 30)).isValid())
            QSKIP("the test's time zone has no gap on 29 March 2026");
        const Reminder r = row(1, Repetition::EveryDay, QDateTime(springForward.addDays(-10), QTime(2, 30)));
        const auto cursor = SelectionCursor::after(QDateTime(springForward, QTime(1, 0)));
        const auto first = nextOccurrence(r, cursor);
        QVERIFY(first && first->isValid());
        // 02:30 does not exist that day; the test expects it to ring at 03:30 instead.
        QCOMPARE(first->time(), QTime(3, 30));
        const auto second = nextOccurrence(r, SelectionCursor::from(*first, {1}));
        // The gap moves only that day's occurrence; the next one is back at 02:30.
        QCOMPARE(*second, QDateTime(springForward.addDays(1), QTime(2, 30)));
    }
};

int main(int argc, char **argv)
{
    // Central European time has a daylight-saving gap to test against.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library reread the TZ set just above, before any test works out a local time.
    tzset();
    TestNextDue test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_nextdue.moc"
