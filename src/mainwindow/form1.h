#pragma once

#include "mainwindow/reminderlistmodel.h"
#include "schedule/alarmview.h"
#include "alert/form2.h"
#include "store/reminderstore.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AlarmCycle;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;
class Splash;
class StartAtLogin;
struct Platform;

// The main window: the reminder list and its commands, the alarm sound, the snooze
// interval, the start-up options and the countdown. Loading it starts the program.
class Form1 : public QWidget, public AlarmView
{
    Q_OBJECT
public:
    explicit Form1(Platform &platform, QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence. False when the program must end (no usable database).
    bool Form_Load();
    // Closes the database, removes the tray icon, stops the countdown, ends the program.
    void Form_QueryUnload();
    void Form_Resize();
    // Shows the window as start-up leaves it (not at all when it starts hidden).
    void showAfterLoad();
    // A click on the tray icon, or another start of the program: the window comes forward
    // (an open alert stays in front of it).
    void bringToFront();

    void ApplySkin();
    void OpenHomePageByChance();

    void listReminders();
    void GetLatestReminder();

    void PushButton1_Click(); // Add
    void PushButton2_Click(); // Delete
    void PushButton3_Click(); // Edit
    void PushButton4_Click(); // Test the alarm sound
    void PushButton5_Click(); // Change the alarm sound
    void PushButton6_Click(); // Load the sample
    void Check4_Click();
    void Check8_Click();
    void ListView2_Click();
    void Text2_Change();

    // AlarmView
    void setFrame1Caption(const QString &caption) override;
    void setProgressBarMaximum(int maximum) override;
    void setProgressBarValue(int value) override;
    int selectedFrequencyRow() const override;
    QString selectedFrequencyText() const override;
    QString alarmFile() const override;
    void showAlert(const QString &message) override;
    void processPendingEvents() override;

    // What ends the program; quits the application unless a test replaces it.
    std::function<void()> endProgram;
    // How the add and edit commands show the editor; modal exec unless a test replaces it.
    std::function<void(QWidget &editor)> showModal;

    // Controls, named as the program's code names them.
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QTreeView *ListView1 = nullptr;
    QTreeWidget *ListView2 = nullptr;
    QCheckBox *Check4 = nullptr;
    QCheckBox *Check8 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    Splash *splash = nullptr;

    ReminderListModel &reminderList() { return mList; }
    ReminderStore &store() { return mStore; }
    AlarmCycle &alarmCycle() { return *mCycle; }
    Form2 *openAlert() const { return mAlert; }

    bool mLoading = false;
    bool HiddenInTray = false;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Hides a minimised window into the tray, once the window system is done minimising it.
    void hideToTray();
    void fitReminderColumns();
    int selectedReminderRow() const;
    void selectReminderRow(int row);
    bool trayAvailable() const;

    Platform &mPlatform;
    ReminderStore mStore;
    ReminderListModel mList;
    std::unique_ptr<AlarmCycle> mCycle;
    std::unique_ptr<StartAtLogin> mStartAtLogin;
    QPointer<Form2> mAlert;
    bool mStartHidden = false;
    bool mFrequencyPressCounted = false;
    bool mUnloading = false;
};
