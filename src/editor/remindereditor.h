#pragma once

#include "recurrence/recurrence.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QSpinBox;
class QToolButton;
struct Platform;
class ReminderStore;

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

    // "More…": what the five options cannot say, in a part below the form, hidden until asked for
    // (or until a reminder that has such details is opened).
    QToolButton *moreButton = nullptr;
    QFrame *morePanel = nullptr;
    // Every N days, weeks, months or years, as the chosen option says.
    QSpinBox *intervalSpin = nullptr;
    QLabel *intervalUnitLabel = nullptr;
    // Monthly and yearly: "on day D", or "on the 1st" ... "on the 5th", "on the last" weekday.
    QComboBox *monthlyKindCombo = nullptr;
    QComboBox *monthlyWeekdayCombo = nullptr;
    // Never, until a date, or after a number of times.
    QComboBox *endCombo = nullptr;
    QDateEdit *untilEdit = nullptr;
    QSpinBox *countSpin = nullptr;
    QDateEdit *skipDateEdit = nullptr;
    QToolButton *addSkipButton = nullptr;
    QToolButton *removeSkipButton = nullptr;
    QListWidget *skippedList = nullptr;
    // 5 minutes, 15 minutes, 1 hour, 1 day, 1 week ahead.
    std::array<QCheckBox *, 5> warningBoxes{};
    QCheckBox *customWarningBox = nullptr;
    QSpinBox *customWarningSpin = nullptr;
    QComboBox *customWarningUnit = nullptr;
    // The reminder's own sound file; empty for the main window's.
    QLineEdit *soundEdit = nullptr;
    QToolButton *browseSoundButton = nullptr;
    QToolButton *defaultSoundButton = nullptr;
    QComboBox *swellCombo = nullptr;
    // The rule in words and the next five occurrences.
    QLabel *ruleText = nullptr;
    QLabel *occurrencesText = nullptr;

    void setMoreShown(bool shown);

    void setWeekdaysEnabled(bool enabled);
    // "Save Reminder".
    void save();
    // Whether the last save wrote the reminder.
    bool saved() const { return mSaved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMorePanel();
    // Which of the part's controls apply to the chosen option.
    void updateMoreControls();
    // The part's dates and weekday as a reminder starting on that date would have them.
    void startMoreAt(const QDate &start);
    // The part as tall as its contents, the window grown to hold it.
    void fitMorePanel();
    void updatePreview();
    // The repetition the form says; none for a one-time reminder.
    std::optional<Recurrence::Rule> formRule() const;
    // The reminder as the form says it, details included; id, message and row as save writes them.
    Reminder formReminder() const;
    void showDetails(const Reminder &reminder);
    void addSkippedDate(const QDate &date);
    QList<int> formWarnings() const;
    // The repetition options, top to bottom.
    std::array<QRadioButton *, 5> options() const;
    void setUpWindow();
    // The message exactly as typed: line breaks as "\n", nothing else converted.
    QString message() const;

    Platform &mPlatform;
    ReminderStore &mStore;
    std::function<void()> mListReminders;
    bool mSaved = false;
    // The reminder Edit opened, and its rule as read: saved back unchanged while untouched.
    std::optional<Reminder> mOpened;
    std::optional<Recurrence::Rule> mOpenedRule;
    // Warnings of the opened reminder beyond the one the custom field shows, kept as they were.
    QList<int> mOtherWarnings;
    int mCollapsedHeight = 0;
};
