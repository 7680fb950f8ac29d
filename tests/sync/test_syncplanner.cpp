// The sync's rules without a network: what the planner makes of local rows, records and a listing.
#include "sync/syncplanner.h"

#include <QTest>

namespace {

const QString kHref = QStringLiteral("/cal/u1.ics");

Reminder lunch(const QString &message = QStringLiteral("Lunch"))
{
    return Reminder{1, Repetition::Weekly, QDate(2026, 1, 5), QTime(12, 0), message, QStringLiteral("Mon"), {}};
}

ServerResource onServer(const QByteArray &text, const QString &etag)
{
    return ServerResource{etag, text, ICalendar::read(text)};
}

QByteArray written(const Reminder &r)
{
    return ICalendar::write({r}, {{r.id, QStringLiteral("u1")}}, QDateTime::currentDateTimeUtc()).text;
}

SyncRecord recordOf(const Reminder &r, bool stored = true)
{
    return SyncRecord{kHref,  r.id,      QStringLiteral("\"1\""), QStringLiteral("u1"), SyncPlanner::fingerprint(r),
                      stored, written(r)};
}

} // namespace

class TestSyncPlanner : public QObject
{
    Q_OBJECT

private slots:
    // A round cut short after the server stored our upload (answer lost, process killed): the
    // next round finds it and takes it for what it is, whether a create or an edit.
    void ourOwnResourceIsNeitherASecondOneNorAConflict_data()
    {
        QTest::addColumn<bool>("created");
        QTest::newRow("create") << true;
        QTest::newRow("edit") << false;
    }
    void ourOwnResourceIsNeitherASecondOneNorAConflict()
    {
        QFETCH(bool, created);
        const Reminder edited = lunch(QStringLiteral("Lunch with Ada"));
        std::map<QString, SyncRecord> records;
        if (!created)
            records.emplace(kHref, recordOf(lunch()));
        const SyncListing listing{false, {{kHref, QStringLiteral("\"2\"")}}, {}, QStringLiteral("t2")};
        const SyncPlanner::Merge plan =
            SyncPlanner::merge({edited}, records, {{1, QStringLiteral("u1")}}, listing,
                               {{kHref, onServer(written(edited), QStringLiteral("\"2\""))}});
        QVERIFY(plan.changes.added.empty() && plan.changes.changed.empty() && plan.changes.removed.empty());
        QCOMPARE(plan.conflicts, 0);
        QCOMPARE(plan.changes.records.size(), std::size_t(1));
        const SyncRecord &record = plan.changes.records.front();
        QCOMPARE(record.reminderId, qint64(1));
        QCOMPARE(record.fingerprint, SyncPlanner::fingerprint(edited));
        QVERIFY(record.stored);
    }

    // Another program changed only what the list does not hold while the reminder was edited
    // here: no conflict, and the edit goes onto the server's new text.
    void aChangeThereOutsideTheListIsNoConflict()
    {
        QByteArray text = written(lunch());
        text.replace("SUMMARY:", "LOCATION:Canteen\r\nSUMMARY:");
        const Reminder edited = lunch(QStringLiteral("Lunch with Ada"));
        const SyncListing listing{false, {{kHref, QStringLiteral("\"2\"")}}, {}, QStringLiteral("t2")};
        const SyncPlanner::Merge plan = SyncPlanner::merge({edited}, {{kHref, recordOf(lunch())}}, {}, listing,
                                                           {{kHref, onServer(text, QStringLiteral("\"2\""))}});
        QVERIFY(plan.changes.added.empty() && plan.changes.changed.empty());
        QCOMPARE(plan.conflicts, 0);
        QCOMPARE(plan.changes.records.size(), std::size_t(1));
        const SyncPlanner::Push push =
            SyncPlanner::push({edited}, {{kHref, plan.changes.records.front()}}, {}, QStringLiteral("/cal/"), {});
        QCOMPARE(push.jobs.size(), std::size_t(1));
        QVERIFY(push.jobs.front().body.contains("LOCATION:Canteen\r\nSUMMARY:Lunch with Ada\r\n"));
        QCOMPARE(push.jobs.front().record.etag, QStringLiteral("\"2\""));
    }

    // An edit answered 2xx that the server never stored is looked for, though a listing since the
    // last token does not name it, and goes again onto what the server has: never taken back.
    void anEditNeverStoredGoesAgain()
    {
        const Reminder edited = lunch(QStringLiteral("Lunch with Ada"));
        const std::map<QString, SyncRecord> records{{kHref, recordOf(edited, false)}};
        const SyncListing nothingNew{false, {}, {}, QStringLiteral("t2")};
        QCOMPARE(SyncPlanner::toFetch(nothingNew, records), std::vector<QString>{kHref});
        const SyncPlanner::Merge plan = SyncPlanner::merge(
            {edited}, records, {}, nothingNew, {{kHref, onServer(written(lunch()), QStringLiteral("\"2\""))}});
        QVERIFY(plan.changes.added.empty() && plan.changes.changed.empty() && plan.conflicts == 0);
        const SyncPlanner::Push push =
            SyncPlanner::push({edited}, {{kHref, plan.changes.records.front()}}, {}, QStringLiteral("/cal/"), {});
        QCOMPARE(push.jobs.size(), std::size_t(1));
        QVERIFY(push.jobs.front().body.contains("SUMMARY:Lunch with Ada"));
    }

    // A listing without a resource removes its reminder here only when it was seen stored there.
    void onlyWhatWasSeenStoredIsRemovedHere_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("seen stored") << true;
        QTest::newRow("answered 2xx, never seen") << false;
    }
    void onlyWhatWasSeenStoredIsRemovedHere()
    {
        QFETCH(bool, stored);
        const SyncListing everything{true, {}, {}, QStringLiteral("t2")};
        const SyncPlanner::Merge plan =
            SyncPlanner::merge({lunch()}, {{kHref, recordOf(lunch(), stored)}}, {}, everything, {});
        QCOMPARE(plan.changes.droppedRecords, std::vector<QString>{kHref});
        QCOMPARE(plan.changes.removed.size(), std::size_t(stored ? 1 : 0));
        QCOMPARE(plan.removedHere, stored ? 1 : 0);
    }

    // Another program skips a date of a repeating reminder: the reminder here takes it, and has
    // nothing to send back.
    void aDateSkippedByAnotherProgramIsTakenHere()
    {
        QByteArray text = written(lunch());
        text.replace("RRULE:", "EXDATE:20260112T120000\r\nRRULE:");
        const SyncListing listing{false, {{kHref, QStringLiteral("\"2\"")}}, {}, QStringLiteral("t2")};
        const std::map<QString, SyncRecord> records{{kHref, recordOf(lunch())}};
        const SyncPlanner::Merge plan =
            SyncPlanner::merge({lunch()}, records, {}, listing, {{kHref, onServer(text, QStringLiteral("\"2\""))}});
        QVERIFY(plan.leftAsWas.isEmpty());
        QCOMPARE(plan.changes.changed.size(), std::size_t(1));
        const SyncChanges::Changed &changed = plan.changes.changed.front();
        QCOMPARE(changed.after.details.skipped, QList<QDate>{QDate(2026, 1, 12)});
        Reminder here = changed.after;
        here.id = changed.before.id;
        std::map<QString, SyncRecord> after{{kHref, changed.record}};
        QVERIFY(SyncPlanner::push({here}, after, {}, QStringLiteral("/cal/"), QDateTime()).jobs.empty());
    }

    // An event another program made, edited here (on a UTC clock): only the title, the start (in
    // the event's own zone, its end moved as much) change; every other byte stays.
    void anEditChangesOnlyWhatTheListOwns_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("renamed") << QTime(8, 15) << QByteArray("20260105T093000");
        QTest::newRow("renamed, an hour later") << QTime(9, 15) << QByteArray("20260105T103000");
    }
    void anEditChangesOnlyWhatTheListOwns()
    {
        QFETCH(QTime, time);
        QFETCH(QByteArray, start);
        const QByteArray event =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
            "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
            "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:u1\r\nDTSTAMP:20260101T000000Z\r\n"
            "DTSTART;TZID=Europe/Berlin:20260105T093000\r\nDTEND;TZID=Europe/Berlin:20260105T103000\r\n"
            "SUMMARY:Standup\r\nLOCATION:Room 4\\, second floor\r\nDESCRIPTION:A long agenda that other programs "
            "fold\r\n  over lines\\, kept as it is\r\nATTENDEE;CN=\"Ada L.\";ROLE=REQ-PARTICIPANT:mailto:ada@example."
            "org\r\nX-OTHER-COLOUR;X-P=1:teal\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"
            "DESCRIPTION:Standup\r\nEND:VALARM\r\nBEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT1H\r\n"
            "SUMMARY:x\r\nDESCRIPTION:y\r\nATTENDEE:mailto:ada@example.org\r\nEND:VALARM\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n";
        const ServerResource resource = onServer(event, QStringLiteral("\"1\""));
        QCOMPARE(resource.read.entries.size(), std::size_t(1));
        const Reminder before = resource.read.entries.front().reminder;
        QCOMPARE(before.time, QTime(8, 15)); // 09:30 in Berlin, the alarm 15 minutes before
        SyncRecord record{kHref, 1,    QStringLiteral("\"1\""), QStringLiteral("u1"), SyncPlanner::fingerprint(before),
                          true,  event};
        Reminder edited = before;
        edited.id = 1;
        edited.message = QStringLiteral("Standup, room 5");
        edited.time = time;
        const SyncPlanner::Push plan = SyncPlanner::push({edited}, {{kHref, record}}, {}, QStringLiteral("/cal/"), {});
        QCOMPARE(plan.jobs.size(), std::size_t(1));
        QByteArray expected = event;
        expected.replace("SUMMARY:Standup\r\n", "SUMMARY:Standup\\, room 5\r\n");
        expected.replace("DTSTART;TZID=Europe/Berlin:20260105T093000", "DTSTART;TZID=Europe/Berlin:" + start);
        expected.replace("DTEND;TZID=Europe/Berlin:20260105T103000",
                         "DTEND;TZID=Europe/Berlin:" + start.left(9) + QByteArray::number(start.mid(9, 2).toInt() + 1)
                             + start.mid(11));
        QCOMPARE(plan.jobs.front().body, expected);
    }

    // Another program's event every 2 weeks with one occurrence moved: here the time an hour
    // later, a date skipped and a warning added. The date taken out and the moved occurrence are
    // named by the new start's time, the moved one keeps its moment; the rest stays.
    void detailsEditedIntoAnotherProgramsEvent()
    {
        const QByteArray event =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
            "DTSTAMP:20260101T000000Z\r\nDTSTART:20260105T093000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n"
            "SUMMARY:Standup\r\nLOCATION:Room 4\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT0S\r\n"
            "DESCRIPTION:Standup\r\nEND:VALARM\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
            "DTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260119T093000\r\n"
            "DTSTART:20260120T093000\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const ServerResource resource = onServer(event, QStringLiteral("\"1\""));
        QCOMPARE(resource.read.entries.size(), std::size_t(1));
        Reminder edited = resource.read.entries.front().reminder;
        QCOMPARE(edited.details.moved,
                 (QList<ReminderDetails::Moved>{{QDate(2026, 1, 19), QDate(2026, 1, 20), QTime(9, 30)}}));
        SyncRecord record{kHref, 1,    QStringLiteral("\"1\""), QStringLiteral("u1"), SyncPlanner::fingerprint(edited),
                          true,  event};
        edited.id = 1;
        edited.time = QTime(10, 30);
        edited.details.skipped = {QDate(2026, 2, 2)};
        edited.details.warnings = {900};
        const SyncPlanner::Push plan = SyncPlanner::push({edited}, {{kHref, record}}, {}, QStringLiteral("/cal/"), {});
        QCOMPARE(plan.jobs.size(), std::size_t(1));
        const QByteArray &body = plan.jobs.front().body;
        for (const char *line : {"DTSTART:20260105T103000", "EXDATE:20260202T103000", "LOCATION:Room 4",
                                 "TRIGGER:-PT15M", "RECURRENCE-ID:20260119T103000", "DTSTART:20260120T093000"})
            QVERIFY2(body.contains(QByteArray("\r\n") + line + "\r\n"), body.constData());
    }
};

QTEST_GUILESS_MAIN(TestSyncPlanner)
#include "test_syncplanner.moc"
