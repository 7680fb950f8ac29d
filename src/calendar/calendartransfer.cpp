/*
 * Moves reminders between a ReminderStore and iCalendar text. An import checks the size of a file
 * or text, has ICalendar read it, and then importRead sorts each entry by UID against the store
 * and against earlier entries in the same file. Only new entries are written, in one
 * addWithCalendarUids call. An export gives UIDs to reminders that lack them, stores those UIDs
 * before the text is returned, and hands the text to DocumentFile through writeFile. Summaries put
 * the counts into words and into JSON, and the kReasons table serves both.
 */
#include "calendar/calendartransfer.h"

#include "platform/documentfile.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>

namespace {

// A calendar file larger than this is not a list of reminders (some 40,000 events). Read item by
// item, a file costs its own size and about 0.3 s a megabyte at worst: the command line, which the
// running copy answers at once, waits no more than a few seconds.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Skipped items named in a summary's line, for each reason.
constexpr int kNamesShown = 5;

// Shared by checkSize and readFile, so text and files refused for size get the same sentence.
QString tooLarge(const QString &source)
{
    return QStringLiteral("%1 is too large for a calendar file; nothing was imported.").arg(source);
}

// Only a count of exactly 1 takes the singular, so count(0, "reminder imported", "reminders
// imported") gives "0 reminders imported".
QString count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

using SkipReason = ICalendar::SkipReason;

// Each reason in the user's words, in the order the summary gives them; code names it for scripts.
struct ReasonText
{
    SkipReason reason;
    const char *code;
    const char *one;
    const char *many;
};
// The order here is the order of reasonLines' lines; code is what json() writes, one serves
// details() and json(), and one and many serve reasonLines().
constexpr ReasonText kReasons[] = {
    {SkipReason::Interval, "interval", "repeats at a longer interval", "repeat at a longer interval"},
    {SkipReason::EndsAfterCount, "ends-after-count", "ends after a number of times", "end after a number of times"},
    {SkipReason::EndsOnDate, "ends-on-date", "ends on a date", "end on a date"},
    {SkipReason::SkipsDates, "skips-dates", "skips some dates", "skip some dates"},
    {SkipReason::ChangedOccurrences, "changed-occurrences", "has moved or cancelled single occurrences",
     "have moved or cancelled single occurrences"},
    {SkipReason::ExtraDates, "extra-dates", "has extra dates", "have extra dates"},
    {SkipReason::Repetition, "repetition", "repeats in a way no reminder can", "repeat in a way no reminder can"},
    {SkipReason::LocalTimeChanges, "local-time-changes", "changes its time of day on this computer's clock",
     "change their time of day on this computer's clock"},
    {SkipReason::AlarmOnAnotherDay, "alarm-on-another-day",
     "has its alarm on a day no monthly or yearly reminder keeps",
     "have their alarm on a day no monthly or yearly reminder keeps"},
    {SkipReason::Cancelled, "cancelled", "is cancelled", "are cancelled"},
    {SkipReason::Completed, "completed", "is completed", "are completed"},
    {SkipReason::NoStart, "no-start", "has no start or due time", "have no start or due time"},
    {SkipReason::UnknownZone, "unknown-zone", "is in a time zone not known here", "are in a time zone not known here"},
    {SkipReason::Unreadable, "unreadable", "has a date, time or repetition that cannot be read",
     "have a date, time or repetition that cannot be read"},
    {SkipReason::TooComplex, "too-complex", "is too complex to read", "are too complex to read"},
    {SkipReason::TooLarge, "too-large", "is too large to read", "are too large to read"},
};

// This is a linear search over the table; a reason without a row reads with the first row's words.
const ReasonText &textOf(SkipReason reason)
{
    for (const ReasonText &text : kReasons)
        if (text.reason == reason)
            return text;
    return kReasons[0];
}

// For example, name "“Rota”" with detail "every 2 weeks" gives "“Rota” (every 2 weeks)"; an empty
// detail leaves the name alone.
QString withDetail(const ICalendar::Skipped &s)
{
    return s.detail.isEmpty() ? s.name : QStringLiteral("%1 (%2)").arg(s.name, s.detail);
}

// Each enumerator has its own case; the empty string is reached only for a value outside them.
QString outcomeCode(CalendarTransfer::ImportSummary::Outcome outcome)
{
    switch (outcome) {
    case CalendarTransfer::ImportSummary::Outcome::Imported: return QStringLiteral("imported");
    case CalendarTransfer::ImportSummary::Outcome::AlreadyThere: return QStringLiteral("already there");
    case CalendarTransfer::ImportSummary::Outcome::ListedTwice: return QStringLiteral("listed twice");
    }
    return QString();
}

} // namespace

// The imported count always appears and the others only when nonzero: imported 0 and listedTwice 2
// give "0 reminders imported, 2 listed twice in the file".
QString CalendarTransfer::ImportSummary::headline() const
{
    QString text = count(imported, "reminder imported", "reminders imported");
    if (alreadyThere > 0)
        text += QStringLiteral(", %1 already there").arg(alreadyThere);
    if (listedTwice > 0)
        text += QStringLiteral(", %1 listed twice in the file").arg(listedTwice);
    if (!skipped.empty())
        text += QStringLiteral(", %1 skipped").arg(skipped.size());
    return text;
}

// Makes one pass over skipped for each row of kReasons, so lines come in table order and reasons
// with no items give no line. For example, 7 events skipped for SkipsDates give "7 events skip
// some dates: " then five names, ", and 2 more".
QStringList CalendarTransfer::ImportSummary::reasonLines() const
{
    QStringList lines;
    for (const ReasonText &reason : kReasons) {
        QStringList names;
        int count = 0, tasks = 0;
        for (const ICalendar::Skipped &s : skipped) {
            if (s.reason != reason.reason)
                continue;
            // s.task is a bool, so this counts the tasks among this reason's items.
            tasks += s.task;
            // A file may have thousands: the line names the first few.
            if (++count <= kNamesShown)
                names << withDetail(s);
        }
        if (count == 0)
            continue;
        if (count > kNamesShown)
            names << QStringLiteral("and %1 more").arg(count - kNamesShown);
        // If every item is a task the line says task(s), if none is it says event(s), and a mix
        // says "items": 3 items of which 1 is a task give "3 items …".
        const char *kind = tasks == count ? (count == 1 ? "task" : "tasks")
                           : tasks == 0   ? (count == 1 ? "event" : "events")
                                          : "items";
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(QString::number(count), QLatin1String(kind),
                          QLatin1String(count == 1 ? reason.one : reason.many), names.join(QStringLiteral(", ")));
    }
    return lines;
}

QString CalendarTransfer::ImportSummary::text() const
{
    return (QStringList{headline()} + reasonLines()).join(QLatin1Char('\n'));
}

// Each line uses the singular wording, e.g. "“Rota”: skips some dates (every 2 weeks)".
QString CalendarTransfer::ImportSummary::details() const
{
    QStringList lines;
    for (const ICalendar::Skipped &s : skipped)
        lines << QStringLiteral("%1: %2%3")
                     .arg(s.name, QLatin1String(textOf(s.reason).one),
                          s.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(s.detail));
    return lines.join(QLatin1Char('\n'));
}

// The list holds the entries read first, each with its outcome, then the skipped items with their
// reason code, wording and detail.
QByteArray CalendarTransfer::ImportSummary::json() const
{
    QJsonArray all;
    for (const Item &item : items)
        all.append(QJsonObject{{QStringLiteral("title"), item.title},
                               {QStringLiteral("uid"), item.uid},
                               {QStringLiteral("outcome"), outcomeCode(item.outcome)}});
    for (const ICalendar::Skipped &s : skipped) {
        const ReasonText &reason = textOf(s.reason);
        all.append(QJsonObject{{QStringLiteral("title"), s.title},
                               {QStringLiteral("uid"), s.uid},
                               {QStringLiteral("outcome"), QStringLiteral("skipped")},
                               {QStringLiteral("reason"), QLatin1String(reason.code)},
                               {QStringLiteral("why"), QLatin1String(reason.one)},
                               {QStringLiteral("detail"), s.detail}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("imported"), imported},
                                     {QStringLiteral("alreadyThere"), alreadyThere},
                                     {QStringLiteral("listedTwice"), listedTwice},
                                     {QStringLiteral("skipped"), int(skipped.size())},
                                     {QStringLiteral("items"), all}})
        .toJson(QJsonDocument::Compact);
}

// The size check comes before ICalendar::read, so oversized text throws instead of being parsed.
CalendarTransfer::ImportSummary CalendarTransfer::importText(ReminderStore &store, const QByteArray &text,
                                                             const QString &source, const QDateTime &now)
{
    checkSize(text, source);
    return importRead(store, ICalendar::read(text, kMaxFileBytes, now), source);
}

void CalendarTransfer::checkSize(const QByteArray &text, const QString &source)
{
    if (text.size() > kMaxFileBytes)
        throw CalendarFileError(tooLarge(source));
}

// A text with no calendar in it throws before the store is read or written, so the database is
// untouched.
CalendarTransfer::ImportSummary CalendarTransfer::importRead(ReminderStore &store, const ICalendar::Read &read,
                                                             const QString &source)
{
    if (!read.isCalendar)
        throw CalendarFileError(QStringLiteral("%1 is not an iCalendar file; nothing was imported.").arg(source));
    using Outcome = ImportSummary::Outcome;
    ImportSummary summary;
    summary.skipped = read.skipped;
    // known holds the UIDs already in the store; inFile holds those seen so far in this text.
    std::set<QString> known, inFile;
    for (const auto &[id, uid] : store.calendarUids())
        known.insert(uid);
    std::vector<std::pair<Reminder, QString>> added;
    for (const ICalendar::Entry &entry : read.entries) {
        Outcome outcome = Outcome::Imported;
        // The duplicate test comes first. If UID A is in the store and listed twice, its first
        // entry counts as AlreadyThere and its second as ListedTwice.
        if (!inFile.insert(entry.uid).second)
            outcome = Outcome::ListedTwice, ++summary.listedTwice;
        else if (known.count(entry.uid))
            outcome = Outcome::AlreadyThere, ++summary.alreadyThere;
        else
            added.emplace_back(entry.reminder, entry.uid);
        summary.items.push_back({entry.reminder.message, entry.uid, outcome});
    }
    // All new reminders go to the store in one call, and none is written when every entry was
    // already known or duplicated.
    if (!added.empty())
        store.addWithCalendarUids(added);
    summary.imported = int(added.size());
    return summary;
}

// Opens the file, refuses it if its reported size is over the limit, then reads at most one byte
// past the limit. Text that turns out longer than size() said is therefore still refused by
// checkSize in importText.
QByteArray CalendarTransfer::readFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw CalendarFileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    if (in.size() > kMaxFileBytes)
        throw CalendarFileError(tooLarge(QDir::toNativeSeparators(file)));
    const QByteArray text = in.read(kMaxFileBytes + 1);
    // A read failure after a successful open throws with the device's own error text instead of
    // returning partial bytes.
    if (in.error() != QFileDevice::NoError)
        throw CalendarFileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    return text;
}

CalendarTransfer::ImportSummary CalendarTransfer::importFile(ReminderStore &store, const QString &file,
                                                             const QDateTime &now)
{
    // The path is shown with native separators, so messages name the file as the platform writes
    // it.
    return importText(store, readFile(file), QDir::toNativeSeparators(file), now);
}

QString CalendarTransfer::ExportSummary::summary() const
{
    QString text = count(exported, "reminder exported", "reminders exported");
    if (leftOut > 0)
        text += QStringLiteral(", %1 left out: their date or time cannot be read").arg(leftOut);
    return text;
}

// Reminders that ICalendar::write cannot write are counted in leftOut, so 10 reminders with 2
// unreadable dates give exported 8 and leftOut 2.
CalendarTransfer::ExportSummary CalendarTransfer::exportText(ReminderStore &store, const QDateTime &stamp)
{
    const std::vector<Reminder> reminders = store.all();
    const ICalendar::Written written = ICalendar::write(reminders, store.calendarUids(), stamp);
    // The identities are kept before anyone sees them, so the next export says the same.
    if (!written.newUids.empty())
        store.setCalendarUids(written.newUids);
    ExportSummary summary;
    summary.text = written.text;
    summary.leftOut = written.leftOut;
    summary.exported = int(reminders.size()) - written.leftOut;
    return summary;
}

CalendarTransfer::ExportSummary CalendarTransfer::exportFile(ReminderStore &store, const QString &file,
                                                             const QDateTime &stamp)
{
    ExportSummary summary = exportText(store, stamp);
    writeFile(file, summary.text);
    return summary;
}

// Each DocumentFile outcome other than Written throws CalendarFileError. Failed, and any value
// outside the cases, reach the last throw, which carries DocumentFile's error text.
void CalendarTransfer::writeFile(const QString &file, const QByteArray &text)
{
    const QString name = QDir::toNativeSeparators(file);
    const DocumentFile::Result written = DocumentFile::write(file, text);
    switch (written.outcome) {
    case DocumentFile::Outcome::Written: return;
    case DocumentFile::Outcome::NotRegularFile:
        throw CalendarFileError(QStringLiteral("%1 is not a regular file; nothing was exported.").arg(name));
    case DocumentFile::Outcome::OthersLink:
        throw CalendarFileError(QStringLiteral("%1 is a link owned by another user; nothing was exported.").arg(name));
    case DocumentFile::Outcome::Failed: break;
    }
    throw CalendarFileError(QStringLiteral("%1 cannot be written: %2").arg(name, written.error));
}
