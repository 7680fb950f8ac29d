#include "cli/commandrunner.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestCommandRunner : public QObject
{
    Q_OBJECT

private slots:
    // The running copy answers an import handed over by the command line a slice at a time: the
    // event loop (and any alarm due meanwhile) runs before the answer comes.
    void aHandedOverImportLetsTheEventLoopGoOn()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(file));
        ReminderStore store;
        store.open(file);
        CommandRequest request;
        request.action = CommandRequest::Action::Import;
        request.source = QStringLiteral("many.ics");
        request.calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
        for (int i = 0; i < 50; ++i)
            request.calendar += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i)
                                + "\r\nDTSTART:20270105T090000\r\nSUMMARY:Item\r\nEND:VEVENT\r\n";
        request.calendar += "END:VCALENDAR\r\n";

        QObject context;
        std::optional<QByteArray> answered;
        bool changed = false;
        CommandRunner::answerLater(
            store, request.toJson(), QDateTime(QDate(2027, 1, 1), QTime(8, 0)), {}, nullptr, &context,
            [&](const QByteArray &answer, bool c) {
                answered = answer;
                changed = c;
            },
            0);
        QVERIFY(!answered);
        QTRY_VERIFY(answered.has_value());
        CommandAnswer answer;
        QVERIFY(CommandAnswer::fromJson(*answered, answer));
        QCOMPARE(answer.exit, ExitCode::Ok);
        QCOMPARE(answer.out, QByteArray("50 reminders imported\n"));
        QVERIFY(changed);
        QCOMPARE(int(store.all().size()), 50);
    }
};

QTEST_MAIN(TestCommandRunner)
#include "test_commandrunner.moc"
