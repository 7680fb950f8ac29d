#include "sync/calendarsync.h"

#include "sync/davmultistatus.h"
#include "sync/davrequest.h"
#include "sync/syncplanner.h"
#include "sync/synctables.h"
#include "calendar/icalendar.h"
#include "platform/apperror.h"
#include "store/reminderstore.h"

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
    // Reads a listing's members into listing; false when the round ended over one of them.
    bool collect(const DavMultistatus &answer, SyncListing &listing);
    void listed(const DavMultistatus &answer, bool complete, const QString &token);
    void fetchNext();
    void merge();
    void push();
    void pushNext();
    void pushDone();
    // After a 412: what the server holds at the job's href decides what the answer meant.
    void lookAt(const SyncPlanner::Job &job);
    // A GET of one resource; done has the answer, with its ETag.
    void fetchOne(const QString &href, std::function<void(const DavRequest::Answer &)> done);
    // The round's uploads as the server lists them now: each is seen stored, or read back.
    void verify();
    void verified(const SyncListing &after);
    void readBack();
    void finishPush();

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

    SyncListing mListing;
    std::deque<QString> mToFetch;
    std::set<QString> mUnconfirmed; // of those, uploads not yet seen stored
    std::map<QString, ServerResource> mFetched;
    // The fetched calendars read so far, a slice at a time, and the one being read.
    std::set<QString> mRead;
    std::unique_ptr<ICalendar::Reading> mReading;

    // The push: one job per request, a few at a time.
    std::deque<SyncPlanner::Job> mJobs;
    int mInFlight = 0;
    bool mStopping = false;
    QString mPushProblem;
    SyncChanges mPushed;
    std::map<qint64, QString> mNewUids;
    bool mResyncNeeded = false;
    // What this round stored or removed there, by href: a listing of only these is no news.
    std::map<QString, SyncRecord> mUploaded;
    std::set<QString> mDeleted;
    std::deque<SyncRecord> mToReadBack;
    QString mNewToken;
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
        for (SyncRecord &record : SyncTables(mSync.mStore).records())
            mRecords.emplace(record.href, std::move(record));
        const std::map<QString, QString> state = SyncTables(mSync.mStore).state();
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

bool CalendarSync::Round::collect(const DavMultistatus &answer, SyncListing &listing)
{
    for (const DavMultistatus::Response &response : answer.responses) {
        if (response.href.isEmpty())
            continue;
        if (const QString problem = hrefProblem(response.href); !problem.isEmpty()) {
            finish(false, problem);
            return false;
        }
        if (!isMember(response))
            continue;
        const QString href = davPath(mCollection, response.href);
        if (response.status == 404) {
            listing.removed.insert(href);
            continue;
        }
        const auto etag = response.properties.find(QStringLiteral("getetag"));
        listing.etags[href] = etag == response.properties.end() ? QString() : etag->second.text.trimmed();
    }
    return true;
}

void CalendarSync::Round::listed(const DavMultistatus &answer, bool complete, const QString &token)
{
    mListing.complete = complete;
    mListing.token = token;
    if (!collect(answer, mListing))
        return;
    for (const QString &href : SyncPlanner::toFetch(mListing, mRecords)) {
        mToFetch.push_back(href);
        if (const auto record = mRecords.find(href); record != mRecords.end() && !record->second.stored)
            mUnconfirmed.insert(href);
    }
    fetchNext();
}

void CalendarSync::Round::fetchNext()
{
    if (mToFetch.empty()) {
        // An upload looked for and not there was never stored: its reminder goes again.
        for (const QString &href : mUnconfirmed) {
            if (!mFetched.count(href))
                mListing.removed.insert(href);
        }
        return merge();
    }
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
            ServerResource &resource = mFetched[davPath(mCollection, response.href)];
            resource.etag = etag == response.properties.end() ? QString() : etag->second.text.trimmed();
            resource.calendar = data->second.text.toUtf8();
        }
        fetchNext();
    });
}

void CalendarSync::Round::merge()
{
    // A slice at a time: a server's calendars made to cost much never freeze the window. merge()
    // goes on at the next turn of the event loop.
    const QDeadlineTimer slice(ICalendar::kSliceMs);
    for (auto next = mRead.empty() ? mFetched.begin() : mFetched.upper_bound(*mRead.rbegin()); next != mFetched.end();
         ++next) {
        if (!mReading)
            mReading = std::make_unique<ICalendar::Reading>(next->second.calendar, ICalendar::kMaxResourceBytes);
        if (!mReading->readOn(slice)) {
            // A round stopped meanwhile (its time limit) goes no further.
            QTimer::singleShot(0, this, [this] {
                if (!mEnded)
                    merge();
            });
            return;
        }
        next->second.read = std::move(mReading->result());
        mRead.insert(next->first);
        mReading.reset();
    }

    try {
        SyncPlanner::Merge plan =
            SyncPlanner::merge(mReminders, mRecords, mSync.mStore.calendarUids(), mListing, mFetched);
        mOutcome.received = plan.received;
        mOutcome.removedHere = plan.removedHere;
        mOutcome.conflicts = plan.conflicts;
        mOutcome.notSynced = plan.notSynced;
        mOutcome.leftAsWas = plan.leftAsWas;
        SyncChanges &changes = plan.changes;
        changes.forgetAll = mForget;
        changes.state[kCollectionKey] = mCollection.toString();
        changes.state[kTokenKey] = mListing.token;
        const int leftAlone = SyncTables(mSync.mStore).apply(changes);
        if (leftAlone > 0)
            mResyncNeeded = true;
        if (!changes.added.empty() || !changes.changed.empty() || !changes.removed.empty())
            emit mSync.remindersChanged();
        mForget = false;
        mReminders = mSync.mStore.all();
        mRecords.clear();
        for (SyncRecord &record : SyncTables(mSync.mStore).records())
            mRecords.emplace(record.href, std::move(record));
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    push();
}

void CalendarSync::Round::push()
{
    SyncPlanner::Push plan;
    try {
        plan = SyncPlanner::push(mReminders, mRecords, mSync.mStore.calendarUids(), mCollectionPath,
                                 QDateTime::currentDateTimeUtc());
        // Identities first: a round cut short after sending recognises its own resources next time.
        if (!plan.newUids.empty())
            mSync.mStore.setCalendarUids(plan.newUids);
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    mOutcome.leftAsWas += plan.leftAsWas;
    mJobs.assign(plan.jobs.begin(), plan.jobs.end());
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
    SyncPlanner::Job job = std::move(mJobs.front());
    mJobs.pop_front();
    ++mInFlight;
    DavRequest request;
    request.url = mCollection.resolved(QUrl(job.record.href));
    if (job.kind == SyncPlanner::Job::Remove) {
        request.verb = "DELETE";
        if (!job.record.etag.isEmpty())
            request.headers.push_back({"If-Match", job.record.etag.toUtf8()});
    } else {
        request.verb = "PUT";
        request.contentType = "text/calendar; charset=utf-8";
        request.body = job.body;
        if (job.kind == SyncPlanner::Job::Create)
            request.headers.push_back({"If-None-Match", "*"});
        else if (!job.record.etag.isEmpty())
            request.headers.push_back({"If-Match", job.record.etag.toUtf8()});
    }
    send(request, [this, job](const DavRequest::Answer &answer) {
        const bool done = answer.status >= 200 && answer.status < 300;
        if (job.kind == SyncPlanner::Job::Remove) {
            --mInFlight;
            if (done || answer.status == 404 || answer.status == 410) {
                mPushed.droppedRecords.push_back(job.record.href);
                mDeleted.insert(job.record.href);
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
            --mInFlight;
            // Answered, not yet seen stored: verify() looks.
            SyncRecord record = job.record;
            record.etag = QString::fromUtf8(answer.etag);
            mPushed.records.push_back(record);
            mUploaded[record.href] = record;
            ++mOutcome.sent;
        } else if (answer.status == 412) {
            // Often our own request, resent by Qt after the first answer was lost and already
            // applied there: what the server holds says.
            return lookAt(job);
        } else if (job.kind == SyncPlanner::Job::Change && answer.status == 404) {
            // Removed there meanwhile: the reminder goes again as new.
            --mInFlight;
            mPushed.droppedRecords.push_back(job.record.href);
            mResyncNeeded = true;
        } else {
            --mInFlight;
            mStopping = true;
            mPushProblem = answer.problem;
        }
        pushNext();
    });
}

void CalendarSync::Round::fetchOne(const QString &href, std::function<void(const DavRequest::Answer &)> done)
{
    send(DavRequest{"GET", mCollection.resolved(QUrl(href)), {}, {}, {}}, std::move(done));
}

void CalendarSync::Round::lookAt(const SyncPlanner::Job &job)
{
    fetchOne(job.record.href, [this, job](const DavRequest::Answer &answer) {
        --mInFlight;
        const ICalendar::Read read =
            answer.status == 200 ? ICalendar::read(answer.body, ICalendar::kMaxResourceBytes) : ICalendar::Read{};
        if (SyncPlanner::holds(read, job.record.uid, job.reminder)) {
            // Ours: stored as sent.
            SyncRecord record = job.record;
            record.etag = QString::fromUtf8(answer.etag);
            record.stored = true;
            record.calendar = answer.body;
            mPushed.records.push_back(record);
            mUploaded[record.href] = record;
            ++mOutcome.sent;
        } else if (answer.status == 200 && job.kind == SyncPlanner::Job::Create && read.entries.size() == 1
                   && read.entries.front().uid == job.record.uid) {
            // Ours as an earlier round sent it: recorded with those values, the change goes next.
            SyncRecord record = job.record;
            record.etag = QString::fromUtf8(answer.etag);
            record.fingerprint = SyncPlanner::fingerprint(read.entries.front().reminder);
            record.stored = true;
            record.calendar = answer.body;
            mPushed.records.push_back(record);
            mResyncNeeded = true;
        } else if (answer.status == 200 && job.kind == SyncPlanner::Job::Create) {
            // Another resource has the name: the reminder takes a new identity for the next try.
            mNewUids[job.reminder.id] = QUuid::createUuid().toString(QUuid::WithoutBraces);
            mResyncNeeded = true;
        } else if (answer.status == 200 || answer.status == 404) {
            // Changed or removed there meanwhile: the next round, listing everything, finds the
            // conflict and keeps both versions.
            mResyncNeeded = true;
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
        SyncTables(mSync.mStore).apply(std::exchange(mPushed, {}));
        if (!mNewUids.empty())
            mSync.mStore.setCalendarUids(mNewUids);
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
    if (!mPushProblem.isEmpty())
        return finish(false, mPushProblem);
    if (mUploaded.empty() && mDeleted.empty())
        return finish(true);
    verify();
}

void CalendarSync::Round::verify()
{
    // From the token the round began with: the changes since are its own, and maybe others'.
    const bool token = !mListing.token.isEmpty();
    DavRequest request{"REPORT",
                       mCollection,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
                           + xmlText(mListing.token)
                           + "</d:sync-token><d:sync-level>1</d:sync-level>"
                             "<d:prop><d:getetag/></d:prop></d:sync-collection>",
                       kXml,
                       {{"Depth", "1"}}};
    if (!token)
        request = DavRequest{"PROPFIND",
                             mCollection,
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>",
                             kXml,
                             {{"Depth", "1"}}};
    send(request, [this, token](const DavRequest::Answer &answer) {
        SyncListing after;
        after.complete = !token;
        DavMultistatus parsed;
        QString why;
        // Without a listing, each upload is read back.
        if (answer.status == 207 && DavMultistatus::parse(answer.body, parsed, why)) {
            mNewToken = token ? parsed.syncToken : QString();
            if (!collect(parsed, after))
                return;
        } else {
            mNewToken.clear();
        }
        verified(after);
    });
}

void CalendarSync::Round::verified(const SyncListing &after)
{
    for (const auto &[href, record] : mUploaded) {
        const auto listed = after.etags.find(href);
        if (listed != after.etags.end() && !record.etag.isEmpty() && listed->second == record.etag) {
            SyncRecord seen = record;
            seen.stored = true;
            mPushed.records.push_back(seen);
        } else {
            mToReadBack.push_back(record);
        }
    }
    // Anything else changed there meanwhile: the token stays, and the next round lists it.
    bool onlyOurs = !mNewToken.isEmpty() && !mResyncNeeded;
    for (const auto &[href, etag] : after.etags)
        onlyOurs = onlyOurs && mUploaded.count(href);
    for (const QString &href : after.removed)
        onlyOurs = onlyOurs && mDeleted.count(href);
    if (!onlyOurs)
        mNewToken.clear();
    readBack();
}

void CalendarSync::Round::readBack()
{
    if (mToReadBack.empty())
        return finishPush();
    const SyncRecord record = mToReadBack.front();
    mToReadBack.pop_front();
    fetchOne(record.href, [this, record](const DavRequest::Answer &answer) {
        const ICalendar::Read read =
            answer.status == 200 ? ICalendar::read(answer.body, ICalendar::kMaxResourceBytes) : ICalendar::Read{};
        if (answer.status == 200 && read.entries.size() == 1 && read.entries.front().uid == record.uid
            && SyncPlanner::fingerprint(read.entries.front().reminder) == record.fingerprint) {
            SyncRecord seen = record;
            seen.etag = QString::fromUtf8(answer.etag);
            seen.stored = true;
            seen.calendar = answer.body;
            mPushed.records.push_back(seen);
        } else if (answer.status == 404 || answer.status == 410) {
            // Answered 2xx, never stored: the reminder goes again.
            mPushed.droppedRecords.push_back(record.href);
            --mOutcome.sent;
            mNewToken.clear();
            mResyncNeeded = true;
        } else if (answer.status == 200 && read.entries.size() == 1 && read.entries.front().uid == record.uid) {
            // Answered 2xx, and the server still has what was there before: the change goes again
            // onto that.
            SyncRecord there = record;
            there.etag = QString::fromUtf8(answer.etag);
            there.fingerprint = SyncPlanner::fingerprint(read.entries.front().reminder);
            there.stored = true;
            there.calendar = answer.body;
            mPushed.records.push_back(there);
            --mOutcome.sent;
            mNewToken.clear();
            mResyncNeeded = true;
        } else {
            // Not known yet: the record stays unconfirmed, and the next listing tells.
            mNewToken.clear();
        }
        // The server gone: the rest wait for the next listing too.
        if (answer.status == 0)
            mToReadBack.clear();
        readBack();
    });
}

void CalendarSync::Round::finishPush()
{
    if (!mNewToken.isEmpty())
        mPushed.state[kTokenKey] = mNewToken;
    try {
        SyncTables(mSync.mStore).apply(mPushed);
    } catch (const AppError &error) {
        return finish(false, error.description());
    }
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
