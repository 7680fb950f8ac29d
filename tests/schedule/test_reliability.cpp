// A fortnight of random reminders in a real reminder file, ticked on a jittery fake clock with
// a few sleeps, a user who snoozes and stops after a while and now and then adds a reminder.
// An oracle that knows nothing of the scheduler enumerates every occurrence day by day; each
// must get its own alert exactly once, never before its moment, and promptly when nothing else
// was going on.

#include "cyclefixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kSeed = 20270320;
constexpr int kRows = 240;
constexpr int kDays = 14;
constexpr int kJitterMs = 400;
constexpr int kSleeps = 4;
constexpr int kMaxSnoozes = 2;
constexpr int kSnoozeSeconds = 300;
// Ticks land within kJitterMs of each second: the first at or after a due second comes at most
// a second and kJitterMs later.
constexpr qint64 kPromptMs = 1000 + kJitterMs + 100;

// What the test itself knows of a reminder; the oracle reads nothing else.
struct Planned
{
    int code = 1;
    QDate date;
    QTime time;
    bool days[7] = {}; // Monday first
    QDateTime lowerBound; // occurrences strictly after this second count
};

QString weekdayText(const Planned &s)
{
    static const char *const captions[] = {"Mon", "Tue", " Wed", "Thu", "Fri", "Sat", "Sun"};
    QStringList parts;
    for (int i = 0; i < 7; ++i) {
        if (s.days[i])
            parts << QLatin1String(captions[i]);
    }
    return parts.join(QLatin1Char(','));
}

// The wall-clock moment of a date and time; a time the clock skips is heard an hour later, the
// length of the only gap the test's zone has.
QDateTime wallMoment(const QDate &day, const QTime &time)
{
    const QDateTime moment(day, time);
    return moment.isValid() ? moment : QDateTime(day, time.addSecs(3600));
}

std::vector<QDateTime> occurrences(const Planned &s, const QDateTime &until)
{
    std::vector<QDateTime> out;
    for (QDate day = s.date; day <= until.date(); day = day.addDays(1)) {
        bool rings = false;
        if (s.code == 2)
            rings = true;
        else if (s.code == 3)
            rings = s.days[day.dayOfWeek() - 1];
        else
            rings = day == s.date;
        if (!rings)
            continue;
        const QDateTime moment = wallMoment(day, s.time);
        if (moment > s.lowerBound && moment <= until)
            out.push_back(moment);
        if (s.code != 2 && s.code != 3)
            break;
    }
    return out;
}

struct Alert
{
    int row;
    QDateTime at;
    bool repeat;
};

struct Interval
{
    QDateTime from;
    QDateTime to;
    bool overlaps(const QDateTime &a, const QDateTime &b) const { return from <= b && a <= to; }
};

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT

private slots:
    void everyOccurrenceRingsOnce()
    {
        std::mt19937 rng(kSeed);
        auto uniform = [&](qint64 lo, qint64 hi) {
            return std::uniform_int_distribution<qint64>(lo, hi)(rng);
        };
        auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

        // Two weeks across the spring change of the clocks.
        const QDateTime start(QDate(2027, 3, 20), QTime(9, 0, 0, 300));
        const QDateTime end = start.addDays(kDays);
        CycleFixture f(start);
        f.view.rowText = QStringLiteral("Play the alarm every 5 minutes");

        std::vector<Planned> planned;
        const QTime shared[] = {QTime(8, 0), QTime(12, 30), QTime(2, 30), QTime(18, 0)};
        auto addRow = [&](Planned s) {
            const int index = int(planned.size());
            if (s.code == 3 && chance(0.9)) {
                for (bool &d : s.days)
                    d = chance(0.4);
            }
            planned.push_back(s);
            f.db.addCode(s.code, QDateTime(s.date, s.time), QStringLiteral("M%1").arg(index),
                         weekdayText(s));
        };
        for (int i = 0; i < kRows; ++i) {
            Planned s;
            const int kind = int(uniform(0, 99));
            s.code = kind < 38 ? 1 : kind < 60 ? 2 : kind < 97 ? 3 : 4;
            s.date = start.date().addDays(uniform(-20, kDays));
            // Shared times make equal moments; 02:30 falls into the skipped hour once.
            s.time = chance(0.3) ? shared[uniform(0, 3)] : QTime(0, 0).addSecs(int(uniform(0, 86399)));
            s.lowerBound = wholeSecond(start);
            addRow(s);
        }
        // The second of start-up is over; the next one is ahead.
        addRow(Planned{1, start.date(), QTime(9, 0, 0), {}, wholeSecond(start)});
        addRow(Planned{1, start.date(), QTime(9, 0, 1), {}, wholeSecond(start)});

        // Sleeps of a few hours at random moments.
        std::vector<qint64> sleepAt;
        for (int i = 0; i < kSleeps; ++i)
            sleepAt.push_back(start.toMSecsSinceEpoch() + uniform(3600, (kDays - 1) * 86400) * 1000);
        std::sort(sleepAt.begin(), sleepAt.end());
        std::vector<Interval> sleeps;

        std::vector<Alert> alerts;
        std::vector<Interval> episodes; // from the ring to the "Stop", snoozes included
        int snoozes = 0;
        int openRow = -1;
        QDateTime episodeStart;
        QDateTime snoozedAt;
        int snoozeFaults = 0;
        f.view.onAlert = [&](const QString &message) {
            const int row = message.mid(1).toInt();
            const bool repeat = openRow >= 0;
            if (repeat) {
                // Not early; and not late unless the computer slept meanwhile.
                const qint64 waited = snoozedAt.msecsTo(f.clock.now());
                const bool slept = std::any_of(sleeps.begin(), sleeps.end(), [&](const Interval &s) {
                    return s.overlaps(snoozedAt, f.clock.now());
                });
                if (row != openRow || waited < (kSnoozeSeconds - 2) * 1000
                    || (!slept && waited > (kSnoozeSeconds + 2) * 1000))
                    ++snoozeFaults;
            } else {
                episodeStart = f.clock.now();
                snoozes = 0;
            }
            alerts.push_back({row, f.clock.now(), repeat});
            const bool finishing = f.clock.now() > end;
            f.clock.advanceMs(finishing ? uniform(200, 3000) : uniform(500, 90000));
            f.cycle->SnoozeActive = !finishing && snoozes < kMaxSnoozes && chance(0.25);
            if (f.cycle->SnoozeActive) {
                ++snoozes;
                openRow = row;
                snoozedAt = f.clock.now();
            } else {
                openRow = -1;
                episodes.push_back({episodeStart, f.clock.now()});
            }
        };
        // Now and then the user adds a reminder while the program runs.
        int added = 0;
        f.view.onEvents = [&] {
            if (f.clock.now() > end || !chance(1.0 / 40000))
                return;
            const QDateTime when = f.clock.now().addSecs(uniform(2, 3 * 3600));
            Planned s;
            s.code = int(uniform(1, 3));
            s.date = when.date();
            s.time = QTime(when.time().hour(), when.time().minute(), when.time().second());
            s.lowerBound = wholeSecond(f.clock.now());
            addRow(s);
            ++added;
            f.cycle->GetLatestReminder();
        };

        f.startUp();
        qint64 target = wholeSecond(start).toMSecsSinceEpoch() + 1000;
        std::size_t nextSleep = 0;
        qint64 ticks = 0;
        for (;;) {
            const qint64 last = f.clock.now().toMSecsSinceEpoch();
            const qint64 at = std::max(target + uniform(-kJitterMs, kJitterMs), last + 1);
            f.clock.set(QDateTime::fromMSecsSinceEpoch(at));
            QVERIFY2(f.cycle->Timer1.Enabled() != f.cycle->Timer2.Enabled(),
                     "exactly one timer runs between alerts");
            f.tickAt(f.clock.now());
            ++ticks;
            QVERIFY2(alerts.size() < 20000, "alarms ring without end");

            target = std::max(target + 1000, (f.clock.now().toMSecsSinceEpoch() / 1000 + 1) * 1000);
            if (nextSleep < sleepAt.size() && target >= sleepAt[nextSleep]) {
                const QDateTime from = f.clock.now();
                target += uniform(2, 8) * 3600 * 1000;
                sleeps.push_back({from, QDateTime::fromMSecsSinceEpoch(target + kJitterMs)});
                ++nextSleep;
            }
            const bool settled = f.cycle->Timer1.Enabled()
                                 && (!f.cycle->mNextAlarm.isValid() || f.cycle->mNextAlarm > f.clock.now());
            if (f.clock.now() > end && settled)
                break;
        }
        const QDateTime until = wholeSecond(f.clock.now());

        // The oracle: every occurrence by brute force, per row in order.
        std::map<int, std::vector<QDateTime>> expected;
        std::size_t due = 0;
        for (int i = 0; i < int(planned.size()); ++i) {
            expected[i] = occurrences(planned[i], until);
            due += expected[i].size();
        }
        std::map<int, std::vector<const Alert *>> rang;
        std::size_t first = 0;
        for (const Alert &a : alerts) {
            if (!a.repeat) {
                rang[a.row].push_back(&a);
                ++first;
            }
        }
        qInfo("%zu occurrences due, %zu alerts rang (%zu with snooze repeats), %lld ticks, %d added, %zu sleeps",
              due, first, alerts.size(), ticks, added, sleeps.size());

        int prompt = 0;
        for (const auto &[row, moments] : expected) {
            const auto &got = rang[row];
            QVERIFY2(got.size() == moments.size(),
                     qPrintable(QStringLiteral("row %1 rang %2 times for %3 occurrences")
                                    .arg(row).arg(got.size()).arg(moments.size())));
            for (std::size_t k = 0; k < moments.size(); ++k) {
                const QDateTime &moment = moments[k];
                const QDateTime &at = got[k]->at;
                QVERIFY2(wholeSecond(at) >= moment,
                         qPrintable(QStringLiteral("row %1 rang at %2 before %3")
                                        .arg(row).arg(at.toString(Qt::ISODateWithMs), moment.toString(Qt::ISODate))));
                // With nothing else going on around its moment, it rings within a tick.
                const QDateTime from = moment.addSecs(-2);
                const QDateTime to = moment.addMSecs(kPromptMs);
                const bool busy =
                    std::any_of(episodes.begin(), episodes.end(),
                                [&](const Interval &e) { return e.from != at && e.overlaps(from, to); })
                    || std::any_of(sleeps.begin(), sleeps.end(),
                                   [&](const Interval &s) { return s.overlaps(from, to); });
                if (!busy) {
                    ++prompt;
                    QVERIFY2(moment.msecsTo(at) <= kPromptMs,
                             qPrintable(QStringLiteral("row %1 due %2 rang late at %3")
                                            .arg(row).arg(moment.toString(Qt::ISODate), at.toString(Qt::ISODateWithMs))));
                }
            }
        }
        qInfo("%d of them rang with nothing else going on around their moment, all within %lld ms",
              prompt, kPromptMs);
        for (const auto &[row, got] : rang)
            QVERIFY2(expected.count(row), qPrintable(QStringLiteral("row %1 rang unasked").arg(row)));
        QCOMPARE(first, due);
        QCOMPARE(snoozeFaults, 0);
        QVERIFY(f.messages.boxes.isEmpty());
        // The run must exercise what it claims to.
        QVERIFY(due > 500);
        QVERIFY(prompt > int(due) / 4);
        QVERIFY(added > 0);
        QCOMPARE(int(sleeps.size()), kSleeps);
    }
};

int main(int argc, char **argv)
{
    // A zone with a daylight-saving gap inside the fortnight.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    TestReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_reliability.moc"
