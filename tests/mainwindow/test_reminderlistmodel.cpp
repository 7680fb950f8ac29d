// The reminder list keeps values and makes its texts when asked: they must be the texts the list
// would have made up front, for the values the database hands over, in any locale.

#include "fakes/testmain.h"
#include "fakes/testplatform.h"
#include "mainwindow/form1.h"
#include "mainwindow/reminderlistmodel.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/statements.h"

#include <QTest>

using Column = ReminderListModel::Column;
using Item = ReminderListModel::Item;

namespace {

Item item(const QString &message, const QString &option, QDate date, QTime time, const QString &weekdays, qint64 id)
{
    Item i;
    i.message = message;
    i.option = option;
    i.date = date;
    i.time = time;
    i.weekdays = weekdays;
    i.id = id;
    return i;
}

Item textKeyed(const QString &key)
{
    Item i = item(QStringLiteral("text key"), QString(), QDate(2030, 1, 1), QTime(9, 0), QString(), 0);
    i.textKey = true;
    i.keyText = key;
    return i;
}

std::vector<Item> sampleItems()
{
    return {
        item(QStringLiteral("O'Neil's party"), QStringLiteral("Remind weekly"), QDate(2012, 10, 23), QTime(15, 3, 7),
             QStringLiteral("Mon, Wed"), 7),
        item(QStringLiteral("Two\r\nlines\nand\rmore"), QStringLiteral("Remind every day"), QDate(1999, 1, 2),
             QTime(0, 0, 0, 250), QString(), 70),
        item(QStringLiteral("No date, no time"), QString(), QDate(), QTime(), QStringLiteral("Sun"), 9223372036854775807LL),
        item(QStringLiteral("Same day"), QStringLiteral("Remind just this one time"), QDate(2012, 10, 23),
             QTime(23, 59, 59), QString(), -3),
        textKeyed(QStringLiteral("A7")),
        textKeyed(QString()),
    };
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
        const std::vector<Item> items = sampleItems();
        ReminderListModel model;
        model.setItems(items, dates);
        QCOMPARE(model.rowCount(), int(items.size()));
        QCOMPARE(model.columnCount(), int(ReminderListModel::ColumnCount));
        // Asked twice, in an order unlike the rows', so cached texts are checked too.
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = int(items.size()) - 1; r >= 0; --r) {
                const Item &i = items[std::size_t(r)];
                const ReminderListModel::Row expected = {
                    i.message, i.option, dates.shortDate(i.date), dates.longTime(i.time), i.weekdays,
                    i.textKey ? i.keyText : QString::number(i.id)};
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
        QCOMPARE(model.data(model.index(1, Column::Message), Qt::ToolTipRole).toString(), items[1].message);
        QVERIFY(!model.data(model.index(1, Column::Date), Qt::ToolTipRole).isValid());
        QCOMPARE(model.text(2, Column::Date), QString());
        QCOMPARE(model.text(2, Column::Time), QString());
    }

    // The texts are those of the conversions the rows were listed with.
    void textsFollowTheFilling()
    {
        DateText dates(QLocale(QLocale::English, QLocale::UnitedStates));
        ReminderListModel model;
        model.setItems(sampleItems(), dates);
        QCOMPARE(model.text(0, Column::Date), QStringLiteral("10/23/2012"));
        dates = DateText(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(model.text(0, Column::Time), QStringLiteral("3:03:07 PM"));
        model.setItems(sampleItems(), dates);
        QCOMPARE(model.text(0, Column::Date), QStringLiteral("23.10.2012"));
        QCOMPARE(model.text(0, Column::Time), QStringLiteral("15:03:07"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void findKeyMatchesTheKeyText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("number") << "70" << 1;
        QTest::newRow("largest number") << "9223372036854775807" << 2;
        QTest::newRow("negative") << "-3" << 3;
        QTest::newRow("leading zero") << "070" << -1;
        QTest::newRow("plus sign") << "+7" << -1;
        QTest::newRow("blank") << " 7" << -1;
        QTest::newRow("too large") << "9223372036854775808" << -1;
        QTest::newRow("text key") << "A7" << 4;
        QTest::newRow("text key of another case") << "a7" << -1;
        QTest::newRow("empty text key") << "" << 5;
    }

    void findKeyMatchesTheKeyText()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        ReminderListModel model;
        model.setItems(sampleItems(), DateText(QLocale::c()));
        QCOMPARE(model.findKey(key), row);
        if (row >= 0)
            QCOMPARE(model.text(row, Column::ReminderId), key);
    }
};

// The list filled from a real table whose values are not all of the kinds the program writes:
// every text must be what the recordset's values give, converted as the list always did.
class TestListingValues : public QObject
{
    Q_OBJECT
private slots:
    void listShowsWhatTheValuesGive_data()
    {
        QTest::addColumn<bool>("fakeEngine");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("SQLite, US English") << false << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("SQLite, German") << false << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("whole results, US English") << true << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("whole results, German") << true << QLocale(QLocale::German, QLocale::Germany);
    }

    void listShowsWhatTheValuesGive()
    {
        QFETCH(bool, fakeEngine);
        QFETCH(QLocale, locale);
        TestPlatform tp(true, locale);
        {
            SqliteEngine engine;
            Connection conn(engine);
            conn.Open(ConnectionText(tp.databasePath()));
            conn.Execute(Statements::Insert(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Plain"),
                                            QStringLiteral("Mon, Wed")));
            auto session = engine.open(tp.databasePath());
            const char *rows[] = {
                "('2',  '2030-01-02 00:00:00', '1899-12-30 07:00:00', 'Code as text', 'Tue')",
                "(2.5,  '2030-01-03',          '1899-12-30T07:05:01.250', 42, 7)",
                "(NULL, NULL,                  NULL,                  NULL, NULL)",
                "('x',  'tomorrow',            12,                    X'4869', '')",
                "(4294967297, '2023-02-29 00:00:00', '2023-02-28 24:00:00', 'Not a day', 'Sun')",
                "(1,    2.5,                   '1899-12-30 25:00:00', 'Odd hour', 'Mon')",
            };
            for (const char *values : rows)
                session->execute(QStringLiteral("insert into tblReminders ([Option],StartDate,StartTime,Reminder,"
                                                "Weekdays) values %1").arg(QLatin1String(values)));
        }

        SqliteEngine sqlite;
        DatabaseEngine &engine = fakeEngine ? static_cast<DatabaseEngine &>(tp.database) : sqlite;
        Platform platform{tp.clock, tp.dates, engine, tp.settings, tp.messages, tp.shell, tp.placement, tp.skin,
                          tp.files, tp.random, tp.player, tp.fileDialog, tp.tray, tp.runKey};
        Form1 form(platform);
        form.endProgram = [] {};
        QVERIFY(form.Form_Load());
        for (const auto &box : tp.messages.boxes)
            QVERIFY2(!box.text.contains(QLatin1String("listReminders")), qPrintable(box.text));

        // The texts as the list made them from each value before it kept values instead.
        QList<ReminderListModel::Row> expected;
        RecordSet rs;
        rs.Open(Statements::ListingQuery(), form.connection(), 3, 1);
        while (!rs.Eof()) {
            ReminderListModel::Row row;
            row[Column::Message] = rs.Value(QStringLiteral("Reminder")).toString();
            bool ok = false;
            const qlonglong code = rs.Value(QStringLiteral("Option")).toLongLong(&ok);
            const QString options[] = {QStringLiteral("Remind just this one time"),
                                       QStringLiteral("Remind every day"), QStringLiteral("Remind weekly")};
            if (ok && code >= 1 && code <= 3)
                row[Column::Option] = options[code - 1];
            row[Column::Date] = tp.dates.shortDate(rs.Value(QStringLiteral("StartDate")).toDateTime().date());
            row[Column::Time] = tp.dates.longTime(rs.Value(QStringLiteral("StartTime")).toDateTime().time());
            row[Column::Weekdays] = rs.Value(QStringLiteral("Weekdays")).toString();
            row[Column::ReminderId] = rs.Value(QStringLiteral("ID")).toString();
            expected << row;
            rs.MoveNext();
        }
        rs.Close();

        const ReminderListModel &list = form.reminderList();
        QCOMPARE(list.rowCount(), 7);
        for (int r = 0; r < list.rowCount(); ++r)
            QCOMPARE(list.row(r), expected[r]);
        // A few of them spelled out, so the oracle above cannot drift unseen.
        const int plain = list.findKey(QStringLiteral("1"));
        QCOMPARE(list.text(plain, Column::Option), QStringLiteral("Remind weekly"));
        QCOMPARE(list.text(plain, Column::Weekdays), QStringLiteral("Mon, Wed"));
        const int real = list.findKey(QStringLiteral("3"));
        QCOMPARE(list.text(real, Column::Date), tp.dates.shortDate(QDate(2030, 1, 3)));
        QCOMPARE(list.text(real, Column::Time), tp.dates.longTime(QTime(7, 5, 1)));
        QCOMPARE(list.text(real, Column::Message), QStringLiteral("42"));
        QCOMPARE(list.text(real, Column::Weekdays), QStringLiteral("7"));
        QCOMPARE(list.text(list.findKey(QStringLiteral("2")), Column::Option), QStringLiteral("Remind every day"));
        const int empty = list.findKey(QStringLiteral("4"));
        QCOMPARE(list.row(empty), (ReminderListModel::Row{QString(), QString(), QString(), QString(), QString(),
                                                          QStringLiteral("4")}));
        QCOMPARE(list.text(list.findKey(QStringLiteral("5")), Column::Message), QStringLiteral("Hi"));
        QCOMPARE(list.text(list.findKey(QStringLiteral("6")), Column::Option), QString());
    }
};

int main(int argc, char *argv[])
{
    return runTestClasses<QApplication, TestReminderListModel, TestListingValues>(argc, argv);
}

#include "test_reminderlistmodel.moc"
