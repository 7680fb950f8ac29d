#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>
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

    // For the tables other parts keep beside the reminders (the sync's): the connection, and
    // work in one transaction, which the store's own writes inside it join. what: the failure
    // report's "cannot ..." when the database is not open.
    sqlite3 *handle() const { return mDb; }
    void transaction(const char *what, const std::function<void()> &work);
    // Throws AppError with SQLite's reason, what the user can do about it and the file's name.
    [[noreturn]] void fail(int rc, const char *sql);

private:
    class Statement;
    Statement prepare(const char *sql, const char *what);
    void write(Statement &statement);
    void insert(Statement &statement, const Reminder &reminder);
    // SQLite's count of commits by other connections; throws when the file cannot be read.
    qint64 dataVersion();
    // Runs work inside "begin immediate" ... "commit", rolling back when it throws.
    template <typename Work>
    void inTransaction(Work work);
    void writeUids(const std::map<qint64, QString> &uids);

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
