#include "editor/form3.h"
#include "mainwindow/form1harness.h"
#include "platform/errorreport.h"
#include "schedule/alarmcycle.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

using Column = ReminderListModel::Column;

namespace {

Form3 &asEditor(QWidget &w)
{
    return *qobject_cast<Form3 *>(&w);
}

void select(Form1 &f, int row)
{
    f.ListView1->selectionModel()->setCurrentIndex(f.reminderList().index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

class TestReminderList : public QObject
{
    Q_OBJECT
private slots:
    void listShowsEveryColumn()
    {
        Harness h;
        h.addReminder(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("O'Neil's party"), QStringLiteral("Mon, Wed"));
        h.addReminder(2, QDate(2013, 1, 5), QTime(8, 0, 0), QStringLiteral("Pills"));
        h.addReminder(1, QDate(2011, 2, 1), QTime(9, 30, 15), QStringLiteral("Call #1 [urgent] \"now\""));
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (9,'2014-01-01 00:00:00','1899-12-30 07:00:00','Odd code','')"));
        Form1 &f = h.load();
        QCOMPARE(h.rows(), 4);
        // Listing order: by start date, then time.
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Call #1 [urgent] \"now\""));
        QCOMPARE(h.cell(0, Column::Option), QStringLiteral("Remind just this one time"));
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("9:30:15 AM"));
        QCOMPARE(h.cell(1, Column::Message), QStringLiteral("O'Neil's party"));
        QCOMPARE(h.cell(1, Column::Option), QStringLiteral("Remind weekly"));
        QCOMPARE(h.cell(1, Column::Date), QStringLiteral("10/23/2012"));
        QCOMPARE(h.cell(1, Column::Time), QStringLiteral("3:03:00 PM"));
        QCOMPARE(h.cell(1, Column::Weekdays), QStringLiteral("Mon, Wed"));
        QCOMPARE(h.cell(2, Column::Option), QStringLiteral("Remind every day"));
        QCOMPARE(h.cell(3, Column::Option), QString());
        QVERIFY(h.cell(3, Column::ReminderId).toLongLong() > 0);
        // A row is selected after every filling.
        QCOMPARE(f.ListView1->selectionModel()->selectedRows().value(0).row(), 0);
        QVERIFY(h.tp.messages.boxes.isEmpty());
    }

    void deleteAsksFirst()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("O'Neil's"));
        h.addReminder(1, QDate(2030, 1, 2), QTime(9, 0, 0), QStringLiteral("Keep me"));
        Form1 &f = h.load();
        h.tp.messages.answers = {MsgAnswer::No};
        f.PushButton2_Click();
        QCOMPARE(h.tp.messages.boxes.size(), 1);
        QCOMPARE(h.tp.messages.boxes[0].text, QStringLiteral("Are you sure you want to delete O'Neil's?"));
        QCOMPARE(h.tp.messages.boxes[0].title, QStringLiteral("Delete Selected Reminder"));
        QCOMPARE(h.tp.messages.boxes[0].style, 36);
        QCOMPARE(h.countInDatabase(), 2);
        QCOMPARE(h.rows(), 2);

        h.tp.messages.answers = {MsgAnswer::Yes};
        f.PushButton2_Click();
        QCOMPARE(h.countInDatabase(), 1);
        QCOMPARE(h.rows(), 1);
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Keep me"));
        // The next due reminder follows the change.
        QCOMPARE(f.alarmCycle().mNextReminder, QStringLiteral("Keep me"));
    }

    void aFailedDeleteIsReportedAndTheListStillRefills()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("Stays"));
        Form1 &f = h.load();
        RawDatabase other(h.tp.databasePath());
        other.exec(QStringLiteral("begin immediate"));
        f.PushButton2_Click();
        other.exec(QStringLiteral("rollback"));
        QCOMPARE(h.tp.messages.count(QStringLiteral("Application Error")), 1);
        const QString text = h.tp.messages.boxes.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("database is locked.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\r\nin Vantrel11/7/2013.Form1.PushButton2_Click at line 104\r\r")), qPrintable(text));
        QCOMPARE(h.rows(), 1);
        QCOMPARE(h.countInDatabase(), 1);
    }

    void emptyListOrNoSelectionDoesNothing()
    {
        Harness h;
        Form1 &f = h.load();
        int opened = 0;
        f.showModal = [&](QWidget &) { ++opened; };
        f.PushButton3_Click();
        f.PushButton2_Click();
        QCOMPARE(opened, 0);
        QVERIFY(h.tp.messages.boxes.isEmpty());

        f.PushButton6_Click();
        f.ListView1->selectionModel()->clearSelection();
        f.PushButton3_Click();
        f.PushButton2_Click();
        QCOMPARE(opened, 0);
        QVERIFY(h.tp.messages.boxes.isEmpty());
        QCOMPARE(h.countInDatabase(), 1);
    }

    void sampleTwiceGivesTwoRows()
    {
        Harness h;
        Form1 &f = h.load();
        // Due soon, but written behind the program's back: only a new selection would find it.
        h.addReminder(1, h.tp.clock.now().date().addDays(1), QTime(9, 0, 0), QStringLiteral("Behind its back"));
        f.PushButton6_Click();
        f.PushButton6_Click();
        for (int c = Column::Message; c < Column::ReminderId; ++c)
            QCOMPARE(h.cell(0, c), h.cell(1, c));
        QVERIFY(h.cell(0, Column::ReminderId) != h.cell(1, Column::ReminderId));
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Sample Reminder"));
        QCOMPARE(h.cell(0, Column::Date), QStringLiteral("10/23/2012"));
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("3:03:00 PM"));
        // Loading the sample lists again but does not look for the next reminder.
        QCOMPARE(h.rows(), 3);
        QVERIFY(!f.alarmCycle().mNextAlarm.isValid());
    }

    void selectionSurvivesRefill()
    {
        Harness h;
        for (int day = 1; day <= 3; ++day)
            h.addReminder(1, QDate(2030, 1, day), QTime(9, 0, 0), QStringLiteral("Day %1").arg(day));
        Form1 &f = h.load();
        select(f, 2);
        f.PushButton6_Click(); // the sample sorts first, pushing the selected row down
        QCOMPARE(h.cell(f.ListView1->selectionModel()->selectedRows().value(0).row(), Column::Message),
                 QStringLiteral("Day 3"));
        h.tp.messages.answers = {MsgAnswer::Yes};
        f.PushButton2_Click();
        QCOMPARE(f.ListView1->selectionModel()->selectedRows().value(0).row(), 0);
    }

    void editOpensTheRowAsStored()
    {
        Harness h;
        h.addReminder(3, QDate(2012, 10, 23), QTime(15, 3, 7), QStringLiteral("Don't forget"), QStringLiteral("Mon, Wed"));
        Form1 &f = h.load();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            Form3 &e = asEditor(w);
            seen = true;
            QCOMPARE(e.mRemID.value_or(-1), h.cell(0, Column::ReminderId).toLongLong());
            QCOMPARE(e.Text1->toPlainText(), QStringLiteral("Don't forget"));
            QCOMPARE(e.dtpDate->date(), QDate(2012, 10, 23));
            QCOMPARE(e.dtpTime->time(), QTime(15, 3, 7));
            QVERIFY(e.Option3->isChecked());
            for (int box = 0; box < 7; ++box) {
                QCOMPARE(e.Check1[box]->isChecked(), box == 0 || box == 2);
                QVERIFY(e.Check1[box]->isEnabled());
            }
            // Saving unchanged writes the same values back.
            QTest::mouseClick(e.PushButton1, Qt::LeftButton);
        };
        f.PushButton3_Click();
        QVERIFY(seen);
        QCOMPARE(h.countInDatabase(), 1);
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("3:03:07 PM"));
        QCOMPARE(h.cell(0, Column::Weekdays), QStringLiteral("Mon, Wed"));
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Don't forget"));
    }

    void editOfAnUnknownCodeKeepsTheFirstOption()
    {
        Harness h;
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (7,'2030-01-01 00:00:00','1899-12-30 07:00:00','Odd','Tue')"));
        Form1 &f = h.load();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            Form3 &e = asEditor(w);
            seen = true;
            QVERIFY(e.Option1->isChecked());
            QVERIFY(e.Check1[1]->isChecked());
            for (QCheckBox *box : e.Check1)
                QVERIFY(box->isEnabled());
        };
        f.PushButton3_Click();
        QVERIFY(seen);
    }

    // A start date another program wrote that cannot be read: the user is told where, and the
    // editor opens with its own date and the rest of the row.
    void editOfAnUnreadableDate()
    {
        Harness h;
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (2,'tomorrow','1899-12-30 07:00:00','Odd date','')"));
        Form1 &f = h.load();
        h.tp.messages.boxes.clear();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            Form3 &e = asEditor(w);
            seen = true;
            QCOMPARE(e.dtpDate->date(), h.tp.clock.now().date());
            QCOMPARE(e.dtpTime->time(), QTime(7, 0, 0));
            QCOMPARE(e.Text1->toPlainText(), QStringLiteral("Odd date"));
            QVERIFY(e.Option2->isChecked());
        };
        f.PushButton3_Click();
        QVERIFY(seen);
        // The time was read; the selection that follows passes the row over again.
        QCOMPARE(h.tp.messages.boxes.size(), 2);
        QCOMPARE(h.tp.messages.boxes[0].text,
                 ErrorReporting::text(QStringLiteral("Type mismatch: \"\" is not a date"),
                                      QStringLiteral("Form1.PushButton3_Click"), 104));
        QVERIFY(h.tp.messages.boxes[1].text.contains(QStringLiteral("Form1.GetLatestReminder at line 106")));
    }

    void editUnderADayFirstLocale()
    {
        Harness h;
        h.tp.dates = DateText(QLocale(QLocale::English, QLocale::UnitedKingdom));
        h.addReminder(1, QDate(2030, 3, 4), QTime(18, 45, 0), QStringLiteral("Fourth of March"));
        Form1 &f = h.load();
        QCOMPARE(h.cell(0, Column::Date), QStringLiteral("04/03/2030"));
        QDate opened;
        f.showModal = [&](QWidget &w) {
            opened = asEditor(w).dtpDate->date();
            QCOMPARE(asEditor(w).dtpTime->time(), QTime(18, 45, 0));
        };
        f.PushButton3_Click();
        QCOMPARE(opened, QDate(2030, 3, 4));
    }

    void addAfterEditInserts()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("First"));
        Form1 &f = h.load();
        f.showModal = [](QWidget &) {};
        f.PushButton3_Click();
        f.showModal = [](QWidget &w) {
            Form3 &e = asEditor(w);
            QVERIFY(!e.mRemID);
            QTest::keyClicks(e.Text1, QStringLiteral("Second"));
            QTest::mouseClick(e.PushButton1, Qt::LeftButton);
        };
        f.PushButton1_Click();
        QCOMPARE(h.countInDatabase(), 2);
        QCOMPARE(h.rows(), 2);
        QCOMPARE(h.tp.messages.count(QStringLiteral("Vantrel")), 1); // "Reminder saved."
    }

    void addedReminderIsCountedDownTo()
    {
        Harness h;
        Form1 &f = h.load();
        QVERIFY(!f.alarmCycle().mNextAlarm.isValid());
        f.showModal = [&](QWidget &w) {
            Form3 &e = asEditor(w);
            e.dtpDate->setDate(h.tp.clock.now().date());
            e.dtpTime->setTime(QTime(10, 30, 0));
            QTest::keyClicks(e.Text1, QStringLiteral("Stand-up"));
            QTest::mouseClick(e.PushButton1, Qt::LeftButton);
        };
        f.PushButton1_Click();
        QCOMPARE(f.alarmCycle().mNextReminder, QStringLiteral("Stand-up"));
        QCOMPARE(f.alarmCycle().mNextAlarm, QDateTime(h.tp.clock.now().date(), QTime(10, 30, 0)));
        // Closing the editor without saving still looks again, and changes nothing.
        f.showModal = [](QWidget &) {};
        f.PushButton1_Click();
        QCOMPARE(h.countInDatabase(), 1);
    }
};

QTEST_MAIN(TestReminderList)
#include "test_reminderlist.moc"
