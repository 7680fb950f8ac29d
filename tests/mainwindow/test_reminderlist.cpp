/*
 * Tests the main window's reminder list, end to end: filling it from the database, asking before a
 * delete, reporting a failed delete, and opening the editor for an edit or an add. Each test puts
 * rows in the harness database, loads a MainWindow, drives it, and then checks the list cells, the
 * database count and the message boxes the test platform recorded. In place of a modal loop,
 * showModal is set to a lambda that inspects the ReminderEditor and clicks in it while it is open.
 * Answers to a question box are set in h.tp.messages.answers before the call that asks, because
 * the box is raised inside that call.
 */
#include "editor/remindereditor.h"
#include "mainwindow/mainwindowharness.h"
#include "platform/errorlocations.h"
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

// The widget passed in must be a ReminderEditor; any other widget makes the cast null, and that
// null is then dereferenced.
ReminderEditor &asEditor(QWidget &w)
{
    return *qobject_cast<ReminderEditor *>(&w);
}

// ClearAndSelect with Rows replaces whatever was selected, so selectedRows() afterwards holds only
// this row, as after a click by the user.
void select(MainWindow &f, int row)
{
    f.reminderView->selectionModel()->setCurrentIndex(f.reminderList().index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

class TestReminderList : public QObject
{
    Q_OBJECT
private slots:
    // Rows are added out of date order, so the expected order is 2011, 2012, 2013, then 2014.
    // Option codes 1, 2 and 3 read as once, every day and weekly.
    void listShowsEveryColumn()
    {
        Harness h;
        h.addReminder(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("O'Neil's party"),
                      QStringLiteral("Mon, Wed"));
        h.addReminder(2, QDate(2013, 1, 5), QTime(8, 0, 0), QStringLiteral("Pills"));
        h.addReminder(1, QDate(2011, 2, 1), QTime(9, 30, 15), QStringLiteral("Call #1 [urgent] \"now\""));
        // The raw insert bypasses addReminder so that option code 9, which no option text matches,
        // can be stored. Its time is kept on a fixed base day, as the other rows' times are.
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (9,'2014-01-01 00:00:00','1899-12-30 07:00:00','Odd code','')"));
        MainWindow &f = h.load();
        QCOMPARE(h.rows(), 4);
        // Listing order: by start date, then time.
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Call #1 [urgent] \"now\""));
        QCOMPARE(h.cell(0, Column::Option), QStringLiteral("Remind just this one time"));
        // Times use a 12-hour clock with seconds: 09:30:15 shows as "9:30:15 AM" and 15:03 as
        // "3:03:00 PM".
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("9:30:15 AM"));
        QCOMPARE(h.cell(1, Column::Message), QStringLiteral("O'Neil's party"));
        QCOMPARE(h.cell(1, Column::Option), QStringLiteral("Remind weekly"));
        QCOMPARE(h.cell(1, Column::Date), QStringLiteral("10/23/2012"));
        QCOMPARE(h.cell(1, Column::Time), QStringLiteral("3:03:00 PM"));
        QCOMPARE(h.cell(1, Column::Weekdays), QStringLiteral("Mon, Wed"));
        QCOMPARE(h.cell(2, Column::Option), QStringLiteral("Remind every day"));
        // The unknown code 9 gives an empty Option cell, not an error box.
        QCOMPARE(h.cell(3, Column::Option), QString());
        // The raw row still got its own database id.
        QVERIFY(h.id(3) > 0);
        // A row is selected after every filling.
        QCOMPARE(f.reminderView->selectionModel()->selectedRows().value(0).row(), 0);
        // Neither loading nor the odd code raised any message box.
        QVERIFY(h.tp.messages.boxes.isEmpty());
    }

    void deleteAsksFirst()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("O'Neil's"));
        h.addReminder(1, QDate(2030, 1, 2), QTime(9, 0, 0), QStringLiteral("Keep me"));
        MainWindow &f = h.load();
        // The first row, which has the earlier date, is selected after loading, so "O'Neil's" is
        // the one offered for deletion.
        h.tp.messages.answers = {MessageAnswer::No};
        f.deleteReminder();
        QCOMPARE(h.tp.messages.boxes.size(), 1);
        // The apostrophe appears as typed in the question, and the later delete of this row
        // succeeds with it.
        QCOMPARE(h.tp.messages.boxes[0].text, QStringLiteral("Are you sure you want to delete O'Neil's?"));
        QCOMPARE(h.tp.messages.boxes[0].title, QStringLiteral("Delete Selected Reminder"));
        QCOMPARE(h.tp.messages.boxes[0].icon, MessageIcon::Question);
        QCOMPARE(h.tp.messages.boxes[0].buttons, MessageButtons::YesNo);
        QCOMPARE(h.countInDatabase(), 2);
        QCOMPARE(h.rows(), 2);

        // After No, the selection is still on row 0, so Yes removes "O'Neil's" and leaves "Keep
        // me".
        h.tp.messages.answers = {MessageAnswer::Yes};
        f.deleteReminder();
        QCOMPARE(h.countInDatabase(), 1);
        QCOMPARE(h.rows(), 1);
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Keep me"));
        // The next due reminder follows the change.
        QCOMPARE(f.alarmCycle().nextMessage(), QStringLiteral("Keep me"));
    }

    void aFailedDeleteIsReportedAndTheListStillRefills()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("Stays"));
        MainWindow &f = h.load();
        // A second connection to the same file holds the write lock from "begin immediate". The
        // delete inside deleteReminder then fails with the driver's "database is locked". The
        // rollback after the call releases the lock, so the counts below can be read.
        RawDatabase other(h.tp.databasePath());
        other.exec(QStringLiteral("begin immediate"));
        f.deleteReminder();
        other.exec(QStringLiteral("rollback"));
        QCOMPARE(h.tp.messages.count(QStringLiteral("Application Error")), 1);
        const QString text = h.tp.messages.boxes.last().text;
        // The report starts with the driver's text and then names where the failure happened.
        QVERIFY2(text.startsWith(QStringLiteral("database is locked.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\r\nin Vantrel11/7/2013.Form1.PushButton2_Click at line 104\r\r")),
                 qPrintable(text));
        // Even after the failure the list is filled again, and it still shows the row.
        QCOMPARE(h.rows(), 1);
        QCOMPARE(h.countInDatabase(), 1);
    }

    void emptyListOrNoSelectionDoesNothing()
    {
        Harness h;
        MainWindow &f = h.load();
        int opened = 0;
        // The counter stands in for the modal editor, so an editor that was opened would show here
        // without a loop.
        f.showModal = [&](QWidget &) { ++opened; };
        f.editReminder();
        f.deleteReminder();
        QCOMPARE(opened, 0);
        QVERIFY(h.tp.messages.boxes.isEmpty());

        // The sample gives a row, but clearing the selection leaves nothing to edit or delete. The
        // count stays at 1.
        f.loadSample();
        f.reminderView->selectionModel()->clearSelection();
        f.editReminder();
        f.deleteReminder();
        QCOMPARE(opened, 0);
        QVERIFY(h.tp.messages.boxes.isEmpty());
        QCOMPARE(h.countInDatabase(), 1);
    }

    void sampleTwiceGivesTwoRows()
    {
        Harness h;
        MainWindow &f = h.load();
        // Due soon, but written behind the program's back: only a new selection would find it.
        h.addReminder(1, h.tp.clock.now().date().addDays(1), QTime(9, 0, 0), QStringLiteral("Behind its back"));
        f.loadSample();
        f.loadSample();
        // Every column from Message up to ColumnCount must match between the two sample rows; only
        // the ids differ.
        for (int c = Column::Message; c < Column::ColumnCount; ++c)
            QCOMPARE(h.cell(0, c), h.cell(1, c));
        QVERIFY(h.id(0) != h.id(1));
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Sample Reminder"));
        QCOMPARE(h.cell(0, Column::Date), QStringLiteral("10/23/2012"));
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("3:03:00 PM"));
        // Loading the sample lists again but does not look for the next reminder.
        QCOMPARE(h.rows(), 3);
        // The row added behind the program's back is due but not found, because loadSample lists
        // again without choosing the next reminder.
        QVERIFY(!f.alarmCycle().nextAlarm().isValid());
    }

    void selectionSurvivesRefill()
    {
        Harness h;
        for (int day = 1; day <= 3; ++day)
            h.addReminder(1, QDate(2030, 1, day), QTime(9, 0, 0), QStringLiteral("Day %1").arg(day));
        MainWindow &f = h.load();
        // Rows 0 to 2 are Day 1 to Day 3, so row 2 is Day 3.
        select(f, 2);
        f.loadSample(); // the sample sorts first, pushing the selected row down
        // After the refill Day 3 sits at row 3, and the selection followed it rather than staying
        // on row 2.
        QCOMPARE(h.cell(f.reminderView->selectionModel()->selectedRows().value(0).row(), Column::Message),
                 QStringLiteral("Day 3"));
        h.tp.messages.answers = {MessageAnswer::Yes};
        f.deleteReminder();
        // With the selected row deleted, the selection falls back to row 0.
        QCOMPARE(f.reminderView->selectionModel()->selectedRows().value(0).row(), 0);
    }

    void editOpensTheRowAsStored()
    {
        Harness h;
        h.addReminder(3, QDate(2012, 10, 23), QTime(15, 3, 7), QStringLiteral("Don't forget"),
                      QStringLiteral("Mon, Wed"));
        MainWindow &f = h.load();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            ReminderEditor &e = asEditor(w);
            seen = true;
            // value_or(-1) makes an editor that has no id fail the comparison.
            QCOMPARE(e.mReminderId.value_or(-1), h.id(0));
            QCOMPARE(e.messageEdit->toPlainText(), QStringLiteral("Don't forget"));
            QCOMPARE(e.dateEdit->date(), QDate(2012, 10, 23));
            QCOMPARE(e.timeEdit->time(), QTime(15, 3, 7));
            QVERIFY(e.weeklyOption->isChecked());
            for (int box = 0; box < 7; ++box) {
                // "Mon, Wed" checks boxes 0 and 2, so the boxes count from Monday. The weekly
                // option enables all seven.
                QCOMPARE(e.weekdayBoxes[box]->isChecked(), box == 0 || box == 2);
                QVERIFY(e.weekdayBoxes[box]->isEnabled());
            }
            // Saving unchanged writes the same values back.
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
        };
        f.editReminder();
        QVERIFY(seen);
        QCOMPARE(h.countInDatabase(), 1);
        // The seconds (7) survive the round trip through the editor and the save.
        QCOMPARE(h.cell(0, Column::Time), QStringLiteral("3:03:07 PM"));
        QCOMPARE(h.cell(0, Column::Weekdays), QStringLiteral("Mon, Wed"));
        QCOMPARE(h.cell(0, Column::Message), QStringLiteral("Don't forget"));
    }

    void editOfAnUnknownCodeKeepsTheFirstOption()
    {
        Harness h;
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (7,'2030-01-01 00:00:00','1899-12-30 07:00:00','Odd','Tue')"));
        MainWindow &f = h.load();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            ReminderEditor &e = asEditor(w);
            seen = true;
            // Code 7 matches no option, so the editor checks the first one; the stored "Tue" still
            // checks box 1.
            QVERIFY(e.onceOption->isChecked());
            QVERIFY(e.weekdayBoxes[1]->isChecked());
            for (QCheckBox *box : e.weekdayBoxes)
                QVERIFY(!box->isEnabled()); // they apply to the weekly option only
        };
        f.editReminder();
        QVERIFY(seen);
    }

    // A start date another program wrote that cannot be read: the user is told where, and the
    // editor opens with its own date and the rest of the row.
    void editOfAnUnreadableDate()
    {
        Harness h;
        h.execRaw(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) "
                                 "values (2,'tomorrow','1899-12-30 07:00:00','Odd date','')"));
        MainWindow &f = h.load();
        // Boxes raised while loading are dropped, so the count covers only editReminder and what
        // follows it.
        h.tp.messages.boxes.clear();
        bool seen = false;
        f.showModal = [&](QWidget &w) {
            ReminderEditor &e = asEditor(w);
            seen = true;
            // The unreadable date falls back to the clock's date, while the time, the message and
            // option 2 (every day) are still read.
            QCOMPARE(e.dateEdit->date(), h.tp.clock.now().date());
            QCOMPARE(e.timeEdit->time(), QTime(7, 0, 0));
            QCOMPARE(e.messageEdit->toPlainText(), QStringLiteral("Odd date"));
            QVERIFY(e.everyDayOption->isChecked());
        };
        f.editReminder();
        QVERIFY(seen);
        // The time was read; the selection that follows passes the row over again.
        QCOMPARE(h.tp.messages.boxes.size(), 2);
        // The first box is the one ErrorReporting::text builds for the edit location; the second
        // comes from the selection that follows the edit.
        QCOMPARE(h.tp.messages.boxes[0].text, ErrorReporting::text(QStringLiteral("Type mismatch: \"\" is not a date"),
                                                                   ErrorLocation::EditReminder, 104));
        QVERIFY(h.tp.messages.boxes[1].text.contains(QStringLiteral("Form1.GetLatestReminder at line 106")));
    }

    void editUnderADayFirstLocale()
    {
        Harness h;
        // Under a day-first locale the list shows 4 March 2030 as "04/03/2030". A month-first
        // reading of that text would give 3 April, so the opened date proves the editor gets the
        // stored date.
        h.tp.dates = DateText(QLocale(QLocale::English, QLocale::UnitedKingdom));
        h.addReminder(1, QDate(2030, 3, 4), QTime(18, 45, 0), QStringLiteral("Fourth of March"));
        MainWindow &f = h.load();
        QCOMPARE(h.cell(0, Column::Date), QStringLiteral("04/03/2030"));
        QDate opened;
        f.showModal = [&](QWidget &w) {
            opened = asEditor(w).dateEdit->date();
            QCOMPARE(asEditor(w).timeEdit->time(), QTime(18, 45, 0));
        };
        f.editReminder();
        QCOMPARE(opened, QDate(2030, 3, 4));
    }

    void addAfterEditInserts()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("First"));
        MainWindow &f = h.load();
        // The first editor closes without saving, leaving the editor having been used for an edit.
        f.showModal = [](QWidget &) {};
        f.editReminder();
        f.showModal = [](QWidget &w) {
            ReminderEditor &e = asEditor(w);
            // The add must not carry over the id from the earlier edit; with no id, saving inserts
            // a second row instead of updating the first.
            QVERIFY(!e.mReminderId);
            QTest::keyClicks(e.messageEdit, QStringLiteral("Second"));
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
        };
        f.addReminder();
        QCOMPARE(h.countInDatabase(), 2);
        QCOMPARE(h.rows(), 2);
        // Exactly one box carries the program's title, the saved notice.
        QCOMPARE(h.tp.messages.count(QStringLiteral("Vantrel")), 1); // "Reminder saved."
    }

    void addedReminderIsCountedDownTo()
    {
        Harness h;
        MainWindow &f = h.load();
        // An empty list has no next alarm.
        QVERIFY(!f.alarmCycle().nextAlarm().isValid());
        f.showModal = [&](QWidget &w) {
            ReminderEditor &e = asEditor(w);
            e.dateEdit->setDate(h.tp.clock.now().date());
            e.timeEdit->setTime(QTime(10, 30, 0));
            QTest::keyClicks(e.messageEdit, QStringLiteral("Stand-up"));
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
        };
        f.addReminder();
        QCOMPARE(f.alarmCycle().nextMessage(), QStringLiteral("Stand-up"));
        // The alarm cycle now counts down to the saved reminder, today at the time entered.
        QCOMPARE(f.alarmCycle().nextAlarm(), QDateTime(h.tp.clock.now().date(), QTime(10, 30, 0)));
        // Closing the editor without saving still looks again, and changes nothing.
        f.showModal = [](QWidget &) {};
        // An add closed without saving leaves the database at one row.
        f.addReminder();
        QCOMPARE(h.countInDatabase(), 1);
    }
};

QTEST_MAIN(TestReminderList)
#include "test_reminderlist.moc"
