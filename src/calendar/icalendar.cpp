#include "calendar/icalendar.h"

#include <QCryptographicHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

namespace {

// What only this program reads back: the weekday text as stored (it need not match the weekly
// days, and other programs write it in other ways), and a repetition code no RRULE expresses.
constexpr const char *kWeekdaysProperty = "X-VANTREL-WEEKDAYS";
constexpr const char *kRepetitionProperty = "X-VANTREL-REPETITION";
// The message when libical would not read it back as it is.
constexpr const char *kMessageProperty = "X-VANTREL-MESSAGE";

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

// A repeating alarm set in another zone is looked at on every day of a year: zones change their
// clocks on different days, or not at all.
constexpr int kDaysInAYear = 366;

// libical keeps a zone's clock changes up to this year only: past it every conversion works
// the zone out anew, seconds each, and a year of them would freeze the program.
constexpr int kLastZoneYear = 2581;

bool zoneKnownIn(const icaltimetype &t)
{
    return !t.zone || t.zone == icaltimezone_get_utc_timezone() || t.year <= kLastZoneYear;
}

struct ComponentDeleter
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// The given entries of a BY list; libical ends a list that is not full with ARRAY_MAX.
template <std::size_t N>
QList<int> byList(const short (&values)[N])
{
    QList<int> list;
    for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        list.append(values[i]);
    return list;
}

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

// The reminder repetition that rings on exactly the dates the rule names from the start date,
// or what in the rule is in the way.
std::optional<Mapped> mapRule(const icalrecurrencetype &rule, const QDate &start, QString &why)
{
    const auto fail = [&](const QString &what) {
        why = what;
        return std::nullopt;
    };
    if (rule.rscale && *rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0)
        return fail(QStringLiteral("RSCALE=%1").arg(QString::fromUtf8(rule.rscale)));
    if (rule.interval > 1)
        return fail(QStringLiteral("INTERVAL=%1").arg(rule.interval));
    if (rule.count > 0)
        return fail(QStringLiteral("COUNT=%1").arg(rule.count));
    if (!icaltime_is_null_time(rule.until))
        return fail(QStringLiteral("UNTIL"));
    if (!byList(rule.by_second).isEmpty() || !byList(rule.by_minute).isEmpty() || !byList(rule.by_hour).isEmpty())
        return fail(QStringLiteral("BYHOUR/BYMINUTE/BYSECOND"));
    if (!byList(rule.by_year_day).isEmpty())
        return fail(QStringLiteral("BYYEARDAY"));
    if (!byList(rule.by_week_no).isEmpty())
        return fail(QStringLiteral("BYWEEKNO"));
    const QList<int> days = byList(rule.by_day), monthDays = byList(rule.by_month_day), months = byList(rule.by_month),
                     setPos = byList(rule.by_set_pos);
    unsigned dayMask = 0;
    for (const int day : days) {
        if (icalrecurrencetype_day_position(short(day)) != 0
            || icalrecurrencetype_day_day_of_week(short(day)) == ICAL_NO_WEEKDAY)
            return fail(QStringLiteral("BYDAY with a position"));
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
            return fail(QStringLiteral("BYSETPOS"));
    }

    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (!monthDays.isEmpty() || !months.isEmpty())
            return fail(QStringLiteral("BYMONTH/BYMONTHDAY"));
        if (days.isEmpty())
            return Mapped{Repetition::EveryDay, 0};
        return Mapped{Repetition::Weekly, dayMask};
    case ICAL_WEEKLY_RECURRENCE:
        if (!monthDays.isEmpty() || !months.isEmpty())
            return fail(QStringLiteral("BYMONTH/BYMONTHDAY"));
        return Mapped{Repetition::Weekly, days.isEmpty() ? 1u << (start.dayOfWeek() - 1) : dayMask};
    case ICAL_MONTHLY_RECURRENCE:
        if (!days.isEmpty() || !months.isEmpty())
            return fail(QStringLiteral("BYDAY/BYMONTH"));
        // A plain monthly rule on the 29th to 31st leaves out the months without that day.
        if ((monthDays.isEmpty() || monthDays == QList<int>{start.day()}) && start.day() <= 28)
            return Mapped{Repetition::EveryMonth, 0};
        if (monthDays == QList<int>{-1} && start.day() == 31)
            return Mapped{Repetition::EveryMonth, 0};
        if (!setPos.isEmpty())
            return Mapped{Repetition::EveryMonth, 0};
        return fail(monthDays.isEmpty() ? QStringLiteral("monthly on day %1").arg(start.day())
                                        : QStringLiteral("BYMONTHDAY"));
    case ICAL_YEARLY_RECURRENCE:
        if (!days.isEmpty())
            return fail(QStringLiteral("BYDAY"));
        if (!setPos.isEmpty())
            return Mapped{Repetition::EveryYear, 0};
        if ((!months.isEmpty() && months != QList<int>{start.month()})
            || (!monthDays.isEmpty() && monthDays != QList<int>{start.day()}))
            return fail(QStringLiteral("BYMONTH/BYMONTHDAY"));
        // A plain yearly rule on 29 February rings in leap years only.
        if (start.month() == 2 && start.day() == 29)
            return fail(QStringLiteral("yearly on 29 February"));
        return Mapped{Repetition::EveryYear, 0};
    default: return fail(QStringLiteral("FREQ=%1").arg(QString::fromUtf8(icalrecur_freq_to_string(rule.freq))));
    }
}

// The earliest alarm at or before the start, in seconds from it (0 or less); 0 without one.
// Absolute triggers count from the start's instant.
int alarmOffset(icalcomponent *item, const icaltimetype &start)
{
    std::optional<int> earliest;
    for (icalcomponent *alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        if (icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            related && icalparameter_get_related(related) == ICAL_RELATED_END)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        qint64 offset = 0;
        if (!icaltime_is_null_time(t.time) && !zoneKnownIn(t.time))
            continue;
        if (!icaltime_is_null_time(t.time)) {
            const icaltimezone *utc = icaltimezone_get_utc_timezone();
            const icaltimezone *zone = start.zone ? start.zone : utc;
            offset = qint64(icaltime_as_timet_with_zone(t.time, t.time.zone ? t.time.zone : utc))
                     - qint64(icaltime_as_timet_with_zone(start, zone));
        } else {
            offset = icaldurationtype_as_int(t.duration);
        }
        // Alarms after the start, or absurdly early ones, are not the reminder's moment.
        if (offset <= 0 && offset > -366 * 86400 && (!earliest || offset < *earliest))
            earliest = int(offset);
    }
    return earliest.value_or(0);
}

// The local date and time of a start moved by an offset. Floating and all-day values are the
// local wall clock already; a value in a zone (or UTC) is one instant, shown on the local clock.
QDateTime localAlarm(const icaltimetype &t, int offset)
{
    const QTime time = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second);
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid() || !time.isValid())
        return {};
    if (t.is_date || !t.zone) {
        // Wall-clock arithmetic: the alarm a quarter hour before 09:00 is at 08:45, DST or not.
        const QDateTime wall = QDateTime(date, time, Qt::UTC).addSecs(offset);
        return QDateTime(wall.date(), wall.time(), Qt::UTC);
    }
    const qint64 instant = qint64(icaltime_as_timet_with_zone(t, t.zone)) + offset;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// True when the alarm of a repetition in the start's zone shows the same local time, the same
// number of days from its own date, all year round.
bool keepsLocalTime(const icaltimetype &start, int offset, const QDateTime &alarm, qint64 dayShift)
{
    for (int day = 1; day <= kDaysInAYear; ++day) {
        const icaltimetype later = icaltime_add(start, icaldurationtype_from_int(day * 86400));
        const QDateTime local = localAlarm(later, offset);
        if (local.time() != alarm.time()
            || local.date().toJulianDay() - QDate(later.year, later.month, later.day).toJulianDay() != dayShift)
            return false;
    }
    return true;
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

void addRule(icalcomponent *event, const Reminder &r)
{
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

icalcomponent *alarm(icalproperty_action action, const QString &description)
{
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(0);
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(action));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    if (!description.isNull())
        icalcomponent_add_property(alarm, icalproperty_new_description(description.toUtf8().constData()));
    return alarm;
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
        if (asReadBack(r.message) != r.message)
            addX(event, kMessageProperty, r.message);
        if (!r.weekdays.isEmpty())
            addX(event, kWeekdaysProperty, r.weekdays);
        icalcomponent_add_component(event, alarm(ICAL_ACTION_AUDIO, QString()));
        // A display alarm must say something.
        icalcomponent_add_component(
            event,
            alarm(ICAL_ACTION_DISPLAY, asReadBack(r.message).isEmpty() ? QStringLiteral("Reminder") : r.message));
        icalcomponent_add_component(calendar.get(), event);
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    written.text = QByteArray(text);
    icalmemory_free_buffer(text);
    return written;
}

// Reads a text in three passes, each a slice at a time: a scan of the text alone for where each
// calendar's items are and which of them cost too much; then, for each calendar, its time zones
// through libical, then its items one at a time, each freed once read. libical never sees an item
// too large or nested too deep, nor a zone whose rules would take long to work out.
class ICalendar::Reading::Reader
{
public:
    Reader(const QByteArray &text, qsizetype maxBytes) : mLines(text), mScanPos(mLines.start())
    {
        icalerror_set_errors_are_fatal(0);
        if (text.size() <= maxBytes)
            return;
        const qsizetype head = std::min(mLines.size(), kNameSearchBytes);
        result.isCalendar = containsCalendar(text.first(head));
        if (result.isCalendar)
            result.skipped.push_back({nameOf(mLines.start(), head, 2), SkipReason::TooLarge, megabytes(text.size())});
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
    // An item read, held until its calendar is read whole: a changed occurrence later in the
    // calendar makes the series one no reminder can keep.
    struct Outcome
    {
        QString name;
        QString uid;
        bool late = false; // decided where the series' changed occurrences are looked at first
        std::optional<Entry> entry;
        Skipped skipped;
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
    bool chargeZone(const icaltimetype &start);
    void calendarRead();
    Component namingLines(qsizetype from, qsizetype to, int level, const char *kind,
                          std::initializer_list<const char *> names);
    QString nameOf(qsizetype from, qsizetype to, int level);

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
    std::map<QByteArray, Skipped> mRefusedZones; // by TZID, what their users are skipped for
    qsizetype mZoneBytes = 0;
    qint64 mZoneYears = 0;
    std::vector<Outcome> mOutcomes;
    QSet<QString> mChanged;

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

QString ICalendar::Reading::Reader::nameOf(qsizetype from, qsizetype to, int level)
{
    Component item = namingLines(from, to, level, "VEVENT", {"SUMMARY", "UID"});
    // Without a title the description names it (see titleOf()); else it need not be read.
    if (item && !hasProperty(item.get(), ICAL_SUMMARY_PROPERTY))
        item = namingLines(from, to, level, "VEVENT", {"DESCRIPTION", "UID"});
    if (!item)
        return shortName(QString(), QString());
    return shortName(titleOf(item.get()), asReadBack(fromUtf8(icalcomponent_get_uid(item.get()))));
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
                tzid,
                Skipped{QString(), reason, QStringLiteral("time zone %1: %2").arg(QString::fromUtf8(tzid), detail)});
    } else if (part.kind == ICAL_VEVENT_COMPONENT || part.kind == ICAL_VTODO_COMPONENT) {
        const QString name = nameOf(part.begin, part.end, 1);
        mOutcomes.push_back({name, QString(), false, std::nullopt, {name, reason, detail}});
    }
}

void ICalendar::Reading::Reader::addZone(Component zone, const Part &part)
{
    icalproperty *id = icalcomponent_get_first_property(zone.get(), ICAL_TZID_PROPERTY);
    const QByteArray tzid = id ? QByteArray(icalproperty_get_tzid(id)) : QByteArray();
    // The first zone of a name is the one the calendar's items get.
    if (icalcomponent_isa(zone.get()) != ICAL_VTIMEZONE_COMPONENT || tzid.isEmpty() || mZones.count(tzid)
        || mRefusedZones.count(tzid))
        return;
    const auto refuse = [&](SkipReason reason, const QString &why) {
        mRefusedZones.emplace(
            tzid, Skipped{QString(), reason, QStringLiteral("time zone %1: %2").arg(QString::fromUtf8(tzid), why)});
    };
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
        if (const icaltimezone *found = icalcomponent_get_timezone(mCalendar.get(), tzid.constData()))
            mZoneOf.emplace(found, &zone);
}

void ICalendar::Reading::Reader::addItem(Component item)
{
    icalcomponent *c = item.get();
    if (hasProperty(c, ICAL_RECURRENCEID_PROPERTY))
        mChanged.insert(fromUtf8(icalcomponent_get_uid(c)));
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
        return;
    // In its calendar, the item's start finds the calendar's zones.
    icalcomponent_add_component(mCalendar.get(), c);
    mOutcomes.push_back(readItem(c));
    icalcomponent_remove_component(mCalendar.get(), c);
}

void ICalendar::Reading::Reader::calendarRead()
{
    for (Outcome &outcome : mOutcomes) {
        if (outcome.late && mChanged.contains(outcome.uid))
            result.skipped.push_back({outcome.name, SkipReason::Repetition, QStringLiteral("RECURRENCE-ID")});
        else if (outcome.entry && result.entries.size() == kMaxEntries)
            result.skipped.push_back(
                {outcome.name, SkipReason::TooLarge, QStringLiteral("more than %1 reminders").arg(kMaxEntries)});
        else if (outcome.entry)
            result.entries.push_back(std::move(*outcome.entry));
        else
            result.skipped.push_back(std::move(outcome.skipped));
    }
    mOutcomes.clear();
}

// What libical will work out for the start's zone, as libical decides it: once, up to a few years
// past the year converted, and anew for a later year. False once the reading has spent its
// allowance; the zone is then left as it was.
bool ICalendar::Reading::Reader::chargeZone(const icaltimetype &start)
{
    const auto found = mZoneOf.find(start.zone);
    if (found == mZoneOf.end())
        return true; // UTC or a zone of the system's
    Zone &zone = *found->second;
    // The repetition is looked at for a year from the start.
    const int year = start.year + 1;
    if (year <= zone.workedOutTo)
        return true;
    const int to = std::min(kZoneMaxYear, std::max(year, QDate::currentDate().year()) + kZoneExtraYears);
    qint64 years = 0;
    for (const auto &[from, until] : zone.rules)
        years += std::max(1, std::min(until, to) - from + 1);
    if (mZoneYears + years > kZoneRuleYearsBudget)
        return false;
    mZoneYears += years;
    zone.workedOutTo = to;
    return true;
}

ICalendar::Reading::Reader::Outcome ICalendar::Reading::Reader::readItem(icalcomponent *item)
{
    const bool todo = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
    // As the identity reads back once written: libical writes text without some characters.
    QString uid = asReadBack(fromUtf8(icalcomponent_get_uid(item)));
    const QString title = titleOf(item);
    const QString name = shortName(title, uid);
    Outcome out{name, uid, false, std::nullopt, {}};
    const auto skip = [&out](SkipReason reason, const QString &detail) {
        out.skipped = {out.name, reason, detail};
        return out;
    };
    if (uid.isEmpty()) {
        // Without an identity of its own, the item's text is one: the same file imports once.
        char *text = icalcomponent_as_ical_string_r(item);
        uid = QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1).toHex());
        icalmemory_free_buffer(text);
        out.uid = uid;
    }
    icalproperty *startProperty = nullptr;
    if (todo)
        startProperty = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY);
    if (!startProperty)
        startProperty = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
    // A zone refused is never looked up among the system's zones, which may have its name.
    if (icalparameter *tzid =
            startProperty ? icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER) : nullptr) {
        if (const auto refused = mRefusedZones.find(QByteArray(icalparameter_get_tzid(tzid)));
            refused != mRefusedZones.end())
            return skip(refused->second.reason, refused->second.detail);
    }
    const icaltimetype start = !startProperty ? icaltime_null_time()
                               : todo && icalproperty_isa(startProperty) == ICAL_DUE_PROPERTY
                                   ? icalcomponent_get_due(item)
                                   : icalcomponent_get_dtstart(item);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return skip(SkipReason::NoStart, QString());
    if (icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER) && !start.zone)
        return skip(
            SkipReason::UnknownZone,
            fromUtf8(icalparameter_get_tzid(icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER))));

    if (!zoneKnownIn(start))
        return skip(SkipReason::UnknownZone,
                    QStringLiteral("%1 in %2")
                        .arg(fromUtf8(icaltimezone_get_tzid(const_cast<icaltimezone *>(start.zone))))
                        .arg(start.year));

    if (hasProperty(item, ICAL_RECURRENCEID_PROPERTY))
        return skip(SkipReason::Repetition, QStringLiteral("RECURRENCE-ID"));
    // From here on, a changed occurrence anywhere in the calendar comes first.
    out.late = true;
    if (hasProperty(item, ICAL_EXDATE_PROPERTY))
        return skip(SkipReason::Repetition, QStringLiteral("EXDATE"));
    if (hasProperty(item, ICAL_RDATE_PROPERTY))
        return skip(SkipReason::Repetition, QStringLiteral("RDATE"));
    if (hasProperty(item, ICAL_EXRULE_PROPERTY))
        return skip(SkipReason::Repetition, QStringLiteral("EXRULE"));

    // libical takes a year 0, which the calendar (and so the alarm) does not have.
    const QDate wallDate(start.year, start.month, start.day);
    if (!wallDate.isValid())
        return skip(SkipReason::NoStart, QString());
    Mapped mapped;
    icalproperty *rule = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY);
    if (rule && icalcomponent_get_next_property(item, ICAL_RRULE_PROPERTY))
        return skip(SkipReason::Repetition, QStringLiteral("several RRULEs"));
    if (rule) {
        QString why;
        const std::optional<Mapped> m = mapRule(icalproperty_get_rrule(rule), wallDate, why);
        if (!m)
            return skip(SkipReason::Repetition, why);
        mapped = *m;
    } else {
        // A code written by this program that no RRULE expresses (weekly on no day, or a
        // code another program stored).
        bool ok = false;
        const Repetition code = Repetition(xProperty(item, kRepetitionProperty).toInt(&ok));
        if (ok && code != Repetition::EveryDay && code != Repetition::EveryMonth && code != Repetition::EveryYear)
            mapped.repetition = code;
    }

    if (!chargeZone(start))
        return skip(SkipReason::TooComplex,
                    QStringLiteral("time zone %1: too many clock changes to work out")
                        .arg(fromUtf8(icaltimezone_get_tzid(const_cast<icaltimezone *>(start.zone)))));
    const int offset = alarmOffset(item, start);
    const QDateTime alarm = localAlarm(start, offset);
    if (!alarm.isValid())
        return skip(SkipReason::NoStart, QString());
    const qint64 dayShift = alarm.date().toJulianDay() - wallDate.toJulianDay();
    if (rule && start.zone && !start.is_date && !keepsLocalTime(start, offset, alarm, dayShift))
        return skip(SkipReason::Repetition, QStringLiteral("its local time changes"));
    if (dayShift != 0 && (mapped.repetition == Repetition::EveryMonth || mapped.repetition == Repetition::EveryYear))
        return skip(SkipReason::Repetition, QStringLiteral("its alarm falls on another day"));

    Reminder reminder;
    reminder.repetition = mapped.repetition;
    reminder.date = alarm.date();
    reminder.time = alarm.time();
    reminder.message = title;
    const QString exact =
        QString::fromUtf8(QByteArray::fromPercentEncoding(xProperty(item, kMessageProperty).toUtf8()));
    if (!exact.isEmpty() && asReadBack(exact) == title)
        reminder.message = exact;
    const QString storedDays =
        QString::fromUtf8(QByteArray::fromPercentEncoding(xProperty(item, kWeekdaysProperty).toUtf8()));
    if (mapped.repetition == Repetition::Weekly && rule) {
        const unsigned days = rotated(mapped.days, dayShift);
        reminder.weekdays = Weekdays::Mask(storedDays) == days ? storedDays : Weekdays::Text(Weekdays::Ticked(days));
    } else {
        reminder.weekdays = storedDays;
    }
    out.entry = Entry{reminder, uid};
    return out;
}

ICalendar::Reading::Reading(const QByteArray &text, qsizetype maxBytes)
    : mReader(std::make_unique<Reader>(text, maxBytes))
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

ICalendar::Read ICalendar::read(const QByteArray &text, qsizetype maxBytes)
{
    Reading reading(text, maxBytes);
    reading.readOn(QDeadlineTimer(QDeadlineTimer::Forever));
    return std::move(reading.result());
}
