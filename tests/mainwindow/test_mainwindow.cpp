/*
 * Drives the main window through a Harness over a test platform, covering start-up outcomes, the
 * settings read back, hiding to the tray, closing, layout, and how alarms ring through the alert
 * window, notifications and the tray menu. Each test seeds the platform's settings, files and
 * database before load(), because load() reads them once. Time moves only when the test advances
 * the fake clock and calls countdownTick() or snoozeTick() itself. The fakes record what the
 * window did (message boxes, settings writes, player calls, menu items), and the test compares
 * those records. While an alert is open, a 5 ms QTimer plays the user, because its slot still runs
 * while the alert is up.
 */
#include "alert/alertdialog.h"
#include "editor/remindereditor.h"
#include "mainwindow/mainwindowharness.h"
#include "mainwindow/mainwindow.h"
#include "platform/formlayout.h"
#include "platform/windowhelpers.h"
#include "schedule/alarmcycle.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QProgressBar>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

namespace {

// Returns the SHA-256 of the whole file, so a test can show that a file was left byte for byte as
// it was.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each slot builds its own Harness, so no window, database or fake state carries from one test to
// the next; Harness(false) leaves no database file in place.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Without a database file, load() fails after exactly one warning box, and nothing else
    // happens: no setting written, no tray icon, no window.
    void missingDatabaseEndsWithOneBoxAndWritesNothing()
    {
        Harness h(false);
        h.load();
        QVERIFY(!h.loaded);
        QCOMPARE(h.tp.messages.boxes.size(), 1);
        // The expected text joins the folder in native separators with "/dbReminders.mdb not
        // found", keeping the forward slash before the file name.
        QCOMPARE(h.tp.messages.boxes[0].text,
                 QDir::toNativeSeparators(h.tp.folder.path()) + QStringLiteral("/dbReminders.mdb not found"));
        QCOMPARE(h.tp.messages.boxes[0].title, QStringLiteral("Database Not Found"));
        QCOMPARE(h.tp.messages.boxes[0].icon, MessageIcon::Warning);
        QCOMPARE(h.tp.settings.writes, 0);
        QVERIFY(!h.tp.tray.visible);
        QVERIFY(!h.form->isVisible());
    }

    void databaseThatIsNotADatabaseEndsAndIsLeftAlone()
    {
        // No database is made, so the test can put its own file at the database path before
        // load().
        Harness h(false);
        QFile junk(h.tp.databasePath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Plain text repeated 50 times, which is not a database.
        junk.write(QByteArray("This is a letter to my aunt, not a database.\n").repeated(50));
        junk.close();
        // Hashed before load(), so the comparison after it shows the program neither rewrote nor
        // repaired the file.
        const QByteArray before = fileHash(h.tp.databasePath());
        h.load();
        QVERIFY(!h.loaded);
        QCOMPARE(h.tp.messages.boxes.size(), 1);
        QVERIFY(h.tp.messages.boxes[0].text.contains(h.tp.databasePath()));
        QCOMPARE(h.tp.messages.boxes[0].icon, MessageIcon::Warning);
        QCOMPARE(fileHash(h.tp.databasePath()), before);
        QVERIFY(!h.tp.tray.visible);
    }

    // With nothing stored, both start-up boxes are unticked and the hidden-start box is not even
    // shown. The default sound path is both used and written to settings, while the snooze row
    // defaults to 1 without writing OftenIndex.
    void freshUserDefaults()
    {
        Harness h;
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(f.windowTitle(), QStringLiteral("Vantrel"));
        QVERIFY(!f.startAtLoginBox->isChecked());
        QVERIFY(!f.startHiddenBox->isChecked());
        QVERIFY(f.startHiddenBox->isHidden());
        const QString defaultSound = h.tp.files.besideProgram(QStringLiteral("alarm.wav"));
        QCOMPARE(f.soundFileEdit->text(), defaultSound);
        QCOMPARE(h.tp.settings.values.value(QStringLiteral("Alarm")), defaultSound);
        QCOMPARE(f.selectedSnoozeRow(), 1);
        QVERIFY(!h.tp.settings.values.contains(QStringLiteral("OftenIndex")));
        QVERIFY(h.tp.tray.visible);
        QCOMPARE(h.tp.tray.toolTip, QStringLiteral("Vantrel"));
        // Icons are compared as their rendered 16-pixel images, since the tray keeps its own icon
        // object.
        QCOMPARE(h.tp.tray.icon.pixmap(16).toImage(), WindowHelpers::programIcon().pixmap(16).toImage());
        QVERIFY(h.tp.autostart.calls.isEmpty());
        // load() leaves the window off screen; showAfterLoad() is the separate step that decides
        // whether it appears.
        f.showAfterLoad();
        QVERIFY(f.isVisible());
    }

    // Only the exact text "On" counts: "on" in lower case leaves the login box unticked, and "1"
    // for Minimized does not hide. The window starts hidden only when both values are "On", and
    // the hidden-start box is shown exactly when the login box is ticked.
    void startupOptions_data()
    {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("minimized");
        QTest::addColumn<bool>("check4");
        QTest::addColumn<bool>("check8Visible");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("both on") << "On"
                                 << "On" << true << true << true;
        QTest::newRow("startup only") << "On"
                                      << "Off" << true << true << false;
        QTest::newRow("minimized only") << "Off"
                                        << "On" << false << false << false;
        QTest::newRow("lower case on") << "on"
                                       << "On" << false << false << false;
        QTest::newRow("one") << "On"
                             << "1" << true << true << false;
    }

    // For each row, load with the two stored strings, check both boxes, then check whether the
    // window ended visible or hidden in the tray.
    void startupOptions()
    {
        QFETCH(QString, startup);
        QFETCH(QString, minimized);
        QFETCH(bool, check4);
        QFETCH(bool, check8Visible);
        QFETCH(bool, hidden);
        Harness h;
        h.tp.settings.values[QStringLiteral("Windows Startup")] = startup;
        h.tp.settings.values[QStringLiteral("Minimized")] = minimized;
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(f.startAtLoginBox->isChecked(), check4);
        QCOMPARE(!f.startHiddenBox->isHidden(), check8Visible);
        f.showAfterLoad();
        QCOMPARE(!f.isVisible(), hidden);
        QCOMPARE(f.hiddenInTray, hidden);
        // The entry is the user's to change; start-up never rewrites it.
        QVERIFY(h.tp.autostart.calls.isEmpty());
        // The stored text comes back unchanged, so for example "on" is not normalised to "On".
        QCOMPARE(h.tp.settings.values.value(QStringLiteral("Windows Startup")), startup);
        // A window that started hidden must come back with one tray click and drop its
        // hidden-in-tray flag.
        if (hidden) {
            h.tp.tray.click();
            QVERIFY(f.isVisible());
            QVERIFY(!f.hiddenInTray);
        }
    }

    // With no tray to click, a hidden start is ignored, and minimising does not hide the window
    // into the tray.
    void startMinimisedWithoutATrayStartsShown()
    {
        Harness h;
        h.tp.tray.available = false;
        h.tp.settings.values[QStringLiteral("Windows Startup")] = QStringLiteral("On");
        h.tp.settings.values[QStringLiteral("Minimized")] = QStringLiteral("On");
        MainWindow &f = h.load();
        f.showAfterLoad();
        QVERIFY(f.isVisible());
        f.setWindowState(Qt::WindowMinimized);
        // Runs the queued calls posted to the window, so any hide queued by the state change would
        // happen before the checks below.
        QCoreApplication::sendPostedEvents(&f, QEvent::MetaCall);
        QVERIFY(!f.hiddenInTray);
        QVERIFY(f.isVisible());
    }

    // A stored sound path whose file is gone is replaced by the default, and the default is
    // written back. A second harness, with the file present, keeps the user's own path.
    void missingAlarmFileFallsBackToTheDefault()
    {
        Harness h;
        h.tp.settings.values[QStringLiteral("Alarm")] = h.tp.folder.filePath(QStringLiteral("gone.wav"));
        MainWindow &f = h.load();
        const QString defaultSound = h.tp.files.besideProgram(QStringLiteral("alarm.wav"));
        QCOMPARE(f.soundFileEdit->text(), defaultSound);
        QCOMPARE(h.tp.settings.values.value(QStringLiteral("Alarm")), defaultSound);

        Harness kept;
        const QString own = kept.tp.folder.filePath(QStringLiteral("mine.wav"));
        // Created empty; the test relies only on the file existing.
        QFile(own).open(QIODevice::WriteOnly);
        kept.tp.settings.values[QStringLiteral("Alarm")] = own;
        QCOMPARE(kept.load().soundFileEdit->text(), own);
    }

    // The stored values 3 and 6 are kept. Values just outside them (0, 7), a negative number,
    // text, an empty string and a number too big for an int all fall back to row 1.
    void oftenIndex_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("6") << "6" << 6;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("7") << "7" << 1;
        QTest::newRow("-2") << "-2" << 1;
        QTest::newRow("text") << "often" << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("huge") << "99999999999" << 1;
    }

    // After loading with the stored value, the selected row must match, and OftenIndex must not
    // appear among the keys written.
    void oftenIndex()
    {
        QFETCH(QString, stored);
        QFETCH(int, row);
        Harness h;
        h.tp.settings.values[QStringLiteral("OftenIndex")] = stored;
        MainWindow &f = h.load();
        QCOMPARE(f.selectedSnoozeRow(), row);
        // Choosing the row from code is no click: nothing written back.
        QVERIFY(!h.tp.settings.writtenKeys.contains(QStringLiteral("OftenIndex")));
    }

    // A click on the interval row already selected restarts the waiting snoozes, as a click on
    // another row does.
    void clickOnTheSelectedIntervalRestartsTheSnooze()
    {
        // The reminder falls due one second after the fake clock's start, so a single advance and
        // tick opens the alert.
        Harness h;
        const QDateTime due = h.tp.clock.now().addSecs(1);
        h.addReminder(1, due.date(), due.time(), QStringLiteral("tea"));
        MainWindow &f = h.load();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        AlarmCycle &cycle = f.alarmCycle();
        h.tp.clock.advanceSecs(1);
        cycle.countdownTick();
        QVERIFY(f.openAlert());
        // Snoozing from the alert starts the wait that snoozeProgress reports.
        f.openAlert()->snooze();
        h.tp.clock.advanceSecs(100);
        cycle.snoozeTick();
        // The progress counts seconds of the wait: 100 s on, it reads at least 100.
        QVERIFY(f.snoozeProgress->value() >= 100);
        QTreeWidgetItem *row = f.snoozeIntervalList->currentItem();
        QVERIFY(row && row->isSelected());
        // Clicks the centre of the row that is already current and selected.
        QTest::mouseClick(f.snoozeIntervalList->viewport(), Qt::LeftButton, {},
                          f.snoozeIntervalList->visualItemRect(row).center());
        h.tp.clock.advanceSecs(1);
        cycle.snoozeTick();
        // One second after the click, it reads 1. Without a restart it would read 101.
        QCOMPARE(f.snoozeProgress->value(), 1);
        // The click writes the row back; "1" is the default row selected at load.
        QCOMPARE(h.tp.settings.values.value(QStringLiteral("OftenIndex")), QStringLiteral("1"));
    }

    // Two rounds show that minimise and restore still work after the first restore.
    void minimiseHidesAndTheTrayBringsItBack()
    {
        Harness h;
        MainWindow &f = h.load();
        f.showAfterLoad();
        for (int round = 0; round < 2; ++round) {
            f.setWindowState(Qt::WindowMinimized);
            // Hidden once the state change is over, never in the middle of it.
            QVERIFY(f.isVisible());
            // The hide happens after the state change, so the test waits for it instead of
            // checking at once.
            QTRY_VERIFY(!f.isVisible());
            QVERIFY(f.hiddenInTray);
            h.tp.tray.click();
            QVERIFY(f.isVisible());
            QVERIFY(!f.isMinimized());
            QVERIFY(!f.hiddenInTray);
        }
    }

    // close() must succeed and end the program exactly once, through the endProgram hook that the
    // Harness counts. It also closes the store, removes the tray icon and stops the alarm cycle.
    void closeEndsTheProgram()
    {
        Harness h;
        MainWindow &f = h.load();
        f.showAfterLoad();
        QVERIFY(f.store().isOpen());
        QVERIFY(f.close());
        QCOMPARE(h.ended, 1);
        QVERIFY(!f.store().isOpen());
        QVERIFY(!h.tp.tray.visible);
        QVERIFY(!f.alarmCycle().isTicking());
    }

    void layoutAndCaptions()
    {
        Harness h;
        MainWindow &f = h.load();
        // The window size comes from the same FormLayout::pixels conversion that the layout uses,
        // so the check holds at any screen density.
        QCOMPARE(f.size(), QSize(FormLayout::pixels(8040), FormLayout::pixels(8610)));
        // An exact pixel rectangle for the Add button, kept so that layout changes are noticed.
        QCOMPARE(f.addButton->geometry(), QRect(8, 231, 256, 27));
        QCOMPARE(f.sampleButton->text(), QStringLiteral("&Load Sample/Example Reminder"));
        QCOMPARE(f.countdownBox->title(), QStringLiteral("Next alarm will play in"));
        QCOMPARE(f.startAtLoginBox->text(), QStringLiteral("Load this software on &Windows startup"));
        // The reminder's ID is no column: nothing hidden is read out after every row.
        const QStringList headers = {"Reminder(s)", "Option", "Date", "Time", "Weekdays"};
        QCOMPARE(f.reminderList().columnCount(), headers.size());
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(f.reminderList().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        // Every visible column fits in the list, the message column at least as wide as stored.
        int total = 0;
        for (int c = 0; c < headers.size(); ++c)
            total += f.reminderView->columnWidth(c);
        // The sum of all column widths fits inside the view, so no column sits past the right
        // edge.
        QVERIFY(total <= f.reminderView->width());
        QVERIFY(f.reminderView->columnWidth(0) >= FormLayout::pixels(1500));
        QCOMPARE(f.snoozeIntervalList->topLevelItemCount(), 6);
        // Row 3 of the six interval rows is the one-hour interval.
        QCOMPARE(f.snoozeIntervalList->topLevelItem(3)->text(0), QStringLiteral("Play the alarm every 1 hour"));
        QCOMPARE(f.snoozeIntervalList->headerItem()->text(0),
                 QStringLiteral("How often would you like to play the alarm?"));
        // Every control can be found by its name, and has a name a screen reader can say.
        for (const char *name : {"countdownBox", "soundBox", "startupBox", "soundFileEdit", "addButton", "deleteButton",
                                 "editButton", "testSoundButton", "changeSoundButton", "sampleButton", "reminderView",
                                 "snoozeIntervalList", "startAtLoginBox", "startHiddenBox", "snoozeProgress"}) {
            QWidget *w = f.findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            // Each named control must exist and carry a non-empty accessible name.
            QVERIFY2(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty(), name);
        }
        // No caption is cut off.
        for (QAbstractButton *b : f.findChildren<QAbstractButton *>())
            QVERIFY2(b->sizeHint().width() <= b->width() + 2, qPrintable(b->text()));
    }

    void dueReminderRingsThroughTheAlertWindow()
    {
        Harness h;
        // Due two seconds ahead, so the first tick, one second on, must not ring yet.
        const QDateTime due = h.tp.clock.now().addSecs(2);
        h.addReminder(1, due.date(), due.time(), QStringLiteral("Take the cake out"));
        // The alarm file exists, so no fallback comes into it.
        QFile(h.tp.files.besideProgram(QStringLiteral("alarm.wav"))).open(QIODevice::WriteOnly);
        // Started hidden in the tray: the main window has never been on screen.
        h.tp.settings.values[QStringLiteral("Windows Startup")] = QStringLiteral("On");
        h.tp.settings.values[QStringLiteral("Minimized")] = QStringLiteral("On");
        MainWindow &f = h.load();
        f.showAfterLoad();
        QVERIFY(f.hiddenInTray);
        // A skin is the main window's alone: the message stays red.
        f.setStyleSheet(QStringLiteral("QPlainTextEdit { color: black; }"));

        QString shown;
        QColor shownIn;
        bool stayedOpen = false;
        // Acts once the alert is up (the tick also lets events run before it rings).
        QTimer user;
        // Called every 5 ms. It does nothing until the alert is visible, then stops itself, so the
        // checks and the Stop click happen once.
        QObject::connect(&user, &QTimer::timeout, &f, [&] {
            AlertDialog *alert = f.openAlert();
            if (!alert || !alert->isVisible())
                return;
            user.stop();
            shown = alert->messageView->toPlainText();
            shownIn = alert->messageView->palette().color(QPalette::Text);
            // A click on the tray icon shows the window behind the alert; the alert stays, and
            // the window takes no clicks while it is open.
            h.tp.tray.click();
            // loadSample adds a row, so an unchanged row count shows the click on the sample
            // button was blocked.
            const int rows = f.reminderList().rowCount();
            // Through the window, as the window system delivers it: that is where modality acts.
            QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                              f.sampleButton->mapTo(&f, f.sampleButton->rect().center()));
            stayedOpen =
                alert->isVisible() && QApplication::activeModalWidget() == alert && f.reminderList().rowCount() == rows;
            // Closing the alert with Stop ends the ring and lets the test go on.
            QTest::mouseClick(alert->stopButton, Qt::LeftButton);
        });
        user.start(5);
        h.tp.clock.advanceSecs(1);
        f.alarmCycle().countdownTick();
        // At due minus one second, no alert is open.
        QVERIFY(!f.openAlert());
        h.tp.clock.advanceSecs(1);
        // This tick reaches the due time and opens the alert; the user timer acts while it is up.
        f.alarmCycle().countdownTick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.openAlert(), 5000);
        QCOMPARE(shown, QStringLiteral("Take the cake out"));
        QCOMPARE(shownIn, QColor(0xFF, 0x00, 0x00));
        QVERIFY(stayedOpen);
        QVERIFY(f.isVisible());
        QVERIFY(f.alarmCycle().waitingAlarms().empty());
        const QString sound = h.tp.files.besideProgram(QStringLiteral("alarm.wav"));
        // The player is stopped before playing, plays the file on repeat, and is stopped again by
        // the Stop click.
        QCOMPARE(h.tp.player.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("play %1 repeat").arg(sound),
                                                 QStringLiteral("stop")}));
        // The alert is asked to stay on top of other windows.
        QVERIFY(h.tp.placement.topmost.contains(QStringLiteral("AlertDialog")));
    }

    // Every alarm also goes to the desktop's notifications, whose buttons answer the alert; an
    // alert answered on itself takes its notification away.
    void alarmNotificationAnswersTheAlert()
    {
        // Markup-like characters in the message must reach the notification body literally, as the
        // exact comparison below shows.
        Harness h;
        const QDateTime due = h.tp.clock.now().addSecs(1);
        h.addReminder(1, due.date(), due.time(), QStringLiteral("Call <Ann> & Bob"));
        MainWindow &f = h.load();
        f.showAfterLoad();
        FakeNotifications &notes = h.tp.notifications;
        QList<bool> snoozed;
        bool muteShown = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &f, [&] {
            AlertDialog *alert = f.openAlert();
            // Acts only when a notification has been shown that has not yet been answered: one
            // recorded answer per notification.
            if (!alert || !alert->isVisible() || notes.shown.size() == snoozed.size())
                return;
            const int note = int(notes.shown.size());
            if (snoozed.isEmpty()) {
                // A sound that cannot be heard is said on both, as soon as it is known.
                h.tp.player.audibilityHandler(QStringLiteral("The output is muted."));
                muteShown = alert->noticeLabel->isVisible() && alert->noticeLabel->text() == "The output is muted."
                            && notes.shown.last().body.endsWith(QStringLiteral("\nThe output is muted."));
                // The first alert is snoozed through its notification's action, not on the alert
                // itself.
                notes.invoke(note, QStringLiteral("snooze"));
            } else
                QTest::mouseClick(alert->stopButton, Qt::LeftButton);
            // Records whether an alarm is waiting after each answer: true after the snooze, false
            // after the later Stop.
            snoozed << !f.alarmCycle().waitingAlarms().empty();
        });
        user.start(5);
        h.tp.clock.advanceSecs(1);
        f.alarmCycle().countdownTick();
        QTRY_COMPARE_WITH_TIMEOUT(snoozed, QList<bool>{true}, 5000);
        QVERIFY(muteShown);
        QVERIFY(!f.openAlert());
        const Notifications::Notification &first = notes.shown.value(0);
        QCOMPARE(first.title, QStringLiteral("Vantrel"));
        QCOMPARE(first.body, QStringLiteral("Call <Ann> & Bob\nThe output is muted."));
        QCOMPARE(first.actions, (QStringList{QStringLiteral("snooze"), QStringLiteral("Snooze"), QStringLiteral("stop"),
                                             QStringLiteral("Stop")}));
        QVERIFY(first.urgent);
        // No notification is left open once the alert has been answered.
        QVERIFY(notes.open.isEmpty());

        // The snooze comes back with a fresh notification; Stop on the alert closes it.
        h.tp.clock.advanceSecs(f.snoozeIntervalList->currentItem()->data(0, Qt::UserRole).toInt());
        f.alarmCycle().snoozeTick();
        QTRY_COMPARE_WITH_TIMEOUT(snoozed, (QList<bool>{true, false}), 5000);
        QCOMPARE(notes.shown.size(), 2);
        QVERIFY(notes.open.isEmpty());

        // "Test Alarm Sound" tells the problem its sound runs into.
        f.testSoundButton->click();
        // After Test Alarm Sound, a problem report from the player goes into a message box.
        h.tp.player.audibilityHandler(QStringLiteral("No sound server is running."));
        QCOMPARE(h.tp.messages.boxes.last().text, QStringLiteral("No sound server is running."));
    }

    // On Wayland a compositor hides the transient of a minimised window with it: the alert keeps
    // apart from the main window while that is not on screen, joins it once the tray shows it,
    // and parts again when it is minimised (no longer drawn, the focus elsewhere).
    void waylandAlertFollowsTheWindow()
    {
        Harness h;
        // remaps makes the fake placement act as under Wayland, as the comment above describes.
        h.tp.placement.remaps = true;
        const QDateTime due = h.tp.clock.now().addSecs(1);
        h.addReminder(1, due.date(), due.time(), QStringLiteral("Water the plants"));
        h.tp.settings.values[QStringLiteral("Windows Startup")] = QStringLiteral("On");
        h.tp.settings.values[QStringLiteral("Minimized")] = QStringLiteral("On");
        MainWindow &f = h.load();
        f.showAfterLoad();
        // Starts atFirst and minimised non-null, so the null checks at the end pass only if the
        // slot overwrote them.
        QWindow *atFirst = f.windowHandle(), *shown = nullptr, *minimised = f.windowHandle();
        bool blocked = false, timedOut = false;
        QStringList menu;
        int step = 0;
        QElapsedTimer deadline;
        deadline.start();
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &f, [&] {
            AlertDialog *alert = f.openAlert();
            if (!alert || !alert->isVisible())
                return;
            // After 5 s the slot stops the alert itself and marks timedOut, so a stuck step fails
            // the test instead of hanging it.
            if (deadline.elapsed() > 5000) {
                timedOut = true;
                alert->stop();
                return;
            }
            QWindow *parent = alert->windowHandle()->transientParent();
            // Step 0 runs while the window is still in the tray: the alert has no parent yet, and
            // the tray click must give it the main window. The click on the sample button must
            // then be blocked.
            if (step == 0) {
                atFirst = parent;
                h.tp.tray.click();
                shown = alert->windowHandle()->transientParent();
                const int rows = f.reminderList().rowCount();
                QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                                  f.sampleButton->mapTo(&f, f.sampleButton->rect().center()));
                blocked = f.reminderList().rowCount() == rows;
                // Reports the window as no longer drawn, as a compositor would after a minimise.
                f.exposureChanged(false);
                step = 1;
            } else if (step == 1 && !f.isVisible() && !parent) {
                minimised = parent;
                menu = h.tp.tray.menuTexts();
                user.stop();
                h.tp.tray.choose(QStringLiteral("Stop"));
            }
        });
        user.start(5);
        h.tp.clock.advanceSecs(1);
        f.alarmCycle().countdownTick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.openAlert(), 8000);
        QVERIFY(!timedOut);
        QCOMPARE(atFirst, nullptr);
        QCOMPARE(shown, f.windowHandle());
        QVERIFY(blocked);
        QCOMPARE(minimised, nullptr);
        QVERIFY(f.hiddenInTray);
        QVERIFY(menu.contains(QStringLiteral("Snooze all")) && menu.contains(QStringLiteral("Stop")));
        QVERIFY(f.alarmCycle().waitingAlarms().empty());
    }

    // Wayland never says a window is minimised: one no longer drawn sleeps and goes to the tray.
    // Where minimising is told (X11), a window no longer drawn (covered) only sleeps.
    void undrawnWindowSleeps()
    {
        Harness h;
        h.tp.placement.remaps = true;
        MainWindow &f = h.load();
        f.showAfterLoad();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A window that is drawn counts as displayed for the alarm cycle.
        QVERIFY(f.alarmCycle().isDisplayed());
        QWidget elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        // With remaps on, losing exposure both stops the display and hides the window into the
        // tray.
        f.exposureChanged(false);
        QVERIFY(!f.alarmCycle().isDisplayed());
        QTRY_VERIFY(!f.isVisible());
        QVERIFY(f.hiddenInTray);
        h.tp.tray.click();
        QVERIFY(f.isVisible());
        QVERIFY(f.alarmCycle().isDisplayed());

        // With remaps off, as under X11, losing exposure must only stop the display.
        h.tp.placement.remaps = false;
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        f.exposureChanged(false);
        QVERIFY(!f.alarmCycle().isDisplayed());
        // Waits 20 ms so that a queued hide would have had time to happen; the window must still
        // be visible.
        QTest::qWait(20);
        QVERIFY(f.isVisible());
        f.exposureChanged(true);
        QVERIFY(f.alarmCycle().isDisplayed());
    }

    // The tray menu: the window, the next reminder, the open alert's answers, and the way out.
    void trayMenu()
    {
        Harness h;
        const QDateTime due = h.tp.clock.now().addSecs(1);
        h.addReminder(1, due.date(), due.time(),
                      QStringLiteral("Call the plumber about the leak under the kitchen sink\nand the tap"));
        MainWindow &f = h.load();
        f.showAfterLoad();
        // The next-reminder item cuts the message to its first 47 characters plus an ellipsis,
        // well before the line break. It then adds an em dash and the due time in the platform's
        // date format.
        const QString next = QStringLiteral("[Call the plumber about the leak under the kitch\u2026 \u2014 %1]")
                                 .arg(h.tp.dates.dateTime(due));
        // The empty entry is the separator before Quit.
        QCOMPARE(h.tp.tray.menuTexts(), (QStringList{"Show Vantrel", next, "", "Quit"}));
        // "Show Vantrel" is the default item.
        QVERIFY(h.tp.tray.menu[0].isDefault);
        f.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(f.hiddenInTray);
        QVERIFY(h.tp.tray.choose(QStringLiteral("Show Vantrel")));
        QVERIFY(f.isVisible() && !f.hiddenInTray);

        QStringList duringAlert;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &f, [&] {
            AlertDialog *alert = f.openAlert();
            if (!alert || !alert->isVisible())
                return;
            user.stop();
            duringAlert = h.tp.tray.menuTexts();
            // Snoozes every open alarm from the tray menu while the alert is up.
            h.tp.tray.choose(QStringLiteral("Snooze all"));
        });
        user.start(5);
        h.tp.clock.advanceSecs(1);
        f.alarmCycle().countdownTick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.openAlert(), 5000);
        // While the alert is open, its answers take items 1 and 2, right after "Show Vantrel".
        QCOMPARE(duringAlert.mid(1, 2), (QStringList{"Snooze all", "Stop"}));
        QVERIFY(!f.alarmCycle().waitingAlarms().empty());
        // Rung once, nothing comes next; the answers go with the alert.
        QCOMPARE(h.tp.tray.menuTexts(), (QStringList{"Show Vantrel", "", "Quit"}));
        // choose() returns false when no item has that caption.
        QVERIFY(!h.tp.tray.choose(QStringLiteral("Stop")));

        // Quit ends the program the same way close() does.
        QVERIFY(h.tp.tray.choose(QStringLiteral("Quit")));
        QCOMPARE(h.ended, 1);
        QVERIFY(!f.store().isOpen());
        QVERIFY(!h.tp.tray.visible);
    }

    // The home page opens only when the random draw is low enough: 0.06 opens it with xdg-open,
    // 0.07 does not.
    void homePageByChance()
    {
        Harness lucky;
        lucky.tp.random.values = {0.06};
        lucky.load();
        QCOMPARE(lucky.tp.shell.runs.size(), 1);
        QCOMPARE(lucky.tp.shell.runs[0].first(), QStringLiteral("xdg-open"));
        // The first seed recorded is 9 × 3600 = 32400.
        QCOMPARE(lucky.tp.random.seeds.value(0), 9u * 3600u);

        Harness plain;
        plain.tp.random.values = {0.07};
        plain.load();
        QVERIFY(plain.tp.shell.runs.isEmpty());
    }

    // The skin is applied only when x/o.cjs exists; the call names the path beside the program,
    // which here is the harness folder.
    void skinAppliesOnlyWithItsFile()
    {
        Harness plain;
        plain.load();
        QVERIFY(plain.tp.skin.calls.isEmpty());

        Harness skinned;
        QDir(skinned.tp.folder.path()).mkdir(QStringLiteral("x"));
        QFile(skinned.tp.folder.filePath(QStringLiteral("x/o.cjs"))).open(QIODevice::WriteOnly);
        skinned.load();
        QCOMPARE(skinned.tp.skin.calls,
                 QStringList{QStringLiteral("apply ") + skinned.tp.files.besideProgram(QStringLiteral("x/o.cjs"))});
    }

    // A HAND-M.CUR file holding a readable image gives the buttons a bitmap cursor, while the list
    // keeps the arrow. A file that cannot be read leaves the arrow, and load() still succeeds.
    void handPointerOverButtons()
    {
        Harness plain;
        MainWindow &a = plain.load();
        QCOMPARE(a.addButton->cursor().shape(), Qt::ArrowCursor);

        Harness hand;
        QImage cursor(32, 32, QImage::Format_ARGB32);
        cursor.fill(Qt::black);
        // The image is written as PNG under the cursor file's name; the bitmap cursor that follows
        // shows the content is read, whatever the extension.
        QVERIFY(cursor.save(hand.tp.folder.filePath(QStringLiteral("HAND-M.CUR")), "PNG"));
        MainWindow &b = hand.load();
        QCOMPARE(b.addButton->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(b.reminderView->cursor().shape(), Qt::ArrowCursor);

        Harness broken;
        QFile junk(broken.tp.folder.filePath(QStringLiteral("HAND-M.CUR")));
        junk.open(QIODevice::WriteOnly);
        junk.write("not a cursor");
        junk.close();
        MainWindow &c = broken.load();
        QVERIFY(broken.loaded);
        QCOMPARE(c.addButton->cursor().shape(), Qt::ArrowCursor);
    }
};

// Creates the application that the window, timers and modal alert tests need, then runs every slot
// in order.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
