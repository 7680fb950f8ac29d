// The sync's rules without a network: what the planner makes of local rows, records and a listing.
#include "sync/syncplanner.h"

#include <QTest>

namespace {

const QString kHref = QStringLiteral("/cal/u1.ics");

Reminder lunch(const QString &message = QStringLiteral("Lunch"))
{
    return Reminder{1, Repetition::Weekly, QDate(2026, 1, 5), QTime(12, 0), message, QStringLiteral("Mon")};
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

    // Another program skips a date of a repeating reminder: the reminder stays as it was and is
    // named, and the resource is not written over.
    void anExceptionFromAnotherProgramKeepsTheReminder()
    {
        QByteArray text = written(lunch());
        text.replace("RRULE:", "EXDATE:20260112T120000\r\nRRULE:");
        const SyncListing listing{false, {{kHref, QStringLiteral("\"2\"")}}, {}, QStringLiteral("t2")};
        const std::map<QString, SyncRecord> records{{kHref, recordOf(lunch())}};
        const SyncPlanner::Merge plan =
            SyncPlanner::merge({lunch()}, records, {}, listing, {{kHref, onServer(text, QStringLiteral("\"2\""))}});
        QVERIFY(plan.changes.removed.empty() && plan.changes.changed.empty() && plan.changes.droppedRecords.empty());
        QCOMPARE(plan.notSynced.size(), 1);
        QVERIFY2(plan.notSynced.front().contains(QLatin1String("skip some dates")), qPrintable(plan.notSynced.front()));
        QCOMPARE(plan.changes.records.size(), std::size_t(1));
        const SyncRecord &kept = plan.changes.records.front();
        QCOMPARE(kept.reminderId, qint64(1));
        QCOMPARE(kept.etag, QStringLiteral("\"2\""));
        std::map<QString, SyncRecord> after{{kHref, kept}};
        QVERIFY(SyncPlanner::push({lunch()}, after, {}, QStringLiteral("/cal/"), QDateTime()).jobs.empty());
    }
};

QTEST_GUILESS_MAIN(TestSyncPlanner)
#include "test_syncplanner.moc"
