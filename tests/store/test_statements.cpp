/*
 * Pins the SQL text that Statements builds for the reminders table and checks that JetSql reads it
 * back. TestStatements compares the fixed, insert, update and delete statements character for
 * character. That covers the #...# date and time literals under several default locales, the
 * doubling of apostrophes in quoted text, the whole-number check on row keys and the weekday text.
 * TestJetSql checks literalToIso, which turns one literal into ISO text, and translate, which
 * rewrites every literal of a statement while leaving quoted, bracketed and double-quoted text
 * alone, along with the errors both raise. An empty error text from errorOf is read as success
 * throughout.
 */
#include "fakes/testmain.h"
#include "platform/apperror.h"
#include "store/jetsql.h"
#include "store/statements.h"

#include <QLocale>
#include <QtTest>

#include <cstdio>

// The statement texts, byte for byte, whatever the user's locale.
class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function. workedExample changes the default locale per row, and
    // without this reset a later test would build its literals under whatever locale the last row
    // left.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fixedStatements()
    {
        // The listing sorts by date first and time second, so reminders on one day come out in
        // time order.
        QCOMPARE(Statements::ListingQuery(), QStringLiteral("select * from tblReminders order by startdate,starttime"));
        // The sample row uses option 1 and the same date and time as the worked example below, in
        // the month-first #M/d/yyyy# and 12-hour #h:mm:ss AP# forms.
        QCOMPARE(Statements::SampleInsert(),
                 QStringLiteral("insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) "
                                "values (1,#10/23/2012#,#3:03:00 PM#,'Sample Reminder','')"));
        // The key text is appended as is, without quotes, which is why rowKeyMustBeWholeNumber
        // lets only digits through.
        QCOMPARE(Statements::Delete(QStringLiteral("7")), QStringLiteral("delete from tblReminders where id=7"));
    }

    void workedExample_data()
    {
        // Each row names a locale for QLocale's constructor; the expected statement is the same
        // for all of them.
        QTest::addColumn<QString>("locale");
        QTest::newRow("US English") << "en_US";
        QTest::newRow("C") << "C";
        // Day-first and non-Latin-digit locales must not change the literals.
        QTest::newRow("German") << "de_DE";
        QTest::newRow("British") << "en_GB";
        QTest::newRow("Arabic") << "ar_EG";
    }

    void workedExample()
    {
        QFETCH(QString, locale);
        // Only the default locale changes here; cleanup puts it back to C after each row.
        QLocale::setDefault(QLocale(locale));
        // Index 0 is Monday and index 2 Wednesday, so this array yields 'Mon, Wed'.
        const QString weekdays = Weekdays::Text({true, false, true, false, false, false, false});
        // Traced: option 3 is written bare, 2012-10-23 becomes #10/23/2012#, 15:03:00 becomes
        // #3:03:00 PM#, the apostrophe in Don't is doubled, and the weekday text is quoted like
        // the message.
        QCOMPARE(Statements::Insert(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Don't forget"), weekdays),
                 QStringLiteral("insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) "
                                "values (3,#10/23/2012#,#3:03:00 PM#,'Don''t forget','Mon, Wed')"));
        // Update writes the same values as column assignments and ends with the key, here 7.
        QCOMPARE(Statements::Update(3, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Don't forget"), weekdays,
                                    QStringLiteral("7")),
                 QStringLiteral("update tblReminders set [Option]=3,[StartDate]=#10/23/2012#,[StartTime]=#3:03:00 "
                                "PM#,[Reminder]='Don''t forget',[Weekdays]='Mon, Wed' where id=7"));
    }

    void literals_data()
    {
        // Edge cases of the literal forms: midnight is 12 AM and noon 12 PM, and 999 milliseconds
        // are cut off rather than rounded up to the next second. Month and day carry no leading
        // zero, while the year is padded to four digits, as in 3/4/0999.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::newRow("midnight") << QDate(2026, 1, 1) << QTime(0, 0, 0) << "1/1/2026" << "12:00:00 AM";
        QTest::newRow("noon") << QDate(2026, 12, 31) << QTime(12, 0, 0) << "12/31/2026" << "12:00:00 PM";
        QTest::newRow("last second") << QDate(2024, 2, 29) << QTime(23, 59, 59) << "2/29/2024" << "11:59:59 PM";
        QTest::newRow("milliseconds dropped") << QDate(2012, 10, 23) << QTime(9, 5, 7, 999) << "10/23/2012"
                                              << "9:05:07 AM";
        QTest::newRow("early year") << QDate(999, 3, 4) << QTime(1, 0) << "3/4/0999" << "1:00:00 AM";
    }

    // Each literal is what the dialect reads back as the same moment.
    void literals()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QCOMPARE(Statements::DateLiteral(date), dateText);
        QCOMPARE(Statements::TimeLiteral(time), timeText);
        // Round trip: a date literal reads back at midnight and a time literal on 1899-12-30, so
        // 2/29/2024 and 11:59:59 PM give 2024-02-29 00:00:00 and 1899-12-30 23:59:59.
        QCOMPARE(JetSql::literalToIso(dateText), date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        QCOMPARE(JetSql::literalToIso(timeText), QStringLiteral("1899-12-30 ") + time.toString(QStringLiteral("HH:mm:ss")));
    }

    void invalidValuesBuildNoStatement()
    {
        // A null QDate or QTime makes Insert and Update raise an error rather than return text, so
        // no statement with a broken literal is built.
        QVERIFY(!errorOf([] { Statements::Insert(1, QDate(), QTime(1, 0), "x", ""); }).isEmpty());
        QVERIFY(!errorOf([] { Statements::Insert(1, QDate(2020, 1, 1), QTime(), "x", ""); }).isEmpty());
        QVERIFY(!errorOf([] { Statements::Update(1, QDate(), QTime(1, 0), "x", "", "1"); }).isEmpty());
    }

    void rowKeyMustBeWholeNumber_data()
    {
        // Only plain ASCII digits within the signed 64-bit range pass: 9223372036854775807 is the
        // largest such value, and the twenty-digit key exceeds it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digits") << "7" << true;
        QTest::newRow("large") << "9223372036854775807" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank after") << "7 " << false;
        QTest::newRow("negative") << "-1" << false;
        // These rows matter because the key is pasted into the statement without quotes, so
        // anything but digits would change the statement itself.
        QTest::newRow("injection") << "1 or 1=1" << false;
        QTest::newRow("second statement") << "1; delete from tblReminders" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0663") << false;
        QTest::newRow("too large") << "99999999999999999999" << false;
    }

    void rowKeyMustBeWholeNumber()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        // Captured by reference so that the text built inside errorOf's lambda is still available
        // for the checks below.
        QString update, remove;
        const QString updateError = errorOf([&] {
            update = Statements::Update(1, QDate(2020, 1, 1), QTime(1, 0), "x", "", key);
        });
        const QString deleteError = errorOf([&] { remove = Statements::Delete(key); });
        // Update and Delete must agree on every key.
        QCOMPARE(updateError.isEmpty(), accepted);
        QCOMPARE(deleteError.isEmpty(), accepted);
        if (accepted) {
            QVERIFY(update.endsWith(QStringLiteral(" where id=") + key));
            QCOMPARE(remove, QStringLiteral("delete from tblReminders where id=") + key);
        } else {
            // Only Delete's error text is checked for the wording.
            QVERIFY2(deleteError.contains(QLatin1String("not a whole number")), qPrintable(deleteError));
        }
    }

    void messageAndWeekdaysQuoted()
    {
        // Every character here other than the apostrophe, including #, brackets, double quotes, %1
        // and control characters, must pass through unchanged. The final apostrophe doubles to ''
        // and is followed by the closing quote, giving three in a row.
        const QString message = QStringLiteral("O'Neil's #1/1/2012# [x] \"q\" %1\r\n\t'");
        const QString s = Statements::Insert(2, QDate(2020, 5, 6), QTime(7, 8, 9), message, QStringLiteral("a'b"));
        QVERIFY(s.endsWith(QStringLiteral(",'O''Neil''s #1/1/2012# [x] \"q\" %1\r\n\t''','a''b')")));
        // A null string still gives an empty quoted pair.
        QCOMPARE(Statements::Quoted(QString()), QStringLiteral("''"));
    }

    void weekdayText_data()
    {
        // Each listed number ticks one day, 0 for Monday through 6 for Sunday. The texts pin
        // Wednesday as ' Wed' with a leading blank and every other comma without one, as in 'Mon,
        // Wed,Fri'.
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << "";
        QTest::newRow("Wednesday alone") << QList<int>{2} << " Wed";
        QTest::newRow("Mon Wed Fri") << QList<int>{0, 2, 4} << "Mon, Wed,Fri";
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6} << "Mon,Tue, Wed,Thu,Fri,Sat,Sun";
        QTest::newRow("Sunday") << QList<int>{6} << "Sun";
    }

    void weekdayText()
    {
        QFETCH(QList<int>, days);
        QFETCH(QString, text);
        // Value-initialised, so every day not listed stays unticked.
        std::array<bool, 7> ticked{};
        for (int d : days)
            ticked[std::size_t(d)] = true;
        QCOMPARE(Weekdays::Text(ticked), text);
    }
};

// The date literal reader and the translation of whole statements.
class TestJetSql : public QObject
{
    Q_OBJECT

private slots:
    // Accepted forms are M/d/yyyy with or without leading zeros, 12-hour times with or without
    // seconds in either case, 24-hour times, a date followed by a time, and blanks around the
    // whole. A missing date becomes 1899-12-30, a missing time 00:00:00 and missing seconds 00.
    void readsLiterals_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("iso");
        QTest::newRow("date") << "10/23/2012" << "2012-10-23 00:00:00";
        QTest::newRow("leading zeros") << "01/02/2012" << "2012-01-02 00:00:00";
        QTest::newRow("leap day") << "2/29/2024" << "2024-02-29 00:00:00";
        QTest::newRow("12-hour with seconds") << "3:03:00 PM" << "1899-12-30 15:03:00";
        QTest::newRow("12-hour without seconds") << "3:03 PM" << "1899-12-30 15:03:00";
        QTest::newRow("lower case") << "11:59:59 pm" << "1899-12-30 23:59:59";
        // 12 AM is hour 0 and 12 PM is hour 12; these are the two cases where PM does not simply
        // add 12 hours.
        QTest::newRow("midnight") << "12:00:00 AM" << "1899-12-30 00:00:00";
        QTest::newRow("noon") << "12:00:00 PM" << "1899-12-30 12:00:00";
        QTest::newRow("24-hour") << "15:03:07" << "1899-12-30 15:03:07";
        QTest::newRow("24-hour short") << "0:05" << "1899-12-30 00:05:00";
        QTest::newRow("date and time") << "10/23/2012 3:03:00 PM" << "2012-10-23 15:03:00";
        QTest::newRow("date and 24-hour time") << "10/23/2012 23:00" << "2012-10-23 23:00:00";
        QTest::newRow("blanks around") << " 10/23/2012 " << "2012-10-23 00:00:00";
    }

    void readsLiterals()
    {
        QFETCH(QString, literal);
        QFETCH(QString, iso);
        QCOMPARE(JetSql::literalToIso(literal), iso);
    }

    void refusesLiterals_data()
    {
        // Refused: anything that is not month-first with a four-digit year, hours or minutes out
        // of range for the clock in use (13 PM, 0 AM, 25:00, :60), one-digit minutes, extra or
        // reordered parts, year zero and digits outside ASCII.
        QTest::addColumn<QString>("literal");
        QTest::newRow("day first") << "13/1/2012";
        QTest::newRow("no such day") << "2/30/2012";
        QTest::newRow("two-digit year") << "10/23/12";
        QTest::newRow("ISO") << "2012-10-23";
        QTest::newRow("dashes") << "10-23-2012";
        QTest::newRow("hour 25") << "25:00";
        QTest::newRow("13 PM") << "13:00 PM";
        QTest::newRow("0 AM") << "0:30 AM";
        QTest::newRow("one-digit minutes") << "3:3 PM";
        QTest::newRow("minute 60") << "3:60 PM";
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "today";
        QTest::newRow("trailing text") << "10/23/2012 3:03:00 PM x";
        QTest::newRow("time before date") << "3:03 PM 10/23/2012";
        QTest::newRow("year zero") << "1/1/0000";
        QTest::newRow("full-width digits") << QStringLiteral("\uFF11/1/2012");
    }

    void refusesLiterals()
    {
        QFETCH(QString, literal);
        const QString error = errorOf([&] { JetSql::literalToIso(literal); });
        // The message quotes the refused literal between its # signs, so it can be found in the
        // statement.
        QVERIFY2(error.contains(QStringLiteral("#") + literal + QStringLiteral("#")), qPrintable(error));
        // The whole statement is refused too.
        QVERIFY(!errorOf([&] { JetSql::translate(QStringLiteral("select #%1#").arg(literal)); }).isEmpty());
    }

    // Each #...# outside single quotes, brackets and double quotes becomes a single-quoted ISO
    // text; everything else is copied unchanged.
    void translates_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("worked example")
            << "insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) values "
               "(3,#10/23/2012#,#3:03:00 PM#,'Don''t forget','Mon, Wed')"
            << "insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) values "
               "(3,'2012-10-23 00:00:00','1899-12-30 15:03:00','Don''t forget','Mon, Wed')";
        QTest::newRow("no literals") << "select * from tblReminders order by startdate,starttime"
                                     << "select * from tblReminders order by startdate,starttime";
        QTest::newRow("hash in message") << "values ('#1/1/2012#','a#b','#')" << "values ('#1/1/2012#','a#b','#')";
        // A doubled apostrophe does not end the quoted text, so the # after it stays inside the
        // string and only the literal after the closing quote is rewritten.
        QTest::newRow("doubled apostrophe then literal") << "values ('it''s #',#1/2/2013#)"
                                                         << "values ('it''s #','2013-01-02 00:00:00')";
        QTest::newRow("hash in brackets") << "select [a#b] from t" << "select [a#b] from t";
        QTest::newRow("hash in double quotes") << "select \"#x\" from t" << "select \"#x\" from t";
        QTest::newRow("empty quotes") << "values ('',#1:00 AM#)" << "values ('','1899-12-30 01:00:00')";
    }

    void translates()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sqlite);
        QCOMPARE(JetSql::translate(statement), sqlite);
    }

    void refusesUnterminated_data()
    {
        // A quote that ends in a doubled apostrophe is still open, because the pair stands for one
        // apostrophe inside the text.
        QTest::addColumn<QString>("statement");
        QTest::newRow("quote") << "values ('abc)";
        QTest::newRow("quote ending in doubled") << "values ('abc'')";
        QTest::newRow("literal") << "values (#1/1/2012)";
        QTest::newRow("bracket") << "select [Option from t";
        QTest::newRow("double quote") << "select \"x from t";
    }

    void refusesUnterminated()
    {
        QFETCH(QString, statement);
        const QString error = errorOf([&] { JetSql::translate(statement); });
        QVERIFY2(error.contains(QLatin1String("without its closing")), qPrintable(error));
    }
};

int main(int argc, char *argv[])
{
    // Both classes run in one process under a QCoreApplication, handed to runTestClasses.
    return runTestClasses<QCoreApplication, TestStatements, TestJetSql>(argc, argv);
}

#include "test_statements.moc"
