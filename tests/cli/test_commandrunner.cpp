/*
 * Checks the command line from argument parsing through to the running copy. Each parsing row is
 * turned into an add with a message and a time and parsed against a fixed "now". The result is
 * either sent through its JSON form and compared as a one-line summary, or searched for a piece of
 * a single-line error. Other tests give CommandRunner::run and CommandRunner::answerLater a fresh
 * reminder database in a temporary folder, then read back the date a rule starts on and what an
 * import answered later has stored.
 */
#include "cli/commandline.h"
#include "cli/commandrunner.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Flattens a request into one comparable line: the repetition, the rule's fields when it has one,
// the swell when it is not zero, then the skipped dates and warning seconds in the order the
// request holds them.
QString summary(const CommandRequest &r)
{
    QStringList skipped;
    for (const QDate &date : r.skipped)
        skipped << date.toString(Qt::ISODate);
    QStringList warnings;
    for (const int seconds : r.warnings)
        warnings << QString::number(seconds);
    QString text = QStringLiteral("rep %1").arg(r.repetition);
    // The frequency's value indexes "DWMY", so 0 prints D and 1 prints W. Weekdays print as their
    // bit value, so Mon and Thu give 1 + 8 = 9, and an invalid until date prints as nothing, which
    // leaves two spaces.
    if (r.rule)
        text += QStringLiteral(" rule %1*%2 days %3 on %4/%5 until %6 count %7")
                    .arg(QLatin1Char("DWMY"[int(r.rule->frequency)]))
                    .arg(r.rule->interval)
                    .arg(r.rule->weekdays)
                    .arg(r.rule->ordinal)
                    .arg(r.rule->weekday)
                    .arg(r.rule->until.toString(Qt::ISODate))
                    .arg(r.rule->count);
    if (r.swellSeconds)
        text += QStringLiteral(" swell %1").arg(r.swellSeconds);
    return text
           + QStringLiteral(" skip %1 warn %2").arg(skipped.join(QLatin1Char(',')), warnings.join(QLatin1Char(',')));
}

} // namespace

class TestCommandRunner : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the arguments after the program's name, then either what the request holds, as
    // summary() writes it after a trip through the running copy's JSON, or a piece of the one
    // error line that names the bad part. "Now" is Wednesday 6 January 2027, 08:00.
    void parsesTheOptions_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // Row names are the argument strings themselves, so a failing row names its own input;
        // good rows expect no error, and bad rows expect no summary.
        const auto good = [](const char *arguments, const char *expected) {
            QTest::newRow(arguments) << QString::fromUtf8(arguments) << QString::fromUtf8(expected) << QString();
        };
        const auto bad = [](const char *arguments, const char *error) {
            QTest::newRow(arguments) << QString::fromUtf8(arguments) << QString() << QString::fromUtf8(error);
        };
        // Skipped dates come back sorted, with the repeat of 2027-01-07 dropped, and warnings come
        // back sorted in seconds: 15m is 900 and 1d is 86400.
        good("--every 2w --on Mon,Thu --until 2027-01-31 --skip 2027-01-11,2027-01-07 --skip 2027-01-07 --warn 1d,15m",
             "rep 1 rule W*2 days 9 on 0/0 until 2027-01-31 count 0 skip 2027-01-07,2027-01-11 warn 900,86400");
        // An n-th weekday fills ordinal and weekday: -1Fri gives -1/5, and 2tue below gives 2/2,
        // read regardless of case.
        good("--monthly --on -1Fri --count 10", "rep 1 rule M*1 days 0 on -1/5 until  count 10 skip  warn ");
        good("--yearly --on 2tue", "rep 1 rule Y*1 days 0 on 2/2 until  count 0 skip  warn ");
        // A weekday name given to --until counts from the fixed Wednesday 6 January, so fri is
        // 2027-01-08.
        good("--every 3d --until fri", "rep 1 rule D*3 days 0 on 0/0 until 2027-01-08 count 0 skip  warn ");
        // --on with weekday names alone makes a weekly rule for every week, and full names such as
        // thursday are taken as well.
        good("--on mon,thursday", "rep 1 rule W*1 days 9 on 0/0 until  count 0 skip  warn ");
        good("--weekly Mon --until tomorrow", "rep 1 rule W*1 days 1 on 0/0 until 2027-01-07 count 0 skip  warn ");
        // --daily gives repetition 2 with no rule, and --skip today is the fixed date 2027-01-06.
        good("--daily --skip today --warn 5m --swell 30", "rep 2 swell 30 skip 2027-01-06 warn 300");
        good("--daily", "rep 2 skip  warn ");
        // Each error names the bad part in the user's terms: either the value quoted with the
        // option it came in, or the option it has to go with.
        bad("--every 2x", "\"2x\" in --every");
        bad("--every 0w", "\"0w\" in --every");
        bad("--every 2w --on 2Tue", "--on 2Tue goes with --monthly");
        bad("--monthly --on Mon", "--on with days of the week goes with --every Nw");
        bad("--on Mon,Funday", "\"Funday\" is not a day");
        bad("--weekly Mon --on Tue", "--on goes without --weekly");
        bad("--daily --every 2d", "give one of --daily");
        bad("--daily --until 2027-02-30", "--until takes a date");
        bad("--daily --count 0", "--count takes a number");
        bad("--daily --until 2027-02-01 --count 3", "give one of --until and --count");
        bad("--until 2027-02-01", "--until and --count go with a repeating");
        bad("--skip 2027-01-07", "--skip goes with a repeating");
        bad("--daily --warn 15m,2x", "\"2x\" in --warn");
        bad("--swell 20", "--swell takes 10, 30 or 60");
        bad("--sound /nonexistent/bell.wav", "/nonexistent/bell.wav cannot be read");
    }
    void parsesTheOptions()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        // Every row becomes an add of message x at 09:00; the rest is split on single spaces, so
        // no argument within a row may hold a space.
        const QStringList args = QStringList{QStringLiteral("vantrel"), QStringLiteral("--add"), QStringLiteral("x"),
                                             QStringLiteral("--at"), QStringLiteral("09:00")}
                                 + arguments.split(QLatin1Char(' '));
        const CommandLine::Parsed parsed = CommandLine::parse(args, QDateTime(QDate(2027, 1, 6), QTime(8, 0)));
        if (!error.isEmpty()) {
            QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
            // The error has to stay on one line.
            QVERIFY(!parsed.error.contains(QLatin1Char('\n')));
            return;
        }
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        CommandRequest r;
        // The request is read back from the JSON the running copy would receive, so any field lost
        // on that trip fails the row.
        QVERIFY(CommandRequest::fromJson(parsed.request.toJson(), r));
        QCOMPARE(summary(r), expected);
    }

    // The count after --next, and the options that go elsewhere.
    void parsesNextAndMisplacedOptions()
    {
        const QDateTime now(QDate(2027, 1, 6), QTime(8, 0));
        const auto parse = [&](const QString &line) {
            return CommandLine::parse((QStringLiteral("vantrel ") + line).split(QLatin1Char(' ')), now);
        };
        QCOMPARE(parse(QStringLiteral("--next 5 --json")).request.count, 5);
        // --next without a count leaves the count at 0, and a word in its place is refused.
        QCOMPARE(parse(QStringLiteral("--next")).request.count, 0);
        QVERIFY(parse(QStringLiteral("--next five")).error.contains(QLatin1String("--next takes a count")));
        QVERIFY(parse(QStringLiteral("--list 5")).error.contains(QLatin1String("unexpected argument \"5\"")));
        // Rule options given with --list are refused as belonging with --add.
        QVERIFY(parse(QStringLiteral("--list --every 2w")).error.contains(QLatin1String("--every goes with --add")));
    }

    // A rule on days of the week or a month's n-th weekday starts on the first day it picks, and
    // its end is not before that day.
    void aRuleStartsOnTheFirstDayItPicks()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
        QVERIFY(CreateReminderDatabase(file));
        ReminderStore store;
        store.open(file);
        const QDateTime now(QDate(2027, 1, 20), QTime(8, 0)); // a Wednesday
        // Adds one reminder with the given options, finds it by the id run() printed, and returns
        // its stored date, or the error text when run() did not exit with Ok.
        const auto added = [&](const QString &options) {
            const CommandLine::Parsed parsed = CommandLine::parse(
                QStringLiteral("vantrel --add x --at 09:00 ").append(options).split(QLatin1Char(' ')), now);
            const CommandAnswer answer = CommandRunner::run(store, parsed.request, now);
            if (answer.exit != ExitCode::Ok)
                return answer.error;
            const qint64 id = answer.out.trimmed().toLongLong();
            for (const Reminder &r : store.all())
                if (r.id == id)
                    return r.date.toString(Qt::ISODate);
            return QString();
        };
        // The last Friday of January 2027 is the 29th, which is after the 20th, so the reminder
        // stays in January.
        QCOMPARE(added(QStringLiteral("--monthly --on -1Fri")), QStringLiteral("2027-01-29"));
        // Monday 25 January is the first of the picked days after Wednesday 20 January.
        QCOMPARE(added(QStringLiteral("--every 2w --on Mon,Tue")), QStringLiteral("2027-01-25"));
        // The second Tuesday of January 2027 was the 12th and has already passed, so the first
        // date is the second Tuesday of January 2028, the 11th.
        QCOMPARE(added(QStringLiteral("--yearly --on 2Tue")), QStringLiteral("2028-01-11"));
        // An explicit --date is kept as the start when the rule has no days to pick.
        QCOMPARE(added(QStringLiteral("--every 3d --date 2027-01-22")), QStringLiteral("2027-01-22"));
        // The first Monday after 20 January is 1 February, which falls after the until date of 31
        // January, so the add is refused with an error that says so.
        QVERIFY(added(QStringLiteral("--monthly --on 1Mon --until 2027-01-31")).contains(QLatin1String("before")));
    }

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
        // Fifty events with UIDs 0 to 49, each a single VEVENT with a start time and a summary.
        request.calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
        for (int i = 0; i < 50; ++i)
            request.calendar += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i)
                                + "\r\nDTSTART:20270105T090000\r\nSUMMARY:Item\r\nEND:VEVENT\r\n";
        request.calendar += "END:VCALENDAR\r\n";

        QObject context;
        std::optional<QByteArray> answered;
        bool changed = false;
        // The callback stores the JSON answer and the changed flag it receives.
        CommandRunner::answerLater(
            store, request.toJson(), QDateTime(QDate(2027, 1, 1), QTime(8, 0)), {}, nullptr, &context,
            [&](const QByteArray &answer, bool c) {
                answered = answer;
                changed = c;
            },
            0);
        // There is no answer right after the call, because the import has only been started.
        QVERIFY(!answered);
        // QTRY_VERIFY spins the event loop until the answer arrives or the wait times out.
        QTRY_VERIFY(answered.has_value());
        CommandAnswer answer;
        QVERIFY(CommandAnswer::fromJson(*answered, answer));
        QCOMPARE(answer.exit, ExitCode::Ok);
        // All fifty events become reminders, and the callback reports that the store changed.
        QCOMPARE(answer.out, QByteArray("50 reminders imported\n"));
        QVERIFY(changed);
        QCOMPARE(int(store.all().size()), 50);
    }
};

QTEST_MAIN(TestCommandRunner)
#include "test_commandrunner.moc"
