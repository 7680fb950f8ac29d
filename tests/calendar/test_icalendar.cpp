// iCalendar export and import through real database files: a mixed set survives the round trip
// exactly, files shaped as other programs write them import what maps exactly and name the rest,
// and nothing is imported twice or half.

#include "calendar/calendartransfer.h"
#include "fakes/rawdatabase.h"
#include "fakes/testmain.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libical/ical.h>

namespace {

const QString Data = QStringLiteral(VANTREL_CALENDAR_DATA);
const QDateTime Stamp(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

struct Database
{
    QTemporaryDir dir;
    ReminderStore store;
    explicit Database(const QString &name = QStringLiteral("db.mdb"))
    {
        const QString file = dir.filePath(name);
        CreateReminderDatabase(file);
        store.open(file);
    }
};

QString describe(const Reminder &r)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(int(r.repetition))
        .arg(r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm:ss")), r.weekdays, r.message);
}

QStringList describeAll(ReminderStore &store)
{
    QStringList rows;
    for (const Reminder &r : store.all())
        rows << describe(r);
    rows.sort();
    return rows;
}

} // namespace

class TestICalendar : public QObject
{
    Q_OBJECT

private slots:
    void roundTripIsExact()
    {
        ZoneGuard zone("Europe/Berlin");
        Database from;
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
        QCOMPARE(exported.exported, int(exported.text.count("BEGIN:VEVENT")));
        QVERIFY(exported.text.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"));
        QVERIFY(exported.text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR"));
        QVERIFY(exported.text.contains("ACTION:AUDIO"));
        QVERIFY(exported.text.contains("DTSTART:20260329T023015\r\n"));
        // libical's own validator finds nothing to flag.
        icalcomponent *parsed = icalparser_parse_string(exported.text.constData());
        icalrestriction_check(parsed);
        char *checked = icalcomponent_as_ical_string_r(parsed);
        QVERIFY2(!QByteArray(checked).contains("X-LIC-ERROR"), checked);
        icalmemory_free_buffer(checked);
        icalcomponent_free(parsed);
        // The same reminder keeps its identity from one export to the next.
        QCOMPARE(CalendarTransfer::exportText(from.store, Stamp).text, exported.text);

        Database to(QStringLiteral("other.mdb"));
        const auto summary = CalendarTransfer::importText(to.store, exported.text, QStringLiteral("x.ics"));
        QCOMPARE(summary.text(), QStringLiteral("14 reminders imported"));
        QCOMPARE(describeAll(to.store), describeAll(from.store));
        // Imported back, the reminders carry their identities: exporting again says the same.
        QCOMPARE(CalendarTransfer::exportText(to.store, Stamp).text, exported.text);
        QCOMPARE(CalendarTransfer::importText(to.store, exported.text, QStringLiteral("x.ics")).text(),
                 QStringLiteral("0 reminders imported, 14 already there"));
        QCOMPARE(int(to.store.all().size()), int(set.size()));
    }

    void filesFromOtherPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        QTest::newRow("groupware week with a zone")
            << "groupware-weekly.ics" << QStringList{"3|2026-01-05|09:20:00|Mon, Wed,Fri|Team stand-up, room 4"}
            << QStringLiteral("1 reminder imported, 2 skipped: their repetition cannot be kept: "
                              "\u201cRetrospective\u201d (EXDATE), \u201cPayroll run\u201d (INTERVAL=2)");
        QTest::newRow("all-day birthday")
            << "birthday.ics" << QStringList{QStringLiteral("5|1990-12-10|00:00:00||Ada's birthday 🎂")}
            << QStringLiteral("1 reminder imported");
        QTest::newRow("task due in UTC, alarm an hour before")
            << "todo.ics" << QStringList{"1|2026-03-31|17:00:00||File the tax return"}
            << QStringLiteral("1 reminder imported, 1 skipped: they have no start or due time: "
                              "\u201cLearn the cello\u201d");
    }
    void filesFromOtherPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        ZoneGuard zone("Europe/Berlin");
        Database db;
        QCOMPARE(CalendarTransfer::importFile(db.store, Data + QLatin1Char('/') + file).text(), summary);
        QCOMPARE(describeAll(db.store), rows);
        // The second time, nothing new.
        const auto again = CalendarTransfer::importFile(db.store, Data + QLatin1Char('/') + file);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.alreadyThere, int(rows.size()));
        QCOMPARE(describeAll(db.store), rows);
    }

    // A weekly meeting set in New York moves on a Berlin clock for weeks each spring and autumn.
    void foreignSeasonsAreSkipped()
    {
        ZoneGuard zone("Europe/Berlin");
        Database db;
        const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:ny\r\n"
                                "DTSTART;TZID=America/New_York:20260105T090000\r\nRRULE:FREQ=WEEKLY\r\n"
                                "SUMMARY:Call New York\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:ny2\r\n"
                                "DTSTART;TZID=America/New_York:20260105T210000\r\nSUMMARY:Late call\r\n"
                                "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto summary = CalendarTransfer::importText(db.store, text, QStringLiteral("ny.ics"));
        QCOMPARE(summary.text(), QStringLiteral("1 reminder imported, 1 skipped: their repetition cannot be kept: "
                                                "\u201cCall New York\u201d (its local time changes)"));
        // Once, it is simply that instant on the local clock: 21:00 in New York is 03:00 here.
        QCOMPARE(describeAll(db.store), QStringList{"1|2026-01-06|03:00:00||Late call"});
    }

    // Starts libical takes but the calendar has not, and starts past the years libical keeps a
    // zone's clock changes for (each conversion took seconds), are named, at once.
    void startsThatCannotBeWorkedOutAreSkipped()
    {
        {
            Database db;
            const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:bad\r\n"
                                    "DTSTART:20026281T235900\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Month 62\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n";
            QCOMPARE(CalendarTransfer::importText(db.store, text, QStringLiteral("bad.ics")).text(),
                     QStringLiteral("0 reminders imported, 1 skipped: they have no start or due time: "
                                    "\u201cMonth 62\u201d"));
        }
        ZoneGuard zone("Europe/Berlin");
        Database db;
        QFile file(Data + QStringLiteral("/groupware-weekly.ics"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll().replace("Berlin:20260105T093000", "Berlin:27000105T093000");
        const auto summary = CalendarTransfer::importText(db.store, text, QStringLiteral("far.ics"));
        QCOMPARE(
            summary.text(),
            QStringLiteral("0 reminders imported, 2 skipped: their repetition cannot be kept: "
                           "\u201cRetrospective\u201d (EXDATE), \u201cPayroll run\u201d (INTERVAL=2); 1 skipped: "
                           "their time zone is unknown: \u201cTeam stand-up, room 4\u201d (Europe/Berlin in 2700)"));
    }

    void notACalendarChangesNothing()
    {
        Database db;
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
        RawDatabase(db.dir.filePath(QStringLiteral("db.mdb")))
            .exec(
                QStringLiteral("create trigger full before insert on tblReminders "
                               "when (select count(*) from tblReminders) >= 2 begin select raise(abort, 'full'); end"));
        const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
                                "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260105T090000\r\nSUMMARY:A\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260106T090000\r\nSUMMARY:B\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n";
        QVERIFY_THROWS_EXCEPTION(AppError, CalendarTransfer::importText(db.store, text, QStringLiteral("ab.ics")));
        QCOMPARE(describeAll(db.store), QStringList{"1|2012-10-23|15:03:00||Sample Reminder"});
        QVERIFY(db.store.calendarUids().empty());
    }
};

QTEST_GUILESS_MAIN(TestICalendar)
#include "test_icalendar.moc"
