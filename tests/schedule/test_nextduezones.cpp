// The selection works in milliseconds and asks the time zone once per day; it must pick what the
// plain rule picks, worked out with a local date-time per day looked at, in zones whose clocks
// jump: at 02:00, at midnight, by half an hour, and over a whole day.

#include "fakes/testmain.h"
#include "schedule/nextdue.h"

#include <QTest>

#include <cstdlib>
#include <limits>
#include <ctime>
#include <random>

namespace {

// A day's moment as a local date-time; of a time the clock shows twice, the first.
QDateTime plainMoment(const QDate &day, const QTime &time)
{
    // Takes the moment localMoment gives, then looks 30, 60 and 120 minutes earlier. Whenever that
    // earlier instant shows the same date and time, the clock showed this reading twice, and the
    // earlier instant replaces it.
    QDateTime moment = localMoment(day, time);
    // Example for Berlin on 25 October 2026: if localMoment gives the second 02:30, subtracting
    // 3600 s lands on the first 02:30, which shows the same reading and is kept. The 120-minute
    // step is tried after the 60-minute one, so a repeat up to two hours long still ends on its
    // first showing.
    for (int back : {1800, 3600, 7200}) {
        const QDateTime earlier = moment.addSecs(-back);
        // An invalid moment is never replaced, so a time the clock skips stays as localMoment gave
        // it.
        if (moment.isValid() && earlier.date() == moment.date() && earlier.time() == moment.time())
            moment = earlier;
    }
    return moment;
}

// Gregorian leap rule with no year zero, as in QDate's numbering: year -1 becomes 0 and is a leap
// year, and -5 becomes -4.
bool leapYear(int year)
{
    const int y = year < 0 ? year + 1 : year; // the year before 1 is 1 BC
    // C++ remainders of negative years are zero or negative, so the tests for zero still hold for
    // years before 1.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Needs month in 1..12; February has 29 days only in a leap year.
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Every month or every year, walked occurrence by occurrence from the start date: the start's
// day, or the month's last day where the month is shorter.
std::optional<QDateTime> plainCalendarOccurrence(const Reminder &row, const SelectionCursor &cursor)
{
    // Every-year rows keep the start month and step the year; every-month rows step the month.
    const bool monthly = row.repetition == Repetition::EveryMonth;
    int year = row.date.year(), month = row.date.month();
    const int wanted = row.date.day();
    // Days before the one preceding the cursor's date are walked past without building a moment;
    // from there on, cursor.admits decides.
    const QDate low = cursor.moment.date().addDays(-1);
    // Bounds the walk: 200000 steps are about 16666 years of months or 200000 years. A start too
    // far back finds nothing.
    for (int i = 0; i < 200000; ++i) {
        // The start's day is clamped to the month's length. A 31 January start gives 29 February
        // 2024 and 30 April.
        const QDate day(year, month, std::min(wanted, daysInMonth(year, month)));
        // Past QDate's range the walk ends with nothing.
        if (!day.isValid())
            return std::nullopt;
        if (day >= low) {
            const QDateTime moment = plainMoment(day, row.time);
            if (moment.isValid() && cursor.admits(moment, row.id))
                return moment;
        }
        // For a yearly row the condition is always true, so each step adds a year.
        if (!monthly || ++month > 12) {
            month = monthly ? 1 : row.date.month();
            // Stops before the year counter would overflow.
            if (year == std::numeric_limits<int>::max())
                return std::nullopt;
            // Steps from year -1 straight to year 1.
            if (++year == 0)
                year = 1;
        }
    }
    return std::nullopt;
}

// The rule as plainly as it can be written: each day's moment as a local date-time.
std::optional<QDateTime> plainOccurrence(const Reminder &row, const SelectionCursor &cursor)
{
    if (isUnreadable(row) || !cursor.moment.isValid())
        return std::nullopt;
    const bool weekly = row.repetition == Repetition::Weekly;
    if (weekly || row.repetition == Repetition::EveryDay) {
        // Starts at the later of the start date and the day before the cursor's date.
        QDate day = std::max(row.date, cursor.moment.date().addDays(-1));
        // Sixteen days span more than two whole weeks. A weekly row whose text names no day gives
        // nothing.
        for (int i = 0; i < 16 && day.isValid(); ++i, day = day.addDays(1)) {
            // Uses QString::contains, so a day name counts wherever it stands in the text, and
            // case matters.
            if (weekly && !row.weekdays.contains(englishDayName(day)))
                continue;
            const QDateTime moment = plainMoment(day, row.time);
            if (moment.isValid() && cursor.admits(moment, row.id))
                return moment;
        }
        return std::nullopt;
    }
    if (row.repetition == Repetition::EveryMonth || row.repetition == Repetition::EveryYear)
        return plainCalendarOccurrence(row, cursor);
    // Any other repetition has one occurrence, at its start, and gives it only if the cursor
    // admits it.
    const QDateTime start = plainMoment(row.date, row.time);
    if (start.isValid() && cursor.admits(start, row.id))
        return start;
    return std::nullopt;
}

std::optional<NextDue> plainSelection(const std::vector<Reminder> &rows, const SelectionCursor &cursor,
                                      QList<qint64> *unreadable)
{
    // Unreadable rows are listed by ID in row order and never chosen.
    std::optional<NextDue> best;
    for (const Reminder &row : rows) {
        if (isUnreadable(row)) {
            unreadable->append(row.id);
            continue;
        }
        const std::optional<QDateTime> due = plainOccurrence(row, cursor);
        // The strict comparison keeps the earlier row when two are due at the same moment.
        if (due && (!best || *due < best->due))
            best = NextDue{*due, row.message, row.id, row};
    }
    return best;
}

// Weekday texts drawn by pick(9), one per entry: empty, spaced, lower-case and wrapped forms next
// to plain ones.
const QString kDayTexts[] = {QString(),
                             QStringLiteral("Mon"),
                             QStringLiteral("Mon, Wed"),
                             QStringLiteral("Tue,Thu,Sat"),
                             QStringLiteral("Sun"),
                             QStringLiteral("Mon,Tue, Wed,Thu,Fri,Sat,Sun"),
                             QStringLiteral("mon,sun"),
                             QStringLiteral("xSatx"),
                             QStringLiteral("Fri")};

} // namespace

// Checks selectNextDue and nextOccurrence against plainSelection and plainOccurrence on random
// rows and cursors around each zone's jump day, then checks the calendar repetitions against
// hand-written dates and far dates.
class TestSelectionMatchesThePlainRule : public QObject
{
    Q_OBJECT

private slots:
    void sameChoiceInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // Each data row pairs a zone name with a day around which rows, cursors and times are
        // drawn.
        QTest::addColumn<QDate>("jump"); // a day on which the zone's clock jumps
        QTest::newRow("Berlin, 02:00 to 03:00") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29);
        QTest::newRow("Berlin, back from 03:00") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25);
        QTest::newRow("Havana, midnight skipped") << QByteArray("America/Havana") << QDate(2026, 3, 8);
        QTest::newRow("Havana, back at 01:00") << QByteArray("America/Havana") << QDate(2026, 11, 1);
        QTest::newRow("Lord Howe, half an hour") << QByteArray("Australia/Lord_Howe") << QDate(2026, 10, 4);
        QTest::newRow("Apia, a day skipped") << QByteArray("Pacific/Apia") << QDate(2011, 12, 30);
        QTest::newRow("Sao Paulo, midnight skipped") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4);
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2026, 6, 1);
        QTest::newRow("UTC, month end") << QByteArray("UTC") << QDate(2026, 2, 28);
        QTest::newRow("UTC, leap day") << QByteArray("UTC") << QDate(2028, 2, 29);
    }

    void sameChoiceInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, jump);
        ZoneGuard guard(zone);
        // The seed depends only on the data row's zone and day, so a failing round repeats.
        std::mt19937 random(uint32_t(qHash(zone) ^ uint32_t(jump.toJulianDay())));
        // Gives 0..n-1.
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        // Times at and around the zones' jumps, and late in the day.
        const QTime jumpyTimes[] = {QTime(0, 0),  QTime(0, 30),     QTime(1, 59, 59), QTime(2, 0),   QTime(2, 15),
                                    QTime(2, 30), QTime(2, 59, 59), QTime(3, 0),      QTime(23, 30), QTime(23, 59, 59)};
        auto time = [&] {
            // Half the times come from the list. Otherwise a random time is drawn, with
            // milliseconds in a third of them.
            return pick(2) ? jumpyTimes[pick(10)] : QTime(pick(24), pick(60), pick(60), pick(3) ? 0 : pick(1000));
        };

        int compared = 0, selected = 0;
        for (int round = 0; round < 300; ++round) {
            std::vector<Reminder> rows;
            // Between 1 and 12 rows per round.
            const int count = 1 + pick(12);
            for (int i = 0; i < count; ++i) {
                Reminder r;
                // IDs run 1..8, so rounds with more than eight rows always share IDs.
                r.id = 1 + pick(8); // repeated IDs too: the rung set is by ID
                // Repetitions 3 and 4 are drawn twice as often as 1, 2, 5 and 7.
                const int options[] = {1, 2, 3, 3, 7, 4, 4, 5};
                r.repetition = Repetition(options[pick(8)]);
                // Two thirds of start dates fall within four days of the jump; the rest fall
                // within 400 days.
                r.date = jump.addDays(pick(3) ? pick(9) - 4 : pick(800) - 400);
                // Later occurrences on the day the clock jumps, and on month ends and 29 February.
                if (r.repetition == Repetition::EveryMonth && pick(2))
                    r.date = pick(2) ? jump.addMonths(-pick(14)) : QDate(2020 + pick(9), 1 + pick(12), 28 + pick(4));
                if (r.repetition == Repetition::EveryYear && pick(2))
                    r.date = pick(2) ? jump.addYears(-pick(5)) : QDate(2016 + 4 * pick(3), 2, 29);
                if (!r.date.isValid())
                    r.date = jump;
                r.time = time();
                r.message = QStringLiteral("R%1").arg(i);
                r.weekdays = kDayTexts[pick(9)];
                // About one row in 25 gets a null time, so both sides meet such rows.
                if (pick(25) == 0)
                    r.time = QTime();
                rows.push_back(r);
            }
            // The cursor lies within three days of the jump. A round is skipped when localMoment
            // gives no valid moment.
            const QDateTime now = localMoment(jump.addDays(pick(7) - 3), time());
            if (!now.isValid())
                continue;
            QSet<qint64> rung;
            // Up to two IDs already rung, for the from() cursor.
            for (int i = pick(3); i > 0; --i)
                rung.insert(1 + pick(8));
            const SelectionCursor cursor = pick(2) ? SelectionCursor::after(now) : SelectionCursor::from(now, rung);

            QList<qint64> plainUnreadable, unreadable;
            const auto expected = plainSelection(rows, cursor, &plainUnreadable);
            const auto actual = selectNextDue(rows, cursor, &unreadable);
            const QString context =
                QStringLiteral("round %1, cursor %2").arg(round).arg(cursor.moment.toString(Qt::ISODate));
            QVERIFY2(actual.has_value() == expected.has_value(), qPrintable(context));
            QCOMPARE(unreadable, plainUnreadable);
            if (expected) {
                ++selected;
                QVERIFY2(actual->id == expected->id, qPrintable(context));
                QCOMPARE(actual->message, expected->message);
                // QDateTime equality compares instants; the date and time checks below also
                // require the same local reading.
                QCOMPARE(actual->due, expected->due);
                QCOMPARE(actual->due.date(), expected->due.date());
                QCOMPARE(actual->due.time(), expected->due.time());
            }
            // Each row is compared on its own too, including rows that lose the selection.
            for (const Reminder &r : rows) {
                const auto one = nextOccurrence(r, cursor);
                const auto plain = plainOccurrence(r, cursor);
                QVERIFY2(one.has_value() == plain.has_value(), qPrintable(context));
                if (plain) {
                    QCOMPARE(*one, *plain);
                    QCOMPARE(one->time(), plain->time());
                }
                ++compared;
            }
        }
        // The rounds must actually compare rows and choose something often enough to prove
        // anything.
        QVERIFY(compared > 1000);
        QVERIFY(selected > 50);
    }

    // The two calendar repetitions, occurrence after occurrence, against dates written out by hand.
    void monthEndsAndLeapDays_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QList<QDate>>("expected");
        // The 31st is clamped to each shorter month, with 29 February in 2024.
        QTest::newRow("31 January, every month")
            << 4 << QDate(2024, 1, 31)
            << QList<QDate>{{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}, {2024, 5, 31}};
        QTest::newRow("30th, over a common February")
            << 4 << QDate(2022, 12, 30) << QList<QDate>{{2022, 12, 30}, {2023, 1, 30}, {2023, 2, 28}, {2023, 3, 30}};
        QTest::newRow("29 February, every year")
            << 5 << QDate(2024, 2, 29)
            << QList<QDate>{{2024, 2, 29}, {2025, 2, 28}, {2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}};
        // A 1990 start is walked forward to 2026 before its first occurrence is found.
        QTest::newRow("a birthday") << 5 << QDate(1990, 7, 14) << QList<QDate>{{2026, 7, 14}, {2027, 7, 14}};
    }
    void monthEndsAndLeapDays()
    {
        QFETCH(int, option);
        QFETCH(QDate, start);
        QFETCH(QList<QDate>, expected);
        ZoneGuard guard("Europe/Berlin");
        const Reminder row{1, Repetition(option), start, QTime(2, 30), QStringLiteral("r"), QString(), {}};
        // Each found occurrence becomes the next cursor, so a row's dates must follow one another
        // with nothing skipped.
        QDateTime at = localMoment(expected.first(), QTime(0, 0));
        for (const QDate &day : expected) {
            const auto next = nextOccurrence(row, SelectionCursor::after(at));
            QVERIFY(next);
            QCOMPARE(next->date(), day);
            at = *next;
        }
        // Every month on the 29th at 02:30 meets the spring gap: the alarm rings at 03:30.
        const Reminder gap{2, Repetition::EveryMonth, QDate(2026, 1, 29), QTime(2, 30), QString(), QString(), {}};
        const auto inGap = nextOccurrence(gap, SelectionCursor::after(localMoment(QDate(2026, 3, 1), QTime(0, 0))));
        QVERIFY(inGap);
        // 02:30 on 29 March 2026 falls in Berlin's skipped hour, so the occurrence moves an hour
        // on.
        QCOMPARE(inGap->time(), QTime(3, 30));
        QCOMPARE(inGap->date(), QDate(2026, 3, 29));
    }

    // Dates far from today, as only a damaged table could hold them, are judged as plainly.
    void farDates_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::newRow("year 1") << QDate(1, 1, 1);
        QTest::newRow("before the era") << QDate(-4713, 11, 25);
        QTest::newRow("year 9999") << QDate(9999, 12, 31);
        QTest::newRow("a million years on") << QDate(1000000, 6, 1);
        QTest::newRow("past the last moment") << QDate(400000000, 1, 1);
        QTest::newRow("last day") << QDate::fromJulianDay(784354017364);
    }
    void farDates()
    {
        QFETCH(QDate, start);
        ZoneGuard guard("Europe/Berlin");
        // Every repetition from 1 to 5 is tried on each far date.
        for (const int option : {1, 2, 3, 4, 5}) {
            const Reminder row{
                1, Repetition(option), start, QTime(9, 30), QStringLiteral("far"), QStringLiteral("Mon,Sun")};
            // One cursor sits in 2026 and one on the start date itself. A QDateTime that cannot
            // hold the start date is invalid and skipped.
            for (const QDateTime &now : {QDateTime(QDate(2026, 5, 1), QTime(8, 0)), QDateTime(start, QTime(8, 0))}) {
                if (!now.isValid())
                    continue;
                const SelectionCursor cursor = SelectionCursor::after(now);
                const auto plain = plainOccurrence(row, cursor);
                const auto one = nextOccurrence(row, cursor);
                QCOMPARE(one.has_value(), plain.has_value());
                if (plain)
                    QCOMPARE(*one, *plain);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSelectionMatchesThePlainRule)
#include "test_nextduezones.moc"
