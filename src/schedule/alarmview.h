#pragma once

#include <QString>

// What the alarm cycle needs of the main window: the countdown's caption and bar, the
// alarm-frequency list, the sound file box and the alert window.
class AlarmView
{
public:
    virtual ~AlarmView() = default;
    // Caption of Frame1: "Next alarm will play in " and the time left.
    virtual void setFrame1Caption(const QString &caption) = 0;
    // ProgressBar1.
    virtual void setProgressBarMaximum(int maximum) = 0;
    virtual void setProgressBarValue(int value) = 0;
    // ListView2: the selected row, 1..6, 0 when none; and its text (empty when none).
    virtual int selectedFrequencyRow() const = 0;
    virtual QString selectedFrequencyText() const = 0;
    // Text of Text2, the alarm sound file.
    virtual QString alarmFile() const = 0;
    // Loads a fresh Form2 with the message in Text1, makes it topmost and shows it modally;
    // returns when it has closed. Its buttons set SnoozeActive.
    virtual void showAlert(const QString &message) = 0;
    // Lets pending window events run once.
    virtual void processPendingEvents() = 0;
};
