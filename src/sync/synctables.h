#pragma once

#include "store/reminderstore.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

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

// The sync's tables beside the reminder table, in the same database file: the records, the
// server's text of each, and the state (collection, sync token). Made by the first apply().
class SyncTables
{
public:
    explicit SyncTables(ReminderStore &store) : mStore(store) {}

    // Empty before sync was first turned on.
    std::vector<SyncRecord> records();
    std::map<QString, QString> state();
    // Returns the number of changes left alone because the user changed the reminder meanwhile.
    int apply(const SyncChanges &changes);

private:
    bool tableExists(const char *name);
    void writeRecord(const SyncRecord &record);

    ReminderStore &mStore;
};
