// Any bytes, and mutations of real calendar files, imported into a real database: the import
// never crashes, adds whole reminders only (each exactly as read, with its identity), and what it
// added exports and imports again into an empty database as the same reminders.
#include "calendar/calendartransfer.h"
#include "calendar/icalendar.h"
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A temporary reminder database kept for the whole fuzz run, reached both through the store and
// through a raw SQLite handle opened on the same file, so that tables can be emptied between
// inputs without going through the store.
struct Database
{
    // Uses a memory-backed folder when /dev/shm exists and the system temp folder otherwise;
    // QTemporaryDir fills in the XXXXXX with a unique suffix and removes the folder when the
    // object is destroyed.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/vantrel-fuzz-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/vantrel-fuzz-XXXXXX")};
    ReminderStore store;
    sqlite3 *raw = nullptr;

    Database()
    {
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        // A folder or schema that cannot be made aborts at once, since every later input would
        // otherwise fail for reasons that have nothing to do with it.
        if (!dir.isValid() || !CreateReminderDatabase(file))
            std::abort();
        store.open(file);
        if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
    }

    // Empties the reminders and the stored calendar identities so each input starts from an empty
    // database; only a failure to empty the reminders table aborts.
    void clear()
    {
        if (sqlite3_exec(raw, "delete from tblReminders", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_exec(raw, "delete from tblCalendarUids", nullptr, nullptr, nullptr);
    }
};

// The database that receives the fuzzed import, built on first call and reused by every later
// input.
Database &first()
{
    static Database db;
    return db;
}

// A second, separate database for re-importing the export, so the round trip starts empty without
// disturbing the rows it is compared against.
Database &second()
{
    static Database db;
    return db;
}

// The fields the checks compare, in a fixed text form without the id, which differs between
// databases; for example "2|2027-03-20|09:00:00.000|Mon|Call".
QString describe(const Reminder &r)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(int(r.repetition))
        .arg(r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm:ss.zzz")), r.weekdays, r.message);
}

QStringList describeAll(const std::vector<Reminder> &rows)
{
    QStringList out;
    for (const Reminder &r : rows)
        out << describe(r);
    // Sorting makes comparisons ignore row order, while duplicates are kept, so a reminder stored
    // twice differs from one read once.
    out.sort();
    return out;
}

// Prints both lists joined by " / " and cut to 600 characters, then aborts so the fuzzer keeps the
// input as a crash.
[[noreturn]] void broken(const char *what, const QStringList &expected, const QStringList &got)
{
    std::fprintf(stderr, "%s:\n expected %s\n got      %s\n", what,
                 qPrintable(expected.join(QStringLiteral(" / ")).left(600)),
                 qPrintable(got.join(QStringLiteral(" / ")).left(600)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    // The reader runs on its own first, so what the import stores can be checked against what the
    // reader alone produced.
    const ICalendar::Read read = ICalendar::read(text);
    std::vector<Reminder> readRows;
    for (const ICalendar::Entry &entry : read.entries) {
        if (entry.uid.isEmpty() || !entry.reminder.date.isValid() || !entry.reminder.time.isValid())
            broken("an entry is not a whole reminder", {}, {describe(entry.reminder)});
        readRows.push_back(entry.reminder);
    }

    Database &db = first();
    db.clear();
    CalendarTransfer::ImportSummary summary;
    try {
        summary = CalendarTransfer::importText(db.store, text, QStringLiteral("fuzz.ics"));
    } catch (const CalendarFileError &) {
        // This refusal is allowed only for text the reader did not take as a calendar, and either
        // way it must leave the database empty.
        if (read.isCalendar)
            std::abort();
        if (!db.store.all().empty())
            broken("a refused file added rows", {}, describeAll(db.store.all()));
        return 0;
    } catch (const AppError &e) {
        // Dates the database cannot hold are refused whole.
        if (!db.store.all().empty())
            broken("a refused import left rows", {qPrintable(e.description())}, describeAll(db.store.all()));
        return 0;
    }
    // Whole reminders, each once per identity, exactly as read.
    const std::vector<Reminder> stored = db.store.all();
    // Every read entry is counted exactly once, as imported, already there or listed twice, and
    // each imported one gives one row and one identity; for example, three entries with one uid
    // repeated give imported 2 and listedTwice 1.
    if (int(stored.size()) != summary.imported || int(db.store.calendarUids().size()) != summary.imported
        || summary.imported + summary.alreadyThere + summary.listedTwice != int(read.entries.size())
        || summary.items.size() != read.entries.size() || summary.skipped.size() != read.skipped.size())
        broken("the import's count", {QString::number(summary.imported)}, describeAll(stored));
    // When an entry was dropped as a repeat, fewer rows are stored than were read, so the exact
    // comparison is made only when none was.
    if (summary.alreadyThere + summary.listedTwice == 0 && describeAll(stored) != describeAll(readRows))
        broken("stored differs from read", describeAll(readRows), describeAll(stored));

    // The round trip of what was imported.
    const CalendarTransfer::ExportSummary exported =
        CalendarTransfer::exportText(db.store, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    Database &again = second();
    again.clear();
    // The re-import's summary is ignored; only the rows it leaves are compared.
    CalendarTransfer::importText(again.store, exported.text, QStringLiteral("exported.ics"));
    if (describeAll(again.store.all()) != describeAll(stored))
        broken("round trip", describeAll(stored), describeAll(again.store.all()));
    return 0;
}
