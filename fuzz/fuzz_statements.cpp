// Random statement texts never crash the dialect translator or the literal reader, and every
// message written through the insert and update statements reads back byte for byte.
#include "platform/apperror.h"
#include "platform/databaseengine.h"
#include "store/connection.h"
#include "store/jetsql.h"
#include "store/recordset.h"
#include "store/reminderdatabase.h"
#include "store/statements.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// One database file opened through a Connection over the SQLite engine; conn is declared after
// engine, so it is constructed after it and destroyed before it.
struct Store
{
    // A memory-backed folder keeps the engine's syncs cheap.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vantrel-fuzz-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/vantrel-fuzz-XXXXXX")};
    SqliteEngine engine;
    Connection conn{engine};

    // Folder and schema failures abort before the connection is opened with a connection text
    // built from the file path.
    Store()
    {
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        if (!dir.isValid() || !CreateReminderDatabase(file))
            std::abort();
        conn.Open(ConnectionText(file));
    }
};

// Built on the first call and shared by every later input, so the database setup cost is paid once
// per run.
Store &store()
{
    static Store s;
    return s;
}

// Reports only the two lengths, never the texts, and then aborts.
[[noreturn]] void mismatch(const char *what, const QString &expected, const QString &got)
{
    std::fprintf(stderr, "%s: wrote %lld characters, read back %lld\n", what, qlonglong(expected.size()),
                 qlonglong(got.size()));
    std::abort();
}

// A text the literal reader refuses with AppError passes; one it accepts must give a valid date
// and time, and writing them back as literals must read to the same text.
void checkLiteral(const QString &text)
{
    QString iso;
    try {
        iso = JetSql::literalToIso(text);
    } catch (const AppError &) {
        return;
    }
    // Whatever reads is a real date and time, and writing them back gives the same reading.
    const QDate date = QDate::fromString(iso.left(10), QStringLiteral("yyyy-MM-dd"));
    // Time is read after the separator at position 10; for example, "2027-03-20 09:00:00" gives
    // "09:00:00".
    const QTime time = QTime::fromString(iso.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        mismatch("literal gave no moment", text, iso);
    // The date and time literals joined by a space form one literal text, which the reader must
    // accept again.
    const QString again = JetSql::literalToIso(Statements::DateLiteral(date) + QLatin1Char(' ')
                                               + Statements::TimeLiteral(time));
    if (again != iso)
        mismatch("literal did not read back", iso, again);
}

void roundTrip(const QString &message, const uint8_t *data, size_t size)
{
    Connection &conn = store().conn;
    // A date and time from the input's first bytes, so the literals vary too.
    const uint32_t seed = size >= 4 ? uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16
                                          | uint32_t(data[3]) << 24
                                    : 0;
    // Fewer than four bytes give a seed of 0, that is 0001-01-01 at midnight; a seed of 90000
    // gives 90000 days after that date at 01:00:00, because 90000 % 86400 is 3600.
    const QDate date = QDate(1, 1, 1).addDays(seed % 3652058);
    const QTime time = QTime(0, 0).addSecs(int(seed % 86400));
    try {
        // The table is emptied first, so the first listed row is the one just inserted.
        conn.Execute(QStringLiteral("delete from tblReminders"));
        // The option is 1 to 3, taken from the seed, and the message also serves as the weekday
        // text, so both columns are tested with the same input.
        conn.Execute(Statements::Insert(int(seed % 3) + 1, date, time, message, message));
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        if (rs.Eof())
            mismatch("insert stored nothing", message, QString());
        if (rs.Value(QStringLiteral("Reminder")).toString() != message)
            mismatch("message", message, rs.Value(QStringLiteral("Reminder")).toString());
        if (rs.Value(QStringLiteral("Weekdays")).toString() != message)
            mismatch("weekday text", message, rs.Value(QStringLiteral("Weekdays")).toString());
        // Dates and times come back as date-time values; only the date part of StartDate and the
        // time part of StartTime are compared.
        const QDateTime d = rs.Value(QStringLiteral("StartDate")).toDateTime();
        const QDateTime t = rs.Value(QStringLiteral("StartTime")).toDateTime();
        if (d.date() != date || t.time() != time)
            mismatch("date or time", date.toString(Qt::ISODate), d.date().toString(Qt::ISODate));
        const QString key = rs.Value(QStringLiteral("ID")).toString();
        // The changed text gains a quote and a hash, so the update statement must carry both
        // inside the message.
        const QString changed = message + QStringLiteral("'#");
        conn.Execute(Statements::Update(2, date, time, changed, QString(), key));
        rs.Close();
        // Reopened after closing, so it reads the row as the update left it.
        rs.Open(Statements::ListingQuery(), conn, 3, 1);
        if (rs.Value(QStringLiteral("Reminder")).toString() != changed)
            mismatch("updated message", changed, rs.Value(QStringLiteral("Reminder")).toString());
    } catch (const AppError &e) {
        // Any statement built from valid text that the engine refuses counts as a failure.
        std::fprintf(stderr, "statement refused: %s\n", qPrintable(e.description()));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // fromUtf8 replaces invalid sequences, so re-encoding differs from the bytes exactly when the
    // input was not valid UTF-8.
    const QString text = QString::fromUtf8(bytes);
    try {
        // The translator must not crash; its refusals are ignored.
        JetSql::translate(text);
    } catch (const AppError &) {
    }
    // Runs on every input, including bytes that are not valid UTF-8.
    checkLiteral(text);

    // Messages are text the user typed: valid UTF-8 without NUL.
    if (bytes.contains('\0') || text.toUtf8() != bytes)
        return 0;
    // Reached only for valid UTF-8 without NUL.
    roundTrip(text, data, size);
    return 0;
}
