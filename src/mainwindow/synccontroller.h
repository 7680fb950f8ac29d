#pragma once

#include "sync/calendarsync.h"
#include "sync/syncaccount.h"
#include "platform/secretstore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class ReminderStore;
struct Platform;

// When the main window syncs and what its status line says. Rounds run a few seconds after
// start-up, a few seconds after the user's own changes (coalesced), and every SyncMinutes after
// the last round; each is one single-shot timer, so nothing runs between them.
class SyncController : public QObject
{
    Q_OBJECT
public:
    SyncController(Platform &platform, ReminderStore &store, QObject *parent = nullptr);
    ~SyncController() override;

    // Reads the account and, with one set, arms the first round.
    void begin();
    // A reminder was added, changed, deleted or imported here.
    void localChange();
    // The account as the sync dialog left it; a password typed there is used from now on.
    void accountSaved(const SyncAccount &account, const QString &password);
    void accountStopped();
    // No more rounds start: the store is about to close.
    void halt();
    // A round now, the password first read or asked for when it is not known yet.
    void syncNow();

    // What a finished round says on the status line.
    void roundFinished(const CalendarSync::Outcome &outcome);

    const SyncAccount &account() const { return mAccount; }
    QString statusLine() const { return mLine; }
    QString statusToolTip() const { return mToolTip; }

    // Asks for the password once per run when the secret store has none; nothing when the
    // user cancels. The window that owns this sets it.
    std::function<std::optional<QString>()> askPassword;

    QTimer roundTimer;
    QTimer changeTimer;

signals:
    // The line to show, empty when no account is set (the line is hidden then).
    void statusChanged(const QString &line, const QString &toolTip);
    // The server's changes reached the reminder table.
    void remindersChanged();

private:
    enum class Password { Unknown, Reading, Known, Refused };

    void passwordRead(const QString &key, const SecretStore::Result &result);
    void startRound();
    void setStatus(const QString &line, const QString &toolTip = QString());
    QString timeText(const QDateTime &moment) const;

    Platform &mPlatform;
    CalendarSync mSync;
    SyncAccount mAccount;
    Password mPasswordState = Password::Unknown;
    QString mPassword;
    QDateTime mLastGood;
    QString mLine;
    QString mToolTip;
};
