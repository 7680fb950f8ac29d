#include "store/reminderstore.h"

#include "platform/apperror.h"
#include "store/storeddatetime.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Every statement the store runs; values are always bound, never written into the text.
// The listing's order is the one every version has shown, and the index serves it.
constexpr const char *kListing = "select ID,[Option],StartDate,StartTime,Reminder,Weekdays from tblReminders "
                                 "order by startdate,starttime";
constexpr const char *kInsert = "insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) "
                                "values (?1,?2,?3,?4,?5)";
constexpr const char *kUpdate = "update tblReminders set [Option]=?1,[StartDate]=?2,[StartTime]=?3,[Reminder]=?4,"
                                "[Weekdays]=?5 where id=?6";
constexpr const char *kDelete = "delete from tblReminders where id=?1";
// Calendar identities live beside the reminder table, which never changes shape.
constexpr const char *kUidTable = "create table if not exists tblCalendarUids "
                                  "(ReminderID integer primary key, Uid text not null)";
constexpr const char *kUidTableExists = "select 1 from sqlite_master where type='table' and name='tblCalendarUids'";
constexpr const char *kUidListing = "select u.ReminderID,u.Uid from tblCalendarUids u "
                                    "join tblReminders r on r.ID=u.ReminderID";
constexpr const char *kUidInsert = "insert or replace into tblCalendarUids (ReminderID,Uid) values (?1,?2)";
// So do the details beyond the five repetitions. Option is the repetition the row had when its
// details were written: an older version that changes the row's repetition leaves the details
// behind, and the row then says how the reminder repeats.
constexpr const char *kDetailsTable = "create table if not exists tblReminderDetails "
                                      "(ReminderID integer primary key, [Option] integer, [Rule] text, Skipped text, "
                                      "Moved text, Warnings text, Sound text, Swell integer)";
constexpr const char *kDetailsTableExists =
    "select 1 from sqlite_master where type='table' and name='tblReminderDetails'";
constexpr const char *kDetailsListing =
    "select ReminderID,[Option],[Rule],Skipped,Moved,Warnings,Sound,Swell from tblReminderDetails";
constexpr const char *kDetailsInsert = "insert or replace into tblReminderDetails "
                                       "(ReminderID,[Option],[Rule],Skipped,Moved,Warnings,Sound,Swell) "
                                       "values (?1,?2,?3,?4,?5,?6,?7,?8)";
constexpr const char *kDetailsDelete = "delete from tblReminderDetails where ReminderID=?1";

QString nativePath(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

QString engineReason(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Adds what the user can do about SQLite's most common refusals.
QString hint(int rc, int busyTimeoutMs)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(" Another program holds the database locked (waited %1 ms).").arg(busyTimeoutMs);
    case SQLITE_READONLY: return QStringLiteral(" The file cannot be written.");
    case SQLITE_NOTADB: return QStringLiteral(" The file is not a reminder database.");
    case SQLITE_CANTOPEN: return QStringLiteral(" The file or its folder cannot be opened.");
    default: return QString();
    }
}

[[noreturn]] void openFailed(const QString &file, const QString &reason)
{
    throw AppError(QStringLiteral("Cannot open the reminder database \"%1\": %2").arg(nativePath(file), reason));
}

// Runs a statement of the opening and returns the first column of its first row; rc ends as
// SQLITE_DONE when it ran.
QString firstText(sqlite3 *db, const char *sql, int &rc)
{
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString text;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            rc = SQLITE_DONE;
        }
    }
    sqlite3_finalize(st);
    return text;
}

QByteArrayView bytesOf(sqlite3_stmt *st, int column)
{
    // The pointer first, then the size, as SQLite asks; empty text is "" rather than null.
    const void *data = sqlite3_column_type(st, column) == SQLITE_BLOB ? sqlite3_column_blob(st, column)
                                                                      : sqlite3_column_text(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return QByteArrayView(static_cast<const char *>(data), data ? size : 0);
}

// Values of other kinds, written by other programs, read as the list has always shown them.
QString textOf(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, column), 'g', QLocale::FloatingPointShortest);
    default: return QString::fromUtf8(bytesOf(st, column));
    }
}

Repetition repetitionOf(sqlite3_stmt *st, int column)
{
    qint64 code = 0;
    bool ok = true;
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: code = sqlite3_column_int64(st, column); break;
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(st, column);
        ok = std::fabs(value) < double(INT_MAX);
        code = ok ? qRound64(value) : 0;
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: code = bytesOf(st, column).toByteArray().toLongLong(&ok); break;
    default: break;
    }
    return ok && code >= INT_MIN && code <= INT_MAX ? Repetition(int(code)) : Repetition(0);
}

StoredDateTime::Parts dateTimeOf(sqlite3_stmt *st, int column)
{
    if (sqlite3_column_type(st, column) != SQLITE_TEXT)
        return {};
    return StoredDateTime::read(bytesOf(st, column));
}

} // namespace

class ReminderStore::Statement
{
public:
    Statement(sqlite3_stmt *handle, const char *sql) : handle(handle), sql(sql) {}
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle;
    const char *sql;
};

ReminderStore::ReminderStore(int busyTimeoutMs) : mBusyTimeoutMs(busyTimeoutMs) {}

ReminderStore::~ReminderStore()
{
    close();
}

void ReminderStore::setBusyTimeout(int ms)
{
    mBusyTimeoutMs = ms;
    if (mDb)
        sqlite3_busy_timeout(mDb, ms);
}

void ReminderStore::open(const QString &file)
{
    close();
    const QFileInfo info(file);
    if (!info.exists())
        openFailed(file, QStringLiteral("the file does not exist."));
    if (info.isDir())
        openFailed(file, QStringLiteral("it is a folder, not a file."));

    sqlite3 *db = nullptr;
    // Read-write and never create: a missing file is not quietly replaced by an empty one. An
    // absolute path never reads as a URI ("file:..."), which could create files. The store is
    // used from one thread only, so SQLite need not lock around every call.
    int rc = sqlite3_open_v2(info.absoluteFilePath().toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const auto closeAndFail = [&](const QString &reason) {
        sqlite3_close_v2(db);
        openFailed(file, reason);
    };
    if (rc != SQLITE_OK)
        closeAndFail(engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, mBusyTimeoutMs);

    // Only reads until the file is known to be ours: a file that is not our database is left
    // exactly as it was.
    const QString found =
        firstText(db, "select name from sqlite_master where type='table' and name='tblReminders' collate nocase", rc);
    if (rc != SQLITE_DONE)
        closeAndFail(engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs));
    if (found.isEmpty())
        closeAndFail(QStringLiteral("it has no table tblReminders."));

    // A rollback journal keeps nothing beside the file but a transient journal.
    const QString mode = firstText(db, "pragma journal_mode", rc);
    if (rc == SQLITE_DONE && mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
        firstText(db, "pragma journal_mode=delete", rc);
    if (rc != SQLITE_DONE)
        closeAndFail(engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs));
    // Sorting the listing of a large table stays in memory instead of spilling to temporary files.
    for (const char *pragma : {"pragma synchronous=full", "pragma temp_store=memory", "pragma cache_size=-16384"}) {
        firstText(db, pragma, rc);
        if (rc != SQLITE_DONE)
            closeAndFail(engineReason(db) + QLatin1Char('.'));
    }
    mDb = db;
    mFile = file;
}

void ReminderStore::close()
{
    mListed.reset();
    sqlite3_close_v2(mDb);
    mDb = nullptr;
}

ReminderStore::Statement ReminderStore::prepare(const char *sql, const char *what)
{
    if (!mDb)
        throw AppError(QStringLiteral("The reminder database is not open; cannot %1.").arg(QLatin1String(what)));
    sqlite3_stmt *handle = nullptr;
    const int rc = sqlite3_prepare_v2(mDb, sql, -1, &handle, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    return Statement(handle, sql);
}

void ReminderStore::fail(int rc, const char *sql)
{
    throw AppError(QStringLiteral("%1.%2 (database \"%3\", statement \"%4\")")
                       .arg(engineReason(mDb), hint(rc, mBusyTimeoutMs), nativePath(mFile), QLatin1String(sql)));
}

qint64 ReminderStore::dataVersion()
{
    Statement st = prepare("pragma data_version", "list the reminders");
    const int rc = sqlite3_step(st.handle);
    if (rc != SQLITE_ROW)
        fail(rc, st.sql);
    return sqlite3_column_int64(st.handle, 0);
}

namespace {

// The details' lists as text: ISO dates and times, blank-separated, readable by anyone.
QString datesText(const QList<QDate> &dates)
{
    QStringList parts;
    for (const QDate &date : dates)
        parts.append(date.toString(Qt::ISODate));
    return parts.join(QLatin1Char(' '));
}

QString movedText(const QList<ReminderDetails::Moved> &moved)
{
    QStringList parts;
    for (const ReminderDetails::Moved &m : moved)
        parts.append(m.from.toString(Qt::ISODate) + QLatin1Char('=') + m.date.toString(Qt::ISODate) + QLatin1Char('T')
                     + m.time.toString(Qt::ISODate));
    return parts.join(QLatin1Char(' '));
}

QString warningsText(const QList<int> &warnings)
{
    QStringList parts;
    for (const int seconds : warnings)
        parts.append(QString::number(seconds));
    return parts.join(QLatin1Char(' '));
}

// Parts that cannot be read are left out one by one; the rest of the details still hold.
ReminderDetails detailsOf(sqlite3_stmt *st)
{
    ReminderDetails d;
    d.rule = textOf(st, 2);
    const QStringList skipped = textOf(st, 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : skipped) {
        const QDate date = QDate::fromString(part, Qt::ISODate);
        if (date.isValid() && !d.skipped.contains(date))
            d.skipped.append(date);
    }
    std::sort(d.skipped.begin(), d.skipped.end());
    const QStringList moved = textOf(st, 4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : moved) {
        const QStringList halves = part.split(QLatin1Char('='));
        const QDateTime to = halves.size() == 2 ? QDateTime::fromString(halves[1], Qt::ISODate) : QDateTime();
        const ReminderDetails::Moved m{QDate::fromString(halves.value(0), Qt::ISODate), to.date(), to.time()};
        if (m.from.isValid() && m.date.isValid() && m.time.isValid())
            d.moved.append(m);
    }
    const QStringList warnings = textOf(st, 5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : warnings) {
        bool ok = false;
        const int seconds = part.toInt(&ok);
        if (ok && seconds > 0 && !d.warnings.contains(seconds))
            d.warnings.append(seconds);
    }
    std::sort(d.warnings.begin(), d.warnings.end());
    d.sound = textOf(st, 6);
    d.swellSeconds = std::max(0, sqlite3_column_int(st, 7));
    return d;
}

} // namespace

void ReminderStore::readDetails(std::vector<Reminder> &reminders)
{
    {
        Statement st = prepare(kDetailsTableExists, "read the reminders' details");
        const int rc = sqlite3_step(st.handle);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(rc, st.sql);
    }
    QHash<qint64, std::size_t> byId;
    for (std::size_t i = 0; i < reminders.size(); ++i)
        byId.insert(reminders[i].id, i);
    Statement st = prepare(kDetailsListing, "read the reminders' details");
    int rc;
    while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
        const auto it = byId.constFind(sqlite3_column_int64(st.handle, 0));
        if (it == byId.constEnd())
            continue; // of a reminder an older version deleted
        Reminder &r = reminders[it.value()];
        r.details = detailsOf(st.handle);
        if (int(r.repetition) != sqlite3_column_int(st.handle, 1)) {
            // An older version changed how the row repeats: the row says it now.
            r.details.rule.clear();
            r.details.skipped.clear();
            r.details.moved.clear();
        }
    }
    if (rc != SQLITE_DONE)
        fail(rc, st.sql);
}

void ReminderStore::writeDetails(qint64 id, const ReminderDetails &details, Repetition repetition)
{
    if (details.isEmpty()) {
        Statement exists = prepare(kDetailsTableExists, "save the reminder's details");
        const int rc = sqlite3_step(exists.handle);
        if (rc == SQLITE_DONE)
            return; // no table, nothing to take out: the file stays as an older version made it
        if (rc != SQLITE_ROW)
            fail(rc, exists.sql);
        Statement st = prepare(kDetailsDelete, "save the reminder's details");
        if (const int bound = sqlite3_bind_int64(st.handle, 1, id); bound != SQLITE_OK)
            fail(bound, st.sql);
        write(st);
        return;
    }
    Statement create = prepare(kDetailsTable, "save the reminder's details");
    write(create);
    Statement st = prepare(kDetailsInsert, "save the reminder's details");
    const QByteArray texts[] = {details.rule.toUtf8(), datesText(details.skipped).toUtf8(),
                                movedText(details.moved).toUtf8(), warningsText(details.warnings).toUtf8(),
                                details.sound.toUtf8()};
    int rc = sqlite3_bind_int64(st.handle, 1, id);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int64(st.handle, 2, int(repetition));
    for (int i = 0; i < 5 && rc == SQLITE_OK; ++i)
        rc = sqlite3_bind_text64(st.handle, 3 + i, texts[i].isEmpty() ? "" : texts[i].constData(),
                                 sqlite3_uint64(texts[i].size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int(st.handle, 8, details.swellSeconds);
    if (rc != SQLITE_OK)
        fail(rc, st.sql);
    write(st);
}

std::vector<Reminder> ReminderStore::all()
{
    // The list and the next-due selection read the same rows moments apart; a table nobody
    // changed since is not read twice.
    const qint64 version = dataVersion();
    if (mListed && version == mListedVersion)
        return *mListed;
    mListed.reset();
    Statement st = prepare(kListing, "list the reminders");
    std::vector<Reminder> reminders;
    // Many rows share a few weekday texts: each is made once and the rows share it.
    QHash<QByteArray, QString> weekdayTexts;
    int rc;
    while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
        Reminder r;
        r.id = sqlite3_column_int64(st.handle, 0);
        r.repetition = repetitionOf(st.handle, 1);
        r.date = dateTimeOf(st.handle, 2).date;
        r.time = dateTimeOf(st.handle, 3).time;
        r.message = textOf(st.handle, 4);
        const QByteArrayView weekdays =
            sqlite3_column_type(st.handle, 5) == SQLITE_TEXT ? bytesOf(st.handle, 5) : QByteArrayView();
        if (!weekdays.isNull() && weekdays.size() <= 64 && weekdayTexts.size() < 1024) {
            auto it = weekdayTexts.constFind(QByteArray::fromRawData(weekdays.data(), weekdays.size()));
            if (it == weekdayTexts.constEnd())
                it = weekdayTexts.insert(weekdays.toByteArray(), QString::fromUtf8(weekdays));
            r.weekdays = it.value();
        } else {
            r.weekdays = textOf(st.handle, 5);
        }
        reminders.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE)
        fail(rc, st.sql);
    readDetails(reminders);
    mListed = reminders;
    mListedVersion = version;
    return reminders;
}

namespace {

// Binds the columns the editor writes, ?1 to ?5. The texts live in the caller's buffers
// until the statement has run.
int bindValues(sqlite3_stmt *st, const Reminder &r, const QByteArray &date, const QByteArray &time,
               const QByteArray &message, const QByteArray &weekdays)
{
    // Empty text is text, not NULL: a null pointer would bind NULL.
    const auto bindText = [st](int index, const QByteArray &utf8) {
        return sqlite3_bind_text64(st, index, utf8.isEmpty() ? "" : utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_STATIC, SQLITE_UTF8);
    };
    int rc = sqlite3_bind_int64(st, 1, int(r.repetition));
    if (rc == SQLITE_OK)
        rc = bindText(2, date);
    if (rc == SQLITE_OK)
        rc = bindText(3, time);
    if (rc == SQLITE_OK)
        rc = bindText(4, message);
    if (rc == SQLITE_OK)
        rc = bindText(5, weekdays);
    return rc;
}

} // namespace

void ReminderStore::write(Statement &st)
{
    // Whatever happens to the statement, the listing must be read afresh.
    mListed.reset();
    int rc;
    while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, st.sql);
}

qint64 ReminderStore::insert(Statement &st, const Reminder &reminder)
{
    const QByteArray date = StoredDateTime::fromDate(reminder.date), time = StoredDateTime::fromTime(reminder.time);
    const QByteArray message = reminder.message.toUtf8(), weekdays = reminder.weekdays.toUtf8();
    const int rc = bindValues(st.handle, reminder, date, time, message, weekdays);
    if (rc != SQLITE_OK)
        fail(rc, st.sql);
    write(st);
    sqlite3_reset(st.handle);
    // Read before the details' own insert changes it.
    const qint64 id = sqlite3_last_insert_rowid(mDb);
    if (!reminder.details.isEmpty())
        writeDetails(id, reminder.details, reminder.repetition);
    return id;
}

qint64 ReminderStore::add(const Reminder &reminder)
{
    Statement st = prepare(kInsert, "save the reminder");
    qint64 id = 0;
    // The row and its details together, or neither.
    const auto work = [&] { id = insert(st, reminder); };
    if (reminder.details.isEmpty())
        work();
    else
        inTransaction(work);
    return id;
}

template <typename Work>
void ReminderStore::inTransaction(Work work)
{
    // Inside a transaction already (one of transaction()'s): part of it.
    if (!sqlite3_get_autocommit(mDb))
        return work();
    int rc = sqlite3_exec(mDb, "begin immediate", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "begin immediate");
    try {
        work();
        rc = sqlite3_exec(mDb, "commit", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, "commit");
    } catch (...) {
        sqlite3_exec(mDb, "rollback", nullptr, nullptr, nullptr);
        mListed.reset();
        throw;
    }
}

void ReminderStore::transaction(const char *what, const std::function<void()> &work)
{
    prepare("select 1", what);
    inTransaction(work);
}

void ReminderStore::addAll(const std::vector<Reminder> &reminders)
{
    Statement st = prepare(kInsert, "save the reminders");
    inTransaction([&] {
        for (const Reminder &reminder : reminders)
            insert(st, reminder);
    });
}

std::map<qint64, QString> ReminderStore::calendarUids()
{
    std::map<qint64, QString> uids;
    {
        Statement st = prepare(kUidTableExists, "read the calendar identities");
        const int rc = sqlite3_step(st.handle);
        if (rc == SQLITE_DONE)
            return uids;
        if (rc != SQLITE_ROW)
            fail(rc, st.sql);
    }
    // Identities of reminders deleted since are left out: such a reminder can come back.
    Statement st = prepare(kUidListing, "read the calendar identities");
    int rc;
    while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW)
        uids.emplace(sqlite3_column_int64(st.handle, 0), textOf(st.handle, 1));
    if (rc != SQLITE_DONE)
        fail(rc, st.sql);
    return uids;
}

void ReminderStore::writeUids(const std::map<qint64, QString> &uids)
{
    Statement create = prepare(kUidTable, "save the calendar identities");
    write(create);
    Statement st = prepare(kUidInsert, "save the calendar identities");
    for (const auto &[id, uid] : uids) {
        const QByteArray text = uid.toUtf8();
        int rc = sqlite3_bind_int64(st.handle, 1, id);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text64(st.handle, 2, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        if (rc != SQLITE_OK)
            fail(rc, st.sql);
        write(st);
        sqlite3_reset(st.handle);
    }
}

void ReminderStore::setCalendarUids(const std::map<qint64, QString> &uids)
{
    prepare("select 1", "save the calendar identities");
    inTransaction([&] { writeUids(uids); });
}

void ReminderStore::addWithCalendarUids(const std::vector<std::pair<Reminder, QString>> &reminders)
{
    Statement st = prepare(kInsert, "save the reminders");
    inTransaction([&] {
        std::map<qint64, QString> uids;
        for (const auto &[reminder, uid] : reminders) {
            uids.emplace(insert(st, reminder), uid);
        }
        writeUids(uids);
    });
}

void ReminderStore::update(const Reminder &reminder)
{
    const QByteArray date = StoredDateTime::fromDate(reminder.date), time = StoredDateTime::fromTime(reminder.time);
    const QByteArray message = reminder.message.toUtf8(), weekdays = reminder.weekdays.toUtf8();
    Statement st = prepare(kUpdate, "save the reminder");
    int rc = bindValues(st.handle, reminder, date, time, message, weekdays);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int64(st.handle, 6, reminder.id);
    if (rc != SQLITE_OK)
        fail(rc, st.sql);
    inTransaction([&] {
        write(st);
        if (sqlite3_changes(mDb) > 0)
            writeDetails(reminder.id, reminder.details, reminder.repetition);
    });
}

void ReminderStore::remove(qint64 id)
{
    Statement st = prepare(kDelete, "delete the reminder");
    const int rc = sqlite3_bind_int64(st.handle, 1, id);
    if (rc != SQLITE_OK)
        fail(rc, st.sql);
    inTransaction([&] {
        write(st);
        writeDetails(id, ReminderDetails(), Repetition::Once);
    });
}

void ReminderStore::addSample()
{
    add(Reminder{0,
                 Repetition::Once,
                 QDate(2012, 10, 23),
                 QTime(15, 3, 0),
                 QStringLiteral("Sample Reminder"),
                 QStringLiteral(""),
                 {}});
}

namespace Weekdays {

const QStringList Captions = {
    QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral(" Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
};

QString Text(const std::array<bool, 7> &ticked)
{
    QStringList parts;
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        if (ticked[i])
            parts.append(Captions.at(int(i)));
    }
    return parts.join(QLatin1Char(','));
}

unsigned Mask(const QString &text)
{
    // A day counts wherever its name stands in the text, whatever surrounds it.
    static const QLatin1String Names[] = {QLatin1String("Mon"), QLatin1String("Tue"), QLatin1String("Wed"),
                                          QLatin1String("Thu"), QLatin1String("Fri"), QLatin1String("Sat"),
                                          QLatin1String("Sun")};
    unsigned mask = 0;
    for (unsigned day = 0; day < 7; ++day) {
        if (text.contains(Names[day]))
            mask |= 1u << day;
    }
    return mask;
}

std::array<bool, 7> Ticked(unsigned mask)
{
    std::array<bool, 7> ticked{};
    for (std::size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = mask & (1u << i);
    return ticked;
}

} // namespace Weekdays
