/*
 * Schedules calendar sync rounds for the main window and turns their outcomes into a status line
 * and tooltip. Two single-shot timers feed syncNow: roundTimer for the first round after begin()
 * and the periodic round after each finish, changeTimer restarted by each local change so a burst
 * of edits gives one round. syncNow gets the password through a small state machine (Unknown,
 * Reading, Known, Refused), reading the secret store asynchronously and asking the user only when
 * that fails otherwise than by a store error; startRound then hands account and password to
 * CalendarSync, whose finished signal reschedules the next round.
 */
#include "mainwindow/synccontroller.h"

#include "platform/datetext.h"
#include "platform/filesystem.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QPointer>

namespace {

// Late enough for the window to be up and the first paint done.
constexpr int kFirstRoundDelayMs = 5000;
// Long enough for a few quick edits to go in one round.
constexpr int kAfterChangeDelayMs = 3000;

QString countText(int n, const char *one, const char *many)
{
    // one is used as it is; many must hold %1, e.g. n = 3 gives "3 reminders ..."; zero takes the
    // plural form.
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

} // namespace

SyncController::SyncController(Platform &platform, ReminderStore &store, QObject *parent)
    : QObject(parent),
      mPlatform(platform),
      mSync(store)
{
    // The lock path is set here, before begin() can arm any round.
    mSync.setLockFile(QDir(platform.files.dataFolder()).filePath(QStringLiteral("sync.lock")));
    roundTimer.setSingleShot(true);
    changeTimer.setSingleShot(true);
    // Only changeTimer has a fixed interval; roundTimer gets its delay at each start: 5 s first, 0
    // after a save, the account's minutes after a round.
    changeTimer.setInterval(kAfterChangeDelayMs);
    connect(&roundTimer, &QTimer::timeout, this, &SyncController::syncNow);
    connect(&changeTimer, &QTimer::timeout, this, &SyncController::syncNow);
    connect(&mSync, &CalendarSync::finished, this, &SyncController::roundFinished);
    connect(&mSync, &CalendarSync::remindersChanged, this, &SyncController::remindersChanged);
}

SyncController::~SyncController() = default;

void SyncController::begin()
{
    QString addressPassword;
    mAccount = SyncAccount::read(mPlatform.settings, &addressPassword);
    // With no account no timer starts, so no round runs until accountSaved.
    if (!mAccount.isSet())
        return;
    if (!addressPassword.isEmpty()) {
        // Saved inside the address by an older version: it moves to the secret store, and out
        // of the settings.
        mPassword = addressPassword;
        mPasswordState = Password::Known;
        mPlatform.secrets.write(mAccount.secretKey(), mPassword, {});
        mAccount.write(mPlatform.settings);
    }
    setStatus(QStringLiteral("Not synced yet."));
    roundTimer.start(kFirstRoundDelayMs);
}

void SyncController::localChange()
{
    // Restarting the single-shot timer on each change pushes the round back 3 s every time; a
    // refused password stops change rounds until the account is saved again.
    if (mAccount.isSet() && mPasswordState != Password::Refused)
        changeTimer.start();
}

void SyncController::accountSaved(const SyncAccount &account, const QString &password)
{
    // Compared before mAccount is replaced: the same secret key means the password already known
    // still fits.
    const bool sameLogin = mAccount.isSet() && mAccount.secretKey() == account.secretKey();
    mAccount = account;
    if (!password.isEmpty()) {
        mPassword = password;
        mPasswordState = Password::Known;
    } else if (!sameLogin || mPasswordState == Password::Refused) {
        // Opening the dialog again is a second chance to give the password.
        mPasswordState = Password::Unknown;
    }
    // The last good time belonged to the old account, so a failure text must not quote it.
    mLastGood = QDateTime();
    setStatus(QStringLiteral("Not synced yet."));
    changeTimer.stop();
    // Zero delay runs the first round for the new account once control returns to the event loop;
    // a pending change round is dropped in its favour.
    roundTimer.start(0);
}

void SyncController::accountStopped()
{
    mAccount = SyncAccount();
    mPassword.clear();
    mPasswordState = Password::Unknown;
    mLastGood = QDateTime();
    roundTimer.stop();
    changeTimer.stop();
    // An empty line tells the window to hide the status line.
    setStatus(QString());
}

void SyncController::halt()
{
    roundTimer.stop();
    changeTimer.stop();
}

void SyncController::syncNow()
{
    // Whatever started this round, a pending change round is folded into it.
    changeTimer.stop();
    if (!mAccount.isSet())
        return;
    // An account without a user name has no password to find.
    if (mAccount.user.isEmpty()) {
        mPassword.clear();
        mPasswordState = Password::Known;
    }
    // Reading means an answer is still on its way and starts the round itself; Refused waits for a
    // new save or the next start.
    switch (mPasswordState) {
    case Password::Known: startRound(); return;
    case Password::Reading:
    case Password::Refused: return;
    case Password::Unknown: break;
    }
    mPasswordState = Password::Reading;
    const QString key = mAccount.secretKey();
    // The store answers later; the QPointer lets the callback see that this controller was
    // destroyed meanwhile, and the captured key lets passwordRead check the answer is for the
    // current account.
    const QPointer<SyncController> self(this);
    mPlatform.secrets.read(key, [self, key](const SecretStore::Result &result) {
        if (self)
            self->passwordRead(key, result);
    });
}

void SyncController::passwordRead(const QString &key, const SecretStore::Result &result)
{
    using Status = SecretStore::Result::Status;
    // The account changed or stopped while the store was asked.
    if (mPasswordState != Password::Reading || !mAccount.isSet() || mAccount.secretKey() != key)
        return;
    if (result.status == Status::Ok) {
        mPassword = result.secret;
        mPasswordState = Password::Known;
        startRound();
        return;
    }
    if (result.status == Status::Failed) {
        // Asked again at the next round.
        mPasswordState = Password::Unknown;
        setStatus(QStringLiteral("Not synced: %1").arg(result.problem));
        // Tries again after the account's interval; qMax turns an interval of zero or less into
        // one minute.
        roundTimer.start(std::chrono::minutes(qMax(1, mAccount.minutes)));
        return;
    }
    // Every other status, such as NotFound or Unavailable, leads to asking the user, which needs
    // askPassword set by the owning window.
    const std::optional<QString> typed = askPassword();
    if (!typed) {
        // Refused blocks syncNow and localChange until accountSaved resets it or the program
        // starts again.
        mPasswordState = Password::Refused;
        setStatus(QStringLiteral("Not synced: no password was given; syncing resumes at the next start."));
        return;
    }
    mPassword = *typed;
    mPasswordState = Password::Known;
    // A running store that just lacks it keeps it for the next start.
    if (result.status == Status::NotFound)
        mPlatform.secrets.write(key, mPassword, {});
    startRound();
}

void SyncController::startRound()
{
    // Account and password are handed over before every round, so a saved change takes effect at
    // the next one.
    mSync.setAccount(mAccount.collection, mAccount.user, mPassword);
    mSync.start();
}

void SyncController::roundFinished(const CalendarSync::Outcome &outcome)
{
    // A round that was under way when syncing stopped.
    if (!mAccount.isSet())
        return;
    // An outcome without a finish time is stamped with the current time.
    const QDateTime finished = outcome.finished.isValid() ? outcome.finished : QDateTime::currentDateTime();
    if (outcome.ok) {
        mLastGood = finished;
        QString line = QStringLiteral("Synced at %1.").arg(timeText(finished));
        QString notes;
        // Each note is appended with a leading space, e.g. two conflicts and one unkept event give
        // "Synced at T. 2 reminders changed here and on the server: both kept. 1 event on the
        // server cannot be kept here."
        if (outcome.conflicts > 0)
            notes += QLatin1Char(' ')
                     + countText(outcome.conflicts, "1 reminder changed here and on the server: both kept.",
                                 "%1 reminders changed here and on the server: both kept.");
        if (!outcome.notSynced.isEmpty())
            notes += QLatin1Char(' ')
                     + countText(int(outcome.notSynced.size()), "1 event on the server cannot be kept here.",
                                 "%1 events on the server cannot be kept here.");
        if (!outcome.leftAsWas.isEmpty())
            notes +=
                QLatin1Char(' ')
                + countText(int(outcome.leftAsWas.size()), "1 reminder is not synced.", "%1 reminders are not synced.");
        line += notes;
        // The tooltip repeats the line and adds the names behind the counts, one list per line.
        QString tip = line;
        if (!outcome.notSynced.isEmpty())
            tip += QStringLiteral("\nNot kept here: ") + outcome.notSynced.join(QStringLiteral(", "));
        if (!outcome.leftAsWas.isEmpty())
            tip += QStringLiteral("\nNot synced: ") + outcome.leftAsWas.join(QStringLiteral("; "));
        setStatus(line, tip);
    } else {
        const QString problem = outcome.problem.isEmpty() ? QStringLiteral("the round failed.") : outcome.problem;
        // After an earlier success the line keeps that time, so the user sees how old the last
        // good round is.
        setStatus(mLastGood.isValid()
                      ? QStringLiteral("Synced at %1. Not synced since: %2").arg(timeText(mLastGood), problem)
                      : QStringLiteral("Not synced: %1").arg(problem));
    }
    // The next round is armed after success and failure alike, counted from this finish.
    roundTimer.start(std::chrono::minutes(qMax(1, mAccount.minutes)));
}

void SyncController::setStatus(const QString &line, const QString &toolTip)
{
    mLine = line;
    // With no separate tooltip the line itself serves as the tooltip.
    mToolTip = toolTip.isEmpty() ? line : toolTip;
    emit statusChanged(mLine, mToolTip);
}

QString SyncController::timeText(const QDateTime &moment) const
{
    // Only the local time of day in the locale's short format; the date is left out.
    return mPlatform.dates.locale().toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}
