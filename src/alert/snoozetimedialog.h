#pragma once

#include <QDateTime>
#include <QDialog>

class Clock;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

// "Other time…" of the alert's snooze menu: a moment later today or tomorrow. A moment already
// past is refused with a line saying so; the dialog stays open for another.
class SnoozeTimeDialog : public QDialog
{
    Q_OBJECT
public:
    SnoozeTimeDialog(Clock &clock, QWidget *parent = nullptr);

    QComboBox *dayBox = nullptr; // "Today", "Tomorrow"
    QTimeEdit *timeEdit = nullptr;
    QLabel *problemLabel = nullptr;
    QPushButton *snoozeButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // The moment chosen, by the clock as it is now.
    QDateTime chosen() const;
    void accept() override;

signals:
    void chosenMoment(const QDateTime &end);

private:
    Clock &mClock;
};
