#include "sync/calendarsync.h"

#include "sync/davmultistatus.h"
#include "sync/davrequest.h"
#include "calendar/icalendar.h"
#include "platform/apperror.h"
#include "store/reminderstore.h"

#include <QCryptographicHash>
#include <QLockFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <set>

namespace {

constexpr int kFetchBatch = 50;
constexpr int kPushesAtOnce = 4;
constexpr int kMaxReruns = 3;
// A round may take minutes on a slow server; a lock older than this is another copy's that died.
constexpr int kStaleLockMs = 15 * 60 * 1000;

const QByteArray kXml = "application/xml; charset=utf-8";
const QString kTokenKey = QStringLiteral("SyncToken");
const QString kCollectionKey = QStringLiteral("Collection");

QString fingerprint(const Reminder &r)
{
    const QString values = QStringList{QString::number(int(r.repetition)), r.date.toString(Qt::ISODate),
                                       r.time.toString(Qt::ISODate), r.message, r.weekdays}
                               .join(QChar(0x1f));
    return QString::fromLatin1(QCryptographicHash::hash(values.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QByteArray xmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QString durationText(int ms)
{
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(ms / 60000);
    const int seconds = (ms + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// What the server holds now, as far as a round has learnt it.
struct Listing
{
    bool complete = false; // every member is listed: a record missing from it was removed there
    std::map<QString, QString> etags;
    std::set<QString> removed;
    QString token;
};

} // namespace

class CalendarSync::Round : public QObject
{
public:
    explicit Round(CalendarSync &sync) : QObject(&sync), mSync(sync), mCollection(sync.mCollection)
    {
        mSync.mClient.setAccount(mCollection, sync.mUser, sync.mPassword);
        mLimit.setSingleShot(true);
        connect(&mLimit, &QTimer::timeout, this, [this] {
            stop(QStringLiteral("The sync took longer than %1 and was stopped.").arg(durationText(mLimit.interval())));
        });
        mLimit.start(sync.mRoundLimitMs);
    }

    void run();

private:
    void finish(bool ok, const QString &problem = QString());
    void send(const DavRequest &request, std::function<void(const DavRequest::Answer &)> done);
    // Ends the round the way a failed request does, with why.
    void stop(const QString &why);
    // Why an href the server listed is not one of the collection's, or empty when it is.
    QString hrefProblem(const QString &href) const;

    void list(const QString &token);
    void listAll();
    void listed(const DavMultistatus &answer, bool complete, const QString &token);
    void fetchNext();
    void merge();
    void push();
    void pushNext();
    void pushDone();

    bool isMember(const DavMultistatus::Response &response) const;
    // The answer as a multistatus document, or the round ends saying why.
    bool read(const DavRequest::Answer &answer, DavMultistatus &parsed);

    CalendarSync &mSync;
    // The account as it was when the round began: a change applies from the next round.
    const QUrl mCollection;
    std::unique_ptr<QLockFile> mLock;
    QTimer mLimit;
    QList<QPointer<QNetworkReply>> mReplies;
    QString mStopped;
    bool mEnded = false;
    CalendarSync::Outcome mOutcome;
    QString mCollectionPath;

    std::vector<Reminder> mReminders;
    std::map<QString, SyncRecord> mRecords;
    QString mOldToken;
    bool mForget = false;

    Listing mListing;
    std::deque<QString> mToFetch;
    std::map<QString, std::pair<QString, QByteArray>> mFetched; // href -> etag, calendar text
    // The fetched calendars read so far, a slice at a time, and the one being read.
    std::map<QString, ICalendar::Read> mRead;
    std::unique_ptr<ICalendar::Reading> mReading;

    // The push: one job per request, a few at a time.
    struct Job
    {
        enum Kind { Create, Change, Remove } kind;
        Reminder reminder;
        SyncRecord record;
    };
    std::deque<Job> mJobs;
    int mInFlight = 0;
    bool mStopping = false;
    QString mPushProblem;
    SyncChanges mPushed;
    std::map<qint64, QString> mNewUids;
    bool mResyncNeeded = false;
};

void CalendarSync::Round::send(const DavRequest &request, std::function<void(const DavRequest::Answer &)> done)
{
    mReplies.removeIf([](const QPointer<QNetworkReply> &reply) { return reply.isNull(); });
    mReplies.append(mSync.mClient.send(request, this, [this, done = std::move(done)](DavRequest::Answer answer) {
        if (mEnded)
            return;
        if (!mStopped.isEmpty()) {
            answer.status = 0;
            answer.problem = mStopped;
        }
        done(answer);
    }));
}

void CalendarSync::Round::stop(const QString &why)
{
    mStopped = why;
    // Each reply aborted answers at once, and its handler takes the round to its end; what was
    // done so far is kept as after any failed request.
    for (const QPointer<QNetworkReply> &reply : std::exchange(mReplies, {})) {
        if (reply && reply->isRunning())
            reply->abort();
    }
    if (!mEnded)
        finish(false, why);
}

QString CalendarSync::Round::hrefProblem(const QString &href) const
{
    const QUrl url = mCollection.resolved(QUrl(href));
    if (const QString problem = mSync.mClient.elsewhere(url); !problem.isEmpty())
        return problem;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(mCollectionPath) || path + QLatin1Char('/') == mCollectionPath)
        return QString();
    return QStringLiteral("The server listed %1, which is not in this calendar.").arg(href);
}

void CalendarSync::Round::run()
{
    if (!mSync.mLockFile.isEmpty()) {
        mLock = std::make_unique<QLockFile>(mSync.mLockFile);
        mLock->setStaleLockTime(kStaleLockMs);
        if (!mLock->tryLock(0)) {
            mLock.reset();
            return finish(false, QStringLiteral("Another copy of Vantrel is syncing these reminders now."));
        }
    }
    mCollectionPath = mCollection.path(QUrl::FullyEncoded);
    if (!mCollectionPath.endsWith(QLatin1Char('/')))
        mCollectionPath += QLatin1Char('/');
    try {
        mReminders = mSync.mStore.all();
        for (SyncRecord &record : mSync.mStore.syncRecords())
            mRecords.emplace(record.href, std::move(record));
        const std::map<QString, QString> state = mSync.mStore.syncState();
        const auto collection = state.find(kCollectionKey);
        // Another collection than last time: everything here is new to it.
        mForget = collection == state.end() || collection->second != mCollection.toString();
        if (mForget)
            mRecords.clear();
        else if (const auto token = state.find(kTokenKey); token != state.end())
            mOldToken = token->second;
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    list(mOldToken);
}

void CalendarSync::Round::list(const QString &token)
{
    DavRequest request{"REPORT",
                       mCollection,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
                           + xmlText(token)
                           + "</d:sync-token><d:sync-level>1</d:sync-level>"
                             "<d:prop><d:getetag/></d:prop></d:sync-collection>",
                       kXml,
                       {{"Depth", "1"}}};
    send(request, [this, token](const DavRequest::Answer &answer) {
        if (answer.status == 207) {
            DavMultistatus parsed;
            if (read(answer, parsed))
                listed(parsed, token.isEmpty(), parsed.syncToken);
            return;
        }
        if (answer.status == 0 || answer.status == 401 || answer.status == 404)
            return finish(false, answer.problem);
        // A token the server no longer knows: list everything again. No sync at all: list with
        // ETags, as every WebDAV server can.
        if (!token.isEmpty())
            return list(QString());
        listAll();
    });
}

void CalendarSync::Round::listAll()
{
    DavRequest request{"PROPFIND",
                       mCollection,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>",
                       kXml,
                       {{"Depth", "1"}}};
    send(request, [this](const DavRequest::Answer &answer) {
        if (answer.status != 207)
            return finish(false, answer.problem);
        DavMultistatus parsed;
        if (!read(answer, parsed))
            return;
        listed(parsed, true, QString());
    });
}

bool CalendarSync::Round::read(const DavRequest::Answer &answer, DavMultistatus &parsed)
{
    QString why;
    if (DavMultistatus::parse(answer.body, parsed, why))
        return true;
    finish(false, QStringLiteral("The server's answer could not be read: %1.").arg(why));
    return false;
}

bool CalendarSync::Round::isMember(const DavMultistatus::Response &response) const
{
    const QString path = davPath(mCollection, response.href);
    if (path == mCollectionPath || path + QLatin1Char('/') == mCollectionPath)
        return false;
    const auto type = response.properties.find(QStringLiteral("resourcetype"));
    return type == response.properties.end() || !type->second.children.contains(QStringLiteral("collection"));
}

void CalendarSync::Round::listed(const DavMultistatus &answer, bool complete, const QString &token)
{
    mListing.complete = complete;
    mListing.token = token;
    for (const DavMultistatus::Response &response : answer.responses) {
        if (response.href.isEmpty())
            continue;
        if (const QString problem = hrefProblem(response.href); !problem.isEmpty())
            return finish(false, problem);
        if (!isMember(response))
            continue;
        const QString href = davPath(mCollection, response.href);
        if (response.status == 404) {
            mListing.removed.insert(href);
            continue;
        }
        const auto etag = response.properties.find(QStringLiteral("getetag"));
        mListing.etags[href] = etag == response.properties.end() ? QString() : etag->second.text.trimmed();
    }
    if (complete) {
        for (const auto &[href, record] : mRecords) {
            if (!mListing.etags.count(href))
                mListing.removed.insert(href);
        }
    }
    for (const auto &[href, etag] : mListing.etags) {
        const auto record = mRecords.find(href);
        if (record == mRecords.end() || etag.isEmpty() || record->second.etag != etag)
            mToFetch.push_back(href);
    }
    fetchNext();
}

void CalendarSync::Round::fetchNext()
{
    if (mToFetch.empty())
        return merge();
    QByteArray hrefs;
    for (int i = 0; i < kFetchBatch && !mToFetch.empty(); ++i) {
        hrefs += "<d:href>" + xmlText(mToFetch.front()) + "</d:href>";
        mToFetch.pop_front();
    }
    DavRequest request{"REPORT",
                       mCollection,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                       "<d:prop><d:getetag/><c:calendar-data/></d:prop>"
                           + hrefs + "</c:calendar-multiget>",
                       kXml,
                       {{"Depth", "1"}}};
    send(request, [this](const DavRequest::Answer &answer) {
        if (answer.status != 207)
            return finish(false, answer.problem);
        DavMultistatus parsed;
        if (!read(answer, parsed))
            return;
        for (const DavMultistatus::Response &response : parsed.responses) {
            if (const QString problem = hrefProblem(response.href); !problem.isEmpty())
                return finish(false, problem);
            const auto data = response.properties.find(QStringLiteral("calendar-data"));
            if (data == response.properties.end())
                continue; // gone since it was listed: the next round sees it removed
            const auto etag = response.properties.find(QStringLiteral("getetag"));
            mFetched[davPath(mCollection, response.href)] = {
                etag == response.properties.end() ? QString() : etag->second.text.trimmed(),
                data->second.text.toUtf8()};
        }
        fetchNext();
    });
}

void CalendarSync::Round::merge()
{
    // A slice at a time: a server's calendars made to cost much never freeze the window. merge()
    // goes on at the next turn of the event loop.
    const QDeadlineTimer slice(ICalendar::kSliceMs);
    for (auto next = mRead.empty() ? mFetched.begin() : mFetched.upper_bound(mRead.rbegin()->first);
         next != mFetched.end(); ++next) {
        if (!mReading)
            mReading = std::make_unique<ICalendar::Reading>(next->second.second, ICalendar::kMaxResourceBytes);
        if (!mReading->readOn(slice)) {
            // A round stopped meanwhile (its time limit) goes no further.
            QTimer::singleShot(0, this, [this] {
                if (!mEnded)
                    merge();
            });
            return;
        }
        mRead.emplace(next->first, std::move(mReading->result()));
        mReading.reset();
    }

    std::map<qint64, Reminder> byId;
    for (const Reminder &r : mReminders)
        byId.emplace(r.id, r);
    std::map<QString, qint64> unrecordedUids; // reminders not on the server yet, by calendar identity
    std::set<qint64> recorded;
    for (const auto &[href, record] : mRecords)
        recorded.insert(record.reminderId);
    try {
        for (const auto &[id, uid] : mSync.mStore.calendarUids()) {
            if (!recorded.count(id))
                unrecordedUids.emplace(uid, id);
        }
    } catch (const AppError &error) {
        return finish(false, error.description());
    }

    SyncChanges changes;
    changes.forgetAll = mForget;
    const auto locallyEdited = [&](const SyncRecord &record) {
        const auto found = byId.find(record.reminderId);
        return found != byId.end() && fingerprint(found->second) != record.fingerprint;
    };

    for (const auto &[href, fetched] : mFetched) {
        const QString &etag = fetched.first;
        const ICalendar::Read &read = mRead[href];
        const auto recordIt = mRecords.find(href);
        const SyncRecord *record = recordIt == mRecords.end() ? nullptr : &recordIt->second;
        if (read.entries.size() != 1) {
            // Kept on the server as it is; named once, when first seen.
            if (!record && !read.skipped.empty())
                mOutcome.notSynced.append(read.skipped.front().name);
            if (record && record->reminderId != 0 && !locallyEdited(*record))
                if (const auto found = byId.find(record->reminderId); found != byId.end())
                    changes.removed.push_back(found->second);
            changes.records.push_back(SyncRecord{href, 0, etag, record ? record->uid : QString(), QString()});
            continue;
        }
        const ICalendar::Entry &entry = read.entries.front();
        SyncRecord fresh{href, 0, etag, entry.uid, fingerprint(entry.reminder)};
        const auto local = record ? byId.find(record->reminderId) : byId.end();
        if (record && local != byId.end()) {
            fresh.reminderId = record->reminderId;
            if (locallyEdited(*record)) {
                // Both changed: the server's version takes the reminder, ours is added beside it.
                ++mOutcome.conflicts;
                Reminder ours = local->second;
                changes.added.push_back({ours, SyncRecord{}});
            }
            changes.changed.push_back({local->second, entry.reminder, fresh});
            ++mOutcome.received;
            continue;
        }
        if (!record) {
            if (const auto same = unrecordedUids.find(entry.uid); same != unrecordedUids.end()) {
                // Ours, sent by a round that ended before it could note it.
                if (const auto mine = byId.find(same->second); mine != byId.end()) {
                    fresh.reminderId = mine->first;
                    changes.changed.push_back({mine->second, entry.reminder, fresh});
                    unrecordedUids.erase(same);
                    continue;
                }
            }
        } else {
            changes.droppedRecords.push_back(href);
        }
        changes.added.push_back({entry.reminder, fresh});
        ++mOutcome.received;
    }

    for (const QString &href : mListing.removed) {
        const auto recordIt = mRecords.find(href);
        if (recordIt == mRecords.end())
            continue;
        const SyncRecord &record = recordIt->second;
        changes.droppedRecords.push_back(href);
        const auto local = byId.find(record.reminderId);
        // A reminder edited here since stays, and goes back to the server as new.
        if (record.reminderId != 0 && local != byId.end() && !locallyEdited(record)) {
            changes.removed.push_back(local->second);
            ++mOutcome.removedHere;
        }
    }
    changes.state[kCollectionKey] = mCollection.toString();
    changes.state[kTokenKey] = mListing.token;

    try {
        const int leftAlone = mSync.mStore.applySync(changes);
        if (leftAlone > 0)
            mResyncNeeded = true;
        if (!changes.added.empty() || !changes.changed.empty() || !changes.removed.empty())
            emit mSync.remindersChanged();
        mForget = false;
        mReminders = mSync.mStore.all();
        mRecords.clear();
        for (SyncRecord &record : mSync.mStore.syncRecords())
            mRecords.emplace(record.href, std::move(record));
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    push();
}

void CalendarSync::Round::push()
{
    std::map<qint64, const SyncRecord *> byReminder;
    for (const auto &[href, record] : mRecords) {
        if (record.reminderId != 0)
            byReminder.emplace(record.reminderId, &record);
    }
    std::set<qint64> present;
    std::map<qint64, QString> uids;
    try {
        uids = mSync.mStore.calendarUids();
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    std::map<qint64, QString> newUids;
    for (const Reminder &r : mReminders) {
        present.insert(r.id);
        const auto record = byReminder.find(r.id);
        if (record == byReminder.end()) {
            QString &uid = uids[r.id];
            if (uid.isEmpty()) {
                uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                newUids.emplace(r.id, uid);
            }
            mJobs.push_back(
                {Job::Create, r,
                 SyncRecord{mCollectionPath + uid + QStringLiteral(".ics"), r.id, {}, uid, fingerprint(r)}});
        } else if (fingerprint(r) != record->second->fingerprint) {
            SyncRecord next = *record->second;
            next.fingerprint = fingerprint(r);
            mJobs.push_back({Job::Change, r, next});
        }
    }
    for (const auto &[href, record] : mRecords) {
        if (record.reminderId != 0 && !present.count(record.reminderId))
            mJobs.push_back({Job::Remove, Reminder{}, record});
    }
    // Identities first: a round cut short after sending recognises its own resources next time.
    try {
        if (!newUids.empty())
            mSync.mStore.setCalendarUids(newUids);
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    if (mJobs.empty())
        return finish(true);
    for (int i = 0; i < kPushesAtOnce; ++i)
        pushNext();
}

void CalendarSync::Round::pushNext()
{
    if (mStopping || mJobs.empty()) {
        if (mInFlight == 0)
            pushDone();
        return;
    }
    Job job = std::move(mJobs.front());
    mJobs.pop_front();
    ++mInFlight;
    DavRequest request;
    request.url = mCollection.resolved(QUrl(job.record.href));
    if (job.kind == Job::Remove) {
        request.verb = "DELETE";
        if (!job.record.etag.isEmpty())
            request.headers.push_back({"If-Match", job.record.etag.toUtf8()});
    } else {
        request.verb = "PUT";
        request.contentType = "text/calendar; charset=utf-8";
        request.body =
            ICalendar::write({job.reminder}, {{job.reminder.id, job.record.uid}}, QDateTime::currentDateTimeUtc()).text;
        if (job.kind == Job::Create)
            request.headers.push_back({"If-None-Match", "*"});
        else if (!job.record.etag.isEmpty())
            request.headers.push_back({"If-Match", job.record.etag.toUtf8()});
    }
    send(request, [this, job](const DavRequest::Answer &answer) {
        --mInFlight;
        const bool done = answer.status >= 200 && answer.status < 300;
        if (job.kind == Job::Remove) {
            if (done || answer.status == 404 || answer.status == 410) {
                mPushed.droppedRecords.push_back(job.record.href);
                ++mOutcome.removedThere;
            } else if (answer.status == 412) {
                // Changed there since: the server's version comes back here next round.
                mPushed.droppedRecords.push_back(job.record.href);
                mResyncNeeded = true;
            } else {
                mStopping = true;
                mPushProblem = answer.problem;
            }
        } else if (done) {
            SyncRecord record = job.record;
            record.etag = QString::fromUtf8(answer.etag);
            mPushed.records.push_back(record);
            ++mOutcome.sent;
        } else if (job.kind == Job::Create && answer.status == 412) {
            // Another resource has the name: the reminder takes a new identity for the next try.
            mNewUids[job.reminder.id] = QUuid::createUuid().toString(QUuid::WithoutBraces);
            mResyncNeeded = true;
        } else if (answer.status == 412 || (job.kind == Job::Change && answer.status == 404)) {
            // Created or changed there meanwhile: the next round, listing everything, finds the
            // conflict and keeps both versions.
            mResyncNeeded = true;
            if (job.kind == Job::Change && answer.status == 404)
                mPushed.droppedRecords.push_back(job.record.href);
        } else {
            mStopping = true;
            mPushProblem = answer.problem;
        }
        pushNext();
    });
}

void CalendarSync::Round::pushDone()
{
    if (mResyncNeeded)
        mPushed.state[kTokenKey] = QString();
    try {
        mSync.mStore.applySync(mPushed);
        if (!mNewUids.empty())
            mSync.mStore.setCalendarUids(mNewUids);
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    if (!mPushProblem.isEmpty())
        return finish(false, mPushProblem);
    finish(true);
}

void CalendarSync::Round::finish(bool ok, const QString &problem)
{
    if (mEnded)
        return;
    mEnded = true;
    mLimit.stop();
    mOutcome.ok = ok;
    mOutcome.problem = problem;
    mOutcome.finished = QDateTime::currentDateTime();
    if (mLock)
        mLock->unlock();
    const Outcome outcome = mOutcome;
    CalendarSync &sync = mSync;
    deleteLater();
    // A round that met changes made meanwhile runs once more, a few times at most in a row.
    const bool again = ok && mResyncNeeded && sync.mReruns < kMaxReruns;
    sync.mReruns = again ? sync.mReruns + 1 : 0;
    sync.mAgain = sync.mAgain || again;
    sync.roundEnded(outcome);
}

CalendarSync::CalendarSync(ReminderStore &store, QObject *parent) : QObject(parent), mStore(store) {}

// A round still running is a child, and goes with it.
CalendarSync::~CalendarSync() = default;

void CalendarSync::setAccount(const QUrl &collection, const QString &user, const QString &password)
{
    mCollection = collection;
    mUser = user;
    mPassword = password;
}

void CalendarSync::setLockFile(const QString &file)
{
    mLockFile = file;
}

void CalendarSync::setTimeoutMs(int ms)
{
    mClient.setTimeoutMs(ms);
}

void CalendarSync::setAnswerLimitMb(int mb)
{
    mClient.setAnswerLimitMb(mb);
}

void CalendarSync::setRoundLimitMs(int ms)
{
    mRoundLimitMs = ms;
}

bool CalendarSync::isRunning() const
{
    return mRound != nullptr;
}

void CalendarSync::start()
{
    if (mRound) {
        mAgain = true;
        return;
    }
    mAgain = false;
    mRound = new Round(*this);
    // Queued: start() may be called from a handler that expects it to return first.
    QMetaObject::invokeMethod(
        mRound, [round = mRound] { round->run(); }, Qt::QueuedConnection);
}

void CalendarSync::roundEnded(const Outcome &outcome)
{
    mRound = nullptr;
    // The next round is under way before anyone hears of this one: isRunning() tells it.
    if (mAgain)
        start();
    emit finished(outcome);
}
