/*
 * Converts between the program's Rule and RFC 5545 RRULE text, both ways, with the start date as
 * context. Rule::text writes the fields as FREQ, INTERVAL, BYDAY, BYMONTH, BYMONTHDAY, BYSETPOS
 * and COUNT or UNTIL parts. Rule::fromText parses with libical and accepts only rules whose
 * occurrences a Rule gives exactly; any other rule is refused with a reason in the user's words,
 * through whyNot. The start date supplies the yearly month and any day of the month past the 28th.
 * The helpers convert weekday numbering, write ordinals and find the day a list of month days
 * picks.
 */
#include "recurrence/recurrence.h"
#include "recurrence/icallists.h"

#include <QStringList>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>

namespace Recurrence {

namespace {

// Both tables are indexed Monday 0 to Sunday 6.
const char *const kDayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
const char *const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Monday 1 ... Sunday 7, from libical's Sunday 1 ... Saturday 7.
int weekdayOf(icalrecurrencetype_weekday day)
{
    // Worked values: libical Sunday 1 gives (1+5)%7+1 = 7, Monday 2 gives 1, Saturday 7 gives
    // 12%7+1 = 6.
    return (int(day) + 5) % 7 + 1;
}

QString nth(int day)
{
    // 11, 12 and 13 take "th", so 11 gives "11th" but 21 gives "21st".
    const char *suffix = (day % 10 == 1 && day != 11)   ? "st"
                         : (day % 10 == 2 && day != 12) ? "nd"
                         : (day % 10 == 3 && day != 13) ? "rd"
                                                        : "th";
    return QString::number(day) + QLatin1String(suffix);
}

QString everyText(icalrecurrencetype_frequency freq, int n)
{
    // Any other frequency reads as "day"; the only caller passes one of the three shown.
    const char *unit = freq == ICAL_SECONDLY_RECURRENCE   ? "second"
                       : freq == ICAL_MINUTELY_RECURRENCE ? "minute"
                       : freq == ICAL_HOURLY_RECURRENCE   ? "hour"
                                                          : "day";
    // For example, hourly with n 2 gives "every 2 hours".
    return n == 1 ? QStringLiteral("every %1").arg(QLatin1String(unit))
                  : QStringLiteral("every %1 %2s").arg(n).arg(QLatin1String(unit));
}

// The day of the month a monthly or yearly rule picks in a month of the given length: the days
// it names (negative ones counted from the end), narrowed by a BYSETPOS; 0 for none, -1 for more
// than one.
int pickedDay(const QList<int> &monthDays, const QList<int> &setPos, int length)
{
    QList<int> days;
    for (const int d : monthDays) {
        // Negative days count from the end: in a 30-day month -1 is 30 and -2 is 29. Days outside
        // the month are dropped, and duplicates count once, so "31,-1" in a 31-day month is a
        // single day.
        const int day = d > 0 ? d : length + 1 + d;
        if (day >= 1 && day <= length && !days.contains(day))
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    if (setPos.isEmpty())
        return days.isEmpty() ? 0 : days.size() == 1 ? days.first() : -1;
    // Several positions can pick several days, so this counts as more than one.
    if (setPos.size() > 1)
        return -1;
    // Worked: days {28,29,30} with BYSETPOS -1 gives index 2, so 30; with 1 it gives 28. A
    // position past the list gives 0.
    const int at = setPos.first() > 0 ? setPos.first() - 1 : int(days.size()) + setPos.first();
    return at >= 0 && at < days.size() ? days.at(at) : 0;
}

} // namespace

QString Rule::text(const QDate &start) const
{
    // Indexed in the order of the Frequency enumerators, Daily to Yearly.
    static const char *const frequencies[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(frequencies[int(frequency)])};
    if (interval > 1)
        parts.append(QStringLiteral("INTERVAL=%1").arg(interval));
    // Monday 1 maps to index 0, and Sunday 7 to (7+6)%7 = 6.
    const auto dayCode = [](int day) { return QLatin1String(kDayCodes[(day + 6) % 7]); };
    switch (frequency) {
    case Frequency::Daily: break;
    case Frequency::Weekly:
        // An empty mask writes no BYDAY, so the engine rings on the start date's weekday.
        if (weekdays != 0) {
            QStringList days;
            for (int d = 1; d <= 7; ++d)
                if (weekdays & (1u << (d - 1)))
                    days.append(dayCode(d));
            parts.append(QStringLiteral("BYDAY=") + days.join(QLatin1Char(',')));
        }
        break;
    case Frequency::Monthly:
    case Frequency::Yearly: {
        const bool yearly = frequency == Frequency::Yearly;
        if (ordinal != 0) {
            if (yearly)
                parts.append(QStringLiteral("BYMONTH=%1").arg(start.month()));
            // For example, ordinal -1 with weekday 5 gives "BYDAY=-1FR". A yearly rule is given
            // BYMONTH first, so the weekday counts within the start's month and not through the
            // year, which fromText would refuse.
            parts.append(QStringLiteral("BYDAY=%1").arg(ordinal) + dayCode(weekday));
            break;
        }
        // A day that a shorter month lacks rings on that month's last day: the last of the days
        // from the 28th to it that the month has.
        const int shortest = yearly ? (start.month() == 2 ? 28 : start.daysInMonth()) : 28;
        if (start.day() > shortest) {
            QStringList days;
            for (int d = shortest; d <= start.day(); ++d)
                days.append(QString::number(d));
            if (yearly)
                parts.append(QStringLiteral("BYMONTH=%1").arg(start.month()));
            parts.append(QStringLiteral("BYMONTHDAY=") + days.join(QLatin1Char(',')));
            parts.append(QStringLiteral("BYSETPOS=-1"));
        }
        break;
    }
    }
    // If both are set, COUNT wins and UNTIL is left out.
    if (count > 0)
        parts.append(QStringLiteral("COUNT=%1").arg(count));
    else if (until.isValid())
        parts.append(QStringLiteral("UNTIL=") + until.toString(QStringLiteral("yyyyMMdd")));
    return parts.join(QLatin1Char(';'));
}

std::optional<Rule> Rule::fromText(const QString &rrule, const QDate &start, QString *whyNot)
{
    const auto refuse = [&](const QString &why) -> std::optional<Rule> {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    };
    // With errors not fatal, bad text comes back as ICAL_NO_RECURRENCE and does not abort. The
    // error state the parse may leave is then cleared.
    icalerror_set_errors_are_fatal(0);
    icalrecurrencetype r = icalrecurrencetype_from_string(rrule.trimmed().toUtf8().constData());
    icalerrno = ICAL_NO_ERROR;
    if (r.freq == ICAL_NO_RECURRENCE)
        return refuse(QStringLiteral("by a rule that cannot be read"));
    // libical lends the text to the rule; it is not needed past the check.
    const QString rscale = r.rscale ? QString::fromUtf8(r.rscale) : QString();
    free(r.rscale);
    r.rscale = nullptr;
    // An empty scale or GREGORIAN is accepted; any other calendar is refused by its name, in lower
    // case.
    if (!rscale.isEmpty() && rscale.compare(QLatin1String("GREGORIAN"), Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("by the %1 calendar").arg(rscale.toLower()));
    // An interval of 0 or less is taken as 1.
    const int interval = std::max<int>(1, r.interval);
    if (r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_HOURLY_RECURRENCE)
        return refuse(everyText(r.freq, interval));
    // A Rule has no time of day of its own, so any BYSECOND, BYMINUTE or BYHOUR list is refused.
    if (!byList(r.by_second).isEmpty() || !byList(r.by_minute).isEmpty() || !byList(r.by_hour).isEmpty())
        return refuse(QStringLiteral("at several times of the day"));
    if (!byList(r.by_year_day).isEmpty())
        return refuse(QStringLiteral("on numbered days of the year"));
    if (!byList(r.by_week_no).isEmpty())
        return refuse(QStringLiteral("in numbered weeks"));

    Rule rule;
    rule.interval = interval;
    // A count of 0 or less means the rule has no count.
    rule.count = std::max(0, r.count);
    if (!icaltime_is_null_time(r.until)) {
        const QDate date(r.until.year, r.until.month, r.until.day);
        // A moment in UTC ends the rule on the date the local clock shows then.
        rule.until = r.until.is_date || !icaltime_is_utc(r.until)
                         ? date
                         : QDateTime(date, QTime(r.until.hour, r.until.minute, r.until.second), QTimeZone::utc())
                               .toLocalTime()
                               .date();
        // An UNTIL that gives no real date, such as the 31st of February, is refused.
        if (!rule.until.isValid())
            return refuse(QStringLiteral("by a rule that cannot be read"));
    }

    const QList<int> byDay = byList(r.by_day), monthDays = byList(r.by_month_day), months = byList(r.by_month),
                     setPos = byList(r.by_set_pos);
    unsigned mask = 0;
    // The mask ignores positions, so "MO,TH" gives bits 0 and 3, which is 9.
    for (const int day : byDay)
        mask |= 1u << (weekdayOf(icalrecurrencetype_day_day_of_week(short(day))) - 1);
    // This is true when no BYDAY entry carries a number such as "2MO", and also when there is no
    // BYDAY at all.
    const bool plainDays = std::all_of(byDay.begin(), byDay.end(),
                                       [](int day) { return icalrecurrencetype_day_position(short(day)) == 0; });
    const QString picked = QStringLiteral("on one day picked from several, such as the last workday");

    if (r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE) {
        if (!months.isEmpty())
            return refuse(QStringLiteral("in some months only"));
        if (!monthDays.isEmpty())
            return refuse(QStringLiteral("on some days of the month only"));
        if (!setPos.isEmpty())
            return refuse(picked);
        if (!plainDays)
            return refuse(QStringLiteral("on numbered weekdays"));
        if (r.freq == ICAL_DAILY_RECURRENCE) {
            // DAILY with no BYDAY is Rule's default daily rule.
            if (byDay.isEmpty())
                return rule;
            // Every day on some weekdays is how some programs say weekly on those days.
            if (interval > 1)
                return refuse(QStringLiteral("every %1 days on some weekdays only").arg(interval));
        }
        // DAILY on some weekdays with interval 1 rings on the same dates as WEEKLY on those days,
        // so both are kept as weekly.
        rule.frequency = Frequency::Weekly;
        rule.weekdays = mask;
        // Every few weeks on several days: which days share a week depends on the day it starts.
        const int weekStart = weekdayOf(r.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : r.week_start);
        // These are the bits of the days before the week start. With WKST=WE, this is Monday and
        // Tuesday (0b11). Every 2 weeks on MO,TH then has days on both sides and is refused:
        // Monday and Thursday would fall in different weeks than in the Monday-start weeks that
        // text assumes, since it writes no WKST. With WKST=MO this is 0, so nothing is refused
        // here.
        const unsigned before = (1u << (weekStart - 1)) - 1;
        if (interval > 1 && (mask & before) && (mask & ~before))
            return refuse(QStringLiteral("every %1 weeks, with weeks starting on %2")
                              .arg(interval)
                              .arg(QLatin1String(kDayNames[weekStart - 1])));
        return rule;
    }

    // Monthly and yearly.
    const bool yearly = r.freq == ICAL_YEARLY_RECURRENCE;
    rule.frequency = yearly ? Frequency::Yearly : Frequency::Monthly;
    if (!months.isEmpty() && !yearly)
        return refuse(QStringLiteral("in some months only"));
    // A yearly BYMONTH is accepted only when it is the single month of the start date.
    if (yearly && (months.size() > 1 || (months.size() == 1 && months.first() != start.month())))
        return refuse(QStringLiteral("on several or other days of the year"));
    if (!byDay.isEmpty()) {
        if (yearly && months.isEmpty())
            return refuse(QStringLiteral("on a weekday counted through the year"));
        if (!monthDays.isEmpty())
            return refuse(QStringLiteral("on a weekday that falls on set days of the month"));
        if (byDay.size() > 1)
            return refuse(setPos.isEmpty() ? QStringLiteral("on several weekdays of the month") : picked);
        // "-1FR" gives -1 and "FR" gives 0.
        const int position = icalrecurrencetype_day_position(short(byDay.first()));
        if (position != 0 && !setPos.isEmpty())
            return refuse(picked);
        if (position == 0 && setPos.isEmpty())
            return refuse(QStringLiteral("on every %1 of the month")
                              .arg(QLatin1String(
                                  kDayNames[weekdayOf(icalrecurrencetype_day_day_of_week(short(byDay.first()))) - 1])));
        // The ordinal comes from the BYDAY position, or from a single BYSETPOS, as in
        // "BYDAY=FR;BYSETPOS=2", which gives 2.
        const int ordinal = position != 0 ? position : setPos.size() == 1 ? setPos.first() : 0;
        if (ordinal < -1)
            return refuse(QStringLiteral("on a weekday counted back from the month's end"));
        if (ordinal < 1 && ordinal != -1)
            return refuse(picked);
        if (ordinal > 5)
            return refuse(QStringLiteral("on the %1 weekday of the month").arg(nth(ordinal)));
        rule.ordinal = ordinal;
        rule.weekday = weekdayOf(icalrecurrencetype_day_day_of_week(short(byDay.first())));
        return rule;
    }

    // On the start's day of the month, or a shorter month's last day: check every month length
    // the rule meets.
    QList<int> lengths{28, 29, 30, 31};
    if (yearly)
        lengths = start.month() == 2 ? QList<int>{28, 29} : QList<int>{QDate(2001, start.month(), 1).daysInMonth()};
    // With no BYMONTHDAY, the engine rings on the start's day of the month.
    const QList<int> days = monthDays.isEmpty() ? QList<int>{start.day()} : monthDays;
    for (const int length : lengths) {
        const int day = pickedDay(days, setPos, length);
        // Worked: start day 31 with "28,29,30,31;BYSETPOS=-1" in a 30-day month picks 30, which
        // equals min(31,30), so it passes. Plain "BYMONTHDAY=31" picks 0 there and is refused
        // below.
        if (day == std::min(start.day(), length))
            continue;
        if (day == 0 && start.day() > length)
            return refuse(yearly ? QStringLiteral("on 29 February, in leap years only")
                                 : QStringLiteral("on the %1, skipping shorter months").arg(nth(start.day())));
        // This leaves several days (-1) or a different day in some month length.
        return refuse(yearly ? QStringLiteral("on several or other days of the year")
                             : QStringLiteral("on other or several days of the month"));
    }
    return rule;
}

} // namespace Recurrence
