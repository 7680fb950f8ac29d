#pragma once

#include <QDate>
#include <QList>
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

// What a reminder says beyond the reminder table's five repetitions, kept in a table of its own
// keyed by the reminder's ID (the reminder table never changes shape, so older versions still
// read the file). Empty for a reminder that says no more than the table does.
struct ReminderDetails
{
    // How the reminder repeats, as an RFC 5545 RRULE value in the form Recurrence::Rule writes
    // (e.g. "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270131"); empty: the row's repetition
    // alone says it. The first occurrence is the row's start date and time, on the local clock.
    QString rule;
    // Occurrences taken out, by their date: every occurrence rings at the row's time of day, so
    // a date names one.
    QList<QDate> skipped;
    // A single occurrence, named by its date, that rings at another date and time instead.
    struct Moved
    {
        QDate from;
        QDate date;
        QTime time;
        bool operator==(const Moved &) const = default;
    };
    QList<Moved> moved;
    // Warnings ahead, in seconds before each occurrence: each above 0, ascending, no repeats.
    QList<int> warnings;
    // The reminder's own alarm sound file; empty: the one chosen on the main window.
    QString sound;
    // Seconds over which the alarm swells to full volume; 0: at full volume from the start.
    int swellSeconds = 0;

    // True when the occurrences differ from those of the row's repetition alone.
    bool changesOccurrences() const { return !rule.isEmpty() || !skipped.isEmpty() || !moved.isEmpty(); }
    bool isEmpty() const { return *this == ReminderDetails(); }
    bool operator==(const ReminderDetails &) const = default;
};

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
    // With a rule, repetition and weekdays hold the closest of the five repetitions, which is
    // what an older version rings.
    ReminderDetails details;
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

    // Every reminder with its details, by start date, then start time. Read again only when the table may have
    // changed: a write through this store, or a commit by any other connection.
    std::vector<Reminder> all();
    // Returns the new reminder's ID; its id field is not used.
    qint64 add(const Reminder &reminder);
    // Many at once, in one transaction: all of them or, on a failure, none.
    void addAll(const std::vector<Reminder> &reminders);
    // The row with the reminder's ID takes its values and details; without such a row nothing
    // changes.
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
    // Returns the new row's ID.
    qint64 insert(Statement &statement, const Reminder &reminder);
    // SQLite's count of commits by other connections; throws when the file cannot be read.
    qint64 dataVersion();
    // Runs work inside "begin immediate" ... "commit", rolling back when it throws.
    template <typename Work>
    void inTransaction(Work work);
    void writeUids(const std::map<qint64, QString> &uids);
    // The details table is made when the first reminder that has details is written.
    // Empty details take out the reminder's row of the table, if there is one.
    void writeDetails(qint64 id, const ReminderDetails &details, Repetition repetition);
    void readDetails(std::vector<Reminder> &reminders);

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
