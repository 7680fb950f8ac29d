#pragma once

#include "mainwindow/countdownbox.h"
#include "mainwindow/reminderlistmodel.h"
#include "alert/alertdialog.h"
#include "alert/alertpresenter.h"
#include "calendar/icalendar.h"
#include "platform/preferences.h"
#include "schedule/alarmview.h"
#include "store/reminderstore.h"

#include <QWidget>

#include <functional>
#include <memory>

class AlarmCycle;
class RingReadiness;
class CalendarImportJob;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTreeView;
class QTreeWidget;
class Splash;
class StartAtLogin;
class SyncController;
struct Platform;

// The main window: the reminder list and its commands, the alarm sound, the snooze
// interval, the start-up options and the countdown. Loading it starts the program.
class MainWindow : public QWidget, public AlarmView
{
    Q_OBJECT
public:
    explicit MainWindow(Platform &platform, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when the program must end (no usable database).
    bool load();
    // Closes the database, removes the tray icon, stops the countdown, ends the program.
    void shutdown();
    void windowStateChanged();
    // Shows the window as start-up leaves it (not at all when it starts hidden).
    void showAfterLoad();
    // A click on the tray icon, or another start of the program: the window comes forward
    // (an open alert stays in front of it).
    void bringToFront();
    // What the window system says of the window's exposure (drawn on screen or not).
    void exposureChanged(bool exposed);
    // The tray menu's lines as they stand now, and a command chosen there.
    void updateTrayMenu();
    void trayCommand(const QString &key);

    void applySkin();
    void openHomePageByChance();

    void reloadReminders();
    void selectNextReminder();
    // The reminders changed here: the sync server hears of it soon.
    void changedHere();

    void addReminder();
    void deleteReminder();
    void editReminder();
    void testSound();
    void changeSound();
    void loadSample();
    // "Import…" and "Export…": an iCalendar file chosen in a file dialog; the outcome in a box.
    void importCalendar();
    void exportCalendar();
    // "Sync…": the CalDAV account in a dialog; syncing follows what it saved.
    void openSync();
    void startAtLoginToggled();
    void startHiddenToggled();
    void snoozeIntervalClicked();
    void soundFileChanged();

    // AlarmView
    void setCountdownCaption(const QString &caption, const QDateTime &alarmAt) override;
    void setSnoozeProgressMaximum(int maximum) override;
    void setSnoozeProgressValue(int value) override;
    int selectedSnoozeRow() const override;
    int selectedSnoozeSeconds() const override;
    QString alarmFile() const override;
    void showAlert(int alert, const QString &message, const QString &notice) override;

    // What ends the program; quits the application unless a test replaces it.
    std::function<void()> endProgram;
    // How the add and edit commands show the editor; modal exec unless a test replaces it.
    std::function<void(QWidget &editor)> showModal;
    // How long an import reads before the event loop has its turn (a test makes every slice
    // short, to see one go on).
    int importSliceMs = ICalendar::kSliceMs;

    // Controls, named as the program's code names them.
    CountdownBox *countdownBox = nullptr;
    QGroupBox *soundBox = nullptr;
    QGroupBox *startupBox = nullptr;
    QLineEdit *soundFileEdit = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *testSoundButton = nullptr;
    QPushButton *changeSoundButton = nullptr;
    QPushButton *sampleButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *syncButton = nullptr;
    // One line under the countdown while an account is set.
    QLabel *syncStatusLine = nullptr;
    // Shown while an alarm due now would not ring or reach the user: the first item that fails.
    QLabel *ringStatusLine = nullptr;
    QTreeView *reminderView = nullptr;
    QTreeWidget *snoozeIntervalList = nullptr;
    QCheckBox *startAtLoginBox = nullptr;
    QCheckBox *startHiddenBox = nullptr;
    QProgressBar *snoozeProgress = nullptr;
    Splash *splash = nullptr;

    ReminderListModel &reminderList() { return mList; }
    ReminderStore &store() { return mStore; }
    AlarmCycle &alarmCycle() { return *mCycle; }
    // "Will it ring?", as this window sees it (also for vantrel --status).
    RingReadiness &readiness() { return *mReadiness; }
    // The alert opened last, while one is open.
    AlertDialog *openAlert() const { return mAlerts->newest(); }
    SyncController &sync() { return *mSync; }

    bool mLoading = false;
    bool hiddenInTray = false;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // Hides a minimised window into the tray, once the window system is done minimising it.
    void hideToTray();
    void fitReminderColumns();
    // The window's size: the whole page where the screen has room, else what fits, scrolling.
    void fitToScreen();
    // The sound's audibility: shown on the open alerts and their notifications, or told once
    // after "Test Alarm Sound".
    void soundAudibilityChanged(const QString &problem);
    // Asks again whether alarms will ring, and shows the answer when one item fails.
    void refreshRingStatus();
    // The status lines under the countdown, each only while it has something to say.
    void placeStatusLines();
    void followVisibility();
    // Visible, not minimised and drawn: someone can see the countdown.
    bool isShownOnScreen() const;
    // Wayland's minimise: no longer drawn nor focused, the window goes to the tray.
    void hideUnseen();
    int selectedReminderRow() const;
    void selectReminderRow(int row);
    bool trayAvailable() const;
    void showSyncStatus(const QString &line, const QString &toolTip);
    void importFinished(CalendarImportJob &job);

    Platform &mPlatform;
    Preferences mPreferences;
    ReminderStore mStore;
    ReminderListModel mList;
    std::unique_ptr<AlarmCycle> mCycle;
    std::unique_ptr<RingReadiness> mReadiness;
    std::unique_ptr<StartAtLogin> mStartAtLogin;
    std::unique_ptr<SyncController> mSync;
    CalendarImportJob *mImport = nullptr; // the import under way
    std::unique_ptr<AlertPresenter> mAlerts;
    bool mTestingSound = false;
    bool mStartHidden = false;
    bool mSnoozeIntervalPressCounted = false;
    bool mUnloading = false;
    bool mFollowsScreen = false;
    // Visible yet not drawn: minimised where that is never told, or covered.
    bool mUnexposed = false;
    QScrollArea *mScroller = nullptr;
    QWidget *mPage = nullptr;
};
