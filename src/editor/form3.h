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
struct Platform;
class ReminderStore;
struct Reminder;

// The editor in which a reminder is written (no mRemID) or changed (mRemID its ID). Created
// afresh for every opening and shown modally; Edit hands it the reminder before exec().
class Form3 : public QDialog
{
    Q_OBJECT

public:
    Form3(Platform &platform, ReminderStore &store, std::function<void()> listReminders,
          QWidget *parent = nullptr);

    // Shows a stored reminder for changing; saving then writes that row. A date or time that
    // could not be read leaves the editor's own.
    void setReminder(const Reminder &reminder);

    std::optional<qint64> mRemID;

    QPlainTextEdit *Text1 = nullptr;
    QDateEdit *dtpDate = nullptr;
    QTimeEdit *dtpTime = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    std::array<QCheckBox *, 7> Check1{};
    QPushButton *PushButton1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    std::array<QLabel *, 2> Label1{};

    void EnableCheckboxes(bool enabled);
    // "Save Reminder".
    void PushButton1_Click();
    // Whether the last save wrote the reminder.
    bool saved() const { return mSaved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void Form_Load();
    // The message exactly as typed: line breaks as "\n", nothing else converted.
    QString message() const;

    Platform &mPlatform;
    ReminderStore &mStore;
    std::function<void()> mListReminders;
    bool mSaved = false;
};
