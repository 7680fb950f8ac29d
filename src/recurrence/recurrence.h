#pragma once

#include "store/reminderstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The repetitions a reminder can have beyond the five of the reminder table, as RFC 5545 says
// them, and the occurrences they give: libical's recurrence engine with the program's own rule
// for daylight-saving gaps and repeats on top.
namespace Recurrence {

// A repetition the program can hold, edit and show. Its text is an RRULE value.
struct Rule
{
    enum class Frequency { Daily, Weekly, Monthly, Yearly };
    Frequency frequency = Frequency::Daily;
    // Every interval days, weeks, months or years.
    int interval = 1;
    // Weekly: bit d-1 for each day d (Monday 1) it rings on; none: the start date's weekday.
    unsigned weekdays = 0;
    // Monthly and yearly: on the ordinal-th weekday of the month (1 to 5, or -1 for the last)
    // instead of the start date's day of the month; 0: on the start date's day, which in a
    // shorter month is its last day (31 January, 28 February, 31 March), as the table's monthly
    // and yearly repetitions ring.
    int ordinal = 0;
    int weekday = 0; // 1 Monday ... 7 Sunday, with ordinal
    // An end: the last date an occurrence may fall on (inclusive), or how many occurrences.
    QDate until;
    int count = 0;

    bool operator==(const Rule &) const = default;

    // The RRULE value, e.g. "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20271231". The start date is needed
    // to write a day of the month past the 28th (BYMONTHDAY=28,29,30,31;BYSETPOS=-1).
    QString text(const QDate &start) const;
    // An RRULE value as any program writes it, when the program can hold it; otherwise none,
    // and why in the user's words (e.g. "every hour", "on the 31st, skipping shorter months").
    static std::optional<Rule> fromText(const QString &rrule, const QDate &start, QString *whyNot = nullptr);
};

// The reminder's rule: its details' rule, or the one its table repetition stands for (none for
// a one-time reminder or a repetition code the program does not know).
std::optional<Rule> ruleOf(const Reminder &reminder);

// The reminder with the rule set: details.rule, and the row's repetition and weekdays set to the
// closest of the five (the one an older version rings). A rule the five say exactly is kept in
// the row alone, with no details rule.
void setRule(Reminder &reminder, const std::optional<Rule> &rule);

// The rule in the user's words, e.g. "Every 2 weeks on Mon, Thu, until 31 Jan 2027", "Monthly on
// the last Fri", "Every day, 10 times".
QString describe(const Rule &rule, const QDate &start);
// The list's Option column: the old five keep their texts; other rules are described.
QString optionText(const Reminder &reminder);

// Occurrences from libical's engine, as local moments: a time the clock skips rings as the same
// time after the gap, a time shown twice rings at the first. Skipped dates are left out, moved
// ones ring at their new moment. Bounded: at most limit occurrences are looked at past from.
// The first occurrence strictly after from (at or after when inclusive).
std::optional<QDateTime> nextOccurrence(const Reminder &reminder, const QDateTime &from, bool inclusive = false);
// Up to n occurrences strictly after from, in order.
std::vector<QDateTime> nextOccurrences(const Reminder &reminder, const QDateTime &from, int n);

} // namespace Recurrence

namespace Recurrence {

// A warning's lead in the user's words: "in 15 minutes", "in 1 hour", "in 1 day", "in 1 week",
// "in 1 hour 30 minutes". The alert and the notification of a warning say "in 15 minutes: <message>".
QString leadText(int seconds);

} // namespace Recurrence
