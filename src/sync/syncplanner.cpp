#include "sync/syncplanner.h"

#include <QCryptographicHash>
#include <QUuid>

namespace SyncPlanner {

namespace {

// Why a reminder linked to a resource is left as it was, in the user's words.
QString keptBecause(const ICalendar::Read &read)
{
    const ICalendar::SkipReason reason =
        read.skipped.empty() ? ICalendar::SkipReason::Repetition : read.skipped.front().reason;
    switch (reason) {
    case ICalendar::SkipReason::SkipsDates:
        return QStringLiteral("another calendar program made it skip some dates; here it rings on all of them");
    case ICalendar::SkipReason::ChangedOccurrences:
        return QStringLiteral("another calendar program changed some of its dates; here it rings as before");
    default: return QStringLiteral("changed on the server in a way this list cannot hold; kept here as it was");
    }
}

QString nameOf(const ICalendar::Read &read, const Reminder &reminder)
{
    return read.skipped.empty() ? QStringLiteral("\u201c%1\u201d").arg(reminder.message) : read.skipped.front().name;
}

} // namespace

QString fingerprint(const Reminder &r)
{
    QStringList parts{QString::number(int(r.repetition)), r.date.toString(Qt::ISODate), r.time.toString(Qt::ISODate),
                      r.message, r.weekdays};
    // Only where there are details, so that the records of reminders without them keep theirs.
    const ReminderDetails &d = r.details;
    if (!d.isEmpty()) {
        QStringList skipped, moved, warnings;
        for (const QDate &date : d.skipped)
            skipped << date.toString(Qt::ISODate);
        for (const ReminderDetails::Moved &m : d.moved)
            moved << m.from.toString(Qt::ISODate) + QLatin1Char('>') + m.date.toString(Qt::ISODate) + QLatin1Char('T')
                         + m.time.toString(Qt::ISODate);
        for (const int w : d.warnings)
            warnings << QString::number(w);
        parts << d.rule << skipped.join(QLatin1Char(',')) << moved.join(QLatin1Char(','))
              << warnings.join(QLatin1Char(',')) << d.sound << QString::number(d.swellSeconds);
    }
    const QString values = parts.join(QChar(0x1f));
    return QString::fromLatin1(QCryptographicHash::hash(values.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool holds(const ICalendar::Read &read, const QString &uid, const Reminder &reminder)
{
    return read.entries.size() == 1 && read.entries.front().uid == uid
           && fingerprint(read.entries.front().reminder) == fingerprint(reminder);
}

std::vector<QString> toFetch(const SyncListing &listing, const std::map<QString, SyncRecord> &records)
{
    std::vector<QString> hrefs;
    for (const auto &[href, etag] : listing.etags) {
        const auto record = records.find(href);
        if (record == records.end() || etag.isEmpty() || record->second.etag != etag)
            hrefs.push_back(href);
    }
    // A reminder's resource never read (recorded by an earlier version), listed or not, is read
    // once, so that an edit here can keep what other programs put in it; an upload not yet seen
    // stored is looked for, though a listing since the last token need not name it.
    for (const auto &[href, record] : records) {
        if (record.reminderId != 0 && (record.calendar.isEmpty() || !record.stored) && !listing.removed.count(href)) {
            const auto listed = listing.etags.find(href);
            if (listed == listing.etags.end() ? !listing.complete : listed->second == record.etag)
                hrefs.push_back(href);
        }
    }
    return hrefs;
}

Merge merge(const std::vector<Reminder> &local, const std::map<QString, SyncRecord> &records,
            const std::map<qint64, QString> &uids, const SyncListing &listing,
            const std::map<QString, ServerResource> &fetched)
{
    Merge out;
    SyncChanges &changes = out.changes;
    std::map<qint64, Reminder> byId;
    for (const Reminder &r : local)
        byId.emplace(r.id, r);
    std::set<qint64> recorded;
    for (const auto &[href, record] : records)
        recorded.insert(record.reminderId);
    std::map<QString, qint64> unrecordedUids; // reminders not known on the server, by identity
    for (const auto &[id, uid] : uids) {
        if (!recorded.count(id) && byId.count(id))
            unrecordedUids.emplace(uid, id);
    }
    const auto locallyEdited = [&](const SyncRecord &record) {
        const auto found = byId.find(record.reminderId);
        return found != byId.end() && fingerprint(found->second) != record.fingerprint;
    };

    // Listed with the ETag its upload was answered with: stored.
    for (const auto &[href, record] : records) {
        const auto listed = listing.etags.find(href);
        if (!record.stored && listed != listing.etags.end() && !listed->second.isEmpty()
            && listed->second == record.etag && !fetched.count(href)) {
            SyncRecord seen = record;
            seen.stored = true;
            changes.records.push_back(seen);
        }
    }

    for (const auto &[href, resource] : fetched) {
        const ICalendar::Read &read = resource.read;
        const auto recordIt = records.find(href);
        const SyncRecord *record = recordIt == records.end() ? nullptr : &recordIt->second;
        const auto local = record ? byId.find(record->reminderId) : byId.end();
        if (read.entries.size() != 1) {
            if (record && local != byId.end()) {
                // Another program added what the list cannot hold (skipped dates, changed
                // occurrences): the reminder stays as it was, the resource as the server has it.
                SyncRecord kept = *record;
                kept.etag = resource.etag;
                kept.calendar = resource.calendar;
                kept.stored = true;
                changes.records.push_back(kept);
                out.leftAsWas.append(QStringLiteral("%1: %2").arg(nameOf(read, local->second), keptBecause(read)));
                continue;
            }
            // Kept on the server as it is; named once, when first seen.
            if (!record && !read.skipped.empty())
                out.notSynced.append(read.skipped.front().name);
            changes.records.push_back(
                SyncRecord{href, 0, resource.etag, record ? record->uid : QString(), QString(), true, {}});
            continue;
        }
        const ICalendar::Entry &entry = read.entries.front();
        SyncRecord fresh{href, 0, resource.etag, entry.uid, fingerprint(entry.reminder), true, resource.calendar};
        if (record && local != byId.end()) {
            fresh.reminderId = record->reminderId;
            // The server holds what the list holds (our own upload whose answer was lost, or the
            // same edit made on both sides): nothing to take, no conflict with itself.
            // Nothing the list holds changed there (another program's own properties, or a
            // first read): an edit here still goes, onto the server's new text.
            if (fingerprint(local->second) == fresh.fingerprint || fresh.fingerprint == record->fingerprint) {
                changes.records.push_back(fresh);
                continue;
            }
            // Our upload was answered but never stored: it goes again, onto what the server has.
            if (!record->stored) {
                changes.records.push_back(fresh);
                continue;
            }
            if (locallyEdited(*record)) {
                // Both changed: the server's version takes the reminder, ours is added beside it.
                ++out.conflicts;
                changes.added.push_back({local->second, SyncRecord{}});
            }
            changes.changed.push_back({local->second, entry.reminder, fresh});
            ++out.received;
            continue;
        }
        if (!record) {
            if (const auto same = unrecordedUids.find(entry.uid); same != unrecordedUids.end()) {
                // Ours, sent by a round cut short before it could note it: the reminder keeps its
                // values, and an edit made since goes as a change.
                fresh.reminderId = same->second;
                changes.records.push_back(fresh);
                unrecordedUids.erase(same);
                continue;
            }
        } else {
            changes.droppedRecords.push_back(href);
        }
        changes.added.push_back({entry.reminder, fresh});
        ++out.received;
    }

    std::set<QString> gone = listing.removed;
    if (listing.complete) {
        for (const auto &[href, record] : records) {
            if (!listing.etags.count(href))
                gone.insert(href);
        }
    }
    for (const QString &href : gone) {
        const auto recordIt = records.find(href);
        if (recordIt == records.end())
            continue;
        const SyncRecord &record = recordIt->second;
        changes.droppedRecords.push_back(href);
        const auto local = byId.find(record.reminderId);
        // Only what was seen stored there was removed there: an upload never confirmed goes again,
        // and so does a reminder edited here since.
        if (record.stored && record.reminderId != 0 && local != byId.end() && !locallyEdited(record)) {
            changes.removed.push_back(local->second);
            ++out.removedHere;
        }
    }
    return out;
}

Push push(const std::vector<Reminder> &local, const std::map<QString, SyncRecord> &records,
          const std::map<qint64, QString> &uids, const QString &collectionPath, const QDateTime &stamp)
{
    Push out;
    std::map<qint64, const SyncRecord *> byReminder;
    for (const auto &[href, record] : records) {
        if (record.reminderId != 0)
            byReminder.emplace(record.reminderId, &record);
    }
    std::set<qint64> present;
    for (const Reminder &r : local) {
        present.insert(r.id);
        const auto record = byReminder.find(r.id);
        if (record == byReminder.end()) {
            QString uid;
            if (const auto known = uids.find(r.id); known != uids.end() && !known->second.isEmpty()) {
                uid = known->second;
            } else {
                uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                out.newUids.emplace(r.id, uid);
            }
            SyncRecord next{collectionPath + uid + QStringLiteral(".ics"), r.id, {}, uid, fingerprint(r), false, {}};
            next.calendar = ICalendar::write({r}, {{r.id, uid}}, stamp).text;
            out.jobs.push_back({Job::Create, r, next, next.calendar});
        } else if (fingerprint(r) != record->second->fingerprint) {
            SyncRecord next = *record->second;
            next.fingerprint = fingerprint(r);
            next.stored = false;
            if (next.calendar.isEmpty()) {
                next.calendar = ICalendar::write({r}, {{r.id, next.uid}}, stamp).text;
            } else {
                // Only what the list owns changes; what other programs put in the event stays.
                next.calendar = ICalendar::edit(next.calendar, r);
                if (next.calendar.isEmpty()) {
                    out.leftAsWas.append(QStringLiteral("\u201c%1\u201d: this change cannot be written into the "
                                                        "event as the server has it; kept here only")
                                             .arg(r.message));
                    continue;
                }
            }
            out.jobs.push_back({Job::Change, r, next, next.calendar});
        }
    }
    for (const auto &[href, record] : records) {
        if (record.reminderId != 0 && !present.count(record.reminderId))
            out.jobs.push_back({Job::Remove, Reminder{}, record, {}});
    }
    return out;
}

} // namespace SyncPlanner
