#include "calendar/icalendar.h"
#include "recurrence/recurrence.h"
#include "recurrence/icallists.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

using Recurrence::byList;

namespace {

// What only this program reads back: the weekday text as stored (it need not match the weekly
// days, and other programs write it in other ways), and a repetition code no RRULE expresses.
constexpr const char *kWeekdaysProperty = "X-VANTREL-WEEKDAYS";
constexpr const char *kRepetitionProperty = "X-VANTREL-REPETITION";
// The message when libical would not read it back as it is.
constexpr const char *kMessageProperty = "X-VANTREL-MESSAGE";
// The reminder's own alarm sound and its swell, which only this program plays.
constexpr const char *kSoundProperty = "X-VANTREL-SOUND";
constexpr const char *kSwellProperty = "X-VANTREL-SWELL";

// A TEXT value as libical reads it back once written: it drops carriage returns, form feeds
// and backspaces, and the spaces and tabs (vertical ones too) at either end of the value.
QString asReadBack(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\f'));
    text.remove(QLatin1Char('\b'));
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v');
    };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
constexpr const char *kProductId = "-//Kestrum//Vantrel 1.0//EN";

// A repetition must ring at the same local time, on the dates the reminder rings, for the
// occurrences that come: these many from now, within these years (the weekdays fall on every date
// once in 28 years; a zone's clock changes fall on weekdays).
constexpr int kOccurrencesChecked = 366;
constexpr int kYearsChecked = 28;
// Steps through a rule's occurrences before now: a daily one from a century ago.
constexpr int kMaxSteps = 50000;
// And all of a reading's rules together: a few hundred milliseconds of libical's stepping.
constexpr qint64 kStepsBudget = 1000000;

// libical keeps a zone's clock changes up to this year only: past it every conversion works
// the zone out anew, seconds each, and a year of them would freeze the program.
constexpr int kLastZoneYear = 2581;
// libical writes a date and time past this year as zeros.
constexpr int kLastWrittenYear = 3000;

bool zoneKnownIn(const icaltimetype &t)
{
    return !t.zone || t.zone == icaltimezone_get_utc_timezone() || t.year <= kLastZoneYear;
}

using SkipReason = ICalendar::SkipReason;

// Why an item is not imported, in the user's words.
struct Problem
{
    SkipReason reason = SkipReason::Repetition;
    QString detail;
};

struct ComponentDeleter
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Monday bit 0 ... Sunday bit 6, from libical's Sunday 1 ... Saturday 7.
int weekdayBit(icalrecurrencetype_weekday day)
{
    return (int(day) + 5) % 7;
}

icalrecurrencetype_weekday icalWeekday(int bit)
{
    return icalrecurrencetype_weekday((bit + 1) % 7 + 1);
}

unsigned rotated(unsigned mask, qint64 days)
{
    const int by = int(((days % 7) + 7) % 7);
    return ((mask << by) | (mask >> (7 - by))) & 0x7f;
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

struct Mapped
{
    Repetition repetition = Repetition::Once;
    unsigned days = 0; // weekly only
};

QString everyText(icalrecurrencetype_frequency freq, int n)
{
    switch (freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return n == 1 ? QStringLiteral("every second") : QStringLiteral("every %1 seconds").arg(n);
    case ICAL_MINUTELY_RECURRENCE:
        return n == 1 ? QStringLiteral("every minute") : QStringLiteral("every %1 minutes").arg(n);
    case ICAL_HOURLY_RECURRENCE: return n == 1 ? QStringLiteral("every hour") : QStringLiteral("every %1 hours").arg(n);
    case ICAL_DAILY_RECURRENCE: return QStringLiteral("every %1 days").arg(n);
    case ICAL_WEEKLY_RECURRENCE: return QStringLiteral("every %1 weeks").arg(n);
    case ICAL_MONTHLY_RECURRENCE: return QStringLiteral("every %1 months").arg(n);
    case ICAL_YEARLY_RECURRENCE: return QStringLiteral("every %1 years").arg(n);
    default: return QStringLiteral("every %1 times").arg(n);
    }
}

// The reminder repetition that rings on exactly the dates the rule names from the start date,
// or what in the rule is in the way.
std::optional<Mapped> mapRule(const icalrecurrencetype &rule, const QDate &start, Problem &why)
{
    const auto fail = [&](SkipReason reason, const QString &what) {
        why = {reason, what};
        return std::nullopt;
    };
    const auto other = [&](const QString &what) { return fail(SkipReason::Repetition, what); };
    if (rule.rscale && *rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0)
        return other(QStringLiteral("by the %1 calendar").arg(QString::fromUtf8(rule.rscale).toLower()));
    if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
        || rule.freq == ICAL_HOURLY_RECURRENCE)
        return other(everyText(rule.freq, std::max<int>(1, rule.interval)));
    if (rule.interval > 1)
        return fail(SkipReason::Interval, everyText(rule.freq, rule.interval));
    if (rule.count > 0)
        return fail(SkipReason::EndsAfterCount, QStringLiteral("%1 times").arg(rule.count));
    if (!icaltime_is_null_time(rule.until)) {
        const QDate until(rule.until.year, rule.until.month, rule.until.day);
        return fail(SkipReason::EndsOnDate,
                    until.isValid() ? QStringLiteral("until %1").arg(until.toString(Qt::ISODate)) : QString());
    }
    if (!byList(rule.by_second).isEmpty() || !byList(rule.by_minute).isEmpty() || !byList(rule.by_hour).isEmpty())
        return other(QStringLiteral("at several times of the day"));
    if (!byList(rule.by_year_day).isEmpty())
        return other(QStringLiteral("on numbered days of the year"));
    if (!byList(rule.by_week_no).isEmpty())
        return other(QStringLiteral("in numbered weeks"));
    const QList<int> days = byList(rule.by_day), monthDays = byList(rule.by_month_day), months = byList(rule.by_month),
                     setPos = byList(rule.by_set_pos);
    unsigned dayMask = 0;
    for (const int day : days) {
        if (icalrecurrencetype_day_position(short(day)) != 0
            || icalrecurrencetype_day_day_of_week(short(day)) == ICAL_NO_WEEKDAY)
            return other(QStringLiteral("on a weekday of the month, such as the first Monday"));
        dayMask |= 1u << weekdayBit(icalrecurrencetype_day_day_of_week(short(day)));
    }
    // "The last of these days" is how a reminder on the 29th or 30th rings in a shorter month.
    const auto lastOf = [&](int from, int to) {
        QList<int> span;
        for (int d = from; d <= to; ++d)
            span.append(d);
        return setPos == QList<int>{-1} && monthDays == span;
    };
    if (!setPos.isEmpty()) {
        const bool monthEnd = rule.freq == ICAL_MONTHLY_RECURRENCE && months.isEmpty() && start.day() >= 29
                              && start.day() <= 30 && lastOf(28, start.day());
        const bool leapDay = rule.freq == ICAL_YEARLY_RECURRENCE && start.month() == 2 && start.day() == 29
                             && months == QList<int>{2} && lastOf(28, 29);
        if (!days.isEmpty() || !(monthEnd || leapDay))
            return other(QStringLiteral("on one day picked from several, such as the last workday"));
    }

    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE:
        if (!months.isEmpty())
            return other(QStringLiteral("in some months only"));
        if (!monthDays.isEmpty())
            return other(QStringLiteral("on some days of the month only"));
        if (rule.freq == ICAL_DAILY_RECURRENCE)
            return days.isEmpty() ? Mapped{Repetition::EveryDay, 0} : Mapped{Repetition::Weekly, dayMask};
        return Mapped{Repetition::Weekly, days.isEmpty() ? 1u << (start.dayOfWeek() - 1) : dayMask};
    case ICAL_MONTHLY_RECURRENCE:
        if (!days.isEmpty())
            return other(QStringLiteral("on weekdays of the month"));
        if (!months.isEmpty())
            return other(QStringLiteral("in some months only"));
        // A plain monthly rule on the 29th to 31st leaves out the months without that day.
        if ((monthDays.isEmpty() || monthDays == QList<int>{start.day()}) && start.day() <= 28)
            return Mapped{Repetition::EveryMonth, 0};
        if (monthDays == QList<int>{-1} && start.day() == 31)
            return Mapped{Repetition::EveryMonth, 0};
        if (!setPos.isEmpty())
            return Mapped{Repetition::EveryMonth, 0};
        return other(monthDays.isEmpty() ? QStringLiteral("on the %1th, leaving out shorter months").arg(start.day())
                                         : QStringLiteral("on other or several days of the month"));
    case ICAL_YEARLY_RECURRENCE:
        if (!days.isEmpty())
            return other(QStringLiteral("on a weekday of the year, such as the last Sunday of March"));
        if (!setPos.isEmpty())
            return Mapped{Repetition::EveryYear, 0};
        if ((!months.isEmpty() && months != QList<int>{start.month()})
            || (!monthDays.isEmpty() && monthDays != QList<int>{start.day()}))
            return other(QStringLiteral("on several or other days of the year"));
        // A plain yearly rule on 29 February rings in leap years only.
        if (start.month() == 2 && start.day() == 29)
            return other(QStringLiteral("in leap years only"));
        return Mapped{Repetition::EveryYear, 0};
    default: return other(QStringLiteral("by a rule without a frequency"));
    }
}

// How far an alarm is from an item's start: whole days on the start's own calendar (a day
// before 09:00 is 09:00, across a clock change too), then exact seconds.
struct Shift
{
    qint64 days = 0;
    qint64 seconds = 0;
    qint64 roughly() const { return days * 86400 + seconds; }
    Shift operator+(const Shift &other) const { return {days + other.days, seconds + other.seconds}; }
};

Shift shiftOf(const icaldurationtype &d)
{
    const qint64 sign = d.is_neg ? -1 : 1;
    return {sign * (qint64(d.weeks) * 7 + qint64(d.days)),
            sign * (qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + qint64(d.seconds))};
}

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// A value's wall clock, as if UTC; all-day dates at 00:00.
QDateTime wallOf(const icaltimetype &t)
{
    return QDateTime(dateOf(t), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second), Qt::UTC);
}

// An instant as the local wall clock shows it.
QDateTime localWall(qint64 instant)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// The local date and time of the occurrence on date (on the start's clock) of a start, moved by
// a shift. Floating and all-day values are the local wall clock already; a value in a zone (or
// UTC) is one instant, shown on the local clock.
QDateTime momentOf(const icaltimetype &start, const QDate &date, const Shift &shift)
{
    const QTime time = start.is_date ? QTime(0, 0) : QTime(start.hour, start.minute, start.second);
    const QDate day = date.addDays(shift.days);
    if (!day.isValid() || !time.isValid())
        return {};
    if (start.is_date || !start.zone)
        return QDateTime(day, time, Qt::UTC).addSecs(shift.seconds);
    icaltimetype t = start;
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    return localWall(qint64(icaltime_as_timet_with_zone(t, t.zone)) + shift.seconds);
}

// Whether the start's zone skips the wall time of an occurrence on date (moved by a shift's days):
// its clocks go forward over it, and the time moves on, as a reminder's does.
bool skipped(const icaltimetype &start, const QDate &date, const Shift &shift)
{
    const QDate day = date.addDays(shift.days);
    icaltimetype t = start;
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    const icaltimetype back = icaltime_from_timet_with_zone(icaltime_as_timet_with_zone(t, t.zone), 0, t.zone);
    return back.day != t.day || back.hour != t.hour || back.minute != t.minute || back.second != t.second;
}

// How far one value of an item is from another: whole days between dates, else the seconds
// between the instants (the wall clocks, where one is floating).
Shift between(const icaltimetype &from, const icaltimetype &to)
{
    if (from.is_date && to.is_date)
        return {dateOf(from).daysTo(dateOf(to)), 0};
    if (!from.is_date && !to.is_date && from.zone && to.zone)
        return {0, qint64(icaltime_as_timet_with_zone(to, to.zone))
                       - qint64(icaltime_as_timet_with_zone(from, from.zone))};
    return {0, wallOf(from).secsTo(wallOf(to))};
}

// Calls visit(k, date) for the occurrences of a repetition from its first date, on its own clock,
// from the one on or after from: the k-th month or year after the first keeps its day or takes
// the month's last, as reminders ring. At most kOccurrencesChecked, within kYearsChecked and up
// to last; stops where visit says false.
template <typename Visit>
void forEachOccurrence(Repetition repetition, unsigned days, const QDate &first, const QDate &from, QDate last,
                       Visit visit)
{
    const QDate start = std::max(first, from);
    last = std::min(last, start.addYears(kYearsChecked));
    int visited = 0;
    switch (repetition) {
    case Repetition::EveryDay:
    case Repetition::Weekly:
        if (repetition == Repetition::Weekly && days == 0)
            return;
        for (QDate d = start; d <= last && visited < kOccurrencesChecked; d = d.addDays(1)) {
            if (repetition == Repetition::Weekly && !(days & (1u << (d.dayOfWeek() - 1))))
                continue;
            ++visited;
            if (!visit(first.daysTo(d), d))
                return;
        }
        return;
    case Repetition::EveryMonth:
    case Repetition::EveryYear: {
        const bool monthly = repetition == Repetition::EveryMonth;
        const auto nth = [&](qint64 k) { return monthly ? first.addMonths(int(k)) : first.addYears(int(k)); };
        qint64 k = start.year() - first.year();
        if (monthly)
            k = k * 12 + start.month() - first.month();
        k = std::max<qint64>(0, k - 1);
        while (nth(k) < start)
            ++k;
        for (QDate d = nth(k); d.isValid() && d <= last && visited < kOccurrencesChecked; d = nth(++k)) {
            ++visited;
            if (!visit(k, d))
                return;
        }
        return;
    }
    default: return;
    }
}

bool hasProperty(icalcomponent *item, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(item, kind) != nullptr;
}

QString titleOf(icalcomponent *item)
{
    // A task without a title may still say what it is about.
    if (!hasProperty(item, ICAL_SUMMARY_PROPERTY))
        return fromUtf8(icalcomponent_get_description(item));
    return fromUtf8(icalcomponent_get_summary(item));
}

QString shortName(const QString &title, const QString &uid)
{
    QString name = title.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (name.isEmpty())
        name = uid.isEmpty() ? QStringLiteral("(untitled)") : uid;
    if (name.size() > 40)
        name = name.left(39) + QChar(0x2026);
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

QString xProperty(icalcomponent *item, const char *name)
{
    for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), name) == 0)
            return fromUtf8(icalproperty_get_x(p));
    }
    return {};
}

void addX(icalcomponent *item, const char *name, const QString &value)
{
    icalproperty *p = icalproperty_new_x(QUrl::toPercentEncoding(value).constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(item, p);
}

// libical's limits on a zone's clock changes (ICALTIMEZONE_MAX_YEAR, _EXTRA_COVERAGE): it works
// them out up to five years past the latest year converted, and anew for a later year.
constexpr int kZoneMaxYear = 2582;
constexpr int kZoneExtraYears = 5;

// Calendar, event, alarm is 3 deep, calendar, zone, daylight time too. Deeper nesting only
// serves to overflow libical's recursion.
constexpr int kMaxDepth = 8;
// No reminder needs more; many small properties cost libical a few hundred bytes each.
constexpr qsizetype kMaxItemBytes = 4 << 20;
constexpr int kMaxItemLines = 10000;
// Reminders from one text: the most the list is made for; more would keep the window waiting for
// the store and the list for seconds.
constexpr std::size_t kMaxEntries = 10000;
// Where the name of a text too large to read is looked for.
constexpr qsizetype kNameSearchBytes = 64 * 1024;
// The zones of one calendar together; a real one takes a few kilobytes.
constexpr qsizetype kMaxZoneBytes = 2 << 20;
// Each year of a zone's rule costs libical about 12 µs to work out, all at one conversion: the
// most one zone may cost (two rules from the year 1 to the last, some 65 ms), and all zones of a
// reading together.
constexpr int kMaxZoneRuleYears = 2 * kZoneMaxYear + 36;
constexpr qint64 kZoneRuleYearsBudget = 200000;

// The first year and the last one libical works a zone's rule out for.
using RuleSpan = std::pair<int, int>;

// A zone's rule that changes the clocks on one day a year, as every real zone's does, or what in
// it would make libical step through the years minute by minute, or look for a day that never
// comes (a tenth of a second each time).
bool oneDayAYear(const icalrecurrencetype &rule, const icaltimetype &start, QString &problem)
{
    const auto fail = [&](const QString &what) {
        problem = what;
        return false;
    };
    if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return fail(QStringLiteral("FREQ=%1").arg(QString::fromUtf8(icalrecur_freq_to_string(rule.freq))));
    if ((rule.rscale && *rule.rscale) || rule.interval > 1)
        return fail(QStringLiteral("RSCALE/INTERVAL"));
    if (!byList(rule.by_second).isEmpty() || !byList(rule.by_minute).isEmpty() || !byList(rule.by_hour).isEmpty()
        || !byList(rule.by_year_day).isEmpty() || !byList(rule.by_week_no).isEmpty()
        || !byList(rule.by_set_pos).isEmpty())
        return fail(QStringLiteral("BYHOUR/BYMINUTE/BYSECOND/BYYEARDAY/BYWEEKNO/BYSETPOS"));
    const QList<int> months = byList(rule.by_month), days = byList(rule.by_day), monthDays = byList(rule.by_month_day);
    if (months.size() != 1 || months.front() < 1 || months.front() > 12)
        return fail(QStringLiteral("BYMONTH"));
    const int month = months.front();
    const int longest = month == 2 ? 29 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    const auto exists = [&](int day) { return day != 0 && std::abs(day) <= longest; };
    if (days.size() > 1 || monthDays.size() > 7 || !std::all_of(monthDays.begin(), monthDays.end(), exists))
        return fail(QStringLiteral("BYDAY/BYMONTHDAY"));
    if (days.isEmpty()) {
        if (monthDays.isEmpty() && !exists(start.day))
            return fail(QStringLiteral("BYMONTH"));
        return true;
    }
    // The n-th weekday of the month, or the weekday among the days given.
    const int position = icalrecurrencetype_day_position(short(days.front()));
    if (monthDays.isEmpty() ? position == 0 || std::abs(position) > 5 : position != 0)
        return fail(QStringLiteral("BYDAY"));
    return true;
}

// The spans of years libical works the zone's rules out for, or what in it costs too much.
bool zoneRules(icalcomponent *zone, std::vector<RuleSpan> &spans, QString &problem)
{
    qint64 years = 0;
    for (icalcomponent *part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        icalproperty *dtstart = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        const icaltimetype start = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
        for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (!oneDayAYear(rule, start, problem))
                return false;
            const int from = std::clamp(start.year, 0, kZoneMaxYear);
            qint64 to = kZoneMaxYear;
            if (!icaltime_is_null_time(rule.until))
                to = std::min<qint64>(to, rule.until.year);
            if (rule.count > 0)
                to = std::min<qint64>(to, qint64(from) + rule.count);
            spans.emplace_back(from, int(std::max<qint64>(from, to)));
            years += spans.back().second - from + 1;
            if (years > kMaxZoneRuleYears) {
                problem = QStringLiteral("%1 years of clock changes").arg(years);
                return false;
            }
        }
    }
    return true;
}

// Whether each of a zone's parts says when it starts and its offset from then: libical takes a
// zone without them (as old Apple iCal wrote them) for UTC.
bool hasOffsets(icalcomponent *zone)
{
    bool any = false;
    for (icalcomponent *part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        if (!hasProperty(part, ICAL_DTSTART_PROPERTY) || !hasProperty(part, ICAL_TZOFFSETTO_PROPERTY))
            return false;
        any = true;
    }
    return any;
}

// libical opens the file of a zone's name in the system's zone folder: only a name made as IANA
// names are is looked up, or a name could reach any file (a pipe that never answers).
bool ianaShaped(const QByteArray &name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || !letter(part.front()))
            return false;
        for (const char c : part)
            if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '+')
                return false;
    }
    return true;
}

icaltimezone *builtinZone(const QByteArray &name)
{
    return ianaShaped(name) ? icaltimezone_get_builtin_timezone(name.constData()) : nullptr;
}

// The system's zone of an IANA name, of a Windows name (Exchange, Outlook), or of an IANA name
// behind a program's prefix ("/mozilla.org/20050126_1/Europe/Berlin").
icaltimezone *systemZone(const QByteArray &tzid)
{
    if (icaltimezone *zone = builtinZone(tzid))
        return zone;
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(tzid); !iana.isEmpty())
        return builtinZone(iana);
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1))
        if (icaltimezone *zone = builtinZone(tzid.mid(slash + 1)))
            return zone;
    return nullptr;
}

// libical's own words for a value it could not read and left out, where the value says when the
// item rings: without it, the item would ring at another time, or once only.
QString unreadable(icalcomponent *item)
{
    static const char *const timing[] = {"DTSTART", "DUE",    "RRULE",         "RDATE",
                                         "EXDATE",  "EXRULE", "RECURRENCE-ID", "TRIGGER"};
    const auto check = [](icalcomponent *c) {
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            icalparameter *type = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
            if (!type || icalparameter_get_xlicerrortype(type) != ICAL_XLICERRORTYPE_VALUEPARSEERROR)
                continue;
            QString text = fromUtf8(icalproperty_get_xlicerror(p));
            for (const char *name : timing)
                if (text.contains(QStringLiteral(" %1 property").arg(QLatin1String(name))))
                    return text.remove(QStringLiteral(". Removing entire property"));
        }
        return QString();
    };
    QString text = check(item);
    // Of the alarms, those that could set the time (see alarmShift()).
    for (icalcomponent *alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT); alarm && text.isEmpty();
         alarm = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
        icalproperty *action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
        const icalproperty_action kind = action ? icalproperty_get_action(action) : ICAL_ACTION_NONE;
        if (kind == ICAL_ACTION_DISPLAY || kind == ICAL_ACTION_AUDIO)
            text = check(alarm);
    }
    return text;
}

QString tzidOf(const icaltimezone *zone)
{
    const char *location = icaltimezone_get_location(const_cast<icaltimezone *>(zone));
    return fromUtf8(location ? location : icaltimezone_get_tzid(const_cast<icaltimezone *>(zone)));
}

Problem tooManyChanges(const icaltimezone *zone)
{
    return {SkipReason::TooComplex,
            QStringLiteral("time zone %1: too many clock changes to work out").arg(tzidOf(zone))};
}

QString daysText(qint64 days)
{
    const qint64 n = std::abs(days);
    return QStringLiteral("its alarm %1 %2 %3")
        .arg(n)
        .arg(QLatin1String(n == 1 ? "day" : "days"), QLatin1String(days < 0 ? "before" : "after"));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trimmedEnd(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool named(QByteArrayView name, const char *what)
{
    const auto size = qsizetype(std::strlen(what));
    return name.size() == size && qstrnicmp(name.data(), what, size) == 0;
}

// Where libical's parser finds one of two characters: outside double quotes, never right after
// a backslash, never as the first character. -1 when neither is there.
qsizetype findOutsideQuotes(QByteArrayView text, char one, char other)
{
    bool quoted = false;
    char previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (previous != 0 && previous != '\\') {
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == one || c == other))
                return i;
        }
        previous = c;
    }
    return -1;
}

// A content line's name as libical's parser takes it (BEGIN and END included), and where what
// follows the name begins.
QByteArrayView propertyName(QByteArrayView line, qsizetype &rest)
{
    const qsizetype end = findOutsideQuotes(line, ';', ':');
    rest = end < 0 ? line.size() : end + 1;
    return end < 0 ? QByteArrayView() : trimmedEnd(line.first(end));
}

// The kind of component a BEGIN line starts, as libical names it.
icalcomponent_kind beginKind(QByteArrayView line, qsizetype rest)
{
    QByteArrayView value = line.sliced(rest);
    if (!(value.size() > 1 && value.front() == '"' && value.back() == '"')) {
        const qsizetype comma = findOutsideQuotes(value, ',', ',');
        if (comma >= 0)
            value = value.first(comma);
    }
    const QByteArray name = trimmedEnd(value).toByteArray();
    return name.isEmpty() ? ICAL_NO_COMPONENT : icalcomponent_string_to_kind(name.constData());
}

// The content lines of a calendar text as libical's parser takes them, unfolded in one pass
// (libical's own string reader looks for the line's end again for each 80 bytes it takes:
// quadratic on a long line).
class ContentLines
{
public:
    explicit ContentLines(const QByteArray &text)
        // The parser reads a terminated string: a NUL inside ends the text there.
        : mText(text.indexOf('\0') >= 0 ? text.left(text.indexOf('\0')) : text),
          mLastLineFeed(mText.lastIndexOf('\n'))
    {
    }
    qsizetype size() const { return mText.size(); }
    // Where the lines begin, after a byte-order mark.
    qsizetype start() const { return mText.startsWith("\xEF\xBB\xBF") ? 3 : 0; }
    const QByteArray &text() const { return mText; }

    // The content line at pos, without its line end and the blanks before it; pos moves on past
    // it. False when pos is at to.
    bool next(qsizetype &pos, qsizetype to, QByteArray &line) const
    {
        if (pos >= to)
            return false;
        const char *text = mText.constData();
        line.resize(0);
        bool first = true;
        bool continues = true;
        while (pos < to && (first || (continues && (text[pos] == ' ' || text[pos] == '\t')))) {
            // After the last line feed, a carriage return alone ends a line.
            const char end = pos > mLastLineFeed ? '\r' : '\n';
            const auto *found = static_cast<const char *>(std::memchr(text + pos, end, std::size_t(to - pos)));
            const qsizetype stop = found ? qsizetype(found - text) : to;
            qsizetype content = stop;
            if (end == '\n' && content > pos && text[content - 1] == '\r')
                --content;
            const qsizetype from = first ? pos : pos + 1;
            line.append(text + from, content - from);
            // libical never continues an empty line ended by a line end alone.
            if (first)
                continues = stop > pos;
            pos = found ? stop + 1 : to;
            first = false;
        }
        while (line.size() > 1 && isBlank(line.back()))
            line.chop(1);
        return true;
    }

private:
    QByteArray mText;
    qsizetype mLastLineFeed;
};

QString megabytes(qsizetype bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
}

bool containsCalendar(const QByteArray &text)
{
    static const QByteArrayView begin("BEGIN:VCALENDAR");
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return std::search(text.begin(), text.end(), begin.begin(), begin.end(),
                       [&](char a, char b) { return upper(a) == b; })
           != text.end();
}

icaltimetype floating(const QDate &date, const QTime &time)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

using Recurrence::Rule;

// A rule's RRULE as libical reads it, to step through: an end date keeps the occurrences on it.
icalrecurrencetype iterable(const Rule &rule, const QDate &start, bool allDay)
{
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.text(start).toUtf8().constData());
    if (rule.until.isValid() && !allDay) {
        r.until = floating(rule.until, QTime(23, 59, 59));
        r.until.is_date = 0;
    }
    return r;
}

// An RRULE value with its end as the last date an occurrence may fall on: an end given as a
// moment keeps the occurrences at or before it, on the start's own clock.
QString ruleText(icalrecurrencetype rule, const icaltimetype &start)
{
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date) {
        icaltimetype until = rule.until;
        if (until.zone && start.zone)
            until = icaltime_convert_to_zone(until, const_cast<icaltimezone *>(start.zone));
        else if (until.zone && !start.is_date)
            until = floating(localWall(qint64(icaltime_as_timet_with_zone(until, until.zone))).date(),
                             localWall(qint64(icaltime_as_timet_with_zone(until, until.zone))).time());
        QDate last = dateOf(until);
        if (!start.is_date
            && QTime(until.hour, until.minute, until.second) < QTime(start.hour, start.minute, start.second))
            last = last.addDays(-1);
        rule.until = floating(last, QTime(0, 0));
        rule.until.is_date = 1;
    }
    char *text = icalrecurrencetype_as_string_r(&rule);
    const QString out = fromUtf8(text);
    icalmemory_free_buffer(text);
    return out;
}

// The date, on the start's own clock, of the occurrence a value (EXDATE, RECURRENCE-ID) names:
// none where it is not at the start's time of day.
std::optional<QDate> occurrenceOn(const icaltimetype &start, icaltimetype t)
{
    if (start.is_date || t.is_date)
        return dateOf(t);
    if (t.zone && start.zone) {
        t = icaltime_convert_to_zone(t, const_cast<icaltimezone *>(start.zone));
    } else if (t.zone) {
        const QDateTime wall = localWall(qint64(icaltime_as_timet_with_zone(t, t.zone)));
        t = floating(wall.date(), wall.time());
    }
    if (t.hour != start.hour || t.minute != start.minute || t.second != start.second || !dateOf(t).isValid())
        return std::nullopt;
    return dateOf(t);
}

void addRule(icalcomponent *event, const Reminder &r)
{
    if (!r.details.rule.isEmpty()) {
        // The start is a date with a time, so the end is too: the last moment of its date.
        if (const std::optional<Rule> rule = Rule::fromText(r.details.rule, r.date)) {
            icalcomponent_add_property(event, icalproperty_new_rrule(iterable(*rule, r.date, false)));
            return;
        }
    }
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    switch (r.repetition) {
    case Repetition::Once: return;
    case Repetition::EveryDay: rule.freq = ICAL_DAILY_RECURRENCE; break;
    case Repetition::Weekly: {
        const unsigned days = Weekdays::Mask(r.weekdays);
        if (days == 0) {
            // Never rings: no RRULE says that, so only this program learns it back.
            icalproperty *p = icalproperty_new_x("3");
            icalproperty_set_x_name(p, kRepetitionProperty);
            icalcomponent_add_property(event, p);
            return;
        }
        rule.freq = ICAL_WEEKLY_RECURRENCE;
        int n = 0;
        for (int bit = 0; bit < 7; ++bit)
            if (days & (1u << bit))
                rule.by_day[n++] = short(icalWeekday(bit));
        break;
    }
    case Repetition::EveryMonth: {
        rule.freq = ICAL_MONTHLY_RECURRENCE;
        const int day = r.date.day();
        if (day <= 28) {
            rule.by_month_day[0] = short(day);
        } else if (day == 31) {
            rule.by_month_day[0] = -1;
        } else {
            // The 29th or 30th, or the month's last day where it has none.
            for (int d = 28; d <= day; ++d)
                rule.by_month_day[d - 28] = short(d);
            rule.by_set_pos[0] = -1;
        }
        break;
    }
    case Repetition::EveryYear:
        rule.freq = ICAL_YEARLY_RECURRENCE;
        if (r.date.month() == 2 && r.date.day() == 29) {
            rule.by_month[0] = 2;
            rule.by_month_day[0] = 28;
            rule.by_month_day[1] = 29;
            rule.by_set_pos[0] = -1;
        }
        break;
    default: {
        icalproperty *p = icalproperty_new_x(QByteArray::number(int(r.repetition)).constData());
        icalproperty_set_x_name(p, kRepetitionProperty);
        icalcomponent_add_property(event, p);
        return;
    }
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));
}

icalcomponent *alarm(icalproperty_action action, const QString &description, int secondsBefore = 0)
{
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-secondsBefore);
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(action));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    if (!description.isNull())
        icalcomponent_add_property(alarm, icalproperty_new_description(description.toUtf8().constData()));
    return alarm;
}

// What the list says beside the repetition: sound and swell for this program, the alarms at the
// start and one for each warning ahead, the dates taken out.
void addDetails(icalcomponent *event, const Reminder &r)
{
    if (!r.details.sound.isEmpty())
        addX(event, kSoundProperty, r.details.sound);
    if (r.details.swellSeconds != 0)
        addX(event, kSwellProperty, QString::number(r.details.swellSeconds));
    const QString said = asReadBack(r.message).isEmpty() ? QStringLiteral("Reminder") : r.message;
    icalcomponent_add_component(event, alarm(ICAL_ACTION_AUDIO, QString()));
    // A display alarm must say something.
    icalcomponent_add_component(event, alarm(ICAL_ACTION_DISPLAY, said));
    for (const int lead : r.details.warnings)
        icalcomponent_add_component(event, alarm(ICAL_ACTION_DISPLAY, said, lead));
}

} // namespace

ICalendar::Written ICalendar::write(const std::vector<Reminder> &reminders, const std::map<qint64, QString> &uids,
                                    const QDateTime &stamp)
{
    Written written;
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
    const icaltimetype dtstamp =
        icaltime_from_timet_with_zone(time_t(stamp.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
    for (const Reminder &r : reminders) {
        if (!r.date.isValid() || !r.time.isValid() || r.date.year() < 1 || r.date.year() > 9999) {
            ++written.leftOut;
            continue;
        }
        QString uid;
        if (const auto it = uids.find(r.id); it != uids.end()) {
            uid = it->second;
        } else {
            uid = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@vantrel");
            written.newUids.emplace(r.id, uid);
        }
        icalcomponent *event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
        icalcomponent_add_property(event, icalproperty_new_dtstart(floating(r.date, r.time)));
        // An empty SUMMARY is no value at all to libical's validator: the title is left out (a
        // message of blanks alone is kept in X-VANTREL-MESSAGE).
        if (!asReadBack(r.message).isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(r.message.toUtf8().constData()));
        addRule(event, r);
        const bool repeats = hasProperty(event, ICAL_RRULE_PROPERTY);
        if (repeats) {
            for (const QDate &date : r.details.skipped)
                icalcomponent_add_property(event, icalproperty_new_exdate(floating(date, r.time)));
        }
        if (asReadBack(r.message) != r.message)
            addX(event, kMessageProperty, r.message);
        if (!r.weekdays.isEmpty())
            addX(event, kWeekdaysProperty, r.weekdays);
        addDetails(event, r);
        icalcomponent_add_component(calendar.get(), event);
        // A moved occurrence is an event of its own, named by the occurrence it replaces.
        for (const ReminderDetails::Moved &moved : repeats ? r.details.moved : QList<ReminderDetails::Moved>()) {
            icalcomponent *change = icalcomponent_new_vevent();
            icalcomponent_add_property(change, icalproperty_new_uid(uid.toUtf8().constData()));
            icalcomponent_add_property(change, icalproperty_new_dtstamp(dtstamp));
            icalcomponent_add_property(change, icalproperty_new_recurrenceid(floating(moved.from, r.time)));
            icalcomponent_add_property(change, icalproperty_new_dtstart(floating(moved.date, moved.time)));
            if (!asReadBack(r.message).isEmpty())
                icalcomponent_add_property(change, icalproperty_new_summary(r.message.toUtf8().constData()));
            addDetails(change, r);
            icalcomponent_add_component(calendar.get(), change);
        }
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    written.text = QByteArray(text);
    icalmemory_free_buffer(text);
    return written;
}

namespace {

// One content line of a text: where its bytes are (folds and line end included) and its content.
struct SourceLine
{
    qsizetype from = 0, to = 0;
    QByteArray content;
    QByteArray name; // upper case
    int depth = 0; // of the component it is in: 1 inside VCALENDAR
};

std::vector<SourceLine> sourceLines(const ContentLines &content)
{
    std::vector<SourceLine> lines;
    int depth = 0;
    QByteArray line;
    for (qsizetype pos = content.start(), from = pos; content.next(pos, content.size(), line); from = pos) {
        qsizetype rest = 0;
        SourceLine source{from, pos, line, propertyName(line, rest).toByteArray().toUpper(), depth};
        if (source.name == "BEGIN")
            ++depth;
        else if (source.name == "END")
            source.depth = --depth;
        lines.push_back(std::move(source));
    }
    return lines;
}

QByteArray serialized(icalproperty *property)
{
    char *text = icalproperty_as_ical_string_r(property);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    icalproperty_free(property);
    return out;
}

QByteArray valueOf(const QByteArray &content)
{
    qsizetype rest = 0;
    propertyName(content, rest);
    if (rest == 0 || rest > content.size())
        return {};
    if (content[rest - 1] == ':')
        return content.mid(rest);
    const qsizetype colon = findOutsideQuotes(QByteArrayView(content).sliced(rest - 1), ':', ':');
    return colon < 0 ? QByteArray() : content.mid(rest - 1 + colon + 1);
}

// A DATE or DATE-TIME value moved by whole days and seconds on its own wall clock, in its own
// shape; empty when it cannot be (a time of day on a date alone).
QByteArray shifted(const QByteArray &value, qint64 days, int seconds)
{
    const QString text = QString::fromLatin1(value.trimmed());
    if (text.size() == 8) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        return date.isValid() && seconds == 0 ? date.addDays(days).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                                              : QByteArray();
    }
    const bool utc = text.endsWith(QLatin1Char('Z'));
    QDateTime wall = QDateTime::fromString(text.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!wall.isValid())
        return {};
    wall.setTimeSpec(Qt::UTC); // plain arithmetic on the wall clock
    return (wall.addDays(days).addSecs(seconds).toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + (utc ? "Z" : ""))
        .toLatin1();
}

bool sameValues(const Reminder &a, const Reminder &b)
{
    return a.repetition == b.repetition && a.date == b.date && a.time == b.time && a.message == b.message
           && a.weekdays == b.weekdays;
}

// The item of a sync resource, [begin, end] with end its END line: the first event or task
// inside the calendar that is not a changed occurrence. The lines' size when there is none.
std::pair<std::size_t, std::size_t> seriesIn(const std::vector<SourceLine> &lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].name != "BEGIN" || lines[i].depth != 1)
            continue;
        const QByteArray kind = valueOf(lines[i].content).trimmed().toUpper();
        std::size_t j = i + 1;
        bool changed = false;
        while (j < lines.size() && !(lines[j].name == "END" && lines[j].depth == 1)) {
            changed = changed || (lines[j].depth == 2 && lines[j].name == "RECURRENCE-ID");
            ++j;
        }
        if ((kind == "VEVENT" || kind == "VTODO") && !changed && j < lines.size())
            return {i, j};
        i = j;
    }
    return {lines.size(), lines.size()};
}

// Whether an alarm's lines [from, to) are a warning ahead: shown or sounding, a while before the
// start.
bool isWarning(const std::vector<SourceLine> &lines, std::size_t from, std::size_t to)
{
    bool shows = false, ahead = false;
    for (std::size_t j = from; j < to; ++j) {
        const QByteArray value = valueOf(lines[j].content).trimmed().toUpper();
        if (lines[j].name == "ACTION")
            shows = value == "DISPLAY" || value == "AUDIO";
        if (lines[j].name == "TRIGGER")
            ahead = value.startsWith("-P") && value != "-PT0S" && !lines[j].content.toUpper().contains("RELATED=END");
    }
    return shows && ahead;
}

// A changed occurrence written from the series' own lines: named by the occurrence's start
// (recurrenceId), starting at start, its end moved as much; without the series' repetition.
QByteArray occurrenceFrom(const QByteArray &text, const std::vector<SourceLine> &lines, std::size_t begin,
                          std::size_t end, const QByteArray &recurrenceId, qint64 days, int seconds)
{
    QByteArray out = "BEGIN:VEVENT\r\n";
    for (std::size_t i = begin + 1; i < end; ++i) {
        const SourceLine &line = lines[i];
        const bool own = line.depth == 2;
        if (own
            && (line.name == "RRULE" || line.name == "EXDATE" || line.name == "EXRULE" || line.name == "RDATE"
                || line.name == "RECURRENCE-ID" || line.name == "X-VANTREL-REPETITION"))
            continue;
        if (own && (line.name == "DTSTART" || line.name == "DTEND")) {
            const QByteArray value = valueOf(line.content);
            const QByteArray prefix = line.content.left(line.content.size() - value.size());
            const QByteArray moved = shifted(value, days, seconds);
            if (moved.isEmpty())
                return {};
            if (line.name == "DTSTART")
                out += "RECURRENCE-ID" + prefix.mid(7) + recurrenceId + "\r\n";
            out += prefix + moved + "\r\n";
            continue;
        }
        out += text.mid(line.from, line.to - line.from);
    }
    return out + "END:VEVENT\r\n";
}

// The text as the list reads it: without the dates other programs skip or change, which it keeps
// on the server but cannot hold.
QByteArray withoutExceptions(const QByteArray &text, const std::vector<SourceLine> &lines)
{
    QByteArray out;
    qsizetype kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SourceLine &line = lines[i];
        std::size_t skipTo = i;
        if (line.depth == 2 && (line.name == "EXDATE" || line.name == "EXRULE"))
            skipTo = i + 1;
        if (line.name == "BEGIN" && line.depth == 1) {
            std::size_t end = i + 1;
            bool changed = false;
            while (end < lines.size() && !(lines[end].name == "END" && lines[end].depth == 1)) {
                changed = changed || (lines[end].depth == 2 && lines[end].name == "RECURRENCE-ID");
                ++end;
            }
            if (changed)
                skipTo = std::min(end + 1, lines.size());
        }
        if (skipTo > i) {
            out += text.mid(kept, line.from - kept);
            kept = lines[skipTo - 1].to;
            i = skipTo - 1;
        }
    }
    return out + text.mid(kept);
}

} // namespace

QByteArray ICalendar::edit(const QByteArray &text, const Reminder &after, const QDateTime &now)
{
    const ContentLines content(text);
    const std::vector<SourceLine> lines = sourceLines(content);
    const QByteArray &source = content.text();
    // What the list holds of the resource: all of it, or, where another program changed single
    // occurrences in a way the list cannot hold, the series alone, its exceptions left as they are.
    Read read = ICalendar::read(source, kMaxResourceBytes, now);
    const bool whole = read.entries.size() == 1;
    if (!whole)
        read = ICalendar::read(withoutExceptions(source, lines), kMaxResourceBytes, now);
    if (read.entries.size() != 1)
        return {};
    const Reminder &before = read.entries.front().reminder;
    // Plain names: lambdas below use them.
    const std::size_t begin = seriesIn(lines).first, end = seriesIn(lines).second;
    if (end >= lines.size())
        return {};

    std::map<std::size_t, QByteArray> replaced; // by line: its new bytes, empty to drop it
    std::map<std::size_t, QByteArray> added; // after the line
    std::size_t start = end, summary = end;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (lines[i].depth != 2)
            continue;
        if (lines[i].name == "DTSTART")
            start = i;
        else if (lines[i].name == "SUMMARY")
            summary = i;
    }
    if (start == end)
        return {};
    const auto own = [&](std::size_t i, const char *name) { return lines[i].depth == 2 && lines[i].name == name; };
    const auto dropOwn = [&](std::initializer_list<const char *> names) {
        for (std::size_t i = begin + 1; i < end; ++i)
            for (const char *name : names)
                if (own(i, name))
                    replaced[i];
    };
    const auto addProperties = [&](std::size_t at, icalcomponent *holder) {
        for (icalproperty *p = icalcomponent_get_first_property(holder, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(holder, ICAL_ANY_PROPERTY))
            added[at] += serialized(icalproperty_new_clone(p));
        icalcomponent_free(holder);
    };

    if (after.message != before.message) {
        QByteArray title;
        if (!asReadBack(after.message).isEmpty())
            title = serialized(icalproperty_new_summary(after.message.toUtf8().constData()));
        if (asReadBack(after.message) != after.message) {
            icalcomponent *holder = icalcomponent_new_vevent();
            addX(holder, kMessageProperty, after.message);
            title += serialized(icalproperty_new_clone(icalcomponent_get_first_property(holder, ICAL_X_PROPERTY)));
            icalcomponent_free(holder);
        }
        dropOwn({"X-VANTREL-MESSAGE"});
        if (summary != end)
            replaced[summary] = title;
        else
            added[start] += title;
        // The display alarm this program made says the message.
        const QString oldSaid = asReadBack(before.message).isEmpty() ? QStringLiteral("Reminder") : before.message;
        const QString said = asReadBack(after.message).isEmpty() ? QStringLiteral("Reminder") : after.message;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (lines[i].name != "BEGIN" || lines[i].depth != 2)
                continue;
            std::size_t j = i + 1, description = end;
            bool display = false, atStart = false;
            for (; j < end && !(lines[j].name == "END" && lines[j].depth == 2); ++j) {
                const QByteArray value = valueOf(lines[j].content).trimmed().toUpper();
                display = display || (lines[j].name == "ACTION" && value == "DISPLAY");
                atStart = atStart || (lines[j].name == "TRIGGER" && (value == "PT0S" || value == "-PT0S"));
                if (lines[j].name == "DESCRIPTION")
                    description = j;
            }
            // So do the warnings ahead of it.
            const bool warning = !before.details.warnings.isEmpty() && isWarning(lines, i + 1, j);
            if (display && (atStart || warning) && description != end) {
                icalproperty *was = icalproperty_new_from_string(lines[description].content.constData());
                const bool ours = was && fromUtf8(icalproperty_get_description(was)) == asReadBack(oldSaid);
                if (was)
                    icalproperty_free(was);
                if (ours)
                    replaced[description] = serialized(icalproperty_new_description(said.toUtf8().constData()));
            }
            i = j;
        }
    }

    const qint64 days = before.date.daysTo(after.date);
    const int seconds = before.time.secsTo(after.time);
    const QByteArray startValue = valueOf(lines[start].content);
    const QByteArray startPrefix = lines[start].content.left(lines[start].content.size() - startValue.size());
    QByteArray newStart = startValue;
    if (days != 0 || seconds != 0) {
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (!own(i, "DTSTART") && !own(i, "DTEND"))
                continue;
            const QByteArray value = valueOf(lines[i].content);
            const QByteArray moved = shifted(value, days, seconds);
            if (moved.isEmpty())
                return {};
            replaced[i] = lines[i].content.left(lines[i].content.size() - value.size()) + moved + "\r\n";
            if (i == start)
                newStart = moved;
        }
    }

    const bool ruleChanged = after.repetition != before.repetition || after.weekdays != before.weekdays
                             || after.details.rule != before.details.rule;
    if (ruleChanged) {
        dropOwn({"RRULE", "X-VANTREL-REPETITION", "X-VANTREL-WEEKDAYS"});
        icalcomponent *holder = icalcomponent_new_vevent();
        addRule(holder, after);
        if (!after.weekdays.isEmpty())
            addX(holder, kWeekdaysProperty, after.weekdays);
        addProperties(start, holder);
    }
    if (after.details.sound != before.details.sound || after.details.swellSeconds != before.details.swellSeconds) {
        dropOwn({"X-VANTREL-SOUND", "X-VANTREL-SWELL"});
        icalcomponent *holder = icalcomponent_new_vevent();
        if (!after.details.sound.isEmpty())
            addX(holder, kSoundProperty, after.details.sound);
        if (after.details.swellSeconds != 0)
            addX(holder, kSwellProperty, QString::number(after.details.swellSeconds));
        addProperties(start, holder);
    }
    if (after.details.warnings != before.details.warnings) {
        // The alarms ahead are written anew; an alarm at the start sets the reminder's time.
        bool atStart = false;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (lines[i].name != "BEGIN" || lines[i].depth != 2)
                continue;
            std::size_t j = i + 1;
            while (j < end && !(lines[j].name == "END" && lines[j].depth == 2))
                ++j;
            for (std::size_t k = i + 1; k < j; ++k) {
                const QByteArray value = valueOf(lines[k].content).trimmed().toUpper();
                atStart = atStart || (lines[k].name == "TRIGGER" && (value == "PT0S" || value == "-PT0S"));
            }
            if (!before.details.warnings.isEmpty() && isWarning(lines, i + 1, j))
                for (std::size_t k = i; k <= j && k < end; ++k)
                    replaced[k];
            i = j;
        }
        const QString said = asReadBack(after.message).isEmpty() ? QStringLiteral("Reminder") : after.message;
        QByteArray alarms;
        const auto append = [&](icalcomponent *alarm) {
            char *text = icalcomponent_as_ical_string_r(alarm);
            alarms += QByteArray(text);
            icalmemory_free_buffer(text);
            icalcomponent_free(alarm);
        };
        if (!atStart && !after.details.warnings.isEmpty()) {
            append(alarm(ICAL_ACTION_AUDIO, QString()));
            append(alarm(ICAL_ACTION_DISPLAY, said));
        }
        for (const int lead : after.details.warnings)
            append(alarm(ICAL_ACTION_DISPLAY, said, lead));
        added[end - 1] += alarms;
    }

    // The dates taken out and the changed occurrences are written anew where they, or the series
    // they are dates of, changed; each named by the series' start moved to its date.
    const bool exceptions =
        whole
        && (after.details.skipped != before.details.skipped || after.details.moved != before.details.moved || days != 0
            || seconds != 0 || ruleChanged || after.message != before.message);
    if (exceptions) {
        dropOwn({"EXDATE"});
        for (const QDate &date : after.details.skipped) {
            const QByteArray value = shifted(newStart, after.date.daysTo(date), 0);
            if (value.isEmpty())
                return {};
            added[start] += "EXDATE" + startPrefix.mid(7) + value + "\r\n";
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].name != "BEGIN" || lines[i].depth != 1 || (i >= begin && i <= end))
                continue;
            std::size_t j = i + 1;
            bool changed = false;
            while (j < lines.size() && !(lines[j].name == "END" && lines[j].depth == 1)) {
                changed = changed || (lines[j].depth == 2 && lines[j].name == "RECURRENCE-ID");
                ++j;
            }
            for (std::size_t k = i; changed && k <= j && k < lines.size(); ++k)
                replaced[k];
            i = j;
        }
    }

    const auto assemble = [](const QByteArray &source, const std::vector<SourceLine> &lines,
                             const std::map<std::size_t, QByteArray> &replaced,
                             const std::map<std::size_t, QByteArray> &added) {
        QByteArray out = source.left(lines.empty() ? source.size() : lines.front().from);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto replacement = replaced.find(i);
            out += replacement == replaced.end() ? source.mid(lines[i].from, lines[i].to - lines[i].from)
                                                 : replacement->second;
            if (const auto more = added.find(i); more != added.end())
                out += more->second;
        }
        if (!lines.empty())
            out += source.mid(lines.back().to);
        return out;
    };
    QByteArray out = assemble(source, lines, replaced, added);
    if (exceptions && !after.details.moved.isEmpty()) {
        // Made from the series as it is now written.
        const std::vector<SourceLine> edited = sourceLines(ContentLines(out));
        const auto [from, to] = seriesIn(edited);
        if (to >= edited.size())
            return {};
        QByteArray changes;
        for (const ReminderDetails::Moved &moved : after.details.moved) {
            const QByteArray id = shifted(newStart, after.date.daysTo(moved.from), 0);
            const QByteArray change =
                occurrenceFrom(out, edited, from, to, id, after.date.daysTo(moved.date), after.time.secsTo(moved.time));
            if (id.isEmpty() || change.isEmpty())
                return {};
            changes += change;
        }
        out = assemble(out, edited, {}, {{to, changes}});
    }
    // Written so only where it reads back as the reminder.
    Read check = ICalendar::read(out, kMaxResourceBytes, now);
    if (!whole)
        check = ICalendar::read(withoutExceptions(out, sourceLines(ContentLines(out))), kMaxResourceBytes, now);
    if (check.entries.size() != 1 || !sameValues(check.entries.front().reminder, after))
        return {};
    ReminderDetails got = check.entries.front().reminder.details, wanted = after.details;
    if (!whole) {
        got.skipped = wanted.skipped = {};
        got.moved = wanted.moved = {};
    }
    return got == wanted ? out : QByteArray();
}

// Reads a text in three passes, each a slice at a time: a scan of the text alone for where each
// calendar's items are and which of them cost too much; then, for each calendar, its time zones
// through libical, then its items one at a time, each freed once read. libical never sees an item
// too large or nested too deep, nor a zone whose rules would take long to work out.
class ICalendar::Reading::Reader
{
public:
    Reader(const QByteArray &text, qsizetype maxBytes, const QDateTime &now)
        : mLines(text),
          mScanPos(mLines.start()),
          mFrom(now.date().addDays(-1))
    {
        icalerror_set_errors_are_fatal(0);
        if (text.size() <= maxBytes)
            return;
        const qsizetype head = std::min(mLines.size(), kNameSearchBytes);
        result.isCalendar = containsCalendar(text.first(head));
        if (result.isCalendar)
            result.skipped.push_back(nameItem(mLines.start(), head, 2, {SkipReason::TooLarge, megabytes(text.size())}));
        mStage = Stage::Done;
    }
    ~Reader()
    {
        if (mParser)
            icalparser_free(mParser);
    }

    bool readOn(const QDeadlineTimer &deadline);

    ICalendar::Read result;

private:
    enum class Refusal { None, Depth, Lines, Bytes };
    // A component of a calendar, with every line up to its END.
    struct Part
    {
        int calendar = 0;
        icalcomponent_kind kind = ICAL_NO_COMPONENT; // as its BEGIN line says
        qsizetype begin = 0, end = 0;
        int lines = 0;
        qint64 depth = 0; // the deepest nesting in it, the calendar being 1
        bool changes = false; // it has a RECURRENCE-ID
        Refusal refusal = Refusal::None;
    };
    // When an item rings from: its start, where it rings without an alarm, where it ends.
    struct Timing
    {
        icaltimetype start = icaltime_null_time(); // DTSTART, or a task's DUE without one
        QByteArray zone; // the start's TZID
        Shift base; // where it rings without an alarm: a task's due time
        Shift toEnd; // where its end is: DTEND, DUE, DURATION
    };
    // An item read, held until its calendar is read whole: a changed occurrence later in the
    // calendar makes the series one no reminder can keep.
    // A changed occurrence of a series: which one (RECURRENCE-ID), where it went, whether it is
    // cancelled, its title; or why it cannot be read.
    struct Change
    {
        icaltimetype occurrence = icaltime_null_time();
        icaltimetype start = icaltime_null_time();
        bool cancelled = false;
        QString title;
        std::optional<Problem> problem;
    };
    // Where a series rings on the local clock: its start on its own clock, moved by its alarm.
    struct Placement
    {
        icaltimetype start = icaltime_null_time();
        Shift shift;
    };
    struct Outcome
    {
        Skipped named; // name, title, uid and kind, before anything is decided
        bool late = false; // decided where the series' changed occurrences are looked at first
        bool changes = false; // a changed occurrence of a series
        std::optional<Entry> entry;
        Skipped skipped;
        std::optional<Change> change; // of a changed occurrence
        std::optional<Placement> placement; // of a repeating entry
    };
    struct Zone
    {
        std::vector<RuleSpan> rules;
        int workedOutTo = 0;
    };
    enum class Stage { Scan, Zones, Items, Done };

    bool scan(const QDeadlineTimer &deadline);
    void scanLine(qsizetype start);
    void startCalendar(std::size_t first);
    bool readPart(const Part &part, const QDeadlineTimer &deadline);
    void refused(const Part &part);
    void addZone(Component zone, const Part &part);
    void zonesRead();
    void addItem(Component item);
    Outcome readItem(icalcomponent *item);
    std::optional<Problem> timingOf(icalcomponent *item, bool task, Timing &timing);
    std::optional<Problem> timeOf(icalproperty *property, icaltimetype &time, QByteArray &zone);
    const icaltimezone *zoneNamed(const QByteArray &tzid, Problem &problem);
    Shift alarmShift(icalcomponent *item, const Timing &timing, bool repeats, QDateTime &absolute,
                     QList<int> &warnings);
    bool applyChanges(Entry &entry, const Placement &placement, const std::vector<const Change *> &changes);
    bool chargeZone(const icaltimezone *zone, int lastYear);
    void calendarRead();
    Component namingLines(qsizetype from, qsizetype to, int level, const char *kind,
                          std::initializer_list<const char *> names);
    Skipped nameItem(qsizetype from, qsizetype to, int level, const Problem &problem);

    ContentLines mLines;
    QByteArray mLine;
    Stage mStage = Stage::Scan;

    // The scan.
    qsizetype mScanPos;
    qint64 mDepth = 0;
    bool mInCalendar = false;
    int mCalendars = 0;
    std::optional<Part> mOpen;
    std::vector<Part> mParts;

    // The calendar being read: its parts are [mFirst, mEnd), mNext the one being read.
    std::size_t mFirst = 0, mEnd = 0, mNext = 0;
    Component mCalendar;
    std::map<QByteArray, Zone> mZones;
    std::map<const icaltimezone *, Zone *> mZoneOf;
    std::map<QByteArray, Problem> mRefusedZones; // by TZID, what their users are skipped for
    std::set<QByteArray> mZonesWithoutOffsets;
    std::map<QByteArray, const icaltimezone *> mZoneByName; // as found, or null
    qsizetype mZoneBytes = 0;
    qint64 mZoneYears = 0;
    qint64 mSteps = 0; // through rules' occurrences
    std::vector<Outcome> mOutcomes;
    QSet<QString> mChanged;
    // Repetitions must keep their local time from this date on.
    QDate mFrom;

    // The part being handed to libical.
    icalparser *mParser = nullptr;
    qsizetype mFeedPos = 0;
};

bool ICalendar::Reading::Reader::readOn(const QDeadlineTimer &deadline)
{
    for (;;) {
        switch (mStage) {
        case Stage::Scan:
            if (!scan(deadline))
                return false;
            startCalendar(0);
            break;
        case Stage::Zones:
        case Stage::Items: {
            if (mNext == mEnd) {
                if (mStage == Stage::Zones) {
                    zonesRead();
                    mStage = Stage::Items;
                    mNext = mFirst;
                } else {
                    calendarRead();
                    startCalendar(mEnd);
                }
                break;
            }
            const Part &part = mParts[mNext];
            if ((part.kind == ICAL_VTIMEZONE_COMPONENT) == (mStage == Stage::Zones) && !readPart(part, deadline))
                return false;
            ++mNext;
            if (deadline.hasExpired())
                return false;
            break;
        }
        case Stage::Done: return true;
        }
    }
}

bool ICalendar::Reading::Reader::scan(const QDeadlineTimer &deadline)
{
    for (int lines = 1;; ++lines) {
        const qsizetype start = mScanPos;
        if (!mLines.next(mScanPos, mLines.size(), mLine))
            break;
        scanLine(start);
        if (lines % 1024 == 0 && deadline.hasExpired())
            return false;
    }
    // An item the text ends in is not whole.
    mOpen.reset();
    return true;
}

void ICalendar::Reading::Reader::scanLine(qsizetype start)
{
    qsizetype rest = 0;
    const QByteArrayView name = propertyName(mLine, rest);
    const bool begin = named(name, "BEGIN"), end = !begin && named(name, "END");
    const auto refuse = [this](Refusal why) {
        if (mOpen->refusal == Refusal::None)
            mOpen->refusal = why;
    };
    if (mOpen) {
        if (++mOpen->lines > kMaxItemLines)
            refuse(Refusal::Lines);
        if (mScanPos - mOpen->begin > kMaxItemBytes)
            refuse(Refusal::Bytes);
    }
    // Levels counted as libical counts them: every BEGIN opens one, every END closes one.
    if (begin) {
        if (mDepth == 0) {
            mInCalendar = beginKind(mLine, rest) == ICAL_VCALENDAR_COMPONENT;
            if (mInCalendar) {
                ++mCalendars;
                result.isCalendar = true;
            }
        } else if (mDepth == 1 && mInCalendar) {
            mOpen = Part{mCalendars, beginKind(mLine, rest), start};
        }
        ++mDepth;
        if (mOpen) {
            mOpen->depth = std::max(mOpen->depth, mDepth);
            if (mDepth > kMaxDepth)
                refuse(Refusal::Depth);
        }
    } else if (end) {
        if (mDepth > 0)
            --mDepth;
        if (mOpen && mDepth == 1) {
            mOpen->end = mScanPos;
            const icalcomponent_kind kind = mOpen->kind;
            if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT || kind == ICAL_VTIMEZONE_COMPONENT
                || mOpen->changes)
                mParts.push_back(*mOpen);
            mOpen.reset();
        }
        if (mDepth == 0)
            mInCalendar = false;
    } else if (mOpen && mDepth == 2 && named(name, "RECURRENCE-ID")) {
        mOpen->changes = true;
    }
}

void ICalendar::Reading::Reader::startCalendar(std::size_t first)
{
    mFirst = mNext = mEnd = first;
    if (first == mParts.size()) {
        mStage = Stage::Done;
        mCalendar.reset();
        return;
    }
    while (mEnd < mParts.size() && mParts[mEnd].calendar == mParts[first].calendar)
        ++mEnd;
    mStage = Stage::Zones;
    mCalendar.reset(icalcomponent_new_vcalendar());
    mZoneOf.clear();
    mZones.clear();
    mRefusedZones.clear();
    mZonesWithoutOffsets.clear();
    mZoneByName.clear();
    mZoneBytes = 0;
    mOutcomes.clear();
}

bool ICalendar::Reading::Reader::readPart(const Part &part, const QDeadlineTimer &deadline)
{
    if (part.refusal != Refusal::None) {
        refused(part);
        return true;
    }
    if (!mParser) {
        mParser = icalparser_new();
        mFeedPos = part.begin;
    }
    icalcomponent *read = nullptr;
    for (int lines = 1; !read && mLines.next(mFeedPos, part.end, mLine); ++lines) {
        if (!mLine.isEmpty())
            read = icalparser_add_line(mParser, mLine.data());
        if (!read && lines % 64 == 0 && deadline.hasExpired())
            return false;
    }
    icalparser_free(std::exchange(mParser, nullptr));
    if (read) {
        if (mStage == Stage::Zones)
            addZone(Component(read), part);
        else
            addItem(Component(read));
    }
    return true;
}

// The lines of a part that name it, read by libical as a component of their own: the names come
// out as they do from the whole part. level is where the part's own properties are.
Component ICalendar::Reading::Reader::namingLines(qsizetype from, qsizetype to, int level, const char *kind,
                                                  std::initializer_list<const char *> names)
{
    icalparser *parser = icalparser_new();
    QByteArray line = QByteArray("BEGIN:") + kind;
    icalparser_add_line(parser, line.data());
    std::set<const char *> wanted(names);
    qint64 depth = 0;
    while (!wanted.empty() && mLines.next(from, to, line)) {
        qsizetype rest = 0;
        const QByteArrayView name = propertyName(line, rest);
        if (named(name, "BEGIN"))
            ++depth;
        else if (named(name, "END"))
            --depth;
        else if (depth == level)
            for (const char *n : wanted)
                if (named(name, n)) {
                    icalparser_add_line(parser, line.data());
                    wanted.erase(n);
                    break;
                }
    }
    line = QByteArray("END:") + kind;
    Component component(icalparser_add_line(parser, line.data()));
    icalparser_free(parser);
    return component;
}

ICalendar::Skipped ICalendar::Reading::Reader::nameItem(qsizetype from, qsizetype to, int level, const Problem &problem)
{
    Component item = namingLines(from, to, level, "VEVENT", {"SUMMARY", "UID"});
    // Without a title the description names it (see titleOf()); else it need not be read.
    if (item && !hasProperty(item.get(), ICAL_SUMMARY_PROPERTY))
        item = namingLines(from, to, level, "VEVENT", {"DESCRIPTION", "UID"});
    const QString title = item ? titleOf(item.get()) : QString();
    const QString uid = item ? asReadBack(fromUtf8(icalcomponent_get_uid(item.get()))) : QString();
    Skipped skipped;
    skipped.name = shortName(title, uid);
    skipped.reason = problem.reason;
    skipped.detail = problem.detail;
    skipped.title = title;
    skipped.uid = uid;
    return skipped;
}

void ICalendar::Reading::Reader::refused(const Part &part)
{
    const SkipReason reason = part.refusal == Refusal::Depth ? SkipReason::TooComplex : SkipReason::TooLarge;
    const QString detail = part.refusal == Refusal::Depth   ? QStringLiteral("nested %1 deep").arg(part.depth)
                           : part.refusal == Refusal::Lines ? QStringLiteral("%1 lines").arg(part.lines)
                                                            : megabytes(part.end - part.begin);
    if (part.kind == ICAL_VTIMEZONE_COMPONENT) {
        const Component zone = namingLines(part.begin, part.end, 1, "VTIMEZONE", {"TZID"});
        icalproperty *id = zone ? icalcomponent_get_first_property(zone.get(), ICAL_TZID_PROPERTY) : nullptr;
        const QByteArray tzid = id ? QByteArray(icalproperty_get_tzid(id)) : QByteArray();
        if (!tzid.isEmpty())
            mRefusedZones.emplace(
                tzid, Problem{reason, QStringLiteral("time zone %1: %2").arg(QString::fromUtf8(tzid), detail)});
    } else if (part.kind == ICAL_VEVENT_COMPONENT || part.kind == ICAL_VTODO_COMPONENT) {
        Skipped skipped = nameItem(part.begin, part.end, 1, {reason, detail});
        skipped.task = part.kind == ICAL_VTODO_COMPONENT;
        Outcome outcome;
        outcome.named = outcome.skipped = skipped;
        mOutcomes.push_back(outcome);
    }
}

void ICalendar::Reading::Reader::addZone(Component zone, const Part &part)
{
    icalproperty *id = icalcomponent_get_first_property(zone.get(), ICAL_TZID_PROPERTY);
    const QByteArray tzid = id ? QByteArray(icalproperty_get_tzid(id)) : QByteArray();
    // The first zone of a name is the one the calendar's items get.
    if (icalcomponent_isa(zone.get()) != ICAL_VTIMEZONE_COMPONENT || tzid.isEmpty() || mZones.count(tzid)
        || mRefusedZones.count(tzid) || mZonesWithoutOffsets.count(tzid))
        return;
    const auto refuse = [&](SkipReason reason, const QString &why) {
        mRefusedZones.emplace(tzid,
                              Problem{reason, QStringLiteral("time zone %1: %2").arg(QString::fromUtf8(tzid), why)});
    };
    // Not handed to libical, which would take it for UTC: the system's zone of the name stands in.
    if (!hasOffsets(zone.get())) {
        mZonesWithoutOffsets.insert(tzid);
        return;
    }
    Zone rules;
    QString problem;
    if (!zoneRules(zone.get(), rules.rules, problem))
        return refuse(SkipReason::TooComplex, problem);
    if (mZoneBytes + (part.end - part.begin) > kMaxZoneBytes)
        return refuse(SkipReason::TooLarge, QStringLiteral("more than %1 of time zones").arg(megabytes(kMaxZoneBytes)));
    mZoneBytes += part.end - part.begin;
    mZones.emplace(tzid, std::move(rules));
    icalcomponent_add_component(mCalendar.get(), zone.release());
}

void ICalendar::Reading::Reader::zonesRead()
{
    // libical sorts the calendar's zones at the first look-up; they stay where they are after.
    for (auto &[tzid, zone] : mZones)
        if (const icaltimezone *found = icalcomponent_get_timezone(mCalendar.get(), tzid.constData())) {
            mZoneOf.emplace(found, &zone);
            mZoneByName.emplace(tzid, found);
        }
}

void ICalendar::Reading::Reader::addItem(Component item)
{
    icalcomponent *c = item.get();
    if (hasProperty(c, ICAL_RECURRENCEID_PROPERTY))
        mChanged.insert(fromUtf8(icalcomponent_get_uid(c)));
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
        return;
    mOutcomes.push_back(readItem(c));
}

void ICalendar::Reading::Reader::calendarRead()
{
    QSet<QString> series;
    std::map<QString, std::vector<const Change *>> changesOf;
    for (const Outcome &outcome : mOutcomes) {
        if (!outcome.changes)
            series.insert(outcome.named.uid);
        else if (outcome.change)
            changesOf[outcome.named.uid].push_back(&*outcome.change);
    }
    for (Outcome &outcome : mOutcomes) {
        // A changed occurrence is named with its series, where the calendar has that.
        if (outcome.changes && series.contains(outcome.named.uid))
            continue;
        const auto skip = [&](SkipReason reason, const QString &detail) {
            Skipped skipped = outcome.named;
            skipped.reason = reason;
            skipped.detail = detail;
            result.skipped.push_back(skipped);
        };
        if (outcome.late && mChanged.contains(outcome.named.uid) && outcome.entry
            && (!outcome.placement || !applyChanges(*outcome.entry, *outcome.placement, changesOf[outcome.named.uid])))
            skip(SkipReason::ChangedOccurrences, QString());
        else if (outcome.entry && result.entries.size() == kMaxEntries)
            skip(SkipReason::TooLarge, QStringLiteral("more than %1 reminders").arg(kMaxEntries));
        else if (outcome.entry)
            result.entries.push_back(std::move(*outcome.entry));
        else
            result.skipped.push_back(std::move(outcome.skipped));
    }
    mOutcomes.clear();
}

// What libical will work out for a zone, as libical decides it: once, up to a few years past the
// latest year converted (and this year, on the machine's clock), and anew for a later year. False
// once the reading has spent its allowance; the zone is then left as it was.
bool ICalendar::Reading::Reader::chargeZone(const icaltimezone *zone, int lastYear)
{
    const auto found = mZoneOf.find(zone);
    if (found == mZoneOf.end())
        return true; // UTC or a zone of the system's
    Zone &rules = *found->second;
    if (lastYear <= rules.workedOutTo)
        return true;
    const int to = std::min(kZoneMaxYear, std::max(lastYear, QDate::currentDate().year()) + kZoneExtraYears);
    qint64 years = 0;
    for (const auto &[from, until] : rules.rules)
        years += std::max(1, std::min(until, to) - from + 1);
    if (mZoneYears + years > kZoneRuleYearsBudget)
        return false;
    mZoneYears += years;
    rules.workedOutTo = to;
    return true;
}

ICalendar::Reading::Reader::Outcome ICalendar::Reading::Reader::readItem(icalcomponent *item)
{
    const bool task = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
    // As the identity reads back once written: libical writes text without some characters.
    QString uid = asReadBack(fromUtf8(icalcomponent_get_uid(item)));
    const QString title = titleOf(item);
    Outcome out;
    out.named.name = shortName(title, uid);
    out.named.title = title;
    out.named.uid = uid;
    out.named.task = task;
    const auto skip = [&out](const Problem &problem) {
        out.skipped = out.named;
        out.skipped.reason = problem.reason;
        out.skipped.detail = problem.detail;
        return out;
    };
    if (uid.isEmpty()) {
        // Without an identity of its own, the item's text is one: the same file imports once.
        char *text = icalcomponent_as_ical_string_r(item);
        uid = QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1).toHex());
        icalmemory_free_buffer(text);
        out.named.uid = uid;
    }
    if (hasProperty(item, ICAL_RECURRENCEID_PROPERTY)) {
        out.changes = true;
        Change change;
        change.cancelled = icalcomponent_get_status(item) == ICAL_STATUS_CANCELLED;
        change.title = title;
        Timing timing;
        QByteArray zone;
        if (const QString error = unreadable(item); !error.isEmpty())
            change.problem = Problem{SkipReason::Unreadable, error};
        else if (const auto problem = timeOf(icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY),
                                             change.occurrence, zone))
            change.problem = problem;
        else if (icaltime_is_null_time(change.occurrence) || !dateOf(change.occurrence).isValid())
            change.problem = Problem{SkipReason::NoStart, QString()};
        // One that changes all the occurrences from there on is a series of its own.
        else if (icalproperty_get_first_parameter(icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY),
                                                  ICAL_RANGE_PARAMETER))
            change.problem = Problem{SkipReason::ChangedOccurrences, QString()};
        else if (const auto problem = timingOf(item, task, timing); problem && !change.cancelled)
            change.problem = problem;
        change.start = timing.start;
        out.change = change;
        return skip({SkipReason::ChangedOccurrences, QString()});
    }
    const icalproperty_status status = icalcomponent_get_status(item);
    if (status == ICAL_STATUS_CANCELLED)
        return skip({SkipReason::Cancelled, QString()});
    if (task && (status == ICAL_STATUS_COMPLETED || hasProperty(item, ICAL_COMPLETED_PROPERTY)))
        return skip({SkipReason::Completed, QString()});
    if (const QString error = unreadable(item); !error.isEmpty())
        return skip({SkipReason::Unreadable, error});

    Timing timing;
    if (const std::optional<Problem> problem = timingOf(item, task, timing))
        return skip(*problem);
    const icaltimetype &start = timing.start;
    // From here on, a changed occurrence anywhere in the calendar comes first.
    out.late = true;
    icalproperty *rule = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY);
    // Dates taken out of a repetition are held; a rule of dates taken out is not.
    if (hasProperty(item, ICAL_EXRULE_PROPERTY) || (!rule && hasProperty(item, ICAL_EXDATE_PROPERTY)))
        return skip({SkipReason::SkipsDates, QString()});
    if (hasProperty(item, ICAL_RDATE_PROPERTY))
        return skip({SkipReason::ExtraDates, QString()});

    const QDate startDate = dateOf(start);
    Mapped mapped;
    // A rule beyond the five repetitions.
    std::optional<Rule> rich;
    if (rule && icalcomponent_get_next_property(item, ICAL_RRULE_PROPERTY))
        return skip({SkipReason::Repetition, QStringLiteral("by several rules")});
    if (rule) {
        const icalrecurrencetype r = icalproperty_get_rrule(rule);
        Problem why;
        if (const std::optional<Mapped> m = mapRule(r, startDate, why)) {
            mapped = *m;
        } else {
            QString whyNot;
            rich = Rule::fromText(ruleText(r, start), startDate, &whyNot);
            if (!rich)
                return skip({SkipReason::Repetition, whyNot});
        }
    } else {
        // A code written by this program that no RRULE expresses (weekly on no day, or a
        // code another program stored).
        bool ok = false;
        const Repetition code = Repetition(xProperty(item, kRepetitionProperty).toInt(&ok));
        if (ok && code != Repetition::EveryDay && code != Repetition::EveryMonth && code != Repetition::EveryYear)
            mapped.repetition = code;
    }

    // A repetition is looked at for years from now; the zone's clock changes are worked out so far.
    const bool zoned = start.zone && start.zone != icaltimezone_get_utc_timezone();
    const QDate lastDate = zoned ? QDate(kLastZoneYear, 12, 31) : QDate(9999, 12, 31);
    if (rule && !chargeZone(start.zone, std::min(kLastZoneYear, std::max(start.year, mFrom.year()) + kYearsChecked)))
        return skip(tooManyChanges(start.zone));
    QDateTime absolute;
    QList<int> warnings;
    const Shift shift = alarmShift(item, timing, rule != nullptr, absolute, warnings);

    // The reminder rings on its first date and time, and on the dates its repetition gives from
    // there; every occurrence from now on must ring just then on this computer's clock.
    QDate first;
    QTime time;
    qint64 days = 0;
    const bool byMonth = mapped.repetition == Repetition::EveryMonth || mapped.repetition == Repetition::EveryYear;
    std::optional<Problem> problem;
    const auto take = [&](const QDate &date, const QDateTime &moment) {
        time = moment.time();
        days = date.daysTo(moment.date());
        first = startDate.addDays(days);
    };
    // On the local wall clock already, a repetition keeps its time; only a monthly or yearly one
    // whose alarm falls on another day need not keep its dates.
    const bool onLocalClock = start.is_date || !start.zone;
    const QString setIn = !start.zone             ? QString()
                          : timing.zone.isEmpty() ? QStringLiteral("set in UTC")
                                                  : QStringLiteral("set in %1").arg(QString::fromUtf8(timing.zone));
    std::optional<Rule> local;
    if (rich) {
        // The first occurrence from now sets the time of day; the k-th occurrence of the rule
        // from the reminder's date must then ring just when the event's k-th does.
        icaltimetype wall = start;
        wall.zone = nullptr;
        const QDate last = std::min(lastDate, mFrom.addYears(kYearsChecked));
        if (mSteps > kStepsBudget)
            return skip({SkipReason::TooComplex, QStringLiteral("too many occurrences to work out")});
        // A rule without a count starts where asked; one with a count is stepped through from its
        // start, as libical counts.
        const auto stepper = [&](const Rule &r, const QDate &date, const icaltimetype &dtstart, const QDate &on) {
            icalrecur_iterator *it = icalrecur_iterator_new(iterable(r, date, dtstart.is_date), dtstart);
            if (it && r.count == 0 && on > date) {
                icaltimetype at = floating(on, QTime(0, 0));
                at.is_date = dtstart.is_date;
                icalrecur_iterator_set_start(it, at);
            }
            return it;
        };
        icalrecur_iterator *events = stepper(*rich, startDate, wall, mFrom);
        for (int step = 0; events && step < kMaxSteps; ++step, ++mSteps) {
            const icaltimetype e = icalrecur_iterator_next(events);
            if (icaltime_is_null_time(e) || dateOf(e) > last)
                break;
            if (dateOf(e) >= mFrom) {
                const QDateTime moment = momentOf(start, dateOf(e), shift);
                if (moment.isValid())
                    take(dateOf(e), moment);
                break;
            }
        }
        if (events)
            icalrecur_iterator_free(events);
        if (!first.isValid()) {
            const QDateTime moment = momentOf(start, startDate, shift);
            if (moment.isValid())
                take(startDate, moment);
        }
        local = *rich;
        if (local->frequency == Rule::Frequency::Weekly)
            local->weekdays = rotated(local->weekdays, days);
        if (local->until.isValid())
            local->until = local->until.addDays(days);
        if (first.isValid() && time.isValid() && (!onLocalClock || days != 0)) {
            events = stepper(*rich, startDate, wall, mFrom);
            icalrecur_iterator *ours = stepper(*local, first, floating(first, time), mFrom.addDays(days));
            int compared = 0;
            for (int step = 0; events && ours && step < kMaxSteps && compared < kOccurrencesChecked;
                 ++step, mSteps += 2) {
                const icaltimetype e = icalrecur_iterator_next(events), l = icalrecur_iterator_next(ours);
                const bool eventDone = icaltime_is_null_time(e) || dateOf(e) > last;
                if (eventDone && icaltime_is_null_time(l))
                    break;
                if (!eventDone && dateOf(e) < mFrom)
                    continue;
                ++compared;
                const QDateTime moment = eventDone ? QDateTime() : momentOf(start, dateOf(e), shift);
                const QDateTime expected = icaltime_is_null_time(l) ? QDateTime() : QDateTime(dateOf(l), time, Qt::UTC);
                if (eventDone && expected.isValid() && expected.date() > last)
                    break;
                if ((moment.isValid() && moment == expected)
                    || (!eventDone && !onLocalClock && skipped(start, dateOf(e), shift)))
                    continue;
                problem = moment.isValid() && moment.time() != time ? Problem{SkipReason::LocalTimeChanges, setIn}
                          : days != 0 ? Problem{SkipReason::AlarmOnAnotherDay, daysText(days)}
                                      : Problem{SkipReason::LocalTimeChanges, setIn};
                break;
            }
            if (events)
                icalrecur_iterator_free(events);
            if (ours)
                icalrecur_iterator_free(ours);
        }
        if (problem)
            return skip(*problem);
    } else if (rule && onLocalClock && (!byMonth || momentOf(start, startDate, shift).date() == startDate)) {
        const QDateTime moment = momentOf(start, startDate, shift);
        if (moment.isValid())
            take(startDate, moment);
    } else if (rule) {
        bool any = false;
        forEachOccurrence(mapped.repetition, mapped.days, startDate, mFrom, lastDate, [&](qint64 k, const QDate &date) {
            const QDateTime moment = momentOf(start, date, shift);
            if (!moment.isValid()) {
                problem = Problem{SkipReason::NoStart, QString()};
                return false;
            }
            if (!std::exchange(any, true))
                take(date, moment);
            const QDate expected = !byMonth                                      ? date.addDays(days)
                                   : mapped.repetition == Repetition::EveryMonth ? first.addMonths(int(k))
                                                                                 : first.addYears(int(k));
            if ((moment.time() != time || (!byMonth && moment.date() != expected)) && zoned
                && skipped(start, date, shift))
                return true;
            if (moment.time() != time || (!byMonth && moment.date() != expected))
                problem = Problem{SkipReason::LocalTimeChanges, setIn};
            else if (moment.date() != expected)
                problem = Problem{SkipReason::AlarmOnAnotherDay, daysText(days)};
            return !problem;
        });
        if (problem)
            return skip(*problem);
        if (!any) {
            const QDateTime moment = momentOf(start, startDate, shift);
            if (moment.isValid())
                take(startDate, moment);
        }
    } else {
        const QDateTime moment = absolute.isValid() ? absolute : momentOf(start, startDate, shift);
        if (moment.isValid()) {
            first = moment.date();
            time = moment.time();
        }
    }
    if (!first.isValid() || !time.isValid())
        return skip({SkipReason::NoStart, QString()});

    Reminder reminder;
    reminder.repetition = mapped.repetition;
    reminder.date = first;
    reminder.time = time;
    reminder.message = title;
    const QString exact =
        QString::fromUtf8(QByteArray::fromPercentEncoding(xProperty(item, kMessageProperty).toUtf8()));
    if (!exact.isEmpty() && asReadBack(exact) == title)
        reminder.message = exact;
    const QString storedDays =
        QString::fromUtf8(QByteArray::fromPercentEncoding(xProperty(item, kWeekdaysProperty).toUtf8()));
    if (local) {
        // The row says the closest of the five; weekdays as this program wrote them, where the same.
        reminder.weekdays = storedDays;
        Recurrence::setRule(reminder, local);
        if (reminder.repetition == Repetition::Weekly
            && Weekdays::Mask(storedDays) == Weekdays::Mask(reminder.weekdays))
            reminder.weekdays = storedDays;
    } else if (mapped.repetition == Repetition::Weekly && rule) {
        const unsigned weekdays = rotated(mapped.days, days);
        reminder.weekdays =
            Weekdays::Mask(storedDays) == weekdays ? storedDays : Weekdays::Text(Weekdays::Ticked(weekdays));
    } else {
        reminder.weekdays = storedDays;
    }
    if (rule) {
        // The occurrences taken out, by the local date each would have rung on.
        for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(item, ICAL_EXDATE_PROPERTY)) {
            icaltimetype taken;
            QByteArray zone;
            if (const std::optional<Problem> problem = timeOf(p, taken, zone))
                return skip(*problem);
            if (const std::optional<QDate> date = occurrenceOn(start, taken)) {
                const QDateTime moment = momentOf(start, *date, shift);
                // One past what can be written again is past every occurrence that matters.
                if (moment.isValid() && moment.date().year() <= kLastWrittenYear
                    && !reminder.details.skipped.contains(moment.date()))
                    reminder.details.skipped.append(moment.date());
            }
        }
        std::sort(reminder.details.skipped.begin(), reminder.details.skipped.end());
        out.placement = Placement{start, shift};
    }
    reminder.details.warnings = warnings;
    reminder.details.sound =
        QString::fromUtf8(QByteArray::fromPercentEncoding(xProperty(item, kSoundProperty).toUtf8()));
    reminder.details.swellSeconds = std::max(0, xProperty(item, kSwellProperty).toInt());
    out.entry = Entry{reminder, uid};
    return out;
}

// Where an item rings from: its start (a task's due time where it has no start), on the clock of
// its zone; a task rings at its due time, an alarm may count from the end.
std::optional<Problem> ICalendar::Reading::Reader::timingOf(icalcomponent *item, bool task, Timing &timing)
{
    icalproperty *dtstart = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
    icalproperty *end = icalcomponent_get_first_property(item, task ? ICAL_DUE_PROPERTY : ICAL_DTEND_PROPERTY);
    icalproperty *start = dtstart ? dtstart : task ? end : nullptr;
    if (!start)
        return Problem{SkipReason::NoStart, QString()};
    const auto read = [this](icalproperty *property, icaltimetype &time, QByteArray &zone) -> std::optional<Problem> {
        if (const std::optional<Problem> problem = timeOf(property, time, zone))
            return problem;
        if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time) || !dateOf(time).isValid())
            return Problem{SkipReason::NoStart, QString()};
        if (!zoneKnownIn(time))
            return Problem{SkipReason::UnknownZone,
                           QStringLiteral("%1 in %2").arg(QString::fromUtf8(zone)).arg(time.year)};
        if (!chargeZone(time.zone, time.year + 1))
            return tooManyChanges(time.zone);
        return std::nullopt;
    };
    if (const std::optional<Problem> problem = read(start, timing.start, timing.zone))
        return problem;
    if (end && end != start) {
        icaltimetype time;
        QByteArray zone;
        const std::optional<Problem> problem = read(end, time, zone);
        // A task rings at its due time; an event's end only counts for an alarm before it.
        if (problem && task)
            return problem;
        if (!problem) {
            timing.toEnd = between(timing.start, time);
            if (task)
                timing.base = timing.toEnd;
            return std::nullopt;
        }
    }
    if (icalproperty *duration = icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY))
        timing.toEnd = shiftOf(icalproperty_get_duration(duration));
    else if (timing.start.is_date && !task)
        timing.toEnd = {1, 0};
    return std::nullopt;
}

// A DATE or DATE-TIME value, in the zone its TZID names.
std::optional<Problem> ICalendar::Reading::Reader::timeOf(icalproperty *property, icaltimetype &time, QByteArray &zone)
{
    icalvalue *value = icalproperty_get_value(property);
    const icalvalue_kind kind = value ? icalvalue_isa(value) : ICAL_NO_VALUE;
    time = kind == ICAL_DATE_VALUE       ? icalvalue_get_date(value)
           : kind == ICAL_DATETIME_VALUE ? icalvalue_get_datetime(value)
                                         : icaltime_null_time();
    icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    // An all-day date is the same day in every zone, though Nextcloud and Mozilla give it one.
    if (time.is_date)
        time.zone = nullptr;
    if (time.is_date || !tzid || time.zone)
        return std::nullopt;
    // Exchange may write the name with blanks around it.
    zone = QByteArray(icalparameter_get_tzid(tzid)).trimmed();
    Problem problem;
    time.zone = zoneNamed(zone, problem);
    if (!time.zone)
        return problem;
    return std::nullopt;
}

// The calendar's zone of a name; else, or where the calendar gives it without offsets, the
// system's (an IANA name, a Windows one, or one behind a program's prefix). A zone the calendar
// gives that was refused is never looked up among the system's, which may have its name.
const icaltimezone *ICalendar::Reading::Reader::zoneNamed(const QByteArray &tzid, Problem &problem)
{
    if (const auto refused = mRefusedZones.find(tzid); refused != mRefusedZones.end()) {
        problem = refused->second;
        return nullptr;
    }
    auto found = mZoneByName.find(tzid);
    if (found == mZoneByName.end())
        found = mZoneByName.emplace(tzid, systemZone(tzid)).first;
    if (!found->second)
        problem = {SkipReason::UnknownZone,
                   mZonesWithoutOffsets.count(tzid)
                       ? QStringLiteral("%1, which the file gives without its UTC offsets").arg(QString::fromUtf8(tzid))
                       : QString::fromUtf8(tzid)};
    return found->second;
}

// The alarm that sets the reminder's moment, as a shift from the start: the earliest one that
// shows (DISPLAY), else the earliest that sounds (AUDIO); an e-mail or a procedure run by a
// server is not the alarm the user sees. An alarm counts at or before its start or end, within a
// year; one at a moment of its own only where the item rings once (absolute says when). Without
// one, the item's base: a task's due time.
Shift ICalendar::Reading::Reader::alarmShift(icalcomponent *item, const Timing &timing, bool repeats,
                                             QDateTime &absolute, QList<int> &warnings)
{
    struct Choice
    {
        int rank = 0;
        QDateTime moment;
        Shift shift;
        bool absolute = false;
    };
    std::optional<Choice> best;
    std::vector<Shift> relative;
    const icaltimetype &start = timing.start;
    const QDate date = dateOf(start);
    const QDateTime base = momentOf(start, date, timing.base);
    for (icalcomponent *alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
        icalproperty *action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        const icalproperty_action kind = action ? icalproperty_get_action(action) : ICAL_ACTION_NONE;
        if (!trigger || (kind != ICAL_ACTION_DISPLAY && kind != ICAL_ACTION_AUDIO))
            continue;
        Choice choice;
        choice.rank = kind == ICAL_ACTION_DISPLAY ? 0 : 1;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time)) {
            if (repeats || !zoneKnownIn(t.time) || !base.isValid())
                continue;
            const icaltimezone *zone = t.time.zone ? t.time.zone : icaltimezone_get_utc_timezone();
            choice.moment = localWall(qint64(icaltime_as_timet_with_zone(t.time, zone)));
            choice.absolute = true;
            if (choice.moment > base || choice.moment <= base.addDays(-366))
                continue;
        } else {
            const Shift before = shiftOf(t.duration);
            if (before.roughly() > 0 || before.roughly() <= -366 * 86400)
                continue;
            icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
            choice.shift = (fromEnd ? timing.toEnd : Shift()) + before;
            choice.moment = momentOf(start, date, choice.shift);
            if (!choice.moment.isValid())
                continue;
            relative.push_back(choice.shift);
        }
        if (!best || choice.rank < best->rank || (choice.rank == best->rank && choice.moment < best->moment))
            best = choice;
    }
    // An alarm at the base moment (as this program writes one) sets the time, and those before
    // it are warnings ahead.
    const qint64 atBase = timing.base.roughly();
    if (std::any_of(relative.begin(), relative.end(), [&](const Shift &s) { return s.roughly() == atBase; })) {
        for (const Shift &s : relative) {
            const int lead = int(atBase - s.roughly());
            if (lead > 0 && !warnings.contains(lead))
                warnings.append(lead);
        }
        std::sort(warnings.begin(), warnings.end());
        return timing.base;
    }
    if (!best)
        return timing.base;
    if (best->absolute)
        absolute = best->moment;
    return best->shift;
}

// A series' changed occurrences held by the reminder: a cancelled one as a date skipped, one
// moved as a moved date. False when one changes what a reminder cannot hold (its title).
bool ICalendar::Reading::Reader::applyChanges(Entry &entry, const Placement &placement,
                                              const std::vector<const Change *> &changes)
{
    ReminderDetails &details = entry.reminder.details;
    for (const Change *change : changes) {
        if (change->problem)
            return false;
        const std::optional<QDate> on = occurrenceOn(placement.start, change->occurrence);
        if (!on)
            continue; // names no occurrence
        const QDateTime was = momentOf(placement.start, *on, placement.shift);
        if (!was.isValid())
            return false;
        if (change->cancelled) {
            if (was.date().year() <= kLastWrittenYear && !details.skipped.contains(was.date()))
                details.skipped.append(was.date());
            continue;
        }
        if (change->title != entry.reminder.message && asReadBack(entry.reminder.message) != change->title)
            return false;
        const QDateTime moved = momentOf(change->start, dateOf(change->start), placement.shift);
        if (!moved.isValid() || std::max(was.date().year(), moved.date().year()) > kLastWrittenYear)
            return false;
        if (moved != was)
            details.moved.append({was.date(), moved.date(), moved.time()});
    }
    std::sort(details.skipped.begin(), details.skipped.end());
    std::sort(details.moved.begin(), details.moved.end(),
              [](const ReminderDetails::Moved &a, const ReminderDetails::Moved &b) { return a.from < b.from; });
    return true;
}

ICalendar::Reading::Reading(const QByteArray &text, qsizetype maxBytes, const QDateTime &now)
    : mReader(std::make_unique<Reader>(text, maxBytes, now))
{
}

ICalendar::Reading::~Reading() = default;

bool ICalendar::Reading::readOn(const QDeadlineTimer &deadline)
{
    return mReader->readOn(deadline);
}

ICalendar::Read &ICalendar::Reading::result()
{
    return mReader->result;
}

ICalendar::Read ICalendar::read(const QByteArray &text, qsizetype maxBytes, const QDateTime &now)
{
    Reading reading(text, maxBytes, now);
    reading.readOn(QDeadlineTimer(QDeadlineTimer::Forever));
    return std::move(reading.result());
}
