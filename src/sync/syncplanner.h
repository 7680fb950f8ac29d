#pragma once

#include "calendar/icalendar.h"
#include "store/reminderstore.h"
#include "sync/synctables.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

// What the server holds now, as far as a round has learnt it.
struct SyncListing
{
    bool complete = false; // every member is listed: a record missing from it is not there
    std::map<QString, QString> etags; // by href
    std::set<QString> removed;
    QString token;
};

// One resource as the server gave it, and how it reads.
struct ServerResource
{
    QString etag;
    QByteArray calendar;
    ICalendar::Read read;
};

// The rules of a sync round, without a network: what the local rows, the records of what the
// server last had and its listing mean, and what is done about them. Nothing is lost: a reminder
// goes here only when the server removed what this computer had seen stored, and a resource on
// the server that holds what the list holds is never a second one or a conflict with itself.
namespace SyncPlanner {

// A reminder's values: a record keeps the ones the server had last.
QString fingerprint(const Reminder &reminder);

// The hrefs whose text is read: new, changed since, or never read.
std::vector<QString> toFetch(const SyncListing &listing, const std::map<QString, SyncRecord> &records);

struct Merge
{
    SyncChanges changes;
    int received = 0;
    int removedHere = 0;
    int conflicts = 0;
    // Events on the server the list cannot hold, named the first time they are seen.
    QStringList notSynced;
    // Reminders left as they were, each named with why.
    QStringList leftAsWas;
};
// uids: the calendar identities of the local reminders, by ID.
Merge merge(const std::vector<Reminder> &local, const std::map<QString, SyncRecord> &records,
            const std::map<qint64, QString> &uids, const SyncListing &listing,
            const std::map<QString, ServerResource> &fetched);

struct Job
{
    enum Kind { Create, Change, Remove } kind;
    Reminder reminder;
    // What the record becomes once the server has it (unconfirmed until seen there).
    SyncRecord record;
    QByteArray body;
};
struct Push
{
    std::vector<Job> jobs;
    // Identities given out now, saved before anything is sent.
    std::map<qint64, QString> newUids;
    // Changes not sent, each named with why.
    QStringList leftAsWas;
};
// collectionPath ends in '/'; stamp is the DTSTAMP of what is written anew.
Push push(const std::vector<Reminder> &local, const std::map<QString, SyncRecord> &records,
          const std::map<qint64, QString> &uids, const QString &collectionPath, const QDateTime &stamp);

// Whether a resource holds this reminder as it was sent: the same identity and values.
bool holds(const ICalendar::Read &read, const QString &uid, const Reminder &reminder);

} // namespace SyncPlanner
