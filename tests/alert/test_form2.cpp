#include "alert/form2.h"

#include "fakes/testplatform.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>


// Runs the alert modally, as the main window does, with `during` acting inside the modal
// loop. A guard ends a loop that would hang, returning -1, so a broken close fails the test.
static int runModal(Form2 &form, const std::function<void()> &during)
{
    QTimer::singleShot(0, &form, [&form, during] {
        if (QTest::qWaitForWindowActive(&form))
            during();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &form, [&form] { if (form.isVisible()) form.done(-1); });
    guard.start(5000);
    return form.exec();
}

// The buttons, and Enter: their effect on SnoozeActive and on the window.
class Form2Buttons : public QObject
{
    Q_OBJECT

private slots:
    void buttonSetsFlagAndCloses_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("press"); // a button, or Enter where the focus starts
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("after");
        QTest::newRow("snooze from false") << false << "Snooze" << "Take the pills" << true;
        QTest::newRow("snooze from true") << true << "Snooze" << "Take the pills" << true;
        QTest::newRow("stop from false") << false << "Stop" << "Take the pills" << false;
        QTest::newRow("stop from true") << true << "Stop" << "Take the pills" << false;
        QTest::newRow("empty message") << true << "Stop" << "" << false;
        QTest::newRow("enter snoozes") << false << "Enter" << "Call back" << true;
    }

    void buttonSetsFlagAndCloses()
    {
        QFETCH(bool, before);
        QFETCH(QString, press);
        QFETCH(QString, message);
        QFETCH(bool, after);
        TestPlatform t;
        bool SnoozeActive = before;
        Form2 form(t.platform, SnoozeActive);
        form.Text1->setPlainText(message);
        bool active = false;
        const int result = runModal(form, [&] {
            active = QApplication::activeWindow() == &form && QApplication::focusWidget() == form.Text1;
            if (press == QLatin1String("Enter"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(press == QLatin1String("Snooze") ? form.PushButton1 : form.PushButton2,
                                  Qt::LeftButton);
        });
        QVERIFY(active);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QCOMPARE(SnoozeActive, after);
        QVERIFY(t.messages.boxes.isEmpty());
    }
};

// Only the buttons end an alert while the program runs; a session end may.
class Form2Closing : public QObject
{
    Q_OBJECT

private slots:
    void outsideCloseIgnored_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("flag false") << false;
        QTest::newRow("flag true") << true;
    }

    void outsideCloseIgnored()
    {
        QFETCH(bool, before);
        TestPlatform t;
        bool SnoozeActive = before;
        Form2 form(t.platform, SnoozeActive);
        bool refused = false, stillOpen = false, flagKept = false;
        const int result = runModal(form, [&] {
            refused = !form.close();
            QTest::keyClick(&form, Qt::Key_Escape);
            QCloseEvent windowManagerClose; // Alt+F4, or a close from the task bar
            QCoreApplication::sendEvent(form.windowHandle(), &windowManagerClose);
            stillOpen = form.isVisible();
            flagKept = SnoozeActive == before;
            QTest::mouseClick(form.PushButton2, Qt::LeftButton);
        });
        QVERIFY(refused);
        QVERIFY(stillOpen);
        QVERIFY(flagKept);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void minimisedComesBack()
    {
        TestPlatform t;
        bool SnoozeActive = false;
        Form2 form(t.platform, SnoozeActive);
        bool back = false;
        runModal(form, [&] {
            // As the window manager does when the main window, whose dialog it is, goes to the tray.
            form.setWindowState(Qt::WindowMinimized);
            back = QTest::qWaitFor([&] { return form.isVisible() && !form.isMinimized(); }, 2000);
            QTest::mouseClick(form.PushButton2, Qt::LeftButton);
        });
        QVERIFY(back);
    }

    // Must run last: the application's quit leaves the thread's event loops told to stop.
    void sessionEndClosesAndKeepsFlag()
    {
        TestPlatform t;
        bool SnoozeActive = true;
        Form2 form(t.platform, SnoozeActive);
        const int result = runModal(form, [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        QCOMPARE(result, int(QDialog::Rejected)); // closed by the quit, not by the guard
        QVERIFY(!form.isVisible());
        QVERIFY(SnoozeActive);
    }
};

// What the alert shows and how.
class Form2Look : public QObject
{
    Q_OBJECT

private slots:
    void captionAndPlace()
    {
        TestPlatform t;
        bool SnoozeActive = false;
        Form2 form(t.platform, SnoozeActive);
        QCOMPARE(form.windowTitle(), QStringLiteral(" Reminder"));
        QCOMPARE(form.pos(), QPoint((1280 - form.width()) / 2, (1024 - form.height()) / 2));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // The message and the two buttons: no date, time or repetition anywhere.
        QCOMPARE(form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 3);
    }

    void longMessageScrollsAndIsReadOnly()
    {
        TestPlatform t;
        bool SnoozeActive = false;
        Form2 form(t.platform, SnoozeActive);
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << QStringLiteral("Line %1 of a reminder that goes on and on").arg(i);
        const QString message = lines.join(QLatin1Char('\n'));
        form.Text1->setPlainText(message);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.Text1->verticalScrollBar()->isVisible());
        QVERIFY(form.Text1->verticalScrollBar()->maximum() > 0);

        QTest::keyClicks(form.Text1, QStringLiteral("typed"));
        QTest::keyClick(form.Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.Text1, Qt::Key_Delete);
        QCOMPARE(form.Text1->toPlainText(), message);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form.Text1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), message);
        form.PushButton2_Click();
    }

    void textIsPureRed()
    {
        TestPlatform t;
        bool SnoozeActive = false;
        Form2 form(t.platform, SnoozeActive);
        form.Text1->setPlainText(QStringLiteral("MMMMMMMM WWWWWWWW"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.PushButton1->setFocus(); // no caret in the picture
        const QImage image = form.Text1->viewport()->grab().toImage();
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
        form.PushButton2_Click();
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
        bool SnoozeActive = false;
        Form2 form(t.platform, SnoozeActive); // an unreadable file must not stop the alert
        const Qt::CursorShape expected = hand ? Qt::BitmapCursor : Qt::ArrowCursor;
        QCOMPARE(form.PushButton1->cursor().shape(), expected);
        QCOMPARE(form.PushButton2->cursor().shape(), expected);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    Form2Buttons buttons;
    failures += QTest::qExec(&buttons, argc, argv);
    Form2Look look;
    failures += QTest::qExec(&look, argc, argv);
    Form2Closing closing; // last: see sessionEndClosesAndKeepsFlag
    failures += QTest::qExec(&closing, argc, argv);
    return failures;
}

#include "test_form2.moc"
