#include "calendar/calendartransfer.h"

#include "platform/documentfile.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <map>
#include <set>

namespace {

// A calendar file larger than this is not a list of reminders (some 40,000 events). Read item by
// item, a file costs its own size and about 0.3 s a megabyte at worst: the command line, which the
// running copy answers at once, waits no more than a few seconds.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Skipped items named in a summary, for each reason.
constexpr int kNamesShown = 10;

QString tooLarge(const QString &source)
{
    return QStringLiteral("%1 is too large for a calendar file; nothing was imported.").arg(source);
}

QString count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString reasonText(ICalendar::SkipReason reason)
{
    switch (reason) {
    case ICalendar::SkipReason::Repetition: return QStringLiteral("their repetition cannot be kept");
    case ICalendar::SkipReason::NoStart: return QStringLiteral("they have no start or due time");
    case ICalendar::SkipReason::UnknownZone: return QStringLiteral("their time zone is unknown");
    case ICalendar::SkipReason::TooComplex: return QStringLiteral("they are too complex to read");
    case ICalendar::SkipReason::TooLarge: return QStringLiteral("they are too large to read");
    }
    return QString();
}

} // namespace

QString CalendarTransfer::ImportSummary::text() const
{
    QString text = count(imported, "reminder imported", "reminders imported");
    if (alreadyThere > 0)
        text += QStringLiteral(", %1 already there").arg(alreadyThere);
    QString separator = QStringLiteral(", ");
    for (const auto reason :
         {ICalendar::SkipReason::Repetition, ICalendar::SkipReason::NoStart, ICalendar::SkipReason::UnknownZone,
          ICalendar::SkipReason::TooComplex, ICalendar::SkipReason::TooLarge}) {
        QStringList names;
        int count = 0;
        for (const ICalendar::Skipped &s : skipped) {
            if (s.reason != reason)
                continue;
            // A file may have thousands: the box names the first few.
            if (++count <= kNamesShown)
                names << (s.detail.isEmpty() ? s.name : QStringLiteral("%1 (%2)").arg(s.name, s.detail));
        }
        if (count == 0)
            continue;
        if (count > kNamesShown)
            names << QStringLiteral("and %1 more").arg(count - kNamesShown);
        text += separator
                + QStringLiteral("%1 skipped: %2: %3")
                      .arg(QString::number(count), reasonText(reason), names.join(QStringLiteral(", ")));
        separator = QStringLiteral("; ");
    }
    return text;
}

CalendarTransfer::ImportSummary CalendarTransfer::importText(ReminderStore &store, const QByteArray &text,
                                                             const QString &source)
{
    if (text.size() > kMaxFileBytes)
        throw CalendarFileError(tooLarge(source));
    return importRead(store, ICalendar::read(text), source);
}

CalendarTransfer::ImportSummary CalendarTransfer::importRead(ReminderStore &store, const ICalendar::Read &read,
                                                             const QString &source)
{
    if (!read.isCalendar)
        throw CalendarFileError(QStringLiteral("%1 is not an iCalendar file; nothing was imported.").arg(source));
    ImportSummary summary;
    summary.skipped = read.skipped;
    std::set<QString> known;
    for (const auto &[id, uid] : store.calendarUids())
        known.insert(uid);
    std::vector<std::pair<Reminder, QString>> added;
    for (const ICalendar::Entry &entry : read.entries) {
        if (!known.insert(entry.uid).second) {
            ++summary.alreadyThere;
            continue;
        }
        added.emplace_back(entry.reminder, entry.uid);
    }
    if (!added.empty())
        store.addWithCalendarUids(added);
    summary.imported = int(added.size());
    return summary;
}

QByteArray CalendarTransfer::readFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw CalendarFileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    if (in.size() > kMaxFileBytes)
        throw CalendarFileError(tooLarge(QDir::toNativeSeparators(file)));
    const QByteArray text = in.read(kMaxFileBytes + 1);
    if (in.error() != QFileDevice::NoError)
        throw CalendarFileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    return text;
}

CalendarTransfer::ImportSummary CalendarTransfer::importFile(ReminderStore &store, const QString &file)
{
    return importText(store, readFile(file), QDir::toNativeSeparators(file));
}

QString CalendarTransfer::ExportSummary::summary() const
{
    QString text = count(exported, "reminder exported", "reminders exported");
    if (leftOut > 0)
        text += QStringLiteral(", %1 left out: their date or time cannot be read").arg(leftOut);
    return text;
}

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
