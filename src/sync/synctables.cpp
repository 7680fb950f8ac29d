/*
 * Keeps the sync's tables in the reminder store's SQLite connection, and reads and writes them.
 * Every query goes through Statement, which prepares on the store's handle and hands each failing
 * return code to the store's fail(). records() and state() only read, and return empty while their
 * tables do not exist. apply() creates the tables, then runs one store transaction that forgets,
 * drops and writes records and edits reminders, checking each change against a fresh read of the
 * reminders.
 */
#include "sync/synctables.h"

#include "platform/apperror.h"

#include <sqlite3.h>

#include <initializer_list>

namespace {

// Run at the start of every apply(); the if not exists clauses make a repeat run do nothing.
constexpr const char *kSyncTables[] = {
    "create table if not exists tblCalendarSync (Href text primary key, ReminderID integer not null, "
    "ETag text not null, Uid text not null, Fingerprint text not null)",
    "create table if not exists tblCalendarSyncState (Name text primary key, Value text not null)",
    // Beside the records, so that files of earlier versions read as they are: a record without a
    // row here was seen stored.
    "create table if not exists tblCalendarSyncCopy (Href text primary key, Stored integer not null, "
    "Calendar blob not null)"};
constexpr const char *kTableExists = "select 1 from sqlite_master where type='table' and name=?1";
constexpr const char *kRecordListing = "select Href,ReminderID,ETag,Uid,Fingerprint from tblCalendarSync";
// A left join, so a record without a copy row still comes back, with NULL in the Stored and
// Calendar columns.
constexpr const char *kRecordCopyListing = "select r.Href,r.ReminderID,r.ETag,r.Uid,r.Fingerprint,c.Stored,c.Calendar "
                                           "from tblCalendarSync r left join tblCalendarSyncCopy c on c.Href=r.Href";
constexpr const char *kRecordWrite = "insert or replace into tblCalendarSync (Href,ReminderID,ETag,Uid,Fingerprint) "
                                     "values (?1,?2,?3,?4,?5)";
constexpr const char *kCopyWrite =
    "insert or replace into tblCalendarSyncCopy (Href,Stored,Calendar) values (?1,?2,?3)";
constexpr const char *kRecordDrop = "delete from tblCalendarSync where Href=?1";
constexpr const char *kCopyDrop = "delete from tblCalendarSyncCopy where Href=?1";
constexpr const char *kStateListing = "select Name,Value from tblCalendarSyncState";
constexpr const char *kStateWrite = "insert or replace into tblCalendarSyncState (Name,Value) values (?1,?2)";
constexpr const char *kForget[] = {"delete from tblCalendarSync", "delete from tblCalendarSyncState",
                                   "delete from tblCalendarSyncCopy"};

// One prepared statement of the store's connection; a failure is the store's error report.
class Statement
{
public:
    // A store that is not open throws before anything is prepared; a failed prepare goes to the
    // store's fail() with the query text.
    Statement(ReminderStore &store, const char *sql) : mStore(store), mSql(sql)
    {
        if (!store.handle())
            throw AppError(QStringLiteral("The reminder database is not open; cannot use the sync records."));
        const int rc = sqlite3_prepare_v2(store.handle(), sql, -1, &handle, nullptr);
        if (rc != SQLITE_OK)
            store.fail(rc, sql);
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void check(int rc)
    {
        if (rc != SQLITE_OK)
            mStore.fail(rc, mSql);
    }
    // Binds each pair as UTF-8 text at its parameter index; an empty value is passed as "" with
    // length 0, so it is stored as empty text, which the not null columns accept.
    void bind(std::initializer_list<std::pair<int, QByteArray>> texts)
    {
        for (const auto &[index, utf8] : texts)
            check(sqlite3_bind_text64(handle, index, utf8.isEmpty() ? "" : utf8.constData(),
                                      sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    // Runs it to its end, for its rows: true while there is one.
    bool step()
    {
        const int rc = sqlite3_step(handle);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            mStore.fail(rc, mSql);
        return rc == SQLITE_ROW;
    }
    void run()
    {
        while (step()) {
        }
    }
    QByteArray bytes(int column)
    {
        // The pointer is fetched before the size so that the byte count matches the form returned;
        // a NULL column gives no pointer and so an empty array.
        const void *data = sqlite3_column_type(handle, column) == SQLITE_BLOB ? sqlite3_column_blob(handle, column)
                                                                              : sqlite3_column_text(handle, column);
        const int size = sqlite3_column_bytes(handle, column);
        return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
    }
    QString text(int column) { return QString::fromUtf8(bytes(column)); }

    sqlite3_stmt *handle = nullptr;

private:
    ReminderStore &mStore;
    const char *mSql;
};

// Compares the six values only; the ID is not compared, so two reminders with different IDs and
// equal values count as the same.
bool sameValues(const Reminder &a, const Reminder &b)
{
    return a.repetition == b.repetition && a.date == b.date && a.time == b.time && a.message == b.message
           && a.weekdays == b.weekdays && a.details == b.details;
}

} // namespace

bool SyncTables::tableExists(const char *name)
{
    Statement st(mStore, kTableExists);
    st.check(sqlite3_bind_text(st.handle, 1, name, -1, SQLITE_STATIC));
    return st.step();
}

std::vector<SyncRecord> SyncTables::records()
{
    std::vector<SyncRecord> records;
    // Before sync was first turned on the table is missing, and the result is empty rather than an
    // error.
    if (!tableExists("tblCalendarSync"))
        return records;
    // Without the copy table the plain listing is used, and each record keeps stored true and an
    // empty calendar.
    const bool copies = tableExists("tblCalendarSyncCopy");
    Statement st(mStore, copies ? kRecordCopyListing : kRecordListing);
    while (st.step()) {
        SyncRecord record{st.text(0), sqlite3_column_int64(st.handle, 1), st.text(2), st.text(3), st.text(4), true, {}};
        // Only a present copy row overrides those defaults; a NULL Stored from the left join means
        // the record was seen stored.
        if (copies && sqlite3_column_type(st.handle, 5) != SQLITE_NULL) {
            record.stored = sqlite3_column_int64(st.handle, 5) != 0;
            record.calendar = st.bytes(6);
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::map<QString, QString> SyncTables::state()
{
    std::map<QString, QString> state;
    if (!tableExists("tblCalendarSyncState"))
        return state;
    Statement st(mStore, kStateListing);
    while (st.step())
        state[st.text(0)] = st.text(1);
    return state;
}

void SyncTables::writeRecord(const SyncRecord &record)
{
    Statement st(mStore, kRecordWrite);
    st.bind({{1, record.href.toUtf8()},
             {3, record.etag.toUtf8()},
             {4, record.uid.toUtf8()},
             {5, record.fingerprint.toUtf8()}});
    st.check(sqlite3_bind_int64(st.handle, 2, record.reminderId));
    st.run();
    // A copy row is written for every record, even one with an empty calendar, so Stored always
    // sits beside it; insert or replace keyed on Href makes a rewrite replace both rows.
    Statement copy(mStore, kCopyWrite);
    copy.bind({{1, record.href.toUtf8()}});
    copy.check(sqlite3_bind_int64(copy.handle, 2, record.stored ? 1 : 0));
    copy.check(sqlite3_bind_blob64(copy.handle, 3, record.calendar.isEmpty() ? "" : record.calendar.constData(),
                                   sqlite3_uint64(record.calendar.size()), SQLITE_TRANSIENT));
    copy.run();
}

int SyncTables::apply(const SyncChanges &changes)
{
    int leftAlone = 0;
    // All steps below run inside one store transaction, as SyncChanges describes.
    mStore.transaction("save the sync records", [&] {
        for (const char *sql : kSyncTables)
            Statement(mStore, sql).run();
        // Forgetting runs before this round's writes, so records and state carried in the same
        // changes survive it.
        if (changes.forgetAll) {
            for (const char *sql : kForget)
                Statement(mStore, sql).run();
        }
        std::map<qint64, Reminder> now;
        if (!changes.changed.empty() || !changes.removed.empty()) {
            for (const Reminder &r : mStore.all())
                now.emplace(r.id, r);
        }
        // True only if the reminder still exists with the values the round read; one deleted or
        // edited since counts as changed, and its change is skipped.
        const auto unchanged = [&](const Reminder &before) {
            const auto found = now.find(before.id);
            return found != now.end() && sameValues(found->second, before);
        };
        // Dropping comes before writing, so an href that is both dropped and written in one round
        // ends with its new record.
        for (const QString &href : changes.droppedRecords) {
            for (const char *sql : {kRecordDrop, kCopyDrop}) {
                Statement st(mStore, sql);
                st.bind({{1, href.toUtf8()}});
                st.run();
            }
        }
        for (const SyncRecord &record : changes.records)
            writeRecord(record);
        std::map<qint64, QString> uids;
        // A reminder added here gets its ID from the store, and its record is written with that
        // ID; an empty href means no record yet, and an empty uid means no identity to save.
        for (const SyncChanges::Added &added : changes.added) {
            const qint64 id = mStore.add(added.reminder);
            if (!added.record.href.isEmpty()) {
                SyncRecord record = added.record;
                record.reminderId = id;
                writeRecord(record);
            }
            if (!added.record.uid.isEmpty())
                uids.emplace(id, added.record.uid);
        }
        // For example, two changes where the user edited one reminder since the round read it: one
        // is written with its record and uid, the other is counted, and apply returns 1.
        for (const SyncChanges::Changed &changed : changes.changed) {
            if (!unchanged(changed.before)) {
                ++leftAlone;
                continue;
            }
            Reminder after = changed.after;
            // The stored row is addressed by the ID of before, whatever ID after carries.
            after.id = changed.before.id;
            mStore.update(after);
            writeRecord(changed.record);
            uids.emplace(after.id, changed.record.uid);
        }
        for (const Reminder &removed : changes.removed) {
            if (!unchanged(removed)) {
                ++leftAlone;
                continue;
            }
            mStore.remove(removed.id);
        }
        for (const auto &[name, value] : changes.state) {
            Statement st(mStore, kStateWrite);
            st.bind({{1, name.toUtf8()}, {2, value.toUtf8()}});
            st.run();
        }
        // The new identities from additions and changes are saved in one call at the end.
        if (!uids.empty())
            mStore.setCalendarUids(uids);
    });
    return leftAlone;
}
