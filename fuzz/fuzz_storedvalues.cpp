// Any stored date and time text never crashes the reader, and what it reads writes back to the
// same reading; the store lists any text in the table as the reader reads it; and every message
// saved through the store reads back exactly.
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"
#include "store/storeddatetime.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Files
{
    // A memory-backed folder keeps SQLite's syncs cheap.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/vantrel-fuzz-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/vantrel-fuzz-XXXXXX")};
    ReminderStore store;
    // Another program writing whatever it likes into the same table.
    sqlite3 *other = nullptr;

    Files()
    {
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        if (!dir.isValid() || !CreateReminderDatabase(file))
            std::abort();
        store.open(file);
        if (sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
    }
};

Files &files()
{
    static Files f;
    return f;
}

[[noreturn]] void mismatch(const char *what, const QString &expected, const QString &got)
{
    std::fprintf(stderr, "%s: expected \"%s\", got \"%s\"\n", what, qPrintable(expected.left(200)),
                 qPrintable(got.left(200)));
    std::abort();
}

void clearTable()
{
    if (sqlite3_exec(files().other, "delete from tblReminders", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// Whatever reads is a real date and time, and writing it back gives the same reading.
void checkReader(const QByteArray &text)
{
    const StoredDateTime::Parts parts = StoredDateTime::read(text);
    if (parts.date.isValid() && parts.date.year() >= 1 && parts.date.year() <= 9999) {
        const QDate again = StoredDateTime::read(StoredDateTime::fromDate(parts.date)).date;
        if (again != parts.date)
            mismatch("date", parts.date.toString(Qt::ISODate), again.toString(Qt::ISODate));
    }
    if (parts.time.isValid()) {
        const QTime whole(parts.time.hour(), parts.time.minute(), parts.time.second());
        const QTime again = StoredDateTime::read(StoredDateTime::fromTime(parts.time)).time;
        if (again != whole)
            mismatch("time", whole.toString(Qt::ISODate), again.toString(Qt::ISODate));
    }
}

// The text in every column of a row another program wrote, listed as the reader reads it.
void checkListing(const QByteArray &text)
{
    clearTable();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(files().other,
                           "insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                           "values (?1,?1,?1,?1,?1)",
                           -1, &st, nullptr)
        != SQLITE_OK)
        std::abort();
    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        std::abort();
    // A text that looks like a number is kept as one, and such values have no date.
    if (sqlite3_prepare_v2(files().other, "select typeof(StartDate) = 'text' from tblReminders", -1, &st, nullptr)
            != SQLITE_OK
        || sqlite3_step(st) != SQLITE_ROW)
        std::abort();
    const bool storedAsText = sqlite3_column_int(st, 0) != 0;
    sqlite3_finalize(st);
    const std::vector<Reminder> listed = files().store.all();
    if (listed.size() != 1)
        std::abort();
    const StoredDateTime::Parts parts = storedAsText ? StoredDateTime::read(text) : StoredDateTime::Parts();
    if (listed[0].date != parts.date || listed[0].time != parts.time)
        mismatch("listed date and time", QString::fromUtf8(text), listed[0].date.toString(Qt::ISODate));
}

void roundTrip(const QString &message, const uint8_t *data, size_t size)
{
    ReminderStore &store = files().store;
    // A date and time from the input's first bytes, so the stored texts vary too.
    const uint32_t seed =
        size >= 4 ? uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24 : 0;
    const QDate date = QDate(1, 1, 1).addDays(seed % 3652058);
    const QTime time = QTime(0, 0).addSecs(int(seed % 86400));
    clearTable();
    Reminder r{0, Repetition(int(seed % 3) + 1), date, time, message, message};
    r.id = store.add(r);
    std::vector<Reminder> listed = store.all();
    if (listed.size() != 1)
        mismatch("rows", QStringLiteral("1"), QString::number(listed.size()));
    if (listed[0].message != message)
        mismatch("message", message, listed[0].message);
    if (listed[0].weekdays != message)
        mismatch("weekday text", message, listed[0].weekdays);
    if (listed[0].date != date || listed[0].time != time || listed[0].repetition != r.repetition)
        mismatch("date, time or repetition", date.toString(Qt::ISODate), listed[0].date.toString(Qt::ISODate));

    r.message = message + QStringLiteral("'#");
    r.repetition = Repetition::EveryDay;
    store.update(r);
    listed = store.all();
    if (listed.size() != 1 || listed[0].message != r.message)
        mismatch("updated message", r.message, listed.empty() ? QString() : listed[0].message);
    store.remove(r.id);
    if (!store.all().empty())
        mismatch("removed", QString(), listed[0].message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        checkReader(bytes);
        checkListing(bytes);
        roundTrip(QString::fromUtf8(bytes), data, size);
    } catch (const AppError &e) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(e.description()));
        std::abort();
    }
    return 0;
}
