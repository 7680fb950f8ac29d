/*
 * Turns the program's arguments into one checked CommandRequest and carries it out, either through
 * the copy already running or, when none runs, directly on the reminder database. addOptions()
 * declares every option for both parse() and run(), and requestFrom() enforces that exactly one
 * action is given, rejects options that belong to another action, and for --add builds the date,
 * time, repetition rule, skipped dates, warnings, sound and swell before request.problem() has the
 * last word. run() handles help, version, --sync/--sync-account and --status first, since none of
 * these goes through requestFrom(). It then writes an export to its file, the answer to standard
 * output and any error line to standard error, and returns the answer's exit code.
 */
#include "cli/commandline.h"

#include "calendar/calendartransfer.h"
#include "cli/commandrunner.h"
#include "cli/statuscommand.h"
#include "cli/synccommand.h"
#include "cli/terminaltext.h"
#include "platform/apperror.h"
#include "platform/filesystem.h"
#include "platform/instanceguard.h"
#include "platform/qtkeychainsecretstore.h"
#include "platform/settingsstore.h"
#include "store/reminderstore.h"
#include "store/storeddatetime.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// How long the running copy may take to answer. An import of the largest file (420,000 events)
// keeps it busy for about 15 s on a small machine, its list included, so that one is given more.
constexpr int kAnswerTimeoutMs = 10000;
// run() picks this limit instead of kAnswerTimeoutMs only for Action::Import; every other action
// waits 10 s.
constexpr int kImportAnswerTimeoutMs = 120000;

// Thrown by the reading helpers below and caught in parse() and run(), where usageErrorLine()
// turns its text into the printed line.
struct UsageError
{
    QString text;
};

// Prints the line on standard error and gives back the code as an int, so a caller can end with
// "return failWith(...)" as the process's exit status.
int failWith(ExitCode code, const QString &line)
{
    TerminalText::errorLine(line);
    return int(code);
}

// "Mon", "tue", "Wednesday": 0 for Monday to 6 for Sunday; -1 for anything else.
int dayOfWeek(const QString &word)
{
    // Monday first, so a name's index is the 0-to-6 result. A word matches as a prefix of at least
    // three letters: "wed" and "wednes" give 2, "we" gives -1, and "mondays" gives -1 because it
    // is no prefix of "monday".
    static const QStringList names = {
        QStringLiteral("monday"), QStringLiteral("tuesday"),  QStringLiteral("wednesday"), QStringLiteral("thursday"),
        QStringLiteral("friday"), QStringLiteral("saturday"), QStringLiteral("sunday")};
    const QString day = word.trimmed().toLower();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const QString &name) { return day.size() >= 3 && name.startsWith(day); });
    return found == names.end() ? -1 : int(found - names.begin());
}

// "Mon,Wed" (any case, full names too) as ticks, Monday first; option names the one it came with.
std::array<bool, 7> tickedDays(const QString &list, const QString &option)
{
    // Indexed as dayOfWeek() counts, 0 for Monday.
    std::array<bool, 7> ticked{};
    // SkipEmptyParts drops parts such as the empty ones in "Mon,,Wed", so a list of commas only
    // ends with no day ticked and the error that names the option. A part of spaces is kept, trims
    // to nothing and is reported as not a day.
    bool any = false;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int day = dayOfWeek(part);
        if (day < 0)
            throw UsageError{QStringLiteral("\"%1\" is not a day of the week (Mon, Tue, Wed, Thu, Fri, Sat, Sun)")
                                 .arg(part.trimmed())};
        ticked[std::size_t(day)] = true;
        any = true;
    }
    if (!any)
        throw UsageError{QStringLiteral("%1 needs at least one day, e.g. %1 Mon,Wed").arg(option)};
    return ticked;
}

// Bit n for day n: Mon,Wed ticks 0 and 2 and gives 0b101 = 5.
unsigned dayMask(const std::array<bool, 7> &ticked)
{
    unsigned mask = 0;
    for (std::size_t day = 0; day < ticked.size(); ++day)
        mask |= ticked[day] ? 1u << day : 0u;
    return mask;
}

// "20m", "1h30m", "2d", "1w": minutes from now (or, for a warning, before), up to a year; none
// for anything else.
std::optional<qint64> minutesFromNow(const QString &text)
{
    // parts accepts the whole text only as number-and-unit pairs with no spaces, signs or
    // capitals, each of 1 to 6 digits. part then walks the pairs one by one: "1h30m" is 1×60 + 30
    // = 90 minutes.
    static const QRegularExpression parts(QStringLiteral("^(?:\\d{1,6}[wdhm])+$"));
    static const QRegularExpression part(QStringLiteral("(\\d{1,6})([wdhm])"));
    if (!parts.match(text).hasMatch())
        return std::nullopt;
    qint64 minutes = 0;
    for (QRegularExpressionMatchIterator it = part.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qint64 unit = m.captured(2) == QLatin1String("w")   ? 7 * 24 * 60
                            : m.captured(2) == QLatin1String("d") ? 24 * 60
                            : m.captured(2) == QLatin1String("h") ? 60
                                                                  : 1;
        // One pair is at most 999999 weeks, about 1.0e10 minutes, which a qint64 holds easily
        // before the range check below.
        minutes += m.captured(1).toLongLong() * unit;
    }
    // One minute to 366 days (527,040 minutes): "0m" and "53w" (534,240) both come back empty.
    if (minutes < 1 || minutes > 366 * 24 * 60)
        return std::nullopt;
    return minutes;
}

// --at "tomorrow 09:00", "fri 14:00", "today 9:30": the date the word names (a weekday: the
// next such day, today while the time is still ahead) and the time, as --date and --at give
// them. A plain "09:00" is left as it is.
void readDayWord(CommandRequest &request, const QDateTime &now)
{
    // Only "word time" is handled here. A single "09:00", or any other word count, stays as given
    // for request.problem() to judge.
    const QStringList words = request.time.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2)
        return;
    // The day word yields the date itself, so an explicit --date would conflict with it.
    if (!request.date.isEmpty())
        throw UsageError{QStringLiteral("--at with a day goes without --date")};
    const QTime time = QTime::fromString(words[1], QStringLiteral("H:mm"));
    if (!time.isValid())
        throw UsageError{QStringLiteral("--at takes a time as HH:MM, not \"%1\"").arg(words[1])};
    const QString word = words[0].toLower();
    QDate date = now.date();
    if (word == QLatin1String("tomorrow")) {
        date = date.addDays(1);
    } else if (word != QLatin1String("today")) {
        const int day = dayOfWeek(word);
        if (day < 0)
            throw UsageError{
                QStringLiteral("\"%1\" in --at is not today, tomorrow or a day of the week").arg(words[0])};
        // day counts from 0 and QDate::dayOfWeek() from 1, both starting on Monday, so this adds 0
        // to 6 days. On a Wednesday (3), "fri" (4) adds (5 - 3 + 7) % 7 = 2.
        date = date.addDays((day + 1 - date.dayOfWeek() + 7) % 7);
        // A weekday that is today only counts while the time is still ahead. On a Friday at 15:00,
        // "fri 14:00" (and "fri 15:00") means the next Friday, while "fri 16:00" means today.
        if (date == now.date() && time <= now.time())
            date = date.addDays(7);
    }
    // Rewritten as ISO date and "HH:mm" so everything after reads them just as if --date and --at
    // had been given that way.
    request.date = date.toString(Qt::ISODate);
    request.time = time.toString(QStringLiteral("HH:mm"));
}

// --until and --skip: "2027-01-31", "today", "tomorrow" or a day of the week (the next such day,
// today included).
QDate dateFrom(const QString &text, const QDateTime &now, const char *option)
{
    // Unlike readDayWord(), a weekday here may be today with no time to compare: on a Monday,
    // "mon" gives today.
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("today"))
        return now.date();
    if (word == QLatin1String("tomorrow"))
        return now.date().addDays(1);
    if (const int day = dayOfWeek(word); day >= 0)
        return now.date().addDays((day + 1 - now.date().dayOfWeek() + 7) % 7);
    // Only the strict four-digit year, two-digit month and day form is taken; lowercasing the word
    // does not affect digits.
    const QDate date = QDate::fromString(word, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{QStringLiteral("--%1 takes a date as YYYY-MM-DD, today, tomorrow or a day of the week, "
                                        "not \"%2\"")
                             .arg(QLatin1String(option), text.trimmed())};
    return date;
}

// --every 2w: the frequency and its interval.
void readEvery(const QString &text, Recurrence::Rule &rule)
{
    // One to three digits and a unit letter, after trimming and lowercasing: "2W" passes, while
    // "0w" fails the interval check just like text with no match, since both give 0.
    static const QRegularExpression every(QStringLiteral("^(\\d{1,3})([dwmy])$"));
    const QRegularExpressionMatch m = every.match(text.trimmed().toLower());
    const int interval = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (interval < 1)
        throw UsageError{
            QStringLiteral("\"%1\" in --every is not a number and d, w, m or y, such as 2w or 3d").arg(text)};
    using Frequency = Recurrence::Rule::Frequency;
    const QString unit = m.captured(2);
    // The regular expression leaves only d, w, m or y, so the last branch is "y".
    rule.frequency = unit == QLatin1String("d")   ? Frequency::Daily
                     : unit == QLatin1String("w") ? Frequency::Weekly
                     : unit == QLatin1String("m") ? Frequency::Monthly
                                                  : Frequency::Yearly;
    rule.interval = interval;
}

// --on: days of the week for a weekly repetition ("Mon,Thu"), or a month's n-th or last weekday
// ("2Tue", "-1Fri", "last Fri") for a monthly or yearly one. repeats: whether a repetition was
// given; without one, days of the week make it weekly.
void readOn(const QString &text, Recurrence::Rule &rule, bool &repeats)
{
    using Frequency = Recurrence::Rule::Frequency;
    static const QRegularExpression nth(QStringLiteral("^(-1|\\+?[1-5]|last)\\s*([a-z]+)$"));
    const QRegularExpressionMatch m = nth.match(text.trimmed().toLower());
    if (m.hasMatch()) {
        const int day = dayOfWeek(m.captured(2));
        if (day < 0)
            throw UsageError{QStringLiteral("\"%1\" in --on is not a day of the week (Mon, Tue, Wed, Thu, Fri, "
                                            "Sat, Sun)")
                                 .arg(m.captured(2))};
        // The month or year frequency must already be set by --monthly, --yearly or --every Nm/Ny;
        // a weekly or daily repetition, or none, is refused.
        if (!repeats || (rule.frequency != Frequency::Monthly && rule.frequency != Frequency::Yearly))
            throw UsageError{
                QStringLiteral("--on %1 goes with --monthly, --yearly, --every Nm or --every Ny").arg(text.trimmed())};
        rule.ordinal = m.captured(1) == QLatin1String("last") ? -1 : m.captured(1).toInt();
        // The rule keeps the weekday counted from 1 for Monday, one more than dayOfWeek().
        rule.weekday = day + 1;
        return;
    }
    // When a repetition was given it must be weekly, e.g. "--every 2w --on Mon,Thu" keeps interval
    // 2. When none was given, the days alone make a weekly rule, and setting repeats lets --until,
    // --count and --skip be accepted afterwards.
    const unsigned days = dayMask(tickedDays(text, QStringLiteral("--on")));
    if (repeats && rule.frequency != Frequency::Weekly)
        throw UsageError{QStringLiteral("--on with days of the week goes with --every Nw (or alone, for every week); "
                                        "for a month's weekday give e.g. --on 2Tue")};
    rule.frequency = Frequency::Weekly;
    rule.weekdays = days;
    repeats = true;
}

// --warn 15m,1d: seconds before each occurrence, ascending, each once.
QList<int> warningsFrom(const QString &list)
{
    // Each part goes through minutesFromNow(), so it lies between 1 minute and 366 days; at most
    // 31,622,400 seconds, which fits an int.
    QList<int> seconds;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<qint64> minutes = minutesFromNow(part.trimmed());
        if (!minutes)
            throw UsageError{
                QStringLiteral("\"%1\" in --warn is not a time before such as 15m, 1h or 1d").arg(part.trimmed())};
        seconds.append(int(*minutes * 60));
    }
    if (seconds.isEmpty())
        throw UsageError{QStringLiteral("--warn needs a time before, e.g. --warn 15m,1d")};
    // "1d,15m,15m" becomes 900, 86400.
    std::sort(seconds.begin(), seconds.end());
    seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
    return seconds;
}

QByteArray readInput(const QString &file)
{
    // "-" reads the standard input instead of a named file.
    QFile in;
    const bool opened = file == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                   : (in.setFileName(file), in.open(QIODevice::ReadOnly));
    if (!opened)
        throw UsageError{QStringLiteral("%1 cannot be read: %2").arg(file, in.errorString())};
    // One byte more than is taken tells a file too large.
    return in.read(CommandRequest::kMaxCalendarBytes + 1);
}

CommandRequest requestFrom(const QCommandLineParser &parser, const QDateTime &now)
{
    const auto has = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    // Action(i) takes the enumerators to be in this order, add as 0 through export as 5.
    const char *const actions[] = {"add", "list", "next", "remove", "import", "export"};
    int given = 0;
    CommandRequest request;
    for (int i = 0; i < 6; ++i) {
        if (has(actions[i])) {
            ++given;
            request.action = CommandRequest::Action(i);
        }
    }
    // Both no action and two actions fail here; --sync, --sync-account and --status never reach
    // this point, because run() handles them first.
    if (given != 1)
        throw UsageError{QStringLiteral("give one of --add, --list, --next, --remove, --import, --export")};
    // Only --next takes one: the count.
    const QStringList positional = parser.positionalArguments();
    // The positional argument --next takes is read again in its case below.
    if (positional.size() > (request.action == CommandRequest::Action::Next ? 1 : 0))
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};

    using Action = CommandRequest::Action;
    const bool adding = request.action == Action::Add;
    // Each of these only shapes a new reminder, so with any other action it is a usage error.
    for (const char *option : {"at", "in", "date", "daily", "weekly", "monthly", "yearly", "every", "on", "until",
                               "count", "skip", "warn", "sound", "swell"})
        if (has(option) && !adding)
            throw UsageError{QStringLiteral("--%1 goes with --add").arg(QLatin1String(option))};
    request.json = has("json");
    if (request.json && request.action != Action::List && request.action != Action::Next
        && request.action != Action::Import)
        throw UsageError{QStringLiteral("--json goes with --list, --next or --import")};

    switch (request.action) {
    case Action::Add: {
        // The values are checked with the rest below, as the running copy checks them.
        request.message = parser.value(QStringLiteral("add"));
        request.time = parser.value(QStringLiteral("at"));
        request.date = parser.value(QStringLiteral("date"));
        // --in replaces --at and --date: the moment now plus the minutes is taken to a whole
        // minute by StoredDateTime::wholeMinuteAtOrAfter() and then split into date and "HH:mm".
        if (has("in")) {
            if (has("at") || has("date"))
                throw UsageError{QStringLiteral("--in goes without --at and --date")};
            const QString offset = parser.value(QStringLiteral("in"));
            const std::optional<qint64> minutes = minutesFromNow(offset);
            if (!minutes)
                throw UsageError{
                    QStringLiteral("\"%1\" in --in is not a time from now such as 20m, 1h30m or 2d").arg(offset)};
            const QDateTime at = StoredDateTime::wholeMinuteAtOrAfter(now.addSecs(*minutes * 60));
            request.date = at.date().toString(Qt::ISODate);
            request.time = at.time().toString(QStringLiteral("HH:mm"));
        }
        // After --in the time is one word, so readDayWord() leaves it unchanged; it only acts on
        // "--at tomorrow 09:00" and the like.
        readDayWord(request, now);
        // The five as the table holds them, and the same as a rule for the options beyond them.
        using Frequency = Recurrence::Rule::Frequency;
        // rule describes the same repetition for the options beyond the table's five kinds;
        // request.repetition keeps the table form.
        Recurrence::Rule rule;
        int repetitions = 0;
        if (has("daily"))
            ++repetitions, request.repetition = int(Repetition::EveryDay), rule.frequency = Frequency::Daily;
        if (has("weekly")) {
            ++repetitions, request.repetition = int(Repetition::Weekly), rule.frequency = Frequency::Weekly;
            const std::array<bool, 7> days =
                tickedDays(parser.value(QStringLiteral("weekly")), QStringLiteral("--weekly"));
            request.weekdays = Weekdays::Text(days);
            rule.weekdays = dayMask(days);
        }
        if (has("monthly"))
            ++repetitions, request.repetition = int(Repetition::EveryMonth), rule.frequency = Frequency::Monthly;
        if (has("yearly"))
            ++repetitions, request.repetition = int(Repetition::EveryYear), rule.frequency = Frequency::Yearly;
        if (has("every"))
            ++repetitions, readEvery(parser.value(QStringLiteral("every")), rule);
        // Each repetition option adds one, so a count above one means two were combined, e.g.
        // --daily with --every 3d.
        if (repetitions > 1)
            throw UsageError{QStringLiteral("give one of --daily, --weekly, --monthly, --yearly, --every")};
        // repeats can still turn true in readOn(), when --on alone gives days of the week.
        bool repeats = repetitions == 1;
        if (has("on")) {
            if (has("weekly"))
                throw UsageError{QStringLiteral("--on goes without --weekly, whose days are given with it")};
            readOn(parser.value(QStringLiteral("on")), rule, repeats);
        }
        if (has("until"))
            rule.until = dateFrom(parser.value(QStringLiteral("until")), now, "until");
        if (has("count")) {
            bool number = false;
            rule.count = parser.value(QStringLiteral("count")).toInt(&number);
            if (!number || rule.count < 1 || rule.count > CommandRequest::kMaxCount)
                throw UsageError{QStringLiteral("--count takes a number from 1 to %1, not \"%2\"")
                                     .arg(CommandRequest::kMaxCount)
                                     .arg(parser.value(QStringLiteral("count")))};
        }
        // Checked after --on has been read, so "--on Mon --count 4" is accepted as a weekly
        // reminder.
        if ((has("until") || has("count")) && !repeats)
            throw UsageError{QStringLiteral("--until and --count go with a repeating reminder")};
        // Any option the table cannot hold moves the whole reminder to the rule form: repetition
        // becomes Once and the weekdays text is cleared, so the rule is its only description.
        // "--weekly Mon --until 2027-01-31" ends as a weekly rule with mask 1 and that end date.
        if (has("every") || has("on") || has("until") || has("count")) {
            request.rule = rule;
            request.repetition = int(Repetition::Once);
            request.weekdays.clear();
        }
        // --skip may be repeated and each value may be a comma list. Every date is read first, so
        // a bad one reports its own error before the check that a repetition exists.
        for (const QString &list : parser.values(QStringLiteral("skip")))
            for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                request.skipped.append(dateFrom(part, now, "skip"));
        std::sort(request.skipped.begin(), request.skipped.end());
        request.skipped.erase(std::unique(request.skipped.begin(), request.skipped.end()), request.skipped.end());
        if (has("skip") && !repeats)
            throw UsageError{QStringLiteral("--skip goes with a repeating reminder")};
        if (has("warn"))
            request.warnings = warningsFrom(parser.value(QStringLiteral("warn")));
        if (has("sound")) {
            // The running copy has a folder of its own: the file goes by its whole path.
            const QFileInfo sound(parser.value(QStringLiteral("sound")));
            // The file must exist and be readable at this moment; its absolute path is what is
            // sent on.
            if (!sound.isFile() || !sound.isReadable())
                throw UsageError{QStringLiteral("the sound file %1 cannot be read").arg(sound.filePath())};
            request.sound = sound.absoluteFilePath();
        }
        if (has("swell")) {
            const QString swell = parser.value(QStringLiteral("swell"));
            // Only the exact texts "10", "30" and "60" pass, so " 30" or "030" is refused even
            // though toInt() would read it.
            request.swellSeconds = swell.toInt();
            if (swell != QLatin1String("10") && swell != QLatin1String("30") && swell != QLatin1String("60"))
                throw UsageError{QStringLiteral("--swell takes 10, 30 or 60 seconds, not \"%1\"").arg(swell)};
        }
        break;
    }
    case Action::Next: {
        // Without a count, request.count keeps its default.
        if (positional.isEmpty())
            break;
        bool number = false;
        request.count = positional.first().toInt(&number);
        if (!number || request.count < 1 || request.count > CommandRequest::kMaxNextCount)
            throw UsageError{QStringLiteral("--next takes a count from 1 to %1, not \"%2\"")
                                 .arg(CommandRequest::kMaxNextCount)
                                 .arg(positional.first())};
        break;
    }
    // toLongLong() gives 0 for text that is not a number.
    case Action::Remove: request.id = parser.value(QStringLiteral("remove")).toLongLong(); break;
    case Action::Import: {
        const QString file = parser.value(QStringLiteral("import"));
        request.calendar = readInput(file);
        // The name shown in messages about the import: a native absolute path, or the standard
        // input.
        request.source = file == QLatin1String("-") ? QStringLiteral("The standard input")
                                                    : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        break;
    }
    default: break;
    }
    if (const QString problem = request.problem(); !problem.isEmpty())
        throw UsageError{problem};
    return request;
}

// Shared by parse() and run(); only run() adds --help and --version afterwards, so parse() treats
// -h and -v as unknown options.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Keeps reminders and rings them. Without options the window "
                                                    "starts; with one, the command runs without a display."));
    parser.addOptions({
        {QStringLiteral("add"), QStringLiteral("Adds a reminder with the message TEXT; prints its ID."),
         QStringLiteral("TEXT")},
        {QStringLiteral("at"),
         QStringLiteral("The reminder's time of day, after a day word if you like: \"tomorrow 09:00\", "
                        "\"fri 14:00\", \"today 18:30\"."),
         QStringLiteral("HH:MM")},
        {QStringLiteral("in"), QStringLiteral("The reminder's moment from now instead: 20m, 1h30m, 2d, 1w."),
         QStringLiteral("TIME")},
        {QStringLiteral("date"),
         QStringLiteral("The reminder's (first) date; the next time --at comes round "
                        "when left out."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("daily"), QStringLiteral("Rings every day.")},
        {QStringLiteral("weekly"), QStringLiteral("Rings every week on the given days, e.g. Mon,Wed."),
         QStringLiteral("DAYS")},
        {QStringLiteral("monthly"), QStringLiteral("Rings every month on the date's day (or the month's last).")},
        {QStringLiteral("yearly"), QStringLiteral("Rings every year on the date.")},
        {QStringLiteral("every"),
         QStringLiteral("Rings every N days, weeks, months or years from the date: 3d, 2w, 6m, 1y."),
         QStringLiteral("N")},
        {QStringLiteral("on"),
         QStringLiteral("Weekly: on these days, e.g. Mon,Thu. Monthly or yearly: on the n-th or last weekday of "
                        "the month, e.g. 2Tue, -1Fri."),
         QStringLiteral("DAYS")},
        {QStringLiteral("until"),
         QStringLiteral("Repeats up to and including this date (or today, tomorrow, a day of the week)."),
         QStringLiteral("DATE")},
        {QStringLiteral("count"), QStringLiteral("Repeats this many times in all."), QStringLiteral("N")},
        {QStringLiteral("skip"),
         QStringLiteral("Leaves out the occurrence on this date; repeat it or give a comma list."),
         QStringLiteral("DATE")},
        {QStringLiteral("warn"), QStringLiteral("Warns this long before each occurrence too: 15m,1h,1d."),
         QStringLiteral("TIMES")},
        {QStringLiteral("sound"), QStringLiteral("The reminder's own alarm sound, a WAV file."),
         QStringLiteral("FILE")},
        {QStringLiteral("swell"), QStringLiteral("The alarm swells to full volume over 10, 30 or 60 seconds."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("list"), QStringLiteral("Lists the reminders, one a line: id, repetition, date, time, "
                                                "weekdays, message, tab-separated.")},
        {QStringLiteral("json"),
         QStringLiteral("With --list or --next: answers in JSON. With --import: every item with what became of it.")},
        {QStringLiteral("next"),
         QStringLiteral("Prints the next reminder due and its moment; with a count after it (--next 5), the next "
                        "that many occurrences of all reminders.")},
        {QStringLiteral("remove"), QStringLiteral("Removes the reminder with that ID."), QStringLiteral("ID")},
        {QStringLiteral("import"), QStringLiteral("Imports an iCalendar file (- for standard input)."),
         QStringLiteral("FILE")},
        {QStringLiteral("export"), QStringLiteral("Exports every reminder as iCalendar (- for standard output)."),
         QStringLiteral("FILE")},
        {QStringLiteral("sync"), QStringLiteral("Syncs the reminders with the CalDAV account now.")},
        {QStringLiteral("sync-account"),
         QStringLiteral("Syncs with the CalDAV calendar at URL from now on (off: stops syncing; the reminders "
                        "stay). The password, when --user is given, is read from standard input."),
         QStringLiteral("URL")},
        {QStringLiteral("user"), QStringLiteral("With --sync-account: the account's user name."),
         QStringLiteral("NAME")},
        {QStringLiteral("status"),
         QStringLiteral("Tells whether alarms will ring: running, starting at login, reachable when hidden, heard, "
                        "waking the computer; one line each, exit status 0 only when all hold.")},
    });
}

} // namespace

// Never throws: a parser error or a UsageError both end up as parsed.error, with no request set.
CommandLine::Parsed CommandLine::parse(const QStringList &arguments, const QDateTime &now)
{
    QCommandLineParser parser;
    addOptions(parser);
    Parsed parsed;
    if (!parser.parse(arguments)) {
        parsed.error = usageErrorLine(parser.errorText());
        return parsed;
    }
    try {
        parsed.request = requestFrom(parser, now);
    } catch (const UsageError &e) {
        parsed.error = usageErrorLine(e.text);
    }
    return parsed;
}

// Any argument starting with "--", or one of -h, -?, -v, means a command without a display; a lone
// "-" or other words do not.
bool CommandLine::isCommand(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-?") == 0
            || std::strcmp(arg, "-v") == 0)
            return true;
    }
    return false;
}

int CommandLine::run(int argc, char *argv[])
{
    // A QCoreApplication, so no display is needed for any command.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    QCommandLineParser parser;
    addOptions(parser);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    if (!parser.parse(QCoreApplication::arguments()))
        return failWith(ExitCode::Usage, usageErrorLine(parser.errorText()));
    if (parser.isSet(help)) {
        TerminalText::write(stdout, parser.helpText().toUtf8());
        return 0;
    }
    if (parser.isSet(version)) {
        TerminalText::write(stdout, QByteArrayLiteral("vantrel " VANTREL_VERSION "\n"));
        return 0;
    }

    // Sync commands use the settings, the secret store and the files directly, without
    // requestFrom() or the instance guard.
    if (SyncCommand::isAsked(parser)) {
        const RealFileSystem files;
        QtSettingsStore settings;
        QtKeychainSecretStore secrets;
        return SyncCommand::run(parser, settings, secrets, files);
    }

    if (parser.isSet(QStringLiteral("status"))) {
        // optionNames() includes "status" itself, so any second option or any argument is a usage
        // error.
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return failWith(ExitCode::Usage, usageErrorLine(QStringLiteral("--status goes alone")));
        return StatusCommand::run(RealFileSystem());
    }

    CommandRequest request;
    try {
        request = requestFrom(parser, QDateTime::currentDateTime());
    } catch (const UsageError &e) {
        return failWith(ExitCode::Usage, usageErrorLine(e.text));
    }

    CommandAnswer answer;
    const RealFileSystem files;
    // Asks the copy running on the same data folder to carry out the request's JSON form, waiting
    // up to timeoutMs for its reply.
    const InstanceGuard guard(files.dataFolder());
    QByteArray reply;
    const int timeoutMs = request.action == CommandRequest::Action::Import ? kImportAnswerTimeoutMs : kAnswerTimeoutMs;
    switch (guard.ask(request.toJson(), timeoutMs, reply)) {
    case InstanceGuard::Asked::Answered:
        // A reply that does not decode as a CommandAnswer is reported as a store failure, not run
        // locally.
        if (!CommandAnswer::fromJson(reply, answer))
            return failWith(ExitCode::Store, QStringLiteral("vantrel: the running Vantrel answered in a way "
                                                            "this one does not understand"));
        break;
    case InstanceGuard::Asked::NoAnswer:
        // It has the command and may yet carry it out: an import or an added reminder may still
        // appear.
        return failWith(ExitCode::Store, QStringLiteral("vantrel: the running Vantrel did not answer within %1 "
                                                        "seconds; the command may still be carried out")
                                             .arg(timeoutMs / 1000));
    // No copy runs: the command runs here on the database, which must already exist; a missing
    // file is reported instead of being created.
    case InstanceGuard::Asked::NotRunning: {
        const QString database = files.reminderDatabase();
        if (!QFileInfo(database).isFile())
            return failWith(ExitCode::Store, QStringLiteral("vantrel: %1 not found").arg(database));
        ReminderStore store;
        try {
            store.open(database);
        } catch (const AppError &e) {
            return failWith(ExitCode::Store, QStringLiteral("vantrel: ") + e.description());
        }
        // Snoozes the last run left waiting come back at the next start.
        const QtSettingsStore settings;
        // The waiting alarms kept in the settings reach the runner, as the running copy would know
        // them.
        answer = CommandRunner::run(store, request, QDateTime::currentDateTime(),
                                    WaitingAlarms::fromText(settings.read(SettingsKeys::WaitingAlarms, QString())));
        break;
    }
    }

    // For an export, answer.out holds the calendar text. Unless the file is "-", it goes to that
    // file and out is cleared so it is not printed as well.
    if (answer.exit == ExitCode::Ok && request.action == CommandRequest::Action::Export) {
        const QString file = parser.value(QStringLiteral("export"));
        if (file != QLatin1String("-")) {
            try {
                CalendarTransfer::writeFile(file, answer.out);
            } catch (const CalendarFileError &e) {
                return failWith(ExitCode::Usage, QStringLiteral("vantrel: ") + e.description());
            }
            answer.out.clear();
        }
    }
    // A failed write to standard output only changes the exit code when the command itself
    // succeeded; errno is read right after the failed write.
    if (!TerminalText::write(stdout, answer.out) && answer.exit == ExitCode::Ok) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        return failWith(ExitCode::Usage, QStringLiteral("vantrel: standard output cannot be written: %1").arg(why));
    }
    // The answer's error line is printed after its output, and the answer's own exit code is
    // returned.
    if (!answer.error.isEmpty())
        TerminalText::errorLine(answer.error);
    return int(answer.exit);
}
