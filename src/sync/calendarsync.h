#pragma once

#include "sync/davrequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class ReminderStore;

// Two-way sync of the reminder list with one CalDAV calendar collection (RFC 4791, with WebDAV
// sync, RFC 6578). Each reminder is one VEVENT resource; which resource is which reminder, its
// ETag and the sync token live in tables of their own in the reminder database. Everything runs
// on the event loop: a round never blocks, every request has a time-out and every answer a size
// limit, and a round that takes too long is stopped.
class CalendarSync : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        bool ok = false;
        // One line saying what went wrong, for the main window or standard error.
        QString problem;
        int received = 0; // reminders added or changed here from the server
        int sent = 0; // reminders added or changed on the server
        int removedHere = 0; // deleted here because they were deleted on the server
        int removedThere = 0; // deleted on the server because they were deleted here
        // Reminders changed here and on the server: the server's kept, ours added beside it.
        int conflicts = 0;
        // Events on the server the list cannot hold, named the first time they are seen.
        QStringList notSynced;
        // Reminders here the server's changes did not reach, or whose change did not go there,
        // each named with why (another program's exceptions to a repetition).
        QStringList leftAsWas;
        QDateTime finished;
    };

    explicit CalendarSync(ReminderStore &store, QObject *parent = nullptr);
    ~CalendarSync() override;

    void setAccount(const QUrl &collection, const QString &user, const QString &password);
    // A file locked for the length of a round, so that two copies never sync the same file at
    // once (the window and the command line).
    void setLockFile(const QString &file);
    void setTimeoutMs(int ms);
    void setAnswerLimitMb(int mb);
    // A round still running after this is stopped, and fails.
    void setRoundLimitMs(int ms);

    // Starts a round now; while one runs, one more follows it.
    void start();
    bool isRunning() const;

signals:
    void finished(const CalendarSync::Outcome &outcome);
    // The reminder table changed through the server's changes.
    void remindersChanged();

private:
    class Round;
    void roundEnded(const Outcome &outcome);

    ReminderStore &mStore;
    DavClient mClient;
    QUrl mCollection;
    QString mUser;
    QString mPassword;
    QString mLockFile;
    int mRoundLimitMs = 5 * 60 * 1000;
    Round *mRound = nullptr;
    bool mAgain = false;
    int mReruns = 0;
};
