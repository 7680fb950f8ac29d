// A rule's RRULE text and back: the program's own texts read back as the same rule, the forms
// other programs write for the same thing are read as it, and what the program cannot hold is
// refused with why in the user's words.

#include "recurrence/recurrence.h"

#include <QtTest>

using Recurrence::Rule;
using F = Rule::Frequency;

// Registers Rule as a metatype, which QTest::addColumn and QFETCH need to carry a Rule through the
// data table.
Q_DECLARE_METATYPE(Rule)

class TestRuleText : public QObject
{
    Q_OBJECT

private slots:
    void ownTextsReadBack_data()
    {
        // Each row holds a rule, the start date it is written against, and the exact text expected
        // in both directions.
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("text");
        const QDate jan31(2027, 1, 31), leap(2028, 2, 29);
        QTest::newRow("every 3 days, 10 times")
            << Rule{F::Daily, 3, 0, 0, 0, {}, 10} << jan31 << "FREQ=DAILY;INTERVAL=3;COUNT=10";
        // Weekday bits count from Monday at bit 0, as 0b1001 paired with BYDAY=MO,TH shows: bit 0
        // is Monday and bit 3 is Thursday.
        QTest::newRow("every 2 weeks on Mon, Thu, until")
            << Rule{F::Weekly, 2, 0b1001, 0, 0, QDate(2027, 3, 1)} << jan31
            << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270301";
        // Started on 31 January, the default monthly rule is written as the last of days 28 to 31
        // in each month, so February rings on its last day instead of being skipped.
        QTest::newRow("monthly on the 31st")
            << Rule{F::Monthly} << jan31 << "FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1";
        // The fourth and fifth fields pair with BYDAY=-1FR here and 2TU below: ordinal -1 or 2,
        // and weekday 5 for Friday or 2 for Tuesday.
        QTest::newRow("monthly on the last Fri") << Rule{F::Monthly, 1, 0, -1, 5} << jan31 << "FREQ=MONTHLY;BYDAY=-1FR";
        // The yearly day comes from the start: 29 February 2028 becomes BYMONTH=2 with the last of
        // days 28 and 29.
        QTest::newRow("yearly on 29 February")
            << Rule{F::Yearly, 4} << leap << "FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1";
        QTest::newRow("yearly on the 2nd Tue")
            << Rule{F::Yearly, 1, 0, 2, 2} << leap << "FREQ=YEARLY;BYMONTH=2;BYDAY=2TU";
    }
    void ownTextsReadBack()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, start);
        QFETCH(QString, text);
        QCOMPARE(rule.text(start), text);
        // Reading the text back with the same start must give a rule equal to the one that wrote
        // it, so text() and fromText() agree both ways.
        QCOMPARE(Rule::fromText(text, start), std::optional<Rule>(rule));
    }

    void otherProgramsForms()
    {
        const QDate jan31(2027, 1, 31);
        // BYDAY=FR with BYSETPOS=-1 picks the last Friday of each month, the same rule as -1FR.
        QCOMPARE(Rule::fromText(QStringLiteral("FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1"), jan31),
                 std::optional<Rule>(Rule{F::Monthly, 1, 0, -1, 5}));
        // BYMONTHDAY=-1 is the month's last day, which is what the default monthly rule gives from
        // 31 January; WKST changes nothing here.
        QCOMPARE(Rule::fromText(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1;WKST=SU"), jan31),
                 std::optional<Rule>(Rule{F::Monthly}));
        // A daily rule limited to Monday through Friday is read as weekly, with bits 0 to 4 set.
        QCOMPARE(Rule::fromText(QStringLiteral("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"), jan31),
                 std::optional<Rule>(Rule{F::Weekly, 1, 0b11111}));
        // The end of the last day in UTC is already the next day on the Berlin clock the test runs on.
        QCOMPARE(Rule::fromText(QStringLiteral("FREQ=WEEKLY;UNTIL=20270301T235959Z"), jan31)->until, QDate(2027, 3, 2));
    }

    void refusedInUsersWords_data()
    {
        // Each refused text is paired with the exact phrase fromText() writes as its reason; an
        // unknown X- part makes the whole rule unreadable.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("hourly") << "FREQ=HOURLY"
                                << "every hour";
        QTest::newRow("31st, skipping") << "FREQ=MONTHLY;BYMONTHDAY=31"
                                        << "on the 31st, skipping shorter months";
        QTest::newRow("several days") << "FREQ=MONTHLY;BYMONTHDAY=1,15"
                                      << "on other or several days of the month";
        QTest::newRow("last workday") << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"
                                      << "on one day picked from several, such as the last workday";
        QTest::newRow("second to last") << "FREQ=MONTHLY;BYDAY=-2FR"
                                        << "on a weekday counted back from the month's end";
        QTest::newRow("weeks from Sunday") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU"
                                           << "every 2 weeks, with weeks starting on Sun";
        QTest::newRow("other month") << "FREQ=YEARLY;BYMONTH=3"
                                     << "on several or other days of the year";
        QTest::newRow("unreadable") << "FREQ=DAILY;X-FOO=1"
                                    << "by a rule that cannot be read";
    }
    void refusedInUsersWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QString whyNot;
        // A refusal returns an empty optional and fills the string passed by pointer.
        QVERIFY(!Rule::fromText(text, QDate(2027, 1, 31), &whyNot));
        QCOMPARE(whyNot, why);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestRuleText)
#include "test_ruletext.moc"
