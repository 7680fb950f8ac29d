// iCalendar export and import through real database files: a mixed set survives the round trip
// exactly, files shaped as other programs write them import what maps exactly and name the rest,
// and nothing is imported twice or half.

#include "calendar/calendartransfer.h"
#include "calendar/icalendar.h"
#include "fakes/rawdatabase.h"
#include "fakes/testmain.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

#include <libical/ical.h>

namespace {

// Folder of the sample calendars and other files that the tests read by name; it is set at build
// time through a macro.
const QString Data = QStringLiteral(VANTREL_CALENDAR_DATA);
// A fixed UTC instant handed to every export, so that two exports of the same store can be
// compared byte for byte.
const QDateTime Stamp(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
// The same wall-clock time without a zone, so it is read as local time. It is the "today" the
// imports are judged against; with TZ set to Europe/Berlin it is 12:00 summer time on 1 May 2026.
const QDateTime Now(QDate(2026, 5, 1), QTime(12, 0));

// A fresh, empty reminder database in a folder of its own for each test. The folder is declared
// before the store, so it is made first and removed only after the store is destroyed.
struct Database
{
    QTemporaryDir dir;
    ReminderStore store;
    // The default name matters to importIsOneTransaction, which opens "db.mdb" in the same folder
    // a second time through RawDatabase.
    explicit Database(const QString &name = QStringLiteral("db.mdb"))
    {
        const QString file = dir.filePath(name);
        // The database file has to exist before the store opens it.
        CreateReminderDatabase(file);
        store.open(file);
    }
};

// The row, then what the details say beyond it: "rule|skipped dates|moved from>to|warnings".
QString describe(const Reminder &r)
{
    // The first arg fills %1 with the repetition code. The four-string arg then fills %2 to %5 in
    // order. For example: "3|2026-01-05|09:20:00|Mon, Wed,Fri|Team stand-up, room 4".
    QString row =
        QStringLiteral("%1|%2|%3|%4|%5")
            .arg(int(r.repetition))
            .arg(r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm:ss")), r.weekdays, r.message);
    const ReminderDetails &d = r.details;
    // With no details the row stops at the message. That is why plain expected rows carry no
    // trailing bars.
    if (d.isEmpty())
        return row;
    QStringList skipped, moved, warnings;
    for (const QDate &date : d.skipped)
        skipped << date.toString(Qt::ISODate);
    // Each moved occurrence reads "from>to HH:mm", for example "2026-07-14>2026-07-16 18:45".
    for (const ReminderDetails::Moved &m : d.moved)
        moved << m.from.toString(Qt::ISODate) + QLatin1Char('>') + m.date.toString(Qt::ISODate) + QLatin1Char(' ')
                     + m.time.toString(QStringLiteral("HH:mm"));
    // Warnings are seconds before the time, so an hour ahead shows as 3600.
    for (const int w : d.warnings)
        warnings << QString::number(w);
    // All four detail fields are written even when empty. So a row with only a skipped date ends
    // "|Retrospective||2026-01-22||": empty rule, the date, no moves, no warnings.
    row += QLatin1Char('|')
           + QStringList{d.rule, skipped.join(QLatin1Char(',')), moved.join(QLatin1Char(',')),
                         warnings.join(QLatin1Char(','))}
                 .join(QLatin1Char('|'));
    // Sound and swell are added only when one is set, so rows without them keep exactly four
    // detail fields.
    if (!d.sound.isEmpty() || d.swellSeconds)
        row += QStringLiteral("|%1 %2").arg(d.sound).arg(d.swellSeconds);
    return row;
}

QStringList describeAll(ReminderStore &store)
{
    QStringList rows;
    for (const Reminder &r : store.all())
        rows << describe(r);
    // Sorting makes the comparison independent of the order in which the store returns reminders.
    rows.sort();
    return rows;
}

} // namespace

// Registers Reminder with Qt's meta-type system so it can be a column in richKindsRoundTrip_data.
Q_DECLARE_METATYPE(Reminder)

class TestICalendar : public QObject
{
    Q_OBJECT

private slots:
    void roundTripIsExact()
    {
        Database from;
        // The set gathers edge cases. It has a time with seconds on the spring-forward day,
        // separator and escape characters, line breaks and tabs, and weekday text with stray
        // letters. It also has month days 31, 30, 29 and 3, a leap-day yearly date, long non-Latin
        // text, an unnamed repetition code (7), and empty and blank messages.
        const std::vector<Reminder> set = {
            {0, Repetition::Once, QDate(2026, 3, 29), QTime(2, 30, 15), QStringLiteral("In the spring gap"), {}},
            {0, Repetition::EveryDay, QDate(2026, 1, 1), QTime(7, 0), QStringLiteral("Pills; water, \\ food"),
             QStringLiteral("Mon")},
            {0, Repetition::Weekly, QDate(2026, 1, 5), QTime(9, 30), QStringLiteral("Line one\nline two\r\n\ttab"),
             QStringLiteral("Mon, Wed,Fri")},
            {0, Repetition::Weekly, QDate(2026, 1, 6), QTime(9, 30), QStringLiteral("Odd day text"),
             QStringLiteral("xSatx,sun")},
            {0, Repetition::Weekly, QDate(2026, 1, 7), QTime(9, 30), QStringLiteral(" Weekly, no day\t"), {}},
            {0, Repetition::EveryMonth, QDate(2026, 1, 31), QTime(8, 0), QStringLiteral("Rent"), {}},
            {0, Repetition::EveryMonth, QDate(2026, 1, 30), QTime(8, 0), QStringLiteral("Thirtieth"), {}},
            {0, Repetition::EveryMonth, QDate(2026, 1, 29), QTime(8, 0), QStringLiteral("Twenty-ninth"), {}},
            {0, Repetition::EveryMonth, QDate(2026, 1, 3), QTime(8, 0), QStringLiteral("Third"), {}},
            {0, Repetition::EveryYear, QDate(2024, 2, 29), QTime(0, 0), QStringLiteral("Leap-day birthday 🎂"), {}},
            {0,
             Repetition::EveryYear,
             QDate(1990, 12, 10),
             QTime(23, 59, 59),
             QStringLiteral("Ünïcödé — ") + QString(80, QChar(0x65e5)),
             {}},
            {0, Repetition(7), QDate(2026, 2, 2), QTime(10, 0), QStringLiteral("A code from elsewhere"), {}},
            {0, Repetition::Once, QDate(2026, 4, 1), QTime(8, 0), QString(), {}},
            {0, Repetition::Once, QDate(2026, 4, 2), QTime(8, 0), QStringLiteral(" \t "), {}},
        };
        from.store.addAll(set);

        const auto exported = CalendarTransfer::exportText(from.store, Stamp);
        QCOMPARE(exported.exported, int(set.size()));
        // One VEVENT per exported reminder: the count reported and the count in the text must
        // agree.
        QCOMPARE(exported.exported, int(exported.text.count("BEGIN:VEVENT")));
        // A monthly reminder on the 31st is written as "last day of the month"; one such line is
        // enough for the check.
        QVERIFY(exported.text.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"));
        QVERIFY(exported.text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR"));
        QVERIFY(exported.text.contains("ACTION:AUDIO"));
        // The spring-gap time is written as a floating local time, seconds and all, not moved to a
        // valid hour.
        QVERIFY(exported.text.contains("DTSTART:20260329T023015\r\n"));
        // libical's own validator finds nothing to flag.
        icalcomponent *parsed = icalparser_parse_string(exported.text.constData());
        // icalrestriction_check adds X-LIC-ERROR properties to components that break the
        // standard's rules. Serialising and searching for that name is how any such flags are
        // found.
        icalrestriction_check(parsed);
        // The _r variant returns a buffer the caller owns, so it is released with
        // icalmemory_free_buffer before the component itself.
        char *checked = icalcomponent_as_ical_string_r(parsed);
        QVERIFY2(!QByteArray(checked).contains("X-LIC-ERROR"), checked);
        icalmemory_free_buffer(checked);
        icalcomponent_free(parsed);
        // The same reminder keeps its identity from one export to the next.
        QCOMPARE(CalendarTransfer::exportText(from.store, Stamp).text, exported.text);

        // A second, separate database under another file name, so the import cannot touch the
        // source store.
        Database to(QStringLiteral("other.mdb"));
        const auto summary = CalendarTransfer::importText(to.store, exported.text, QStringLiteral("x.ics"));
        QCOMPARE(summary.text(), QStringLiteral("14 reminders imported"));
        // describe leaves out the id, so the rows match even though the new store assigns its own
        // ids.
        QCOMPARE(describeAll(to.store), describeAll(from.store));
        // Imported back, the reminders carry their identities: exporting again says the same.
        QCOMPARE(CalendarTransfer::exportText(to.store, Stamp).text, exported.text);
        // Importing the same text again adds nothing: every identity is recognised, and the count
        // below stays at 14.
        QCOMPARE(CalendarTransfer::importText(to.store, exported.text, QStringLiteral("x.ics")).text(),
                 QStringLiteral("0 reminders imported, 14 already there"));
        QCOMPARE(int(to.store.all().size()), int(set.size()));
    }

    // Each kind beyond the five comes back from its export as it was, details and all, in the
    // shape other programs read.
    void richKindsRoundTrip_data()
    {
        QTest::addColumn<Reminder>("reminder");
        QTest::addColumn<QByteArrayList>("lines");
        // Every case shares id 0 and the message "Kind". Only repetition, start, weekdays and
        // details vary.
        const auto make = [](Repetition repetition, QDate date, QTime time, QString weekdays, ReminderDetails d) {
            return Reminder{0, repetition, date, time, QStringLiteral("Kind"), weekdays, d};
        };
        // libical reorders rule parts when writing. It also turns a bare UNTIL date into the end
        // of that day, so 20270131 becomes 20270131T235959, ahead of INTERVAL.
        QTest::newRow("every 2 weeks on Mon, Thu, until, a date skipped")
            << make(Repetition::Weekly, QDate(2026, 6, 1), QTime(9, 30), "Mon,Thu",
                    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270131", {QDate(2026, 6, 15)}, {}, {}, {}, 0})
            << QByteArrayList{"RRULE:FREQ=WEEKLY;UNTIL=20270131T235959;INTERVAL=2;BYDAY=MO,TH",
                              "EXDATE:20260615T093000"};
        // A moved occurrence is written as its own item. RECURRENCE-ID holds the original 18:00
        // slot on 31 July, and DTSTART holds the new 1 August 10:00.
        QTest::newRow("last Fri, 10 times, one moved")
            << make(Repetition::EveryMonth, QDate(2026, 6, 26), QTime(18, 0), {},
                    {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=10", {}, {{QDate(2026, 7, 31), QDate(2026, 8, 1), QTime(10, 0)}}})
            << QByteArrayList{"RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=-1FR", "RECURRENCE-ID:20260731T180000",
                              "DTSTART:20260801T100000"};
        // Warnings in seconds become alarm triggers: 900 gives -PT15M and 86400 gives -P1D.
        QTest::newRow("every 3 days, warnings ahead") << make(Repetition::EveryDay, QDate(2026, 6, 2), QTime(7, 0), {},
                                                              {"FREQ=DAILY;INTERVAL=3", {}, {}, {900, 86400}, {}, 0})
                                                      << QByteArrayList{"TRIGGER:-PT15M", "TRIGGER:-P1D"};
        // Only the rule line is checked in the text here. The sound and its 30-second swell are
        // checked by the describe comparison after reading back.
        QTest::newRow("yearly on the 2nd Tue, own sound")
            << make(Repetition::EveryYear, QDate(2026, 6, 9), QTime(8, 0), {},
                    {"FREQ=YEARLY;BYMONTH=6;BYDAY=2TU", {}, {}, {}, QStringLiteral("/home/ada/bell one.wav"), 30})
            << QByteArrayList{"RRULE:FREQ=YEARLY;BYDAY=2TU;BYMONTH=6"};
        // No rule in the details: the weekly RRULE comes from the weekday field alone, and the
        // skipped date and warning still travel.
        QTest::newRow("weekly of the five, a date skipped, a warning")
            << make(Repetition::Weekly, QDate(2026, 6, 1), QTime(12, 0), "Mon", {{}, {QDate(2026, 6, 8)}, {}, {300}})
            << QByteArrayList{"RRULE:FREQ=WEEKLY;BYDAY=MO", "EXDATE:20260608T120000", "TRIGGER:-PT5M"};
    }
    void richKindsRoundTrip()
    {
        QFETCH(Reminder, reminder);
        QFETCH(QByteArrayList, lines);
        // The second argument pairs id 0 with the identity "u"; only the text of the result is
        // kept.
        const QByteArray text = ICalendar::write({reminder}, {{0, QStringLiteral("u")}}, Stamp).text;
        for (const QByteArray &line : lines)
            QVERIFY2(text.contains("\r\n" + line + "\r\n"), text.constData());
        // The largest size limit keeps the read from refusing anything on size, and Now fixes the
        // reading date.
        const ICalendar::Read read = ICalendar::read(text, std::numeric_limits<qsizetype>::max(), Now);
        QCOMPARE(read.entries.size(), std::size_t(1));
        QCOMPARE(describe(read.entries.front().reminder), describe(reminder));
    }

    // Runs before every other test. The expected local times in the file cases hold only on a
    // Berlin clock.
    void initTestCase()
    {
        // The files' times are read on this clock (the test's environment, see CMakeLists.txt).
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    }

    // Files as other programs write them, each read on 1 May 2026: what maps comes in exactly, at
    // the moment the file's alarm gives on this computer's clock; the rest is named, with why.
    void filesFromOtherPrograms_data()
    {
        // Each row gives a sample file, the sorted describe rows expected after import, and the
        // reason lines expected in the summary.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("groupware week with a zone")
            << "groupware-weekly.ics"
            << QStringList{"3|2026-01-05|09:20:00|Mon, Wed,Fri|Team stand-up, room 4",
                           "3|2026-01-08|15:00:00|Thu|Retrospective||2026-01-22||",
                           "4|2026-01-15|10:00:00||Payroll run|FREQ=MONTHLY;INTERVAL=2|||"}
            << QStringList();
        // Google (an end in UTC, a date taken out), Thunderbird (every 2 months on the 2nd Tue,
        // one moved), Evolution (every 2 days 20 times, one cancelled, a warning ahead).
        QTest::newRow("rules, dates taken out and moved")
            << "rules-elsewhere.ics"
            << QStringList{"2|2026-05-05|07:00:00||Swimming|FREQ=DAILY;INTERVAL=2;COUNT=20|2026-05-07||3600",
                           "3|2026-05-04|18:20:00|Mon|Yoga|FREQ=WEEKLY;BYDAY=MO;UNTIL=20260629|2026-05-25||",
                           "4|2026-05-12|18:45:00||Book club|FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU||"
                           "2026-07-14>2026-07-16 18:45|"}
            << QStringList{"1 event has moved or cancelled single occurrences: \u201cDinner\u201d",
                           "1 event repeats in a way no reminder can: \u201cRent\u201d (on the 31st, skipping "
                           "shorter months)"};
        QTest::newRow("all-day birthday")
            << "birthday.ics" << QStringList{QStringLiteral("5|1990-12-10|00:00:00||Ada's birthday 🎂")}
            << QStringList();
        QTest::newRow("task due in UTC, alarm an hour before")
            << "todo.ics" << QStringList{"1|2026-03-31|17:00:00||File the tax return"}
            << QStringList{"1 task has no start or due time: \u201cLearn the cello\u201d"};
        QTest::newRow("rules libical cannot read")
            << "unreadable-rules.ics" << QStringList()
            << QStringList{"3 events have a date, time or repetition that cannot be read: \u201cEvening class\u201d "
                           "(Can't parse as RECUR value in RRULE property: FREQ=WEEKLY;UNTL=20260301), "
                           "\u201cPhysiotherapy exercises\u201d (Can't parse as RECUR value in RRULE property: "
                           "FREQ=DAILY;COUNT=-5), \u201cLunch with Maria\u201d (Can't parse as DATE-TIME value in "
                           "RDATE property: 20260214T12OO00)"};
        // An absolute alarm is an instant; on a repetition it would be one occurrence's only.
        QTest::newRow("absolute alarms, all-day and weekly")
            << "absolute-alarms.ics"
            << QStringList{"1|2026-03-29|09:00:00||Passport office", "3|2026-01-05|19:00:00|Mon|Choir"}
            << QStringList();
        QTest::newRow("Apple zones without offsets")
            << "apple-ical-zones.ics" << QStringList{"1|2026-07-06|09:00:00||Dentist"}
            << QStringList{"1 event is in a time zone not known here: \u201cBoat trip\u201d (Island Time, which the "
                           "file gives without its UTC offsets)"};
        // Moscow kept step with Berlin's summer time in 2009; since 2014 it has none.
        QTest::newRow("a zone whose rules changed since the start")
            << "moscow-since-2009.ics" << QStringList()
            << QStringList{"1 event changes its time of day on this computer's clock: \u201cCall the Moscow "
                           "office\u201d (set in Europe/Moscow)"};
        // 02:30 is not on the clock on the day it goes forward; the reminder moves on as the event.
        QTest::newRow("a day before, across the clock change; a time it skips")
            << "day-before-clock-change.ics"
            << QStringList{"1|2026-03-28|11:00:00||Brunch at the lake", "2|2026-03-01|02:30:00||Night medication"}
            << QStringList();
        QTest::newRow("task alarms from the due time and from the start")
            << "task-alarms.ics"
            << QStringList{"1|2026-04-15|16:30:00||Quarterly report", "1|2026-04-20|07:45:00||Plant the tomatoes"}
            << QStringList();
        QTest::newRow("all-day with a zone")
            << "allday-with-zone.ics" << QStringList{"5|2026-12-24|00:00:00||Christmas Eve"} << QStringList();
        QTest::newRow("yearly in New York")
            << "yearly-abroad.ics" << QStringList{"5|2026-07-04|16:00:00||Independence Day call with the family"}
            << QStringList();
        // 1 March less a day is 29 February in leap years: no yearly date keeps that.
        QTest::newRow("birthdays with alarms days before")
            << "birthday-week-before.ics"
            << QStringList{"5|1985-06-16|09:00:00||Grace's birthday", "5|1990-12-03|00:00:00||Ada's birthday"}
            << QStringList{"1 event has its alarm on a day no monthly or yearly reminder keeps: \u201cLinus's "
                           "birthday\u201d (its alarm 1 day before)"};
        QTest::newRow("Exchange zone names")
            << "exchange-zones.ics"
            << QStringList{"1|2026-01-06|14:00:00||Visite du client", "3|2026-01-05|09:00:00|Mon|Jour fixe"}
            << QStringList();
        QTest::newRow("a server's e-mail alarm beside the one shown")
            << "server-alarms.ics" << QStringList{"1|2026-05-12|10:15:00||Dentist"} << QStringList();
        QTest::newRow("cancelled and completed")
            << "cancelled-and-done.ics" << QStringList{"1|2026-04-12|12:00:00||Water the plants"}
            << QStringList{"1 event is cancelled: \u201cBook club\u201d",
                           "2 tasks are completed: \u201cRenew the car insurance\u201d, \u201cReturn the library "
                           "books\u201d"};
    }
    void filesFromOtherPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, reasons);
        Database db;
        const QString path = Data + QLatin1Char('/') + file;
        // Reason lines are compared before rows, so a failure shows first what was skipped and
        // why.
        QCOMPARE(CalendarTransfer::importFile(db.store, path, Now).reasonLines(), reasons);
        QCOMPARE(describeAll(db.store), rows);
        // The second time, nothing new.
        const auto again = CalendarTransfer::importFile(db.store, path, Now);
        // A second import of the same file must add nothing, and must count every earlier reminder
        // as already there.
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.alreadyThere, int(rows.size()));
        QCOMPARE(describeAll(db.store), rows);
    }

    // A weekly meeting set in New York moves on a Berlin clock for weeks each spring and autumn;
    // so does one every 2 weeks, 60 times.
    void foreignSeasonsAreSkipped()
    {
        // Three events in New York time: two repeat weekly and are refused, and one happens once
        // and is imported.
        Database db;
        const QByteArray text =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:ny\r\n"
            "DTSTART;TZID=America/New_York:20260105T090000\r\nRRULE:FREQ=WEEKLY\r\n"
            "SUMMARY:Call New York\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:ny3\r\n"
            "DTSTART;TZID=America/New_York:20260105T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=60\r\n"
            "SUMMARY:Fortnightly call\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:ny2\r\n"
            "DTSTART;TZID=America/New_York:20260105T210000\r\nSUMMARY:Late call\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto summary = CalendarTransfer::importText(db.store, text, QStringLiteral("ny.ics"), Now);
        QCOMPARE(summary.text(),
                 QStringLiteral("1 reminder imported, 2 skipped\n2 events change their time of day on this "
                                "computer's clock: \u201cCall New York\u201d (set in America/New_York), "
                                "\u201cFortnightly call\u201d (set in America/New_York)"));
        // Once, it is simply that instant on the local clock: 21:00 in New York is 03:00 here.
        QCOMPARE(describeAll(db.store), QStringList{"1|2026-01-06|03:00:00||Late call"});
    }

    // Starts libical takes but the calendar has not, and starts past the years libical keeps a
    // zone's clock changes for (each conversion took seconds), are named, at once.
    void startsThatCannotBeWorkedOutAreSkipped()
    {
        {
            Database db;
            // The date has month 62 and day 81, which the calendar never holds, so the event ends
            // up with no start.
            const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:bad\r\n"
                                    "DTSTART:20026281T235900\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Month 62\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n";
            QCOMPARE(CalendarTransfer::importText(db.store, text, QStringLiteral("bad.ics"), Now).text(),
                     QStringLiteral("0 reminders imported, 1 skipped\n1 event has no start or due time: "
                                    "\u201cMonth 62\u201d"));
        }
        Database db;
        QFile file(Data + QStringLiteral("/groupware-weekly.ics"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Moving the start year from 2026 to 2700 puts it beyond the years for which the zone's
        // clock changes are known, so it is reported as an unknown zone.
        const QByteArray text = file.readAll().replace("Berlin:20260105T093000", "Berlin:27000105T093000");
        const auto summary = CalendarTransfer::importText(db.store, text, QStringLiteral("far.ics"), Now);
        QCOMPARE(summary.reasonLines(), QStringList{"1 event is in a time zone not known here: \u201cTeam stand-up, "
                                                    "room 4\u201d (Europe/Berlin in 2700)"});
    }

    // Each reason is one line, naming the first few; every item is in the details and, for
    // scripts, in the JSON. An identity given twice in one file is not "already there".
    void theSummaryGroupsWhatWasSkipped()
    {
        // 3000 cancelled events, one task repeating every 2 hours, and one identity given twice.
        QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
        for (int i = 0; i < 3000; ++i)
            body += "BEGIN:VEVENT\r\nUID:c" + QByteArray::number(i)
                    + "\r\nDTSTART:20260105T090000\r\nSTATUS:CANCELLED\r\nSUMMARY:Gone " + QByteArray::number(i)
                    + "\r\nEND:VEVENT\r\n";
        body += "BEGIN:VTODO\r\nUID:t\r\nDUE:20260105T090000\r\nRRULE:FREQ=HOURLY;INTERVAL=2\r\nSUMMARY:Bins\r\n"
                "END:VTODO\r\n"
                + QByteArray("BEGIN:VEVENT\r\nUID:same\r\nDTSTART:20260105T090000\r\nSUMMARY:Twice\r\nEND:VEVENT\r\n")
                      .repeated(2)
                + "END:VCALENDAR\r\n";
        Database db;
        const auto summary = CalendarTransfer::importText(db.store, body, QStringLiteral("many.ics"), Now);
        // The twice-listed copy is counted apart from the 3001 skipped. Each reason line names
        // five items and counts the rest: 3000 less 5 is 2995.
        QCOMPARE(
            summary.text(),
            QStringLiteral("1 reminder imported, 1 listed twice in the file, 3001 skipped\n"
                           "1 task repeats in a way no reminder can: \u201cBins\u201d (every 2 hours)\n"
                           "3000 events are cancelled: \u201cGone 0\u201d, \u201cGone 1\u201d, \u201cGone 2\u201d, "
                           "\u201cGone 3\u201d, \u201cGone 4\u201d, and 2995 more"));
        // The details hold one line per skipped item, 3000 plus the task, and the duplicate has no
        // line there.
        const QStringList details = summary.details().split(QLatin1Char('\n'));
        QCOMPARE(details.size(), 3001);
        QCOMPARE(details.last(), QStringLiteral("\u201cBins\u201d: repeats in a way no reminder can (every 2 hours)"));
        const QJsonObject json = QJsonDocument::fromJson(summary.json()).object();
        QCOMPARE(json.value(QStringLiteral("listedTwice")).toInt(), 1);
        const QJsonArray items = json.value(QStringLiteral("items")).toArray();
        // The JSON lists every item: 3000 cancelled, the task, and both copies of "Twice",
        // imported and listed twice, for 3003.
        QCOMPARE(items.size(), 3003);
        QCOMPARE(items.at(1).toObject().value(QStringLiteral("outcome")).toString(), QStringLiteral("listed twice"));
        // Each item's object has exactly these six keys; for a cancelled event the detail is an
        // empty string.
        QCOMPARE(items.at(2).toObject(), (QJsonObject{{QStringLiteral("title"), QStringLiteral("Gone 0")},
                                                      {QStringLiteral("uid"), QStringLiteral("c0")},
                                                      {QStringLiteral("outcome"), QStringLiteral("skipped")},
                                                      {QStringLiteral("reason"), QStringLiteral("cancelled")},
                                                      {QStringLiteral("why"), QStringLiteral("is cancelled")},
                                                      {QStringLiteral("detail"), QString()}}));
    }

    // libical writes some of its complaints to standard error: none of these files, nor a stray
    // END, gets it there; the summary is the one report.
    void libicalWritesNothingToStandardError()
    {
        QTemporaryFile errors;
        QVERIFY(errors.open());
        // Flushing first keeps earlier buffered output out of the capture file; the flush after
        // the reads pushes anything libical buffered into it.
        std::fflush(stderr);
        // The original standard error is kept in a spare descriptor, so it can be restored and
        // that spare closed afterwards.
        const int saved = dup(2);
        dup2(errors.handle(), 2);
        for (const QString &file : QDir(Data).entryList({QStringLiteral("*.ics")}))
            ICalendar::read(contents(Data + QLatin1Char('/') + file));
        // A stray END before any BEGIN, and again after the calendar ends, are among the inputs
        // that must produce no output.
        ICalendar::read(
            "BEGIN:VCALENDAR\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VCALENDAR\r\nEND:VEVENT\r\n");
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        QCOMPARE(errors.readAll(), QByteArray());
    }

    void notACalendarChangesNothing()
    {
        Database db;
        // The sample makes one reminder, which both failed imports must leave as the only one.
        db.store.addSample();
        QVERIFY_THROWS_EXCEPTION(CalendarFileError,
                                 CalendarTransfer::importFile(db.store, Data + QStringLiteral("/not-a-calendar.csv")));
        QVERIFY_THROWS_EXCEPTION(CalendarFileError,
                                 CalendarTransfer::importFile(db.store, Data + QStringLiteral("/missing.ics")));
        QCOMPARE(int(db.store.all().size()), 1);
    }

    // A write refused halfway through keeps none of the file.
    void importIsOneTransaction()
    {
        Database db;
        db.store.addSample();
        // The trigger aborts any insert once the table holds two rows. The sample makes one, so
        // "A" is inserted and "B" is refused.
        RawDatabase(db.dir.filePath(QStringLiteral("db.mdb")))
            .exec(
                QStringLiteral("create trigger full before insert on tblReminders "
                               "when (select count(*) from tblReminders) >= 2 begin select raise(abort, 'full'); end"));
        const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
                                "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260105T090000\r\nSUMMARY:A\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260106T090000\r\nSUMMARY:B\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n";
        // The refusal surfaces as AppError, and the insert of "A" must be rolled back with the
        // rest of the import.
        QVERIFY_THROWS_EXCEPTION(AppError, CalendarTransfer::importText(db.store, text, QStringLiteral("ab.ics")));
        QCOMPARE(describeAll(db.store), QStringList{"1|2012-10-23|15:03:00||Sample Reminder"});
        // The stored identities are part of the same transaction, so none remain from "A".
        QVERIFY(db.store.calendarUids().empty());
    }
};

// Qt Test's standard main, without a GUI application object.
QTEST_GUILESS_MAIN(TestICalendar)
#include "test_icalendar.moc"
