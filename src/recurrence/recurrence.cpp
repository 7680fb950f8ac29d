/*
 * Maps a reminder's stored row, which is its repetition and weekday text, to and from a Rule,
 * writes rules out as fixed English labels, and finds next occurrences. ruleOf prefers the row's
 * rule text when Rule::fromText parses it and otherwise builds a bare rule from the repetition.
 * setRule writes both back and keeps rule text only when the row alone cannot say the rule.
 * describe and optionText make the labels. nextOccurrence and nextOccurrences wrap occurrencesFrom
 * with a fresh LocalMoments and turn its milliseconds into local QDateTime values.
 */
#include "recurrence/recurrence.h"

#include "recurrence/occurrences.h"

#include <QLocale>
#include <QStringList>

namespace Recurrence {

namespace {

// Indexed by Qt's dayOfWeek minus one, so 1 is Monday.
const char *const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString ordinalText(int n)
{
    if (n == -1)
        return QStringLiteral("last");
    // 11, 12 and 13 (and 111, 112 and so on) take "th" although they end in 1, 2 or 3: 112 % 100
    // is 12, so it reads "112th", while 22 reads "22nd".
    const bool teen = n % 100 >= 11 && n % 100 <= 13;
    const char *suffix = teen ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return QString::number(n) + QLatin1String(suffix);
}

QString dayName(int weekday)
{
    // A weekday outside 1 to 7 gives an empty string.
    return weekday >= 1 && weekday <= 7 ? QLatin1String(kDayNames[weekday - 1]) : QString();
}

// Fixed English, as the rest of the rule's words: "31 Jan 2027".
QString dateText(const QDate &date, const char *format)
{
    // The C locale keeps month names in English whatever the system locale is.
    return QLocale::c().toString(date, QLatin1String(format));
}

// "Every day", "Weekly", "Every 3 months".
QString everyText(Rule::Frequency frequency, int interval)
{
    // Both arrays are indexed by int(frequency), so their entries must stay in the enum's order.
    static const char *const once[] = {"Every day", "Weekly", "Monthly", "Yearly"};
    static const char *const units[] = {"days", "weeks", "months", "years"};
    // An interval of 0 or below reads as 1.
    if (interval <= 1)
        return QLatin1String(once[int(frequency)]);
    return QStringLiteral("Every %1 %2").arg(interval).arg(QLatin1String(units[int(frequency)]));
}

} // namespace

// A bare rule built from the row has the default interval, no end and no ordinal; Once gives no
// rule at all.
std::optional<Rule> ruleOf(const Reminder &reminder)
{
    if (!reminder.details.rule.isEmpty()) {
        if (auto rule = Rule::fromText(reminder.details.rule, reminder.date))
            return rule;
        // A rule this version cannot hold rings as the row's repetition, as an older version would.
    }
    Rule rule;
    switch (reminder.repetition) {
    case Repetition::EveryDay: rule.frequency = Rule::Frequency::Daily; return rule;
    case Repetition::Weekly:
        rule.frequency = Rule::Frequency::Weekly;
        // A mask of 0 is kept here; occurrence finding treats such a weekly row without rule text
        // as never ringing.
        rule.weekdays = Weekdays::Mask(reminder.weekdays);
        return rule;
    case Repetition::EveryMonth: rule.frequency = Rule::Frequency::Monthly; return rule;
    case Repetition::EveryYear: rule.frequency = Rule::Frequency::Yearly; return rule;
    case Repetition::Once: break;
    }
    return std::nullopt;
}

// Without a rule the reminder becomes Once and loses its rule text.
void setRule(Reminder &reminder, const std::optional<Rule> &rule)
{
    if (!rule) {
        reminder.repetition = Repetition::Once;
        reminder.details.rule.clear();
        return;
    }
    switch (rule->frequency) {
    case Rule::Frequency::Daily: reminder.repetition = Repetition::EveryDay; break;
    case Rule::Frequency::Weekly: {
        reminder.repetition = Repetition::Weekly;
        // Only the seven low bits are weekdays, bit 0 being Monday.
        const unsigned mask = rule->weekdays & 0x7f;
        // With no day ticked the start date's weekday is used: a start on a Wednesday, dayOfWeek
        // 3, gives 1u << 2 = 4.
        const unsigned days = mask ? mask : reminder.date.isValid() ? 1u << (reminder.date.dayOfWeek() - 1) : 0;
        reminder.weekdays = Weekdays::Text(Weekdays::Ticked(days));
        break;
    }
    case Rule::Frequency::Monthly: reminder.repetition = Repetition::EveryMonth; break;
    case Rule::Frequency::Yearly: reminder.repetition = Repetition::EveryYear; break;
    }
    // Rule text is stored only when the row cannot express the rule, that is for an interval above
    // 1, an end date, a count or an ordinal weekday; otherwise it is cleared so that ruleOf
    // rebuilds the same rule from the row.
    const bool saidByTheRow = rule->interval <= 1 && !rule->until.isValid() && rule->count <= 0 && rule->ordinal == 0;
    reminder.details.rule = saidByTheRow ? QString() : rule->text(reminder.date);
}

// Builds text such as "Every 2 weeks on Mon, Fri, 5 times" from the frequency, the days and the
// end.
QString describe(const Rule &rule, const QDate &start)
{
    QString text = everyText(rule.frequency, rule.interval);
    switch (rule.frequency) {
    case Rule::Frequency::Daily: break;
    case Rule::Frequency::Weekly: {
        // Falls back to the start's weekday, as setRule does.
        const unsigned mask = (rule.weekdays & 0x7f) ? rule.weekdays
                              : start.isValid()      ? 1u << (start.dayOfWeek() - 1)
                                                     : 0;
        QStringList days;
        for (int day = 1; day <= 7; ++day) {
            if (mask & (1u << (day - 1)))
                days.append(dayName(day));
        }
        if (!days.isEmpty())
            text += QStringLiteral(" on ") + days.join(QStringLiteral(", "));
        break;
    }
    case Rule::Frequency::Monthly:
    case Rule::Frequency::Yearly: {
        const bool yearly = rule.frequency == Rule::Frequency::Yearly;
        const QString month = yearly ? dateText(start, "MMM") : QString();
        // An ordinal weekday reads "on the 2nd Tue", with " of Mar" added for a yearly rule.
        if (rule.ordinal != 0) {
            text += QStringLiteral(" on the %1 %2").arg(ordinalText(rule.ordinal), dayName(rule.weekday));
            if (yearly)
                text += QStringLiteral(" of ") + month;
        } else if (yearly) {
            // 29 February falls on the 28th in common years.
            text += start.month() == 2 && start.day() == 29 ? QStringLiteral(" on the last day of Feb")
                                                            : QStringLiteral(" on ") + dateText(start, "d MMM");
        } else if (start.day() == 31) {
            // A start on the 31st is described as the last day of each month.
            text += QStringLiteral(" on the last day");
        } else {
            text += QStringLiteral(" on the ") + ordinalText(start.day());
            // Starts on the 29th or 30th add "or last day": a 30th reads "on the 30th or last
            // day".
            if (start.day() > 28)
                text += QStringLiteral(" or last day");
        }
        break;
    }
    }
    // A count wins over an until date, and a count of 1 reads ", once".
    if (rule.count == 1)
        text += QStringLiteral(", once");
    else if (rule.count > 1)
        text += QStringLiteral(", %1 times").arg(rule.count);
    else if (rule.until.isValid())
        text += QStringLiteral(", until ") + dateText(rule.until, "d MMM yyyy");
    return text;
}

// A parseable rule text gets the full description; otherwise a fixed phrase is chosen for each
// repetition.
QString optionText(const Reminder &reminder)
{
    if (!reminder.details.rule.isEmpty()) {
        if (const std::optional<Rule> rule = Rule::fromText(reminder.details.rule, reminder.date))
            return describe(*rule, reminder.date);
    }
    switch (reminder.repetition) {
    case Repetition::Once: return QStringLiteral("Remind just this one time");
    case Repetition::EveryDay: return QStringLiteral("Remind every day");
    case Repetition::Weekly: return QStringLiteral("Remind weekly");
    case Repetition::EveryMonth: return QStringLiteral("Remind every month");
    case Repetition::EveryYear: return QStringLiteral("Remind every year");
    }
    return QString();
}

// Gives the first occurrence after from, or at it when inclusive, in local time; an invalid from
// or no occurrence gives nullopt.
std::optional<QDateTime> nextOccurrence(const Reminder &reminder, const QDateTime &from, bool inclusive)
{
    if (!from.isValid())
        return std::nullopt;
    // A fresh LocalMoments per call, so its cached day offsets last only for this call.
    LocalMoments moments;
    const std::vector<qint64> found = occurrencesFrom(reminder, from.toMSecsSinceEpoch(), inclusive, 1, moments);
    if (found.empty())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(found.front(), Qt::LocalTime);
}

// Gives up to n occurrences strictly after from; an n of 0 or below gives an empty list, because
// occurrencesFrom returns nothing then.
std::vector<QDateTime> nextOccurrences(const Reminder &reminder, const QDateTime &from, int n)
{
    std::vector<QDateTime> moments;
    if (!from.isValid())
        return moments;
    LocalMoments local;
    for (const qint64 ms : occurrencesFrom(reminder, from.toMSecsSinceEpoch(), false, n, local))
        moments.push_back(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
    return moments;
}

} // namespace Recurrence
