// Starting at login from the main window: a failure shows the warning that says what is left
// as it was, and is never taken for success.
#include "mainwindow/startatlogin.h"
#include "fakes/fakeautostart.h"
#include "fakes/fakemessageboxes.h"

#include <QTest>

Q_DECLARE_METATYPE(AutostartResult)

class TestStartAtLogin : public QObject
{
    Q_OBJECT
private slots:
    void failureShowsItsWarning_data()
    {
        const QString entry = QStringLiteral("/home/u/.config/autostart/vantrel.desktop");
        const AutostartResult denied = AutostartResult::failed(entry, QStringLiteral("Permission denied"));
        QTest::addColumn<bool>("enable");
        QTest::addColumn<AutostartResult>("answer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not written") << true << denied
                                     << QStringLiteral("Vantrel cannot start at login: %1 could not be written.\n\n"
                                                       "Permission denied")
                                            .arg(entry);
        QTest::newRow("not removed") << false << denied
                                     << QStringLiteral("Vantrel still starts at login: %1 could not be removed.\n\n"
                                                       "Permission denied")
                                            .arg(entry);
        QTest::newRow("enable, program unknown")
            << true << AutostartResult::programUnknown()
            << QStringLiteral("Vantrel cannot start at login: the program's own file is not known.");
        QTest::newRow("disable, program unknown")
            << false << AutostartResult::programUnknown()
            << QStringLiteral("Vantrel may still start at login: the program's own file is not known.");
    }
    void failureShowsItsWarning()
    {
        QFETCH(bool, enable);
        QFETCH(AutostartResult, answer);
        QFETCH(QString, warning);
        FakeAutostart autostart;
        autostart.answer = answer;
        FakeMessageBoxes boxes;
        StartAtLogin login(autostart, boxes);
        QVERIFY(!(enable ? login.enable() : login.disable()));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, warning);
        QCOMPARE(boxes.boxes[0].icon, MessageIcon::Warning);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Vantrel"));
    }

    void successIsQuiet()
    {
        FakeAutostart autostart;
        FakeMessageBoxes boxes;
        StartAtLogin login(autostart, boxes);
        QVERIFY(login.enable());
        QVERIFY(autostart.enabled);
        QVERIFY(login.disable());
        QVERIFY(!autostart.enabled);
        QVERIFY(boxes.boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartAtLogin)

#include "test_startatlogin.moc"
