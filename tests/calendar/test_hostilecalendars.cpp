// Files made to crash, freeze or flood the import: each costly item is named as skipped and the
// rest of the file is imported. The files are made here, a few lines of generator each.

#include "calendar/calendartransfer.h"
#include "fakes/testmain.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Database
{
    QTemporaryDir dir;
    ReminderStore store;
    Database()
    {
        const QString file = dir.filePath(QStringLiteral("db.mdb"));
        CreateReminderDatabase(file);
        store.open(file);
    }
};

QByteArray vevent(const QByteArray &summary, const QByteArray &more = {})
{
    return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nDTSTART:20260105T090000\r\nSUMMARY:" + summary + "\r\n" + more
           + "END:VEVENT\r\n";
}

QByteArray calendar(const QByteArray &body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + body + vevent("Fine") + "END:VCALENDAR\r\n";
}

} // namespace

class TestHostileCalendars : public QObject
{
    Q_OBJECT

private:
    // Imports the text and checks that only "Fine" came in and that the one named was skipped.
    static void onlyTheHostileOneIsSkipped(const QByteArray &text, const QString &name, ICalendar::SkipReason reason,
                                           const QString &detail)
    {
        Database db;
        const auto summary = CalendarTransfer::importText(db.store, text, QStringLiteral("hostile.ics"));
        QCOMPARE(summary.imported, 1);
        QCOMPARE(db.store.all().front().message, QStringLiteral("Fine"));
        QCOMPARE(int(summary.skipped.size()), 1);
        QCOMPARE(summary.skipped.front().name, QStringLiteral("\u201c%1\u201d").arg(name));
        QCOMPARE(summary.skipped.front().reason, reason);
        QVERIFY2(summary.skipped.front().detail.contains(detail), qPrintable(summary.skipped.front().detail));
    }

private slots:
    // Nested components overflowed the stack inside libical.
    void deepNestingIsRefused()
    {
        // Without a UID of its own, the item's text was its identity: libical wrote it recursively.
        const QByteArray deep = "BEGIN:VEVENT\r\nDTSTART:20260105T090000\r\nSUMMARY:Deep\r\n"
                                + QByteArray("BEGIN:VEVENT\r\n").repeated(100000)
                                + QByteArray("END:VEVENT\r\n").repeated(100001);
        onlyTheHostileOneIsSkipped(calendar(deep), QStringLiteral("Deep"), ICalendar::SkipReason::TooComplex,
                                   QStringLiteral("nested 100002 deep"));
    }

    // libical works out every step of a zone's rule on the first conversion, up to years ahead.
    void zoneRulesThatRepeatTooOftenAreRefused_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("every minute") << QByteArray("FREQ=MINUTELY");
        QTest::newRow("every second") << QByteArray("FREQ=SECONDLY;BYSECOND=0,30");
        // A yearly rule with no day it ever falls on keeps libical looking for a long time.
        QTest::newRow("never") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30");
    }
    void zoneRulesThatRepeatTooOftenAreRefused()
    {
        QFETCH(QByteArray, rule);
        ZoneGuard zone("Europe/Berlin");
        const QByteArray evil = "BEGIN:VTIMEZONE\r\nTZID:Evil\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                                "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:"
                                + rule + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        const QByteArray user = "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART;TZID=Evil:20260105T093000\r\n"
                                "RRULE:FREQ=WEEKLY\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n";
        onlyTheHostileOneIsSkipped(calendar(evil + user), QStringLiteral("Stand-up"), ICalendar::SkipReason::TooComplex,
                                   QStringLiteral("Evil"));
    }

    // libical opens the file a zone's name gives in the system's zone folder: a pipe named there
    // kept the import waiting for ever.
    void aZoneNameIsNeverAPath()
    {
        QTemporaryDir dir;
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("zone")));
        QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
        std::atomic<bool> opened = false, done = false;
        // A writer opens the pipe only while a reader has it open, and its close ends that reader's wait.
        std::thread writer([&] {
            for (int i = 0; i < 300 && !done; ++i) {
                if (const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                    opened = true;
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const QByteArray item = "BEGIN:VEVENT\r\nUID:p\r\nDTSTART;TZID=../../../../../.." + pipe
                                + ":20260105T090000\r\nSUMMARY:Piped\r\nEND:VEVENT\r\n";
        onlyTheHostileOneIsSkipped(calendar(item), QStringLiteral("Piped"), ICalendar::SkipReason::UnknownZone,
                                   QStringLiteral("/zone"));
        done = true;
        writer.join();
        QVERIFY(!opened);
    }

    // A long unfolded line took quadratic time in libical's reader; many small properties took
    // memory by the gigabyte.
    void itemsTooLargeAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("more");
        QTest::addColumn<QString>("detail");
        QTest::newRow("one line of 5 MB") << "DESCRIPTION:" + QByteArray(5 << 20, 'x') + "\r\n" << QStringLiteral("MB");
        QTest::newRow("20,000 properties") << QByteArray("X-A:1\r\n").repeated(20000) << QStringLiteral("lines");
    }
    void itemsTooLargeAreSkipped()
    {
        QFETCH(QByteArray, more);
        QFETCH(QString, detail);
        onlyTheHostileOneIsSkipped(calendar(vevent("Large", more)), QStringLiteral("Large"),
                                   ICalendar::SkipReason::TooLarge, detail);
    }

    // A flood of small items adds no more reminders than the list is made for, and the summary
    // names a few of those skipped, not all.
    void aFloodOfItemsIsCutShort()
    {
        QByteArray body;
        for (int i = 0; i < 12; ++i)
            body += "BEGIN:VEVENT\r\nSUMMARY:No start " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
        for (int i = 0; i < 10004; ++i)
            body += vevent("E" + QByteArray::number(i));
        Database db;
        const auto summary = CalendarTransfer::importText(db.store, calendar(body), QStringLiteral("flood.ics"));
        QCOMPARE(summary.imported, 10000);
        const QStringList lines = summary.reasonLines();
        QCOMPARE(summary.headline(), QStringLiteral("10000 reminders imported, 17 skipped"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QStringLiteral("12 events have no start or due time: \u201cNo start 0\u201d, \u201cNo start "
                                "1\u201d, \u201cNo start 2\u201d, \u201cNo start 3\u201d, \u201cNo start 4\u201d, "
                                "and 7 more"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("5 events are too large to read: \u201cE10000\u201d (more than "
                                                    "10000 reminders), ")),
                 qPrintable(lines[1]));
    }

    // Read a slice at a time, the text gives the same as read at once, and every slice goes on.
    void aReadingInSlicesGivesTheSame()
    {
        QByteArray body;
        for (int i = 0; i < 300; ++i)
            body += vevent("E" + QByteArray::number(i), "BEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n");
        const QByteArray text = calendar(
            body + vevent("Deep", QByteArray("BEGIN:X\r\n").repeated(9) + QByteArray("END:X\r\n").repeated(9)));
        const ICalendar::Read whole = ICalendar::read(text);
        ICalendar::Reading reading(text);
        int slices = 1;
        while (!reading.readOn(QDeadlineTimer(0)) && slices < 100000)
            ++slices;
        QVERIFY(slices > 1);
        QCOMPARE(int(reading.result().entries.size()), 301);
        QCOMPARE(int(reading.result().entries.size()), int(whole.entries.size()));
        for (std::size_t i = 0; i < whole.entries.size(); ++i)
            QCOMPARE(reading.result().entries[i].uid, whole.entries[i].uid);
        QCOMPARE(int(reading.result().skipped.size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestHostileCalendars)
#include "test_hostilecalendars.moc"
