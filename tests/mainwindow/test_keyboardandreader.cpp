#include "alert/alertdialog.h"
#include "editor/remindereditor.h"
#include "fakes/mnemonics.h"
#include "fakes/testmain.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowharness.h"
#include "platform/focusring.h"
#include "platform/formlayout.h"
#include "schedule/alarmcycle.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

QString nameOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

MainWindow &shown(Harness &h)
{
    MainWindow &f = h.load();
    f.show();
    f.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
    return f;
}

} // namespace

class TestKeyboardAndReader : public QObject
{
    Q_OBJECT

private slots:
    // The countdown's whole text is its name at every second; a screen reader is told when the
    // alarm it counts to changes, not at every tick.
    void countdownIsReadAndToldWhenItMatters()
    {
        Harness h;
        const QDateTime now = h.tp.clock.now();
        h.addReminder(1, now.date().addDays(2), now.time(), QStringLiteral("Far"));
        MainWindow &f = shown(h);
        f.alarmCycle().countdownTick();
        QSignalSpy told(f.countdownBox, &CountdownBox::announced);
        for (int i = 0; i < 3; ++i) {
            h.tp.clock.set(h.tp.clock.now().addSecs(1));
            f.alarmCycle().countdownTick();
        }
        QCOMPARE(nameOf(f.countdownBox), QStringLiteral("Next alarm will play in 1 day 23:59:57"));
        QCOMPARE(nameOf(f.countdownBox), f.countdownBox->caption());
        QCOMPARE(told.size(), 0);

        h.addReminder(1, now.date(), now.time().addSecs(600), QStringLiteral("Near"));
        f.selectNextReminder();
        f.alarmCycle().countdownTick();
        QCOMPARE(told.size(), 1);
        QVERIFY(nameOf(f.countdownBox).startsWith(QLatin1String("Next alarm will play in 00:09:")));

        // On request: Tab reaches it (a screen reader reads a focused control's name).
        f.countdownBox->setFocus(Qt::TabFocusReason);
        QCOMPARE(f.findChild<FocusRing *>()->ringed(), static_cast<QWidget *>(f.countdownBox));
        // Shown again: told again.
        f.hide();
        f.show();
        QCOMPARE(told.size(), 2);
    }

    // "Will it ring?": the first item that fails shows under the countdown, read as it stands,
    // and goes once it holds; the wake-up helper is armed at the next alarm.
    void ringStatusSaysWhatToDo()
    {
        Harness h;
        const QDateTime now = h.tp.clock.now();
        h.addReminder(1, now.date().addDays(1), QTime(9, 0), QStringLiteral("Dentist"));
        // The sound it would play is there.
        QFile(h.tp.files.besideProgram(QStringLiteral("alarm.wav"))).open(QIODevice::WriteOnly);
        MainWindow &f = shown(h);
        QTRY_VERIFY(f.ringStatusLine->isVisibleTo(&f));
        QCOMPARE(nameOf(f.ringStatusLine),
                 QStringLiteral("Runs at login: no: tick \"Load this software on Windows startup\"."));
        const QDateTime next = f.alarmCycle().nextAlarm();
        QVERIFY(h.tp.computerWake.armed >= next && h.tp.computerWake.armed < next.addSecs(1));
        f.startAtLoginBox->click();
        QTRY_VERIFY(!f.ringStatusLine->isVisibleTo(&f));
        // Neither a tray nor a notification service: told when the service goes, not later.
        h.tp.tray.available = false;
        h.tp.notifications.served = false;
        emit h.tp.notifications.servedChanged();
        QTRY_VERIFY(f.ringStatusLine->isVisibleTo(&f));
        QVERIFY(nameOf(f.ringStatusLine).startsWith(QLatin1String("Reachable when hidden: no")));
    }

    // Alt with the underlined letter, Enter and Delete on a row, and the desktop's New key.
    void keysReachTheirCommands()
    {
        Harness h;
        const QDateTime now = h.tp.clock.now();
        h.addReminder(1, now.date().addDays(1), now.time(), QStringLiteral("Dentist"));
        MainWindow &f = shown(h);
        QVERIFY2(mnemonicProblems(f).isEmpty(), qPrintable(mnemonicProblems(f).join(QLatin1String("; "))));
        QStringList opened;
        f.showModal = [&](QWidget &w) {
            auto &editor = *qobject_cast<ReminderEditor *>(&w);
            // No letter is left for the last two quick-entry buttons, nor for these of the "More…"
            // part (their rows' captions carry one where they can): Tab reaches them.
            const QStringList tabOnly{QStringLiteral("inAnHourButton"),    QStringLiteral("tomorrowButton"),
                                      QStringLiteral("moreButton"),        QStringLiteral("addSkipButton"),
                                      QStringLiteral("removeSkipButton"),  QStringLiteral("warn5MinutesBox"),
                                      QStringLiteral("warn15MinutesBox"),  QStringLiteral("warn1HourBox"),
                                      QStringLiteral("warn1DayBox"),       QStringLiteral("warn1WeekBox"),
                                      QStringLiteral("defaultSoundButton")};
            QVERIFY2(mnemonicProblems(editor, tabOnly).isEmpty(),
                     qPrintable(mnemonicProblems(editor, tabOnly).join(QLatin1String("; "))));
            opened << (editor.mReminderId ? editor.messageEdit->toPlainText() : QStringLiteral("new"));
        };
        f.reminderView->setFocus();
        QTest::keyClick(f.reminderView, Qt::Key_Return);
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(&f, Qt::Key_A, Qt::AltModifier);
        // A mnemonic clicks its button a moment later, as a press shown on screen.
        QTRY_COMPARE(opened, (QStringList{QStringLiteral("Dentist"), QStringLiteral("new"), QStringLiteral("new")}));

        h.tp.messages.answers = {MessageAnswer::No};
        f.reminderView->setFocus();
        QTest::keyClick(f.reminderView, Qt::Key_Delete);
        QCOMPARE(h.tp.messages.boxes.size(), 1);
        QCOMPARE(h.tp.messages.boxes[0].title, QStringLiteral("Delete Selected Reminder"));
        QCOMPARE(h.countInDatabase(), 1);

        QTest::keyClick(&f, Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(f.startAtLoginBox->isChecked());
    }

    // The ID is kept with each row, not in a column read out after it.
    void listExposesOnlyWhatItShows()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(8, 0), QStringLiteral("Dentist"));
        MainWindow &f = shown(h);
        QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(f.reminderView)->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 5);
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Dentist"));
    }

    // The whole page where the screen has room; on a small screen the window fits and scrolls.
    void windowFitsTheScreen()
    {
        const QSize page(FormLayout::pixels(8040), FormLayout::pixels(8610));
        {
            Harness h;
            // Every "will it ring?" item holds: no status line under the countdown.
            h.tp.autostart.enabled = true;
            QFile(h.tp.files.besideProgram(QStringLiteral("alarm.wav"))).open(QIODevice::WriteOnly);
            MainWindow &f = shown(h);
            QCOMPARE(f.size(), page);
            QCOMPARE(f.findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
        }
        Harness h;
        h.tp.placement.mScreen = QSize(1024, 400);
        MainWindow &f = shown(h);
        QVERIFY(f.frameGeometry().height() <= 400);
        QVERIFY(f.width() <= 1024);
        QScrollBar *bar = f.findChild<QScrollArea *>()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        QVERIFY(f.countdownBox->mapTo(&f, f.countdownBox->rect().bottomLeft()).y() <= f.height());
    }

    // The alert is read out with its message; Alt+S stops it.
    void alertReadsItsMessageAndStopHasAKey()
    {
        TestPlatform t;
        AlertDialog alert(t.platform);
        bool stopped = false;
        QObject::connect(&alert, &AlertDialog::stopped, [&] { stopped = true; });
        alert.setMessage(QStringLiteral("Take the cake out"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&alert)->text(QAccessible::Description),
                 QStringLiteral("Take the cake out"));
        QVERIFY2(mnemonicProblems(alert).isEmpty(), qPrintable(mnemonicProblems(alert).join(QLatin1String("; "))));
        QTimer::singleShot(0, &alert, [&] {
            if (QTest::qWaitForWindowActive(&alert))
                QTest::keyClick(&alert, Qt::Key_S, Qt::AltModifier);
        });
        QTimer::singleShot(5000, &alert, [&] { alert.done(QDialog::Rejected); });
        QCOMPARE(alert.exec(), int(QDialog::Accepted));
        QVERIFY(stopped);
    }

    // A ring of two pixels around the focused control, at least 3:1 against white.
    void focusIsRingedVisibly()
    {
        Harness h;
        MainWindow &f = shown(h);
        f.addButton->setFocus(Qt::TabFocusReason);
        QImage shot = f.grab().toImage();
        const QPoint outside = f.addButton->mapTo(&f, QPoint(-1, f.addButton->height() / 2));
        const QColor ring = shot.pixelColor(outside);
        const auto luminance = [](const QColor &c) {
            const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
        };
        QVERIFY2((1.05) / (luminance(ring) + 0.05) >= 3.0, qPrintable(ring.name()));
        QCOMPARE(shot.pixelColor(outside - QPoint(1, 0)), ring); // two pixels wide
        f.editButton->setFocus(Qt::TabFocusReason);
        shot = f.grab().toImage();
        QVERIFY(shot.pixelColor(outside) != ring);
    }
};

QTEST_MAIN(TestKeyboardAndReader)
#include "test_keyboardandreader.moc"
