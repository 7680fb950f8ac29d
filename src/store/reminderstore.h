#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

// How often a reminder rings. The values are the codes the table keeps; a code another
// program wrote that has no name here is kept as read.
enum class Repetition : int { Once = 1, EveryDay = 2, Weekly = 3, EveryMonth = 4, EveryYear = 5 };

// One row of the reminder table.
struct Reminder
{
    qint64 id = 0;
    Repetition repetition = Repetition::Once;
    // Invalid when the stored text cannot be read.
    QDate date;
    QTime time;
    QString message;
    // The ticked days as the editor writes them, e.g. "Mon,Tue, Wed".
    QString weekdays;
};

// Which calendar resource on the sync server is which reminder. A resource the list cannot hold
// has reminderId 0: it stays on the server untouched.
struct SyncRecord
{
    QString href;
    qint64 reminderId = 0;
    QString etag;
    QString uid;
    // The reminder's values when it last matched the server: a difference is a local edit.
    QString fingerprint;
    // Seen on the server (listed or read back), not only answered 2xx: only a resource seen
    // stored is taken as removed there when a listing lacks it.
    bool stored = true;
    // The resource as the server last had it, so that an edit here changes only what the list
    // owns. Empty where it was never read.
    QByteArray calendar;
};

// What one sync round changes here, written in one transaction. A reminder changed by the user
// since the round read it (it no longer equals its "before") is left alone, with its record.
struct SyncChanges
{
    struct Added
    {
        Reminder reminder;
        // Empty href: the reminder is new here and gets its record when it is sent.
        SyncRecord record;
    };
    struct Changed
    {
        Reminder before;
        Reminder after;
        SyncRecord record;
    };
    std::vector<Added> added;
    std::vector<Changed> changed;
    std::vector<Reminder> removed;
    std::vector<SyncRecord> records;
    std::vector<QString> droppedRecords;
    std::map<QString, QString> state;
    // Forget every record and the state (another collection, or sync turned off).
    bool forgetAll = false;
};

// The reminder table of one database file, through SQLite with bound values. Every failure
// throws AppError with SQLite's reason, what the user can do about it and the file's name.
class ReminderStore
{
public:
    // busyTimeoutMs: how long a statement waits for another process's lock before it fails.
    explicit ReminderStore(int busyTimeoutMs = 2000);
    ~ReminderStore();
    ReminderStore(const ReminderStore &) = delete;
    ReminderStore &operator=(const ReminderStore &) = delete;

    // Opens an existing reminder database, never creating one; a file that is not one is left
    // exactly as it was. An open database is closed first.
    void open(const QString &file);
    void close();
    bool isOpen() const { return mDb != nullptr; }
    void setBusyTimeout(int ms);

    // Every reminder, by start date, then start time. Read again only when the table may have
    // changed: a write through this store, or a commit by any other connection.
    std::vector<Reminder> all();
    // Returns the new reminder's ID; its id field is not used.
    qint64 add(const Reminder &reminder);
    // Many at once, in one transaction: all of them or, on a failure, none.
    void addAll(const std::vector<Reminder> &reminders);
    // The row with the reminder's ID takes its values; without such a row nothing changes.
    void update(const Reminder &reminder);
    void remove(qint64 id);
    // "Sample Reminder", once, on 23 October 2012 at 15:03.
    void addSample();

    // The calendar identity (iCalendar UID) of each reminder that has one, by ID. They live in a
    // table of their own, made when the first one is written.
    std::map<qint64, QString> calendarUids();
    // Gives reminders their identities, all of them or, on a failure, none.
    void setCalendarUids(const std::map<qint64, QString> &uids);
    // Adds the reminders with their identities in one transaction: all of them or none.
    void addWithCalendarUids(const std::vector<std::pair<Reminder, QString>> &reminders);

    // The sync records and state, empty before sync was first turned on. The tables are made by
    // the first applySync().
    std::vector<SyncRecord> syncRecords();
    std::map<QString, QString> syncState();
    // Returns the number of changes left alone because the user changed the reminder meanwhile.
    int applySync(const SyncChanges &changes);

private:
    class Statement;
    Statement prepare(const char *sql, const char *what);
    void write(Statement &statement);
    void insert(Statement &statement, const Reminder &reminder);
    [[noreturn]] void fail(int rc, const char *sql);
    // SQLite's count of commits by other connections; throws when the file cannot be read.
    qint64 dataVersion();
    // Runs work inside "begin immediate" ... "commit", rolling back when it throws.
    template <typename Work>
    void inTransaction(Work work);
    void writeUids(const std::map<qint64, QString> &uids);
    bool tableExists(const char *name);
    void writeRecord(const SyncRecord &record);

    sqlite3 *mDb = nullptr;
    QString mFile;
    int mBusyTimeoutMs;
    // The last listing and the data version it was read at.
    std::optional<std::vector<Reminder>> mListed;
    qint64 mListedVersion = -1;
};

namespace Weekdays {
// The editor's weekday captions, Monday first; Wednesday's keeps its leading blank.
extern const QStringList Captions;
// Captions of the ticked days joined by ",".
QString Text(const std::array<bool, 7> &ticked);
// Bit d-1 set for each day d (Monday 1) whose English short name occurs in the text: the plain
// substring test, case and all, as the schedule reads a weekly reminder's days.
unsigned Mask(const QString &text);
// The days of a mask as the editor's ticks.
std::array<bool, 7> Ticked(unsigned mask);
} // namespace Weekdays
