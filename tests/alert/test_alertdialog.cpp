#include "alert/alertdialog.h"

#include "fakes/testplatform.h"

#include <QFocusFrame>
#include <QMenu>
#include <QToolButton>
#include <QComboBox>
#include <QTimeEdit>
#include <QLabel>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>

// Runs the alert modally, as the main window does, with `during` acting inside the modal
// loop. A guard ends a loop that would hang, returning -1, so a broken close fails the test.
static int runModal(AlertDialog &form, const std::function<void()> &during)
{
    QTimer::singleShot(0, &form, [&form, during] {
        if (QTest::qWaitForWindowActive(&form))
            during();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &form, [&form] {
        if (form.isVisible())
            form.done(-1);
    });
    guard.start(5000);
    return form.exec();
}

// The buttons, and Enter: the answer each gives, and the window closed.
class AlertButtons : public QObject
{
    Q_OBJECT

private slots:
    void buttonSetsFlagAndCloses_data()
    {
        QTest::addColumn<QString>("press"); // a button, or Enter where the focus starts
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("snoozed");
        QTest::newRow("snooze") << "Snooze"
                                << "Take the pills" << true;
        QTest::newRow("stop") << "Stop"
                              << "Take the pills" << false;
        QTest::newRow("empty message") << "Stop"
                                       << "" << false;
        QTest::newRow("enter snoozes") << "Enter"
                                       << "Call back" << true;
    }

    void buttonSetsFlagAndCloses()
    {
        QFETCH(QString, press);
        QFETCH(QString, message);
        QFETCH(bool, snoozed);
        TestPlatform t;
        AlertDialog form(t.platform);
        QSignalSpy snoozes(&form, &AlertDialog::snoozed), stops(&form, &AlertDialog::stopped);
        form.messageView->setPlainText(message);
        bool active = false;
        const int result = runModal(form, [&] {
            active = QApplication::activeWindow() == &form && QApplication::focusWidget() == form.messageView;
            if (press == QLatin1String("Enter"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(press == QLatin1String("Snooze") ? form.snoozeButton : form.stopButton,
                                  Qt::LeftButton);
        });
        QVERIFY(active);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QCOMPARE(snoozes.size(), snoozed ? 1 : 0);
        QCOMPARE(stops.size(), snoozed ? 0 : 1);
        // Answered once, whatever comes after.
        form.stop();
        QCOMPARE(snoozes.size() + stops.size(), 1);
        QVERIFY(t.messages.boxes.isEmpty());
    }

    // The menu beside Snooze is named for a screen reader and opens from the keyboard, by Alt+F
    // or Down on Snooze; its choices answer with their own length or end.
    void snoozeMenuByKeyboard()
    {
        TestPlatform t;
        t.clock.set(QDateTime(QDate(2026, 12, 9), QTime(23, 50)));
        AlertDialog byAltF(t.platform);
        QCOMPARE(byAltF.snoozeMenuButton->accessibleName(), QStringLiteral("Snooze for\u2026"));
        QSignalSpy lengths(&byAltF, &AlertDialog::snoozedFor);
        byAltF.show();
        QVERIFY(QTest::qWaitForWindowActive(&byAltF));
        QTest::keyClick(&byAltF, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(byAltF.snoozeMenu->isVisible(), 2000);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(byAltF.snoozeMenu, Qt::Key_Down);
        QTest::keyClick(byAltF.snoozeMenu, Qt::Key_Return);
        QCOMPARE(lengths.size(), 1);
        QCOMPARE(lengths[0][0].toInt(), 3600);
        QVERIFY(!byAltF.isVisible());

        AlertDialog byDown(t.platform);
        byDown.setTomorrowTime(QTime(8, 30, 15));
        QSignalSpy ends(&byDown, &AlertDialog::snoozedUntil);
        byDown.show();
        QVERIFY(QTest::qWaitForWindowActive(&byDown));
        QTest::keyClick(byDown.snoozeButton, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(byDown.snoozeMenu->isVisible(), 2000);
        QStringList choices;
        for (const QAction *action : byDown.snoozeMenu->actions())
            choices << action->text();
        QTest::keyClick(byDown.snoozeMenu, Qt::Key_T);
        QCOMPARE(choices, (QStringList{"5 minutes", "10 minutes", "30 minutes", "1 hour", "2 hours", "4 hours", "",
                                       "Until &tomorrow 08:30", "&Other time\u2026"}));
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends[0][0].toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(8, 30)));
    }

    // "Other time…": a time already past today is refused with a message; tomorrow's is taken.
    void otherTimeRefusesThePast()
    {
        TestPlatform t;
        t.clock.set(QDateTime(QDate(2026, 12, 9), QTime(23, 50)));
        SnoozeTimeDialog dialog(t.clock);
        QCOMPARE(dialog.dayBox->currentText(), QStringLiteral("Tomorrow")); // an hour on is past midnight
        QSignalSpy chosen(&dialog, &SnoozeTimeDialog::chosenMoment);
        dialog.dayBox->setCurrentIndex(0);
        dialog.timeEdit->setTime(QTime(23, 40));
        dialog.snoozeButton->click();
        QVERIFY(chosen.isEmpty());
        QVERIFY(!dialog.problemLabel->isHidden());
        QCOMPARE(dialog.problemLabel->text(),
                 QStringLiteral("23:40 has passed today: choose a later time, or tomorrow."));
        dialog.dayBox->setCurrentIndex(1);
        QVERIFY(dialog.problemLabel->isHidden());
        dialog.snoozeButton->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(23, 40)));
    }
};

// Only the buttons end an alert while the program runs; a session end may.
class AlertClosing : public QObject
{
    Q_OBJECT

private slots:
    void outsideCloseIgnored()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        QSignalSpy snoozes(&form, &AlertDialog::snoozed), stops(&form, &AlertDialog::stopped);
        bool refused = false, stillOpen = false, unanswered = false;
        const int result = runModal(form, [&] {
            refused = !form.close();
            QTest::keyClick(&form, Qt::Key_Escape);
            QCloseEvent windowManagerClose; // Alt+F4, or a close from the task bar
            QCoreApplication::sendEvent(form.windowHandle(), &windowManagerClose);
            stillOpen = form.isVisible();
            unanswered = snoozes.isEmpty() && stops.isEmpty();
            QTest::mouseClick(form.stopButton, Qt::LeftButton);
        });
        QVERIFY(refused);
        QVERIFY(stillOpen);
        QVERIFY(unanswered);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // A window manager may minimise it although it offers no button for that: it comes back.
    void minimisedComesBack()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        bool minimised = false, back = false;
        runModal(form, [&] {
            form.setWindowState(Qt::WindowMinimized);
            minimised = form.isMinimized();
            back = QTest::qWaitFor([&] { return form.isVisible() && !form.isMinimized(); }, 2000);
            form.stop();
        });
        QVERIFY(minimised);
        QVERIFY(back);
    }

    // Must run last: the application's quit leaves the thread's event loops told to stop.
    void sessionEndClosesUnanswered()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        QSignalSpy snoozes(&form, &AlertDialog::snoozed), stops(&form, &AlertDialog::stopped);
        const int result = runModal(form, [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        QCOMPARE(result, int(QDialog::Rejected)); // closed by the quit, not by the guard
        QVERIFY(!form.isVisible());
        QVERIFY(snoozes.isEmpty() && stops.isEmpty());
    }
};

// What the alert shows and how.
class AlertLook : public QObject
{
    Q_OBJECT

private slots:
    void captionAndPlace()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        QCOMPARE(form.windowTitle(), QStringLiteral(" Reminder"));
        QCOMPARE(form.pos(), QPoint((1280 - form.width()) / 2, (1024 - form.height()) / 2));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // The message, the two buttons and the snooze menu's (and the focus ring): no date, time or
        // repetition anywhere.
        QList<QWidget *> shown = form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        shown.removeIf([](QWidget *w) { return qobject_cast<QFocusFrame *>(w) != nullptr || w->isHidden(); });
        QCOMPARE(shown.size(), 4);
        // A late alarm says so in one line under the message, which the message makes room for.
        form.setNotice(QStringLiteral("Due 08:30, 2 h 10 min ago"));
        QVERIFY(!form.noticeLabel->isHidden());
        QVERIFY(form.messageView->geometry().bottom() < form.noticeLabel->geometry().top());
        QVERIFY(form.accessibleDescription().endsWith(QStringLiteral("2 h 10 min ago")));
    }

    void longMessageScrollsAndIsReadOnly()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << QStringLiteral("Line %1 of a reminder that goes on and on").arg(i);
        const QString message = lines.join(QLatin1Char('\n'));
        form.messageView->setPlainText(message);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.messageView->verticalScrollBar()->isVisible());
        QVERIFY(form.messageView->verticalScrollBar()->maximum() > 0);

        QTest::keyClicks(form.messageView, QStringLiteral("typed"));
        QTest::keyClick(form.messageView, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.messageView, Qt::Key_Delete);
        QCOMPARE(form.messageView->toPlainText(), message);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form.messageView, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), message);
        form.stop();
    }

    void textIsPureRed()
    {
        TestPlatform t;
        AlertDialog form(t.platform);
        form.messageView->setPlainText(QStringLiteral("MMMMMMMM WWWWWWWW"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.snoozeButton->setFocus(); // no caret in the picture
        const QImage image = form.messageView->viewport()->grab().toImage();
        int red = 0, grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c == QColor(255, 0, 0);
                grey += c.red() < 200 && c.saturation() < 40; // ink that is not red
            }
        }
        QVERIFY(red > 20);
        QCOMPARE(grey, 0);
        form.stop();
    }

    void handPointer_data()
    {
        QTest::addColumn<int>("cursorFile"); // 0 none, 1 a picture, 2 bytes that are no picture
        QTest::addColumn<bool>("hand");
        QTest::newRow("no file") << 0 << false;
        QTest::newRow("picture") << 1 << true;
        QTest::newRow("unreadable") << 2 << false;
    }

    void handPointer()
    {
        QFETCH(int, cursorFile);
        QFETCH(bool, hand);
        TestPlatform t;
        if (cursorFile)
            t.writeCursorFile(cursorFile == 1);
        AlertDialog form(t.platform); // an unreadable file must not stop the alert
        const Qt::CursorShape expected = hand ? Qt::BitmapCursor : Qt::ArrowCursor;
        QCOMPARE(form.snoozeButton->cursor().shape(), expected);
        QCOMPARE(form.stopButton->cursor().shape(), expected);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }
};

// Where raising means remapping (Wayland): what the alert is tied to, and when it maps itself again.
class AlertOnWayland : public QObject
{
    Q_OBJECT

    // Counts the alert's maps: each Show after the first is a remap.
    struct MapCounter : QObject
    {
        int shows = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            shows += event->type() == QEvent::Show;
            return false;
        }
    };

    // Runs the alert as the main window does, `during` acting once it is up and focused.
    static void runAlert(AlertDialog &form, const std::function<void()> &during)
    {
        QTimer::singleShot(0, &form, [&form, during] {
            if (QTest::qWaitForWindowActive(&form))
                during();
            form.stop();
        });
        form.present();
        QVERIFY(QTest::qWaitFor([&form] { return !form.isVisible(); }, 5000));
    }

private slots:
    // A compositor hides the transient of a minimised window with it: apart from an owner that is
    // not shown, tied again once it is; the owner takes no input either way.
    void tiedOnlyToAShownOwner()
    {
        TestPlatform t;
        t.placement.remaps = true;
        QWidget owner;
        QPushButton *ownerButton = new QPushButton(QStringLiteral("Add"), &owner);
        int ownerClicks = 0;
        QObject::connect(ownerButton, &QPushButton::clicked, [&] { ++ownerClicks; });
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        bool ownerShown = false;
        AlertDialog form(t.platform);
        form.setOwner(owner.windowHandle(), [&] { return ownerShown; });
        MapCounter maps;
        form.installEventFilter(&maps);
        QWindow *apartParent = owner.windowHandle(), *tiedParent = nullptr;
        bool apartBlocks = false, tiedBlocks = false;
        int mapsApart = 0, mapsTied = 0;
        runAlert(form, [&] {
            apartParent = form.windowHandle()->transientParent();
            QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, ownerButton->geometry().center());
            apartBlocks = ownerClicks == 0;
            mapsApart = maps.shows;
            ownerShown = true;
            form.followOwner();
            form.followOwner(); // nothing changed since: no second remap
            mapsTied = maps.shows;
            tiedParent = form.windowHandle()->transientParent();
            QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, ownerButton->geometry().center());
            tiedBlocks = ownerClicks == 0;
        });
        QCOMPARE(apartParent, nullptr);
        QVERIFY(apartBlocks);
        QCOMPARE(mapsApart, 1);
        QCOMPARE(tiedParent, owner.windowHandle());
        QVERIFY(tiedBlocks);
        QCOMPARE(mapsTied, 2);

        // Where raising is no remap (X11), it stays tied whatever becomes of the owner.
        t.placement.remaps = false;
        ownerShown = false;
        AlertDialog x11(t.platform);
        x11.setOwner(owner.windowHandle(), [&] { return ownerShown; });
        QWindow *x11Parent = nullptr;
        runAlert(x11, [&] { x11Parent = x11.windowHandle()->transientParent(); });
        QCOMPARE(x11Parent, owner.windowHandle());
    }

    // Focused and drawn, it stays where the compositor put it; not drawn, or not focused, it
    // maps itself again.
    void remapsOnlyWhenUnseen()
    {
        TestPlatform t;
        t.placement.remaps = true;
        AlertDialog form(t.platform);
        MapCounter maps;
        form.installEventFilter(&maps);
        int whileSeen = -1;
        bool remappedUnexposed = false;
        runAlert(form, [&] {
            form.lookAgain();
            whileSeen = maps.shows;
            form.exposureChanged(false);
            remappedUnexposed = QTest::qWaitFor([&] { return maps.shows == 2; }, 2000);
        });
        QCOMPARE(whileSeen, 1);
        QVERIFY(remappedUnexposed);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    AlertButtons buttons;
    failures += QTest::qExec(&buttons, argc, argv);
    AlertLook look;
    failures += QTest::qExec(&look, argc, argv);
    AlertOnWayland wayland;
    failures += QTest::qExec(&wayland, argc, argv);
    AlertClosing closing; // last: see sessionEndClosesUnanswered
    failures += QTest::qExec(&closing, argc, argv);
    return failures;
}

#include "test_alertdialog.moc"
