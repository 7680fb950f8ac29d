#pragma once

#include <QDateTime>
#include <QString>

// What the alarm cycle needs of the main window: the countdown's caption and bar, the
// alarm-frequency list, the sound file box and the alert window.
class AlarmView
{
public:
    virtual ~AlarmView() = default;
    // The countdown's caption: "Next alarm will play in " and the time left, which counts down
    // to alarmAt.
    virtual void setCountdownCaption(const QString &caption, const QDateTime &alarmAt) = 0;
    // The snooze progress bar.
    virtual void setSnoozeProgressMaximum(int maximum) = 0;
    virtual void setSnoozeProgressValue(int value) = 0;
    // The snooze interval list: the selected row, 1..6, and its interval in seconds; 0 when none.
    virtual int selectedSnoozeRow() const = 0;
    virtual int selectedSnoozeSeconds() const = 0;
    // The alarm sound file's path.
    virtual QString alarmFile() const = 0;
    // Opens the alert for a ringing alarm and returns at once; its answer comes back through
    // AlarmCycle::alertSnoozed() or alertStopped() with the same number. The notice, one line
    // or empty, says when an alarm rings late.
    virtual void showAlert(int alert, const QString &message, const QString &notice) = 0;
};
