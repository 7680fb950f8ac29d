#include "calendar/icalendar.h"

#include <QCryptographicHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <optional>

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

class Reader
{
public:
    ICalendar::Read result;

    void readCalendar(icalcomponent *calendar)
    {
        // A series with changed single occurrences cannot be one reminder.
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            if (hasProperty(c, ICAL_RECURRENCEID_PROPERTY))
                mChanged.insert(fromUtf8(icalcomponent_get_uid(c)));
        }
        std::vector<icalcomponent *> items;
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
                items.push_back(c);
        }
        for (icalcomponent *item : items)
            readItem(item);
    }

private:
    void skip(const QString &name, ICalendar::SkipReason reason, const QString &detail)
    {
        result.skipped.push_back({name, reason, detail});
    }

    void readItem(icalcomponent *item)
    {
        const bool todo = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
        // As the identity reads back once written: libical writes text without some characters.
        QString uid = asReadBack(fromUtf8(icalcomponent_get_uid(item)));
        const QString title = titleOf(item);
        const QString name = shortName(title, uid);
        if (uid.isEmpty()) {
            // Without an identity of its own, the item's text is one: the same file imports once.
            char *text = icalcomponent_as_ical_string_r(item);
            uid = QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1).toHex());
            icalmemory_free_buffer(text);
        }
        icalproperty *startProperty = nullptr;
        if (todo)
            startProperty = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY);
        if (!startProperty)
            startProperty = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
        const icaltimetype start = !startProperty ? icaltime_null_time()
                                   : todo && icalproperty_isa(startProperty) == ICAL_DUE_PROPERTY
                                       ? icalcomponent_get_due(item)
                                       : icalcomponent_get_dtstart(item);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
            return skip(name, ICalendar::SkipReason::NoStart, QString());
        if (icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER) && !start.zone)
            return skip(
                name, ICalendar::SkipReason::UnknownZone,
                fromUtf8(icalparameter_get_tzid(icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER))));

        if (!zoneKnownIn(start))
            return skip(name, ICalendar::SkipReason::UnknownZone,
                        QStringLiteral("%1 in %2")
                            .arg(fromUtf8(icaltimezone_get_tzid(const_cast<icaltimezone *>(start.zone))))
                            .arg(start.year));

        if (hasProperty(item, ICAL_RECURRENCEID_PROPERTY) || mChanged.contains(uid))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("RECURRENCE-ID"));
        if (hasProperty(item, ICAL_EXDATE_PROPERTY))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("EXDATE"));
        if (hasProperty(item, ICAL_RDATE_PROPERTY))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("RDATE"));
        if (hasProperty(item, ICAL_EXRULE_PROPERTY))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("EXRULE"));

        // libical takes a year 0, which the calendar (and so the alarm) does not have.
        const QDate wallDate(start.year, start.month, start.day);
        if (!wallDate.isValid())
            return skip(name, ICalendar::SkipReason::NoStart, QString());
        Mapped mapped;
        icalproperty *rule = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY);
        if (rule && icalcomponent_get_next_property(item, ICAL_RRULE_PROPERTY))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("several RRULEs"));
        if (rule) {
            QString why;
            const std::optional<Mapped> m = mapRule(icalproperty_get_rrule(rule), wallDate, why);
            if (!m)
                return skip(name, ICalendar::SkipReason::Repetition, why);
            mapped = *m;
        } else {
            // A code written by this program that no RRULE expresses (weekly on no day, or a
            // code another program stored).
            bool ok = false;
            const Repetition code = Repetition(xProperty(item, kRepetitionProperty).toInt(&ok));
            if (ok && code != Repetition::EveryDay && code != Repetition::EveryMonth && code != Repetition::EveryYear)
                mapped.repetition = code;
        }

        const int offset = alarmOffset(item, start);
        const QDateTime alarm = localAlarm(start, offset);
        if (!alarm.isValid())
            return skip(name, ICalendar::SkipReason::NoStart, QString());
        const qint64 dayShift = alarm.date().toJulianDay() - wallDate.toJulianDay();
        if (rule && start.zone && !start.is_date && !keepsLocalTime(start, offset, alarm, dayShift))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("its local time changes"));
        if (dayShift != 0
            && (mapped.repetition == Repetition::EveryMonth || mapped.repetition == Repetition::EveryYear))
            return skip(name, ICalendar::SkipReason::Repetition, QStringLiteral("its alarm falls on another day"));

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
            reminder.weekdays =
                Weekdays::Mask(storedDays) == days ? storedDays : Weekdays::Text(Weekdays::Ticked(days));
        } else {
            reminder.weekdays = storedDays;
        }
        result.entries.push_back({reminder, uid});
    }

    QSet<QString> mChanged;
};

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
        icalcomponent_add_property(event, icalproperty_new_summary(r.message.toUtf8().constData()));
        addRule(event, r);
        if (asReadBack(r.message) != r.message)
            addX(event, kMessageProperty, r.message);
        if (!r.weekdays.isEmpty())
            addX(event, kWeekdaysProperty, r.weekdays);
        icalcomponent_add_component(event, alarm(ICAL_ACTION_AUDIO, QString()));
        // A display alarm must say something.
        icalcomponent_add_component(
            event, alarm(ICAL_ACTION_DISPLAY, r.message.isEmpty() ? QStringLiteral("Reminder") : r.message));
        icalcomponent_add_component(calendar.get(), event);
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    written.text = QByteArray(text);
    icalmemory_free_buffer(text);
    return written;
}

ICalendar::Read ICalendar::read(const QByteArray &text)
{
    Reader reader;
    // libical reads nearly anything as some component; a calendar file says so on a line.
    if (!text.contains("BEGIN:VCALENDAR") && !text.toUpper().contains("BEGIN:VCALENDAR"))
        return reader.result;
    icalerror_set_errors_are_fatal(0);
    // The parser wants a terminated string; a NUL inside ends the text there.
    const QByteArray terminated(text.constData(), text.size());
    Component root(icalparser_parse_string(terminated.constData()));
    if (!root)
        return reader.result;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        reader.result.isCalendar = true;
        reader.readCalendar(root.get());
    } else {
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            reader.result.isCalendar = true;
            reader.readCalendar(c);
        }
    }
    return reader.result;
}
