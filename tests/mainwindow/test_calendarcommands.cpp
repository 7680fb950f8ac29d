// "Import…" and "Export…" on the main window: the file comes from the file dialog, the outcome
// is one box, the list follows, and a failure changes nothing.
#include "fakes/testmain.h"
#include "mainwindow/mainwindowharness.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using Column = ReminderListModel::Column;

namespace {
const QString Data = QStringLiteral(VANTREL_CALENDAR_DATA);
}

class TestCalendarCommands : public QObject
{
    Q_OBJECT
private slots:
    void importListsWhatMapsAndSaysWhatNot()
    {
        ZoneGuard zone("Europe/Berlin");
        Harness h;
        MainWindow &f = h.load();
        h.tp.fileDialog.answer = Data + QStringLiteral("/rules-elsewhere.ics");
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(h.tp.fileDialog.shownFilter, QStringLiteral("iCalendar (*.ics)"));
        // Read a slice at a time: on a busy machine it may take more than the first.
        QTRY_COMPARE(h.tp.messages.boxes.size(), 1);
        // A line for each reason in the box; every item in its details.
        QCOMPARE(h.tp.messages.boxes[0].text,
                 QStringLiteral("3 reminders imported, 2 skipped.\n"
                                "1 event has moved or cancelled single occurrences: \u201cDinner\u201d\n"
                                "1 event repeats in a way no reminder can: \u201cRent\u201d (on the 31st, skipping "
                                "shorter months)"));
        QCOMPARE(h.tp.messages.boxes[0].details,
                 QStringLiteral("\u201cDinner\u201d: has moved or cancelled single occurrences\n"
                                "\u201cRent\u201d: repeats in a way no reminder can (on the 31st, skipping shorter "
                                "months)"));
        QCOMPARE(h.tp.messages.boxes[0].icon, MessageIcon::None);
        QCOMPARE(h.rows(), 3);
        QCOMPARE(h.cell(0, Column::Option), QStringLiteral("Weekly on Mon, until 29 Jun 2026"));

        h.tp.fileDialog.answer = Data + QStringLiteral("/birthday.ics");
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(h.rows(), 4);
        QCOMPARE(h.cell(0, Column::Option), QStringLiteral("Remind every year"));
    }

    void failuresChangeNothing()
    {
        Harness h;
        MainWindow &f = h.load();
        f.loadSample();
        h.tp.fileDialog.answer = Data + QStringLiteral("/not-a-calendar.csv");
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(h.tp.messages.boxes.last().icon, MessageIcon::Warning);
        QVERIFY(h.tp.messages.boxes.last().text.endsWith(
            QStringLiteral("not-a-calendar.csv is not an iCalendar file; nothing was imported.")));

        // The store refuses the second row: the first is not kept either.
        h.execRaw(
            QStringLiteral("create trigger full before insert on tblReminders "
                           "when (select count(*) from tblReminders) >= 1 begin select raise(abort, 'full'); end"));
        h.tp.fileDialog.answer = Data + QStringLiteral("/birthday.ics");
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QVERIFY(h.tp.messages.boxes.last().text.startsWith(
            QStringLiteral("The reminders could not be imported; nothing was changed.")));
        QCOMPARE(h.countInDatabase(), 1);
        QCOMPARE(h.rows(), 1);
    }

    // A long import goes on a slice at a time: the window answers meanwhile, a second import
    // cannot start, and the outcome comes in the same box afterwards.
    void aLongImportLetsTheWindowGoOn()
    {
        Harness h;
        MainWindow &f = h.load();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("many.ics")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n");
        for (int i = 0; i < 200; ++i)
            file.write("BEGIN:VEVENT\r\nUID:" + QByteArray::number(i)
                       + "\r\nDTSTART:20260105T090000\r\nSUMMARY:Item\r\n"
                         "END:VEVENT\r\n");
        file.write("END:VCALENDAR\r\n");
        file.close();
        f.importSliceMs = 0;
        h.tp.fileDialog.answer = file.fileName();
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QVERIFY(h.tp.messages.boxes.isEmpty());
        QVERIFY(!f.importButton->isEnabled());
        f.importCalendar();
        QCOMPARE(h.tp.fileDialog.opened, 1);
        QTRY_COMPARE(h.tp.messages.boxes.size(), 1);
        QCOMPARE(h.tp.messages.boxes[0].text, QStringLiteral("200 reminders imported."));
        QCOMPARE(h.rows(), 200);
        QVERIFY(f.importButton->isEnabled());
    }

    void exportWritesTheChosenFile()
    {
        Harness h;
        MainWindow &f = h.load();
        f.loadSample();
        QTemporaryDir dir;
        h.tp.fileDialog.answer = dir.filePath(QStringLiteral("mine"));
        QTest::mouseClick(f.exportButton, Qt::LeftButton);
        QCOMPARE(h.tp.fileDialog.saved, 1);
        QFile written(dir.filePath(QStringLiteral("mine.ics")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("SUMMARY:Sample Reminder"));
        QCOMPARE(h.tp.messages.boxes.last().text,
                 QStringLiteral("1 reminder exported to %1.").arg(dir.filePath(QStringLiteral("mine.ics"))));

        // A cancel writes nothing and says nothing; a folder that cannot be written says so.
        const int boxes = int(h.tp.messages.boxes.size());
        h.tp.fileDialog.cancel = true;
        QTest::mouseClick(f.exportButton, Qt::LeftButton);
        QCOMPARE(int(h.tp.messages.boxes.size()), boxes);
        h.tp.fileDialog.cancel = false;
        h.tp.fileDialog.answer = dir.filePath(QStringLiteral("missing/folder/x.ics"));
        QTest::mouseClick(f.exportButton, Qt::LeftButton);
        QCOMPARE(h.tp.messages.boxes.last().icon, MessageIcon::Warning);
        QVERIFY(h.tp.messages.boxes.last().text.startsWith(QStringLiteral("The reminders could not be exported.")));
    }
};

QTEST_MAIN(TestCalendarCommands)
#include "test_calendarcommands.moc"
