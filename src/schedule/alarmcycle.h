#pragma once

#include "schedule/alarmsound.h"
#include "schedule/nextdue.h"
#include "schedule/secondtimer.h"
#include "schedule/snoozeintervals.h"
#include "schedule/waitingalarms.h"
#include "schedule/warnings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class AlarmView;
class WallClockAlarm;
class Clock;
class ErrorReport;
class FileDialog;
class FileSystem;
class MediaPlayer;
class MessageBoxes;
class ReminderStore;
class SettingsStore;
struct Platform;

// The main window's scheduler: which reminder rings next, the countdown to it, the alarm with
// its sound and alert, the warnings ahead of it, and the snooze. MainWindow owns it, shows what it asks through AlarmView and
// calls the handlers below from its own controls.
class AlarmCycle : public QObject
{
    Q_OBJECT
public:
    AlarmCycle(Clock &clock, WallClockAlarm &wake, MessageBoxes &messages, SettingsStore &settings, FileSystem &files,
               MediaPlayer &player, FileDialog &fileDialog, ReminderStore &store, AlarmView &view,
               QObject *parent = nullptr);
    AlarmCycle(Platform &platform, ReminderStore &store, AlarmView &view, QObject *parent = nullptr);

    // Selects the reminder that rings next. Called at start-up and after add, edit and delete;
    // the cycle calls it itself when an alarm rings.
    void selectNextReminder();
    // The reminder counted down to; invalid and empty when nothing is due.
    QDateTime nextAlarm() const { return mNextAlarm; }
    QString nextMessage() const { return mNextMessage; }
    // The details of that reminder: its own sound among them.
    const ReminderDetails &nextDetails() const { return mNextRow.details; }

    // The tick handlers of the countdown and the snooze timer.
    void countdownTick();
    void snoozeTick();

    // The answers to an alert shown through AlarmView::showAlert(), by the number it was shown
    // with. "Snooze" brings it back after the interval; either ends the sound with the last alert.
    void alertSnoozed(int alert) { answered(alert, true); }
    void alertStopped(int alert) { answered(alert, false); }
    // A snooze chosen on the alert: for a length, or until a moment. It keeps its end whatever
    // becomes of the interval list.
    void alertSnoozedFor(int alert, int seconds) { answered(alert, true, seconds); }
    void alertSnoozedUntil(int alert, const QDateTime &end);
    // The moment an open alert's alarm was due; invalid when it is not open or not known.
    QDateTime alertDue(int alert) const;

    // A click on the snooze interval list: stores the row and restarts every running snooze count.
    void snoozeIntervalClicked();

    // "hh:mm:ss" of the magnitude; a day or more shows the whole days first ("3 days 05:00:00").
    static QString formatCountdown(qint64 seconds);

    // Start-up's last step and shutdown's timer step.
    void start();
    void shutdown();

    // Whether anyone can see the countdown. Seen, it ticks every second; unseen, the program
    // sleeps until the next alarm or snooze is due, or the wall clock jumps. Seen again, the
    // countdown shows the right time at once.
    void setDisplayed(bool displayed);
    bool isDisplayed() const { return mDisplayed; }
    // Whether a second tick is armed.
    bool isTicking() const { return mCountdownTimer.isArmed() || mSnoozeTimer.isArmed(); }

    // The sound, for the test and change buttons of the main window.
    AlarmSound &sound() { return mSound; }

    // The text an alert shows for a reminder whose missed occurrences ring once.
    static QString alertText(const QString &message, int missed);
    // The line an alert adds when it rings at least kLateSeconds after its moment:
    // "Due 08:30, 2 h 10 min ago", with "Missed 5 times, last due …" for several occurrences.
    static QString lateNotice(const QDateTime &due, const QDateTime &now, int missed);
    static constexpr int kLateSeconds = 60;

    // What rings again after a restart: the alerts open, the alarms still to ring after
    // start-up and every waiting snooze with its end. Kept in the WaitingAlarms setting.
    std::vector<WaitingAlarm> waitingAlarms() const;

    static const QString CaptionPrefix;

signals:
    // The moment the next alarm or snooze comes due, seen or not (invalid: none, or shut down):
    // a suspended computer is to wake for it.
    void wakeMomentChanged(const QDateTime &at);

public:
    // With no row selected a snooze would never ring again; the first row's interval is used.
    static constexpr int kUnselectedSnoozeSeconds = SnoozeIntervals[0].seconds;
    // How often a selection that could not read the rows is tried again, quietly.
    static constexpr int kRetrySeconds = 15;
    // A warning is a lighter alarm: its sound plays this long, not until it is answered.
    static constexpr int kWarningSoundMs = 5000;

private:
    // An alarm answered with "Snooze": it comes back with its own text after the interval,
    // counted from the moment of the answer, while the countdown goes on to other reminders.
    struct Snooze
    {
        QString text;
        QDateTime start;
        qint32 count = 0;
        // The moment and the ID of the reminder it came from; invalid and 0 when not known.
        QDateTime due;
        qint64 id = 0;
        // Above 0 for a warning ahead of due.
        int lead = 0;
        // Chosen on the alert, in seconds; 0 follows the interval list.
        qint32 length = 0;
    };
    // An alert that is open, and the tick that rang it: its sound's error steps are counted on
    // from that tick's.
    struct Ringing
    {
        int alert = 0;
        WaitingAlarm alarm;
        QString location;
        int line = 0;
    };

    void select(bool reportFailure);
    SelectionCursor cursorForNewSelection() const;
    SelectionCursor warningCursorForNewSelection() const;
    qint64 secondsLeft() const;
    bool countingDown() const;
    // Seconds to the next reminder or warning, whichever comes first; none when neither is due.
    std::optional<qint64> countdownSeconds() const;
    // The seconds the caption shows: whichever alarm comes first, the next reminder or a snooze.
    qint64 shownSeconds(qint64 countdownSeconds) const;
    // Shows "Next alarm will play in" and the seconds left, and the moment they count down to.
    void showCountdown(qint64 seconds);
    int snoozeInterval() const;
    int snoozeLength(const Snooze &snooze) const;
    // The seconds left to the snooze that comes back first.
    qint64 snoozeLeft() const;
    void raiseSnoozeCount();
    std::size_t leadingSnooze() const;
    void restartSnoozeCount();
    WaitingAlarm recordRing();
    // Rings the warning that has come, once no reminder due is still to ring.
    void ringDueWarning(ErrorReport &report);
    // What a warning's alert says: its lead on time, the time really left when late or snoozed.
    QString warningAlertText(const WaitingAlarm &alarm) const;
    bool reminderRinging() const;
    void warningSoundEnded();
    // Unseen: the ticks that are due when the wall-clock alarm rings, then the next wake.
    void wakeTick();
    void clockChanged();
    void rearmWake();
    // When the program wakes next while unseen; invalid when nothing is waited for.
    QDateTime wakeMoment() const;
    // The countdown as it stands now, without ringing.
    void refreshCountdown();
    // Starts the sound (unless an alert already has it looping) and opens the alert.
    void ring(ErrorReport &report, int line, const WaitingAlarm &alarm, const QString &notice);
    void answered(int alert, bool snooze, qint32 length = 0);
    // What the last run left waiting, and what fell due while the program was not running.
    void findMissed();
    void ringMissed();
    // Everything due up to the moment has been dealt with; kept across runs.
    void recordHandled(const QDateTime &moment);
    QDateTime handledMoment() const;
    void keepWaiting();
    QDateTime snoozeEnd(const Snooze &snooze) const;

    Clock &mClock;
    WallClockAlarm &mWake;
    bool mDisplayed = true;
    MessageBoxes &mMessages;
    SettingsStore &mSettings;
    ReminderStore &mStore;
    AlarmView &mView;
    AlarmSound mSound;

    SelectionCursor mCursor;
    HandledMoments mHandled;
    qint64 mNextId = 0;
    Reminder mNextRow;
    // The reminder counted down to; mNextAlarm is invalid when nothing is due.
    QDateTime mNextAlarm;
    QString mNextMessage;
    // The current selection has rung; a selection rings once.
    bool mSelectionRung = false;
    // Warnings have a cursor and floors of their own, so that ringing one never passes its
    // reminder. mWarnedUntil is the latest warning rung: a restart rings none up to it again.
    SelectionCursor mWarningCursor;
    HandledMoments mWarned;
    std::optional<NextWarning> mNextWarning;
    QDateTime mWarnedUntil;
    // Runs while a warning's sound plays, unless a reminder's alert has it looping.
    QTimer mWarningSound;
    // The interval row's seconds as last read; 0 or none when no row is selected.
    std::optional<int> mSnoozeSeconds;
    // The count of the snooze that comes back first (the one the bar shows).
    qint32 mSnoozeCount = 0;
    // Waiting snoozes, oldest first.
    std::vector<Snooze> mSnoozes;
    SecondTimer mCountdownTimer;
    SecondTimer mSnoozeTimer;
    // The alerts open, oldest first: "Snooze" brings each one's text back; until answered they
    // ring again after a restart. The sound loops while there is one.
    std::vector<Ringing> mRinging;
    int mLastAlert = 0;
    // After shutdown nothing more is recorded.
    bool mShutDown = false;
    QDateTime mToldWakeMoment;
    bool mReadFailed = false;
    QDateTime mLastAttempt;
    // Alarms that ring one after another after start-up, oldest first: reminders that fell due
    // while the program was not running, and alerts left unanswered by the last run.
    std::vector<WaitingAlarm> mMissed;
    bool mMissedSought = false;
    QDateTime mRecordedHandled;
    // The WaitingAlarms setting as last read or written, and whether that write worked.
    QString mKeptWaiting;
    bool mWaitingKept = true;
};
