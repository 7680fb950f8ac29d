// The reminder list keeps reminders and makes its texts when asked: they must be the texts the
// list would have made up front, for the values the database hands over, in any locale.

#include "fakes/rawdatabase.h"
#include "fakes/testmain.h"
#include "fakes/testplatform.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/reminderlistmodel.h"
#include "store/reminderstore.h"

#include <QTest>

using Column = ReminderListModel::Column;

namespace {

struct Listed
{
    Reminder reminder;
    QString option;
};

std::vector<Listed> samples()
{
    return {
        {{7, Repetition::Weekly, QDate(2012, 10, 23), QTime(15, 3, 7), QStringLiteral("O'Neil's party"),
          QStringLiteral("Mon, Wed")},
         QStringLiteral("Remind weekly")},
        {{70, Repetition::EveryDay, QDate(1999, 1, 2), QTime(0, 0, 0, 250), QStringLiteral("Two\r\nlines\nand\rmore"),
          QString()},
         QStringLiteral("Remind every day")},
        {{9223372036854775807LL, Repetition(9), QDate(), QTime(), QStringLiteral("No date, no time"),
          QStringLiteral("Sun")},
         QString()},
        {{-3, Repetition::Once, QDate(2012, 10, 23), QTime(23, 59, 59), QStringLiteral("Same day"), QString()},
         QStringLiteral("Remind just this one time")},
    };
}

std::vector<Reminder> sampleReminders()
{
    std::vector<Reminder> reminders;
    for (const Listed &l : samples())
        reminders.push_back(l.reminder);
    return reminders;
}

} // namespace

class TestReminderListModel : public QObject
{
    Q_OBJECT
private slots:
    void lazyTextsEqualTheEagerOnes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("C") << QLocale::c();
    }

    void lazyTextsEqualTheEagerOnes()
    {
        QFETCH(QLocale, locale);
        const DateText dates(locale);
        const std::vector<Listed> items = samples();
        ReminderListModel model;
        model.setReminders(sampleReminders(), dates);
        QCOMPARE(model.rowCount(), int(items.size()));
        QCOMPARE(model.columnCount(), int(ReminderListModel::ColumnCount));
        // Asked twice, in an order unlike the rows', so cached texts are checked too.
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = int(items.size()) - 1; r >= 0; --r) {
                const Reminder &i = items[std::size_t(r)].reminder;
                const ReminderListModel::Row expected = {i.message, items[std::size_t(r)].option,
                                                         dates.shortDate(i.date), dates.longTime(i.time), i.weekdays};
                QCOMPARE(model.row(r), expected);
                for (int c = 0; c < ReminderListModel::ColumnCount; ++c) {
                    const QModelIndex index = model.index(r, c);
                    QCOMPARE(model.text(r, c), expected[std::size_t(c)]);
                    QCOMPARE(model.data(index, Qt::EditRole).toString(), expected[std::size_t(c)]);
                    if (c != Column::Message)
                        QCOMPARE(model.data(index, Qt::DisplayRole).toString(), expected[std::size_t(c)]);
                }
            }
        }
        // Shown on one line; the whole message in the tip and to the commands.
        QCOMPARE(model.data(model.index(1, Column::Message), Qt::DisplayRole).toString(),
                 QStringLiteral("Two lines and more"));
        QCOMPARE(model.data(model.index(1, Column::Message), Qt::ToolTipRole).toString(), items[1].reminder.message);
        QVERIFY(!model.data(model.index(1, Column::Date), Qt::ToolTipRole).isValid());
        QCOMPARE(model.text(2, Column::Date), QString());
        QCOMPARE(model.text(2, Column::Time), QString());
    }

    // The texts are those of the conversions the rows were listed with.
    void textsFollowTheFilling()
    {
        DateText dates(QLocale(QLocale::English, QLocale::UnitedStates));
        ReminderListModel model;
        model.setReminders(sampleReminders(), dates);
        QCOMPARE(model.text(0, Column::Date), QStringLiteral("10/23/2012"));
        dates = DateText(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(model.text(0, Column::Time), QStringLiteral("3:03:07 PM"));
        model.setReminders(sampleReminders(), dates);
        QCOMPARE(model.text(0, Column::Date), QStringLiteral("23.10.2012"));
        QCOMPARE(model.text(0, Column::Time), QStringLiteral("15:03:07"));
        QCOMPARE(model.findId(9223372036854775807LL), 2);
        QCOMPARE(model.findId(8), -1);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

// The list filled from a real table whose values are not all of the kinds the program writes:
// each shows as the list has always shown it, in listing order.
class TestListingValues : public QObject
{
    Q_OBJECT
private slots:
    void listShowsWhatTheValuesGive_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    }

    void listShowsWhatTheValuesGive()
    {
        QFETCH(QLocale, locale);
        TestPlatform tp(true, locale);
        {
            ReminderStore store;
            store.open(tp.databasePath());
            store.add(Reminder{0,
                               Repetition::Weekly,
                               QDate(2012, 10, 23),
                               QTime(15, 3, 0),
                               QStringLiteral("Plain"),
                               QStringLiteral("Mon, Wed"),
                               {}});
        }
        RawDatabase(tp.databasePath())
            .exec(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,Weekdays) values "
                                 "('2',  '2030-01-02 00:00:00', '1899-12-30 07:00:00', 'Code as text', 'Tue'),"
                                 "(2.5,  '2030-01-03',          '1899-12-30T07:05:01.250', 42, 7),"
                                 "(NULL, NULL,                  NULL,                  NULL, NULL),"
                                 "('x',  'tomorrow',            12,                    X'4869', ''),"
                                 "(4294967297, '2023-02-29 00:00:00', '2023-02-28 24:00:00', 'Not a day', 'Sun'),"
                                 "(1,    2.5,                   '1899-12-30 25:00:00', 'Odd hour', 'Mon')"));

        MainWindow form(tp.platform);
        form.endProgram = [] {};
        QVERIFY(form.load());
        for (const auto &box : tp.messages.boxes)
            QVERIFY2(!box.text.contains(QLatin1String("reloadReminders")), qPrintable(box.text));

        const auto date = [&](int y, int m, int d) { return tp.dates.shortDate(QDate(y, m, d)); };
        const auto time = [&](int h, int m, int s) { return tp.dates.longTime(QTime(h, m, s)); };
        const QList<ReminderListModel::Row> expected = {
            {QString(), QString(), QString(), QString(), QString()},
            {QStringLiteral("Odd hour"), QStringLiteral("Remind just this one time"), QString(), QString(),
             QStringLiteral("Mon")},
            {QStringLiteral("Plain"), QStringLiteral("Remind weekly"), date(2012, 10, 23), time(15, 3, 0),
             QStringLiteral("Mon, Wed")},
            // No 29 February in 2023; 24:00 is the next day's midnight.
            {QStringLiteral("Not a day"), QString(), QString(), time(0, 0, 0), QStringLiteral("Sun")},
            {QStringLiteral("Code as text"), QStringLiteral("Remind every day"), date(2030, 1, 2), time(7, 0, 0),
             QStringLiteral("Tue")},
            {QStringLiteral("42"), QStringLiteral("Remind weekly"), date(2030, 1, 3), time(7, 5, 1),
             QStringLiteral("7")},
            {QStringLiteral("Hi"), QString(), QString(), QString(), QString()},
        };
        const QList<qint64> ids = {4, 7, 1, 6, 2, 3, 5};
        const ReminderListModel &list = form.reminderList();
        QCOMPARE(list.rowCount(), int(expected.size()));
        for (int r = 0; r < list.rowCount(); ++r) {
            QCOMPARE(list.row(r), expected[r]);
            QCOMPARE(list.reminder(r).id, ids[r]);
        }
    }
};

int main(int argc, char *argv[])
{
    return runTestClasses<QApplication, TestReminderListModel, TestListingValues>(argc, argv);
}

#include "test_reminderlistmodel.moc"
