/*
 * Carries out the command line's requests on a reminder store and passes them between processes as
 * JSON. CommandRunner::run sends a CommandRequest to one helper per action, and each helper builds
 * a CommandAnswer: an exit code, the bytes for standard output and one line for standard error.
 * answering() turns a thrown AppError or CalendarFileError into such an answer. A running copy
 * gets the request as bytes through answer() or answerLater(), which decode it with
 * CommandRequest::fromJson, check it again with problem(), and return CommandAnswer::toJson for
 * the sender to decode. Plain output is tab-separated lines with escaped fields, and --json output
 * is indented JSON.
 */
#include "cli/commandrunner.h"

#include "calendar/calendarimportjob.h"
#include "calendar/calendartransfer.h"
#include "platform/apperror.h"
#include "schedule/nextdue.h"
#include "schedule/ringreadiness.h"
#include "store/reminderstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString repetitionName(Repetition repetition)
{
    // The five known values get their option word. Any other value falls through to the number
    // below, so a stored value outside the enum still prints something instead of an empty column.
    switch (repetition) {
    case Repetition::Once: return QStringLiteral("once");
    case Repetition::EveryDay: return QStringLiteral("daily");
    case Repetition::Weekly: return QStringLiteral("weekly");
    case Repetition::EveryMonth: return QStringLiteral("monthly");
    case Repetition::EveryYear: return QStringLiteral("yearly");
    }
    return QString::number(int(repetition));
}

QString dateText(const QDate &date)
{
    // An invalid date becomes an empty string, so the column or JSON value stays present but
    // blank.
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString timeText(const QTime &time)
{
    if (!time.isValid())
        return QString();
    // Seconds appear only when they are nonzero. For example, 09:05:00 prints as "09:05" and
    // 09:05:07 prints as "09:05:07".
    return time.toString(time.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// One field of a tab-separated line: tabs and line breaks in a message would start another,
// and other controls and line separators split or garble the line for the tools that read it.
QString field(const QString &text)
{
    // Backslash is escaped first, so the escapes can be undone. A message holding a backslash
    // followed by t comes out as three characters, "\\t", and cannot be mistaken for an escaped
    // tab.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) || c.unicode() == 0x2028
                || c.unicode() == 0x2029)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

// The list's repetition column: the five by name, a rule beyond them in words.
QString optionName(const Reminder &r)
{
    return r.details.rule.isEmpty() ? repetitionName(r.repetition) : Recurrence::optionText(r);
}

// The details go in only where they are set, so a reminder without them reads as it always has.
QJsonObject toJson(const Reminder &r)
{
    // These six keys are written for every reminder, even when the date or time is invalid and
    // gives an empty string.
    QJsonObject object{{QStringLiteral("id"), r.id},
                       {QStringLiteral("repetition"), repetitionName(r.repetition)},
                       {QStringLiteral("date"), dateText(r.date)},
                       {QStringLiteral("time"), timeText(r.time)},
                       {QStringLiteral("weekdays"), r.weekdays},
                       {QStringLiteral("message"), r.message}};
    const ReminderDetails &d = r.details;
    if (!d.rule.isEmpty()) {
        object.insert(QStringLiteral("rule"), d.rule);
        // The stored rule text is always copied, but ruleText appears only when Recurrence::ruleOf
        // can read that text back into a rule.
        if (const std::optional<Recurrence::Rule> rule = Recurrence::ruleOf(r))
            object.insert(QStringLiteral("ruleText"), Recurrence::describe(*rule, r.date));
    }
    if (!d.skipped.isEmpty()) {
        QJsonArray skipped;
        for (const QDate &date : d.skipped)
            skipped.append(dateText(date));
        object.insert(QStringLiteral("skipped"), skipped);
    }
    if (!d.moved.isEmpty()) {
        QJsonArray moved;
        for (const ReminderDetails::Moved &m : d.moved)
            moved.append(QJsonObject{{QStringLiteral("from"), dateText(m.from)},
                                     {QStringLiteral("date"), dateText(m.date)},
                                     {QStringLiteral("time"), timeText(m.time)}});
        object.insert(QStringLiteral("moved"), moved);
    }
    if (!d.warnings.isEmpty()) {
        QJsonArray warnings;
        for (const int seconds : d.warnings)
            warnings.append(seconds);
        object.insert(QStringLiteral("warnings"), warnings);
    }
    if (!d.sound.isEmpty())
        object.insert(QStringLiteral("sound"), d.sound);
    // A swell of zero or less is left out, the same as an unset one.
    if (d.swellSeconds > 0)
        object.insert(QStringLiteral("swell"), d.swellSeconds);
    return object;
}

QByteArray line(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &f : fields)
        escaped << field(f);
    // Empty fields still add their tab, so each column keeps its position. The line ends in a
    // newline and is encoded as UTF-8.
    return escaped.join(QLatin1Char('\t')).toUtf8() + '\n';
}

CommandAnswer list(ReminderStore &store, bool json)
{
    // The answer starts as exit Ok with no error. Only the output differs between the two forms.
    CommandAnswer answer;
    const std::vector<Reminder> reminders = store.all();
    if (json) {
        QJsonArray rows;
        for (const Reminder &r : reminders)
            rows.append(toJson(r));
        // JSON gives one full object per reminder, in the order store.all() returns them. An empty
        // store gives "[]".
        answer.out = QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return answer;
    }
    // Plain text gives six columns: ID, repetition, date, time, weekdays and message.
    for (const Reminder &r : reminders)
        answer.out +=
            line({QString::number(r.id), optionName(r), dateText(r.date), timeText(r.time), r.weekdays, r.message});
    return answer;
}

CommandAnswer next(ReminderStore &store, bool json, const QDateTime &now, const std::vector<WaitingAlarm> &waiting)
{
    CommandAnswer answer;
    const std::vector<Reminder> rows = store.all();
    // The reminder side: the first due reminder that selectNextDue finds after now.
    const std::optional<NextDue> due = selectNextDue(rows, SelectionCursor::after(now));
    // A snooze that comes back before the next reminder is what rings next, with its own text.
    const WaitingAlarm *snooze = WaitingAlarms::firstSnoozeAfter(waiting, now);
    // On a tie the reminder wins, because the snooze is dropped when the reminder is due at or
    // before the snooze's end. QDateTime compares instants, so the check still holds when the two
    // values use different time specs.
    if (snooze && due && due->due <= snooze->snoozeEnd)
        snooze = nullptr;
    if (!due && !snooze) {
        // Having nothing to ring is not an error. JSON gets a literal null, plain text gets no
        // output, and the exit stays Ok.
        answer.out = json ? QByteArray("null\n") : QByteArray();
        return answer;
    }
    const qint64 id = snooze ? snooze->id : due->id;
    const QString moment =
        (snooze ? snooze->snoozeEnd.toLocalTime() : due->due).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString message = snooze ? snooze->text : due->message;
    if (json) {
        // A snooze's reminder may have been deleted since: its ID alone then.
        const auto row = std::find_if(rows.begin(), rows.end(), [id](const Reminder &r) { return r.id == id; });
        // The found reminder's fields come first. The due, message and snooze keys below then
        // overwrite them, so a snooze's own text replaces the reminder's message.
        QJsonObject object = row != rows.end() ? toJson(*row) : QJsonObject{{QStringLiteral("id"), id}};
        object.insert(QStringLiteral("due"), moment);
        object.insert(QStringLiteral("message"), message);
        object.insert(QStringLiteral("snooze"), snooze != nullptr);
        answer.out = QJsonDocument(object).toJson(QJsonDocument::Indented);
    } else {
        QStringList fields{QString::number(id), moment, message};
        if (snooze)
            fields << QStringLiteral("snooze");
        answer.out = line(fields);
    }
    return answer;
}

// The next count occurrences of every reminder together, by moment (a reminder before a snooze
// at the same moment, as with --next alone), snoozes waiting among them.
CommandAnswer nextOccurrences(ReminderStore &store, int count, bool json, const QDateTime &now,
                              const std::vector<WaitingAlarm> &waiting)
{
    // row indexes rows, but a snooze gets rows.size() as its row. That index is never read,
    // because every use checks snooze first.
    struct Occurrence
    {
        QDateTime moment;
        std::size_t row;
        const WaitingAlarm *snooze = nullptr;
    };
    const std::vector<Reminder> rows = store.all();
    std::vector<Occurrence> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A rule, skipped or moved dates through the rule engine; the five as the schedule rings them.
        if (rows[i].details.changesOccurrences()) {
            // Recurrence::nextOccurrences already yields up to count moments for this reminder.
            for (const QDateTime &at : Recurrence::nextOccurrences(rows[i], now, count))
                found.push_back({at, i});
            continue;
        }
        // Each call starts from the moment the previous call returned, so one reminder adds at
        // most count entries. The loop stops early when nextOccurrence finds nothing, as with a
        // one-time reminder that has already rung.
        QDateTime from = now;
        for (int n = 0; n < count; ++n) {
            const std::optional<QDateTime> at = nextOccurrence(rows[i], SelectionCursor::after(from));
            if (!at)
                break;
            found.push_back({*at, i});
            from = *at;
        }
    }
    // Unlike next(), every snooze still waiting after now is listed, not just the first one.
    for (const WaitingAlarm &alarm : waiting)
        if (alarm.snoozeEnd.isValid() && alarm.snoozeEnd > now)
            found.push_back({alarm.snoozeEnd.toLocalTime(), rows.size(), &alarm});
    // Stable sort keeps reminders that share a moment in store order, and the tie-break puts a
    // reminder before a snooze. For example, with count 3 and daily reminders at 08:00 and 20:00
    // at noon, the six found entries are sorted and cut to today 20:00, tomorrow 08:00 and
    // tomorrow 20:00.
    std::stable_sort(found.begin(), found.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.moment != b.moment ? a.moment < b.moment : (a.snooze == nullptr && b.snooze != nullptr);
    });
    // Each source gave up to count entries, so the merged list is cut back to count overall.
    found.resize(std::min(found.size(), std::size_t(count)));

    CommandAnswer answer;
    QJsonArray array;
    for (const Occurrence &o : found) {
        const QString moment = o.moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 id = o.snooze ? o.snooze->id : rows[o.row].id;
        const QString message = o.snooze ? o.snooze->text : rows[o.row].message;
        if (json) {
            const auto row = std::find_if(rows.begin(), rows.end(), [id](const Reminder &r) { return r.id == id; });
            QJsonObject object = row != rows.end() ? toJson(*row) : QJsonObject{{QStringLiteral("id"), id}};
            object.insert(QStringLiteral("due"), moment);
            object.insert(QStringLiteral("message"), message);
            object.insert(QStringLiteral("snooze"), o.snooze != nullptr);
            array.append(object);
        } else {
            QStringList fields{QString::number(id), moment, message};
            if (o.snooze)
                fields << QStringLiteral("snooze");
            answer.out += line(fields);
        }
    }
    // The JSON array is built in the loop and replaces the output only at the end. In JSON mode
    // nothing was added to out in the meantime.
    if (json)
        answer.out = QJsonDocument(array).toJson(QJsonDocument::Indented);
    return answer;
}

// The first date from start on that a rule with days of the week or a month's n-th weekday picks:
// a calendar's first occurrence is its start, so the start has to be one. Unchanged when there
// is none within a few years (a 5th weekday a yearly rule's month seldom has).
QDate firstPickedDate(const Recurrence::Rule &rule, const QDate &start)
{
    using Frequency = Recurrence::Rule::Frequency;
    // Only a weekly rule with a day mask, or a rule with an n-th weekday, can reject the start
    // date. Every other rule keeps the start date as is.
    const bool byDays = rule.frequency == Frequency::Weekly && rule.weekdays != 0;
    if (!byDays && rule.ordinal == 0)
        return start;
    const auto picks = [&](const QDate &d) {
        if (byDays)
            return (rule.weekdays & (1u << (d.dayOfWeek() - 1))) != 0;
        if (d.dayOfWeek() != rule.weekday || (rule.frequency == Frequency::Yearly && d.month() != start.month()))
            return false;
        // A positive ordinal is the n-th occurrence of the weekday, found as (day-1)/7+1. For
        // example, the 10th gives 2, so it is the second. Ordinal -1 means the last one: in a
        // 31-day month the 25th passes (32 > 31) but the 24th does not (31 > 31 is false).
        return rule.ordinal > 0 ? (d.day() - 1) / 7 + 1 == rule.ordinal : d.day() + 7 > d.daysInMonth();
    };
    // The scan walks day by day for eight years, which is at most about 2922 steps. The yearly
    // check above keeps it to the start's month.
    for (QDate d = start; d < start.addYears(8); d = d.addDays(1))
        if (picks(d))
            return d;
    return start;
}

CommandAnswer add(ReminderStore &store, const CommandRequest &request, const QDateTime &now)
{
    Reminder reminder;
    // The integer is cast without a check here. Its range is checked by problem().
    reminder.repetition = Repetition(request.repetition);
    reminder.time = QTime::fromString(request.time, QStringLiteral("HH:mm"));
    reminder.message = request.message;
    reminder.weekdays = request.weekdays;
    if (!request.date.isEmpty()) {
        reminder.date = QDate::fromString(request.date, Qt::ISODate);
    } else {
        // Without a date, the next time the clock shows that time: today, or tomorrow if it
        // has gone by (a repeating reminder starts today either way).
        reminder.date = now.date();
        // "<=" moves a one-time reminder set for exactly the current minute to tomorrow. For
        // example, at 14:30 with --at 14:30 and no date, the reminder goes to tomorrow.
        if (reminder.repetition == Repetition::Once && reminder.time <= now.time())
            reminder.date = reminder.date.addDays(1);
    }
    CommandAnswer answer;
    // Every refusal gives exit Usage and one prefixed error line, with nothing written to the
    // store.
    const auto refuse = [&answer](const QString &why) {
        answer.exit = ExitCode::Usage;
        answer.error = QStringLiteral("vantrel: ") + why;
        return answer;
    };
    if (!reminder.date.isValid() || !reminder.time.isValid() || reminder.message.trimmed().isEmpty())
        return refuse(QStringLiteral("the reminder needs a message, a date and a time"));
    if (request.rule) {
        // The start moves forward first, and the --until check runs against the moved date. For
        // example, a weekly Monday rule started on a Wednesday moves to the next Monday, and an
        // until on the Sunday between is refused.
        reminder.date = firstPickedDate(*request.rule, reminder.date);
        if (request.rule->until.isValid() && request.rule->until < reminder.date)
            return refuse(QStringLiteral("--until %1 is before the reminder's first date %2")
                              .arg(dateText(request.rule->until), dateText(reminder.date)));
        Recurrence::setRule(reminder, request.rule);
    }
    // A skipped date the reminder does not ring on is a mistake in it, not a skip.
    for (const QDate &date : request.skipped) {
        // This runs after the rule is set but before details.skipped is filled. Each date is
        // therefore checked against the reminder's unskipped occurrences, so a date given twice
        // passes.
        const std::optional<QDateTime> at = Recurrence::nextOccurrence(reminder, date.startOfDay(), /*inclusive=*/true);
        if (!at || at->date() != date)
            return refuse(
                QStringLiteral("the reminder does not ring on %1, the date --skip gives").arg(dateText(date)));
    }
    reminder.details.skipped = request.skipped;
    // Warnings, sound and swell are stored as given. Their ranges are checked in problem(), not
    // here.
    reminder.details.warnings = request.warnings;
    reminder.details.sound = request.sound;
    reminder.details.swellSeconds = request.swellSeconds;
    // The only output is the new ID from the store, followed by a newline.
    answer.out = QByteArray::number(store.add(reminder)) + '\n';
    return answer;
}

CommandAnswer remove(ReminderStore &store, qint64 id)
{
    CommandAnswer answer;
    const std::vector<Reminder> reminders = store.all();
    // Existence is checked against store.all() before removing, so an unknown ID gives a usage
    // error instead of a silent success.
    if (std::none_of(reminders.begin(), reminders.end(), [id](const Reminder &r) { return r.id == id; })) {
        answer.exit = ExitCode::Usage;
        answer.error = QStringLiteral("vantrel: no reminder has the ID %1").arg(id);
        return answer;
    }
    store.remove(id);
    return answer;
}

CommandAnswer imported(const CalendarTransfer::ImportSummary &summary, bool json)
{
    CommandAnswer answer;
    // The summary's JSON bytes or its text, with a newline added in both cases.
    answer.out = (json ? summary.json() : summary.text().toUtf8()) + '\n';
    return answer;
}

// What a command that threw answers.
template <typename Work>
CommandAnswer answering(Work work)
{
    // The catch clauses are tried in order, so a CalendarFileError gives exit Usage before the
    // general AppError clause, which gives exit Store. Any other exception passes through to the
    // caller.
    try {
        return work();
    } catch (const CalendarFileError &e) {
        return CommandAnswer{ExitCode::Usage, {}, QStringLiteral("vantrel: ") + e.description()};
    } catch (const AppError &e) {
        return CommandAnswer{ExitCode::Store, {}, QStringLiteral("vantrel: ") + e.description()};
    }
}

} // namespace

CommandAnswer CommandRunner::run(ReminderStore &store, const CommandRequest &request, const QDateTime &now,
                                 const std::vector<WaitingAlarm> &waiting)
{
    return answering([&] {
        switch (request.action) {
        case CommandRequest::Action::List: return list(store, request.json);
        case CommandRequest::Action::Next:
            // A count of 0 means the single next alarm. Any positive count lists that many
            // occurrences.
            return request.count > 0 ? nextOccurrences(store, request.count, request.json, now, waiting)
                                     : next(store, request.json, now, waiting);
        case CommandRequest::Action::Add: return add(store, request, now);
        case CommandRequest::Action::Remove: return remove(store, request.id);
        case CommandRequest::Action::Import:
            return imported(CalendarTransfer::importText(store, request.calendar, request.source, now), request.json);
        case CommandRequest::Action::Export: {
            CommandAnswer answer;
            const CalendarTransfer::ExportSummary exported = CalendarTransfer::exportText(store, now);
            answer.out = exported.text;
            // Reminders left out of the export are reported only as a note on standard error. The
            // exit stays Ok and the calendar text is still written.
            if (exported.leftOut > 0)
                answer.error = QStringLiteral("vantrel: ") + exported.summary();
            return answer;
        }
        // Refresh does nothing here. It exists so that changesReminders() reports a change to the
        // running copy.
        case CommandRequest::Action::Refresh: return CommandAnswer{};
        // Status needs a RingReadiness, which run() does not have, so it ends in the
        // unknown-command answer below. answerLater() answers it before this point is reached.
        case CommandRequest::Action::Status: break;
        }
        return CommandAnswer{ExitCode::Usage, {}, QStringLiteral("vantrel: unknown command")};
    });
}

QByteArray CommandRunner::answer(ReminderStore &store, const QByteArray &request, const QDateTime &now, bool &changed,
                                 const std::vector<WaitingAlarm> &waiting)
{
    // changed is set to false first, so every early return leaves it false.
    changed = false;
    CommandRequest parsed;
    if (!CommandRequest::fromJson(request, parsed))
        return CommandAnswer{ExitCode::Usage, {}, QStringLiteral("vantrel: the running copy did not understand")}
            .toJson();
    // Checked here again: the request may not come from a command line that checked it.
    if (const QString problem = parsed.problem(); !problem.isEmpty())
        return CommandAnswer{ExitCode::Usage, {}, usageErrorLine(problem)}.toJson();
    // changed is set before the command runs. It is therefore true even when the command then
    // fails, such as removing an unknown ID, which is why it only says the reminders may have
    // changed.
    changed = parsed.changesReminders();
    return run(store, parsed, now, waiting).toJson();
}

void CommandRunner::answerLater(ReminderStore &store, const QByteArray &request, const QDateTime &now,
                                const std::vector<WaitingAlarm> &waiting, RingReadiness *readiness, QObject *context,
                                std::function<void(const QByteArray &answer, bool changed)> done, int sliceMs)
{
    CommandRequest parsed;
    // A status request gets its answer from an asynchronous readiness check. changed is false, and
    // the exit is WontRing unless every check holds. Without a readiness the request falls through
    // to answer(), which refuses it.
    if (readiness && CommandRequest::fromJson(request, parsed) && parsed.action == CommandRequest::Action::Status) {
        readiness->check([done = std::move(done)](const std::vector<RingCheck> &checks) {
            const ExitCode exit = RingReadiness::allHold(checks) ? ExitCode::Ok : ExitCode::WontRing;
            done(CommandAnswer{exit, RingReadiness::text(checks), {}}.toJson(), false);
        });
        return;
    }
    // Everything except a valid import is answered at once, so done runs before this call returns.
    if (!CommandRequest::fromJson(request, parsed) || !parsed.problem().isEmpty()
        || parsed.action != CommandRequest::Action::Import) {
        bool changed = false;
        const QByteArray answered = answer(store, request, now, changed, waiting);
        return done(answered, changed);
    }
    // A large file would hold the window (and an alarm due meanwhile) for seconds: it is read a
    // slice at a time, as the window's own import is.
    auto *job = new CalendarImportJob(store, parsed.calendar, parsed.source, now, context);
    // done is moved into finish, and finish runs once, either right away or on the finished
    // signal. The summary is read inside answering(), so an error there becomes an answer. An
    // import always reports changed as true.
    const auto finish = [job, json = parsed.json, done = std::move(done)] {
        job->deleteLater();
        done(answering([&] { return imported(job->summary(), json); }).toJson(), true);
    };
    // start() returning true means the import has already finished. finish then runs now, and the
    // signal is never connected.
    if (job->start(sliceMs))
        return finish();
    // The connection uses context, so finish runs in context's thread and is dropped if context is
    // destroyed first.
    QObject::connect(job, &CalendarImportJob::finished, context, finish);
}

namespace {

using Frequency = Recurrence::Rule::Frequency;

QJsonObject ruleToJson(const Recurrence::Rule &rule)
{
    // The enums go out as plain integers. until goes out as an ISO date, or as an empty string
    // when it is unset.
    return QJsonObject{{QStringLiteral("frequency"), int(rule.frequency)},
                       {QStringLiteral("interval"), rule.interval},
                       {QStringLiteral("weekdays"), int(rule.weekdays)},
                       {QStringLiteral("ordinal"), rule.ordinal},
                       {QStringLiteral("weekday"), rule.weekday},
                       {QStringLiteral("until"), dateText(rule.until)},
                       {QStringLiteral("count"), rule.count}};
}

// Values out of range are kept as they are for problem() to name.
Recurrence::Rule ruleFromJson(const QJsonObject &o)
{
    Recurrence::Rule rule;
    // A missing frequency reads as -1, which is outside the enum, so ruleProblem names it. Other
    // missing numbers read as 0.
    rule.frequency = Frequency(o.value(QStringLiteral("frequency")).toInt(-1));
    rule.interval = o.value(QStringLiteral("interval")).toInt();
    rule.weekdays = unsigned(o.value(QStringLiteral("weekdays")).toInt());
    rule.ordinal = o.value(QStringLiteral("ordinal")).toInt();
    rule.weekday = o.value(QStringLiteral("weekday")).toInt();
    // An empty or unreadable until gives an invalid QDate, which the checks below and add() treat
    // as no end date.
    rule.until = QDate::fromString(o.value(QStringLiteral("until")).toString(), Qt::ISODate);
    rule.count = o.value(QStringLiteral("count")).toInt();
    return rule;
}

// What is wrong with a rule handed over, in the words of the option that gives it.
QString ruleProblem(const Recurrence::Rule &rule)
{
    if (rule.frequency < Frequency::Daily || rule.frequency > Frequency::Yearly || rule.interval < 1
        || rule.interval > CommandRequest::kMaxInterval)
        return QStringLiteral("--every takes a number and d, w, m or y, e.g. 2w");
    // Any bit above the lowest seven lies outside the week.
    if (rule.weekdays > 0x7f || (rule.weekdays != 0 && rule.frequency != Frequency::Weekly))
        return QStringLiteral("--on with days of the week goes with a weekly repetition");
    const bool monthDay = rule.frequency == Frequency::Monthly || rule.frequency == Frequency::Yearly;
    if (rule.ordinal != 0 || rule.weekday != 0) {
        // An ordinal and a weekday must come together. Ordinal runs from -1 to 5 without 0, and
        // weekday runs from 1 to 7, Monday first, as QDate counts them.
        if (!monthDay || rule.ordinal < -1 || rule.ordinal > 5 || rule.ordinal == 0 || rule.weekday < 1
            || rule.weekday > 7)
            return QStringLiteral("--on 2Tue or -1Fri goes with a monthly or yearly repetition");
    }
    // A count of 0 means no count was given, and it can stand alongside --until.
    if (rule.count < 0 || rule.count > CommandRequest::kMaxCount)
        return QStringLiteral("--count takes a number from 1 to %1").arg(CommandRequest::kMaxCount);
    if (rule.count > 0 && rule.until.isValid())
        return QStringLiteral("give one of --until and --count");
    return QString();
}

} // namespace

QByteArray CommandRequest::toJson() const
{
    QJsonArray skippedDates;
    for (const QDate &date : skipped)
        skippedDates.append(dateText(date));
    QJsonArray warningSeconds;
    for (const int seconds : warnings)
        warningSeconds.append(seconds);
    // id is sent as text, so a qint64 keeps every digit. A JSON number is read as a double and
    // loses exactness beyond 2^53. calendar is sent as Base64 because the file's bytes may not be
    // valid text.
    return QJsonDocument(QJsonObject{{QStringLiteral("action"), int(action)},
                                     {QStringLiteral("json"), json},
                                     {QStringLiteral("message"), message},
                                     {QStringLiteral("date"), date},
                                     {QStringLiteral("time"), time},
                                     {QStringLiteral("repetition"), repetition},
                                     {QStringLiteral("weekdays"), weekdays},
                                     {QStringLiteral("rule"), rule ? QJsonValue(ruleToJson(*rule)) : QJsonValue()},
                                     {QStringLiteral("skipped"), skippedDates},
                                     {QStringLiteral("warnings"), warningSeconds},
                                     {QStringLiteral("sound"), sound},
                                     {QStringLiteral("swell"), swellSeconds},
                                     {QStringLiteral("count"), count},
                                     {QStringLiteral("id"), QString::number(id)},
                                     {QStringLiteral("calendar"), QString::fromLatin1(calendar.toBase64())},
                                     {QStringLiteral("source"), source}})
        .toJson(QJsonDocument::Compact);
}

bool CommandRequest::fromJson(const QByteArray &json, CommandRequest &request)
{
    // Bytes that do not parse as a JSON object are refused, and request is left untouched.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return false;
    const QJsonObject o = document.object();
    // A missing or unknown action reads as -1 or as out of range, and the request is refused.
    const int action = o.value(QStringLiteral("action")).toInt(-1);
    if (action < int(Action::Add) || action > int(Action::Status))
        return false;
    request.action = Action(action);
    request.json = o.value(QStringLiteral("json")).toBool();
    request.message = o.value(QStringLiteral("message")).toString();
    request.date = o.value(QStringLiteral("date")).toString();
    request.time = o.value(QStringLiteral("time")).toString();
    // A missing repetition reads as 1, the same as the member's default.
    request.repetition = o.value(QStringLiteral("repetition")).toInt(1);
    request.weekdays = o.value(QStringLiteral("weekdays")).toString();
    // rule, skipped and warnings are reset first, because they are filled only when present or by
    // appending. A reused request then keeps nothing from an earlier one.
    request.rule.reset();
    if (o.value(QStringLiteral("rule")).isObject())
        request.rule = ruleFromJson(o.value(QStringLiteral("rule")).toObject());
    request.skipped.clear();
    for (const QJsonValue &date : o.value(QStringLiteral("skipped")).toArray())
        request.skipped.append(QDate::fromString(date.toString(), Qt::ISODate));
    request.warnings.clear();
    for (const QJsonValue &seconds : o.value(QStringLiteral("warnings")).toArray())
        request.warnings.append(seconds.toInt());
    request.sound = o.value(QStringLiteral("sound")).toString();
    request.swellSeconds = o.value(QStringLiteral("swell")).toInt();
    request.count = o.value(QStringLiteral("count")).toInt();
    // An ID that is not a number reads as 0, which problem() rejects for --remove.
    request.id = o.value(QStringLiteral("id")).toString().toLongLong();
    request.calendar = QByteArray::fromBase64(o.value(QStringLiteral("calendar")).toString().toLatin1());
    request.source = o.value(QStringLiteral("source")).toString();
    return true;
}

QString CommandRequest::problem() const
{
    switch (action) {
    // The checks run in order and return the first problem found, so one bad request gets exactly
    // one message.
    case Action::Add: {
        if (message.trimmed().isEmpty())
            return QStringLiteral("the reminder's message is empty");
        if (time.isEmpty())
            return QStringLiteral("--add needs --at HH:MM");
        if (!QTime::fromString(time, QStringLiteral("HH:mm")).isValid())
            return QStringLiteral("--at takes a time as HH:MM, not \"%1\"").arg(time);
        // The date must match the fixed yyyy-MM-dd pattern, not just any form that ISO parsing
        // accepts.
        if (!date.isEmpty() && !QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
            return QStringLiteral("--date takes a date as YYYY-MM-DD, not \"%1\"").arg(date);
        if (repetition < int(Repetition::Once) || repetition > int(Repetition::EveryYear))
            return QStringLiteral("give one of --daily, --weekly, --monthly, --yearly");
        // The days exactly as the command line writes them, and only for a weekly reminder.
        if (repetition == int(Repetition::Weekly)) {
            const unsigned days = Weekdays::Mask(weekdays);
            // The text must equal what Weekdays writes back for the same days. Any other spelling
            // or order of the same days is refused, as is a mask with no days.
            if (days == 0 || weekdays != Weekdays::Text(Weekdays::Ticked(days)))
                return QStringLiteral("--weekly needs at least one day, e.g. --weekly Mon,Wed");
        } else if (!weekdays.isEmpty()) {
            return QStringLiteral("give one of --daily, --weekly, --monthly, --yearly");
        }
        if (rule) {
            // The rule gives the row's repetition; one beside it would be a second repetition.
            if (repetition != int(Repetition::Once))
                return QStringLiteral("give one of --daily, --weekly, --monthly, --yearly, --every");
            if (const QString why = ruleProblem(*rule); !why.isEmpty())
                return why;
        }
        // Skipped dates need something that repeats: either a rule or one of the four repeating
        // kinds.
        if (!skipped.isEmpty() && !rule && repetition == int(Repetition::Once))
            return QStringLiteral("--skip goes with a repeating reminder");
        if (std::any_of(skipped.begin(), skipped.end(), [](const QDate &d) { return !d.isValid(); }))
            return QStringLiteral("--skip takes dates as YYYY-MM-DD");
        // Warnings must be from 60 seconds up to the bound, and strictly increasing. For example,
        // 900,86400 passes, while 86400,900 and 900,900 are both refused.
        for (qsizetype i = 0; i < warnings.size(); ++i)
            if (warnings[i] < 60 || warnings[i] > kMaxWarningSeconds || (i > 0 && warnings[i] <= warnings[i - 1]))
                return QStringLiteral("--warn takes times before, such as 15m,1d, each once and up to a year");
        if (swellSeconds != 0 && swellSeconds != 10 && swellSeconds != 30 && swellSeconds != 60)
            return QStringLiteral("--swell takes 10, 30 or 60 seconds, not \"%1\"").arg(swellSeconds);
        return QString();
    }
    case Action::Next:
        // A count of 0 is allowed, meaning the single next alarm. The largest allowed is
        // kMaxNextCount.
        return count >= 0 && count <= kMaxNextCount
                   ? QString()
                   : QStringLiteral("--next takes a count from 1 to %1").arg(kMaxNextCount);
    case Action::Remove:
        return id > 0 ? QString() : QStringLiteral("--remove takes a reminder's ID, as --list shows it");
    case Action::Import:
        // Only the size is checked here. The content is checked when the import parses it.
        return calendar.size() > kMaxCalendarBytes ? QStringLiteral("%1 is too large for a calendar file").arg(source)
                                                   : QString();
    // List, export, refresh and status carry no values to check.
    default: return QString();
    }
}

QString usageErrorLine(const QString &problem)
{
    return QStringLiteral("vantrel: %1 (see vantrel --help)").arg(problem);
}

QByteArray CommandAnswer::toJson() const
{
    // out is sent as Base64 because it can carry any bytes, such as an export's calendar text.
    return QJsonDocument(QJsonObject{{QStringLiteral("exit"), int(exit)},
                                     {QStringLiteral("out"), QString::fromLatin1(out.toBase64())},
                                     {QStringLiteral("error"), error}})
        .toJson(QJsonDocument::Compact);
}

bool CommandAnswer::fromJson(const QByteArray &json, CommandAnswer &answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return false;
    const QJsonObject o = document.object();
    // A missing exit reads as Store, so a broken answer cannot report success. A missing out gives
    // empty output.
    answer.exit = ExitCode(o.value(QStringLiteral("exit")).toInt(int(ExitCode::Store)));
    answer.out = QByteArray::fromBase64(o.value(QStringLiteral("out")).toString().toLatin1());
    answer.error = o.value(QStringLiteral("error")).toString();
    return true;
}
