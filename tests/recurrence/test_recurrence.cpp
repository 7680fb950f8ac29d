// Occurrences of rules beyond the five repetitions against dates worked out by hand, the rule's
// words and its closest repetition, and the libical engine against the table's own for the five.

#include "fakes/testmain.h"
#include "recurrence/recurrence.h"
#include "schedule/nextdue.h"

#include <QTest>

using Recurrence::Rule;

namespace {

// Builds a once reminder at start and time, then lets setRule pick the row's repetition and
// details for the rule.
Reminder ruled(const QDate &start, const QTime &time, const Rule &rule)
{
    Reminder row{1, Repetition::Once, start, time, QStringLiteral("r"), QString(), {}};
    Recurrence::setRule(row, rule);
    if (row.details.rule.isEmpty())
        row.details.rule = rule.text(start); // the five, forced through the engine
    return row;
}

// Only frequency and interval are set; every other field keeps Rule's default.
Rule rule(Rule::Frequency frequency, int interval = 1)
{
    Rule r;
    r.frequency = frequency;
    r.interval = interval;
    return r;
}

// Copies the std::vector into a QList so QCOMPARE can compare it with a brace list and print both
// sides on failure.
QList<QDateTime> moments(const Reminder &row, const QDateTime &from, int n)
{
    const std::vector<QDateTime> found = Recurrence::nextOccurrences(row, from, n);
    return QList<QDateTime>(found.begin(), found.end());
}

// Local time, so under ZoneGuard these are Berlin wall-clock moments.
QDateTime at(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

class TestRecurrence : public QObject
{
    Q_OBJECT

private slots:
    void handWorkedOccurrences()
    {
        // The spring and autumn cases below depend on this zone's summer-time changes.
        ZoneGuard zone("Europe/Berlin");
        // from lies before every start below, so each list begins at the rule's first occurrence.
        const QDateTime from = at(2020, 1, 1, 0);

        Rule lastFriday = rule(Rule::Frequency::Yearly);
        lastFriday.ordinal = -1;
        lastFriday.weekday = 5;
        // Last Friday of February: 26 Feb 2027; 25 Feb 2028, because in that leap year the 29th is
        // a Tuesday; 23 Feb 2029.
        QCOMPARE(moments(ruled(QDate(2027, 2, 1), QTime(9, 0), lastFriday), from, 3),
                 (QList<QDateTime>{at(2027, 2, 26, 9), at(2028, 2, 25, 9), at(2029, 2, 23, 9)}));

        // January, February and April 2026 have four Tuesdays.
        Rule fifthTuesday = rule(Rule::Frequency::Monthly);
        // Weekday 2 is Tuesday. A fifth Tuesday is not moved to the fourth, so months without one
        // are passed over.
        fifthTuesday.ordinal = 5;
        fifthTuesday.weekday = 2;
        // May 2026 also has only four Tuesdays, so after 31 March the next is 30 June.
        QCOMPARE(moments(ruled(QDate(2026, 1, 1), QTime(9, 0), fifthTuesday), from, 3),
                 (QList<QDateTime>{at(2026, 3, 31, 9), at(2026, 6, 30, 9), at(2026, 9, 29, 9)}));

        // Every other Sunday at 02:30, over the spring gap (heard at 03:30) and the autumn repeat
        // (the first 02:30, still in summer time).
        Rule fortnightly = rule(Rule::Frequency::Weekly, 2);
        // Bit 6 is Sunday; bit 0 is Monday, as the Mon, Thu mask below shows.
        fortnightly.weekdays = 1u << 6;
        // Starting 15 March, two weeks on is the night the clocks go forward.
        const QList<QDateTime> spring = moments(ruled(QDate(2026, 3, 15), QTime(2, 30), fortnightly), from, 3);
        QCOMPARE(spring, (QList<QDateTime>{at(2026, 3, 15, 2, 30), at(2026, 3, 29, 3, 30), at(2026, 4, 12, 2, 30)}));
        // Starting 11 October, the second occurrence falls on the night the clocks go back.
        const QList<QDateTime> autumn = moments(ruled(QDate(2026, 10, 11), QTime(2, 30), fortnightly), from, 3);
        QCOMPARE(autumn.size(), 3);
        QCOMPARE(autumn[1].date(), QDate(2026, 10, 25));
        // An offset of 7200 s (UTC+2) shows that the first of the two 02:30s was chosen.
        QCOMPARE(autumn[1].offsetFromUtc(), 7200);
        // The third occurrence is at 02:30 winter time (UTC+1), so the gap is two weeks plus the
        // hour given back: 14 × 86400 + 3600.
        QCOMPARE(autumn[1].secsTo(autumn[2]), 14 * 86400 + 3600);

        Rule untilFifth = rule(Rule::Frequency::Daily);
        // The until date is inclusive: 18:00 on the 1st through the 5th gives five moments.
        untilFifth.until = QDate(2026, 1, 5);
        const Reminder until = ruled(QDate(2026, 1, 1), QTime(18, 0), untilFifth);
        QCOMPARE(moments(until, from, 10).size(), 5);
        // Without the flag, nextOccurrence looks strictly after its moment: from 17:00 on the 5th
        // it finds 18:00, from 18:00 nothing remains.
        QCOMPARE(Recurrence::nextOccurrence(until, at(2026, 1, 5, 17)), at(2026, 1, 5, 18));
        QVERIFY(!Recurrence::nextOccurrence(until, at(2026, 1, 5, 18)));

        // A skipped date still counts as one of the five.
        Rule fiveTimes = rule(Rule::Frequency::Daily);
        fiveTimes.count = 5;
        Reminder counted = ruled(QDate(2026, 1, 1), QTime(8, 0), fiveTimes);
        // The count covers the 1st to the 5th; skipping the 2nd removes that moment without
        // extending the series, so four remain.
        counted.details.skipped = {QDate(2026, 1, 2)};
        QCOMPARE(moments(counted, from, 10),
                 (QList<QDateTime>{at(2026, 1, 1, 8), at(2026, 1, 3, 8), at(2026, 1, 4, 8), at(2026, 1, 5, 8)}));
        // With true, an occurrence at exactly the given moment is returned.
        QCOMPARE(Recurrence::nextOccurrence(counted, at(2026, 1, 4, 8), true), at(2026, 1, 4, 8));

        // Moved occurrences ring in order at their new moments; a move from a date the rule does
        // not fall on moves nothing.
        Reminder moved{1, Repetition::Weekly, QDate(2026, 1, 5), QTime(10, 0), QString(), QStringLiteral("Mon"), {}};
        // The 12th (a Monday) moves to Wednesday the 14th at 08:00. The 26th moves back to the
        // 11th at 12:00, so it rings before the moved 12th. The 13th is a Tuesday the rule never
        // falls on, so its move to the 10th adds nothing.
        moved.details.moved = {{QDate(2026, 1, 12), QDate(2026, 1, 14), QTime(8, 0)},
                               {QDate(2026, 1, 26), QDate(2026, 1, 11), QTime(12, 0)},
                               {QDate(2026, 1, 13), QDate(2026, 1, 10), QTime(7, 0)}};
        QCOMPARE(moments(moved, from, 5), (QList<QDateTime>{at(2026, 1, 5, 10), at(2026, 1, 11, 12), at(2026, 1, 14, 8),
                                                            at(2026, 1, 19, 10), at(2026, 2, 2, 10)}));
    }

    void wordsAndTheClosestRepetition()
    {
        Rule fortnightly = rule(Rule::Frequency::Weekly, 2);
        // Monday and Thursday, bits 0 and 3.
        fortnightly.weekdays = 1u | 1u << 3;
        fortnightly.until = QDate(2027, 1, 31);
        const QDate monday(2026, 6, 1);
        QCOMPARE(Recurrence::describe(fortnightly, monday),
                 QStringLiteral("Every 2 weeks on Mon, Thu, until 31 Jan 2027"));
        Rule lastFriday = rule(Rule::Frequency::Monthly);
        lastFriday.ordinal = -1;
        lastFriday.weekday = 5;
        QCOMPARE(Recurrence::describe(lastFriday, monday), QStringLiteral("Monthly on the last Fri"));
        Rule tenDays = rule(Rule::Frequency::Daily);
        tenDays.count = 10;
        QCOMPARE(Recurrence::describe(tenDays, monday), QStringLiteral("Every day, 10 times"));
        // From the 30th every three months, the text says the last day stands in for the 30th in
        // shorter months.
        QCOMPARE(Recurrence::describe(rule(Rule::Frequency::Monthly, 3), QDate(2026, 1, 30)),
                 QStringLiteral("Every 3 months on the 30th or last day"));

        // The row keeps the closest of the five; a rule the five say exactly needs no details.
        Reminder row{1, Repetition::Once, monday, QTime(9, 0), QString(), QString(), {}};
        // The row keeps Weekly with the weekday text, and ruleOf must rebuild the full rule from
        // it.
        Recurrence::setRule(row, fortnightly);
        QCOMPARE(row.repetition, Repetition::Weekly);
        QCOMPARE(row.weekdays, QStringLiteral("Mon,Thu"));
        QCOMPARE(Recurrence::ruleOf(row), fortnightly);
        QCOMPARE(Recurrence::optionText(row), Recurrence::describe(fortnightly, monday));
        Recurrence::setRule(row, lastFriday);
        QCOMPARE(row.repetition, Repetition::EveryMonth);
        // A plain weekly rule takes the start's weekday, Monday, and the five say it exactly.
        Recurrence::setRule(row, rule(Rule::Frequency::Weekly));
        QCOMPARE(row.weekdays, QStringLiteral("Mon"));
        QVERIFY(row.details.rule.isEmpty());
        QCOMPARE(Recurrence::optionText(row), QStringLiteral("Remind weekly"));
        // nullopt clears the rule back to a once reminder.
        Recurrence::setRule(row, std::nullopt);
        QCOMPARE(row.repetition, Repetition::Once);
    }

    // The five repetitions through libical give what the table's own engine gives, over the
    // reliability test's fortnight across the spring change and one across the autumn change.
    void theFiveAsRulesMatchTheTableEngine()
    {
        ZoneGuard zone("Europe/Berlin");
        // Mixed separators, spaces and surrounding characters, so both engines must read the
        // weekday text alike.
        const QString days[] = {QStringLiteral("Mon"), QStringLiteral("Mon, Wed"), QStringLiteral("Tue,Thu,Sat"),
                                QStringLiteral("Mon,Tue, Wed,Thu,Fri,Sat,Sun"), QStringLiteral("xSunx")};
        // 02:00 and 02:30 fall in the spring gap or the autumn repeat; the last two carry seconds.
        const QTime times[] = {QTime(0, 0), QTime(2, 30), QTime(2, 0), QTime(9, 15, 20), QTime(23, 59, 59)};
        int compared = 0;
        // Two 14-day spans, each containing a summer-time change in Berlin.
        for (const QDateTime &spanStart : {at(2027, 3, 20, 9), at(2027, 10, 24, 9)}) {
            const QDateTime spanEnd = spanStart.addDays(14);
            std::vector<Reminder> rows;
            for (int offset : {-400, -31, -20, -6, 0, 3, 8, 13}) {
                for (int code = 2; code <= 5; ++code) {
                    const QDate start = spanStart.date().addDays(offset);
                    rows.push_back({0,
                                    Repetition(code),
                                    start,
                                    times[(offset + code + 400) % 5],
                                    QString(),
                                    days[(offset + 400 + code) % 5],
                                    {}});
                }
            }
            // Month-end starts check how each engine treats months shorter than the start day.
            for (const QDate &monthEnd : {QDate(2027, 1, 29), QDate(2027, 1, 30), QDate(2027, 1, 31),
                                          QDate(2026, 12, 31), QDate(2026, 8, 31), QDate(2027, 2, 28)})
                rows.push_back({0, Repetition::EveryMonth, monthEnd, QTime(2, 30), QString(), QString(), {}});
            // A 29 February start checks non-leap years.
            rows.push_back({0, Repetition::EveryYear, QDate(2024, 2, 29), QTime(8, 0), QString(), QString(), {}});
            rows.push_back({0, Repetition::EveryYear, QDate(1990, 3, 28), QTime(2, 30), QString(), QString(), {}});
            rows.push_back({0, Repetition::EveryYear, QDate(2000, 10, 31), QTime(2, 30), QString(), QString(), {}});

            for (const Reminder &row : rows) {
                QList<QDateTime> table;
                QDateTime t = spanStart;
                // Walks the table engine one occurrence at a time, for at most 100 steps, stopping
                // past spanEnd or when nothing is left.
                for (int i = 0; i < 100; ++i) {
                    const std::optional<QDateTime> next = nextOccurrence(row, SelectionCursor::after(t));
                    if (!next || *next > spanEnd)
                        break;
                    table.append(*next);
                    t = *next;
                }
                Reminder forced = row;
                // Writes the row's own rule as text, so the same row goes through libical.
                forced.details.rule = Recurrence::ruleOf(row)->text(row.date);
                QList<QDateTime> engine = moments(forced, spanStart, 100);
                // The engine has no end bound, so moments past spanEnd are trimmed to match where
                // the table stopped.
                while (!engine.isEmpty() && engine.last() > spanEnd)
                    engine.removeLast();
                const QByteArray context =
                    QStringLiteral("%1 from %2 at %3 on %4")
                        .arg(forced.details.rule, row.date.toString(Qt::ISODate), row.time.toString(), row.weekdays)
                        .toUtf8();
                QVERIFY2(table == engine, context.constData());
                compared += int(table.size());
            }
        }
        // Guards against both lists being empty and so trivially equal.
        QVERIFY(compared > 300);
    }
};

QTEST_GUILESS_MAIN(TestRecurrence)
#include "test_recurrence.moc"
