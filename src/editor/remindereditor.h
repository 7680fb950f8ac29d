#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QToolButton;
struct Platform;
class ReminderStore;
struct Reminder;

// The editor in which a reminder is written (no mReminderId) or changed (mReminderId its ID). Created
// afresh for every opening and shown modally; Edit hands it the reminder before exec().
class ReminderEditor : public QDialog
{
    Q_OBJECT

public:
    ReminderEditor(Platform &platform, ReminderStore &store, std::function<void()> listReminders,
                   QWidget *parent = nullptr);

    // Shows a stored reminder for changing; saving then writes that row. A date or time that
    // could not be read leaves the editor's own.
    void setReminder(const Reminder &reminder);

    std::optional<qint64> mReminderId;

    QPlainTextEdit *messageEdit = nullptr;
    QDateEdit *dateEdit = nullptr;
    QTimeEdit *timeEdit = nullptr;
    QRadioButton *onceOption = nullptr;
    QRadioButton *everyDayOption = nullptr;
    QRadioButton *weeklyOption = nullptr;
    QRadioButton *everyMonthOption = nullptr;
    QRadioButton *everyYearOption = nullptr;
    std::array<QCheckBox *, 7> weekdayBoxes{};
    QPushButton *saveButton = nullptr;
    // "+5 min", "+15 min", "+1 h", "+1 day".
    std::array<QToolButton *, 4> quickButtons{};
    QGroupBox *messageBox = nullptr;
    QGroupBox *optionsBox = nullptr;
    QLabel *dateLabel = nullptr;
    QLabel *timeLabel = nullptr;

    void setWeekdaysEnabled(bool enabled);
    // "Save Reminder".
    void save();
    // Whether the last save wrote the reminder.
    bool saved() const { return mSaved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    // The repetition options, top to bottom.
    std::array<QRadioButton *, 5> options() const;
    void setUpWindow();
    // The message exactly as typed: line breaks as "\n", nothing else converted.
    QString message() const;

    Platform &mPlatform;
    ReminderStore &mStore;
    std::function<void()> mListReminders;
    bool mSaved = false;
};
