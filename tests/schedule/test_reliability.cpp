// A fortnight of random reminders in a real reminder file, ticked on a jittery fake clock with
// a few sleeps (one over days), a few steps of the clock back, spans with the window out of
// sight (woken only by the wall-clock alarm, sleeps and clock steps heard through it), a user
// who snoozes and stops after a while and now and then adds a reminder. An oracle that knows nothing of the scheduler
// enumerates every occurrence day by day; each is rung exactly once, never before its moment,
// promptly when nothing else was going on; occurrences missed together ring once, saying how
// many they were; each snoozed alarm comes back after its own interval.

#include "cyclefixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kSeed = 20270320;
constexpr int kRows = 240;
constexpr int kDays = 14;
constexpr int kJitterMs = 400;
constexpr int kSleeps = 4;
constexpr int kStepsBack = 3;
// Spans with the window out of sight, when only the wall-clock alarm wakes the program.
constexpr int kHiddenSpans = 10;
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
        else if (s.code == 4 || s.code == 5)
            rings = day.day() == std::min(s.date.day(), day.daysInMonth())
                    && (s.code == 4 || day.month() == s.date.month());
        else
            rings = day == s.date;
        if (!rings)
            continue;
        const QDateTime moment = wallMoment(day, s.time);
        if (moment > s.lowerBound && moment <= until)
            out.push_back(moment);
        if (s.code < 2 || s.code > 5)
            break;
    }
    return out;
}

struct Alert
{
    int row;
    QDateTime at;
    bool repeat;
    int missed;
};

// "M<row>", and "(missed N times)" after a blank line when occurrences were missed together.
void parseAlert(const QString &text, int &row, int &missed)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    row = lines.front().mid(1).toInt();
    missed = 1;
    if (lines.size() == 3 && lines[2].startsWith(QStringLiteral("(missed ")))
        missed = lines[2].section(QLatin1Char(' '), 1, 1).toInt();
}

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
        auto uniform = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
        auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

        // Two weeks across the spring change of the clocks.
        const QDateTime start(QDate(2027, 3, 20), QTime(9, 0, 0, 300));
        const QDateTime end = start.addDays(kDays);
        CycleFixture f(start);
        f.view.rowSeconds = 300;

        std::vector<Planned> planned;
        const QTime shared[] = {QTime(8, 0), QTime(12, 30), QTime(2, 30), QTime(18, 0)};
        auto addRow = [&](Planned s) {
            const int index = int(planned.size());
            if (s.code == 3 && chance(0.9)) {
                for (bool &d : s.days)
                    d = chance(0.4);
            }
            planned.push_back(s);
            f.db.addCode(s.code, QDateTime(s.date, s.time), QStringLiteral("M%1").arg(index), weekdayText(s));
        };
        for (int i = 0; i < kRows; ++i) {
            Planned s;
            const int kind = int(uniform(0, 99));
            s.code = kind < 38 ? 1 : kind < 60 ? 2 : kind < 93 ? 3 : kind < 96 ? 4 : kind < 97 ? 5 : 7;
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
        // One sleep over days, so that daily reminders miss several occurrences.
        const qint64 longSleepAt = start.toMSecsSinceEpoch() + uniform(2 * 86400, 4 * 86400) * 1000;
        sleepAt.push_back(longSleepAt);
        std::sort(sleepAt.begin(), sleepAt.end());
        std::vector<Interval> sleeps;
        std::vector<qint64> stepBackAt;
        for (int i = 0; i < kStepsBack; ++i)
            stepBackAt.push_back(start.toMSecsSinceEpoch() + uniform(3600, (kDays - 1) * 86400) * 1000);
        std::sort(stepBackAt.begin(), stepBackAt.end());
        std::vector<Interval> replays; // wall-clock spans lived through twice
        std::vector<Interval> hidden;
        for (int i = 0; i < kHiddenSpans; ++i) {
            const QDateTime from = start.addSecs(uniform(3600, (kDays - 1) * 86400));
            hidden.push_back({from, from.addSecs(uniform(3600, 10 * 3600))});
        }
        std::sort(hidden.begin(), hidden.end(), [](const Interval &a, const Interval &b) { return a.from < b.from; });
        for (std::size_t i = 1; i < hidden.size(); ++i)
            hidden[i].from = std::max(hidden[i].from, hidden[i - 1].to.addSecs(60));
        hidden.erase(std::remove_if(hidden.begin(), hidden.end(), [](const Interval &h) { return h.from >= h.to; }),
                     hidden.end());

        std::vector<Alert> alerts;
        std::vector<Interval> open; // from each ring to its answer
        std::map<int, std::vector<QDateTime>> snoozed; // per row, when its snoozes began
        std::map<int, int> snoozesInEpisode;
        int snoozeFaults = 0;
        // Snoozes waiting once the last alert was answered: an alert that finds one fewer is a
        // snooze coming back, whatever its row (a new occurrence of the same row may ring first).
        std::size_t snoozesWaiting = 0;
        const auto snoozes = [&f] {
            const std::vector<WaitingAlarm> waiting = f.cycle->waitingAlarms();
            return std::size_t(std::count_if(waiting.begin(), waiting.end(),
                                             [](const WaitingAlarm &a) { return a.snoozeEnd.isValid(); }));
        };
        f.view.onAlert = [&](const QString &message) {
            int row = 0, missed = 1;
            parseAlert(message, row, missed);
            const QDateTime now = f.clock.now();
            auto &pending = snoozed[row];
            const bool repeat = snoozes() < snoozesWaiting;
            QVERIFY2(!repeat || !pending.empty(), "a snooze came back for a row that has none waiting");
            if (repeat) {
                // Not early; and not late unless the computer slept, another alert was open
                // when it came due, or the clock went back meanwhile.
                const QDateTime since = pending.front();
                pending.erase(pending.begin());
                const qint64 waited = since.msecsTo(now);
                const QDateTime dueAt = since.addSecs(kSnoozeSeconds - 2);
                auto during = [&](const std::vector<Interval> &spans, const QDateTime &a, const QDateTime &b) {
                    return std::any_of(spans.begin(), spans.end(), [&](const Interval &s) { return s.overlaps(a, b); });
                };
                const bool excused =
                    during(sleeps, since, now) || during(open, dueAt, now) || during(replays, since, now);
                const bool replayed = during(replays, since, now);
                if ((!replayed && waited < (kSnoozeSeconds - 2) * 1000)
                    || (!excused && waited > (kSnoozeSeconds + 2) * 1000))
                    ++snoozeFaults;
            } else {
                snoozesInEpisode[row] = 0;
            }
            alerts.push_back({row, now, repeat, missed});
            const bool finishing = now > end;
            f.clock.advanceMs(finishing ? uniform(200, 3000) : uniform(500, 90000));
            open.push_back({now, f.clock.now()});
            const bool snooze = !finishing && snoozesInEpisode[row] < kMaxSnoozes && chance(0.25);
            f.view.reply = snooze;
            if (snooze) {
                ++snoozesInEpisode[row];
                pending.push_back(f.clock.now());
            }
            snoozesWaiting = snoozes() + (snooze ? 1 : 0);
        };
        // Now and then the user adds a reminder while the program runs.
        int added = 0;
        const auto userMayAdd = [&] {
            if (f.clock.now() > end || !chance(1.0 / 20000))
                return;
            const QDateTime when = f.clock.now().addSecs(uniform(2, 3 * 3600));
            Planned s;
            s.code = int(uniform(1, 3));
            s.date = when.date();
            s.time = QTime(when.time().hour(), when.time().minute(), when.time().second());
            s.lowerBound = wholeSecond(f.clock.now());
            addRow(s);
            ++added;
            f.cycle->selectNextReminder();
        };

        f.startUp();
        qint64 target = wholeSecond(start).toMSecsSinceEpoch() + 1000;
        std::size_t nextSleep = 0;
        std::size_t nextStepBack = 0;
        std::size_t nextHidden = 0;
        qint64 ticks = 0;
        qint64 wakes = 0;
        for (;;) {
            if (nextHidden < hidden.size() && target >= hidden[nextHidden].from.toMSecsSinceEpoch()) {
                // Out of sight: nothing ticks; the program runs only when the alarm rings or the
                // clock jumps (a resume from sleep is heard the same way).
                const bool entering = f.cycle->isDisplayed();
                f.cycle->setDisplayed(false);
                if (entering && std::abs(target - f.clock.now().toMSecsSinceEpoch()) > 1500) {
                    // Hidden during a sleep or just after a step back: the clock's move is heard now.
                    f.clock.set(QDateTime::fromMSecsSinceEpoch(target));
                    f.wake.jump();
                }
                QVERIFY2(!f.cycle->isTicking(), "ticks while unseen");
                const qint64 last = f.clock.now().toMSecsSinceEpoch();
                const qint64 hideEnd = hidden[nextHidden].to.toMSecsSinceEpoch();
                const QDateTime wakeAt = f.wake.armedFor();
                const qint64 next = wakeAt.isValid()
                                        ? std::max(wakeAt.toMSecsSinceEpoch() + uniform(0, kJitterMs), last + 1)
                                        : std::numeric_limits<qint64>::max();
                const qint64 soonest = std::min(next, hideEnd);
                if (nextSleep < sleepAt.size() && sleepAt[nextSleep] < soonest) {
                    const QDateTime from = QDateTime::fromMSecsSinceEpoch(std::max(sleepAt[nextSleep], last + 1));
                    const qint64 hours = sleepAt[nextSleep] == longSleepAt ? uniform(50, 80) : uniform(2, 8);
                    f.clock.set(from.addSecs(hours * 3600).addMSecs(uniform(0, kJitterMs)));
                    sleeps.push_back({from, f.clock.now()});
                    ++nextSleep;
                    // On resume the alarm rings if its moment passed, and the clock's jump is told.
                    if (f.wake.armedFor().isValid() && f.wake.armedFor() <= f.clock.now())
                        f.wake.ring();
                    f.wake.jump();
                } else if (nextStepBack < stepBackAt.size() && stepBackAt[nextStepBack] < soonest) {
                    const qint64 at = std::max(stepBackAt[nextStepBack], last + 1);
                    const qint64 back = uniform(1800, 3 * 3600) * 1000;
                    replays.push_back({QDateTime::fromMSecsSinceEpoch(at - back - kJitterMs),
                                       QDateTime::fromMSecsSinceEpoch(at + kJitterMs)});
                    f.clock.set(QDateTime::fromMSecsSinceEpoch(at - back));
                    ++nextStepBack;
                    f.wake.jump();
                } else if (next < hideEnd) {
                    f.clock.set(QDateTime::fromMSecsSinceEpoch(next));
                    f.wake.ring();
                    ++wakes;
                } else {
                    f.clock.set(QDateTime::fromMSecsSinceEpoch(std::max(hideEnd, last + 1)));
                    f.cycle->setDisplayed(true);
                    ++nextHidden;
                }
                QVERIFY2(alerts.size() < 20000, "alarms ring without end");
                target = (f.clock.now().toMSecsSinceEpoch() / 1000 + 1) * 1000;
                continue;
            }
            const qint64 last = f.clock.now().toMSecsSinceEpoch();
            const qint64 at = std::max(target + uniform(-kJitterMs, kJitterMs), last + 1);
            f.clock.set(QDateTime::fromMSecsSinceEpoch(at));
            QVERIFY2(f.cycle->isTicking(), "the countdown runs between alerts");
            userMayAdd();
            f.tickAt(f.clock.now());
            ++ticks;
            QVERIFY2(alerts.size() < 20000, "alarms ring without end");

            target = std::max(target + 1000, (f.clock.now().toMSecsSinceEpoch() / 1000 + 1) * 1000);
            if (nextSleep < sleepAt.size() && target >= sleepAt[nextSleep]) {
                const QDateTime from = f.clock.now();
                const qint64 hours = sleepAt[nextSleep] == longSleepAt ? uniform(50, 80) : uniform(2, 8);
                target += hours * 3600 * 1000;
                sleeps.push_back({from, QDateTime::fromMSecsSinceEpoch(target + kJitterMs)});
                ++nextSleep;
            }
            if (nextStepBack < stepBackAt.size() && target >= stepBackAt[nextStepBack]) {
                const qint64 back = uniform(1800, 3 * 3600) * 1000;
                replays.push_back({QDateTime::fromMSecsSinceEpoch(target - back - kJitterMs),
                                   QDateTime::fromMSecsSinceEpoch(target + kJitterMs)});
                target -= back;
                ++nextStepBack;
            }
            const bool settled =
                snoozes() == 0 && (!f.cycle->nextAlarm().isValid() || f.cycle->nextAlarm() > f.clock.now());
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
        int coalesced = 0;
        for (const Alert &a : alerts) {
            if (!a.repeat) {
                rang[a.row].push_back(&a);
                ++first;
                coalesced += a.missed > 1 ? 1 : 0;
            }
        }
        qInfo("%zu occurrences due, %zu alerts rang (%zu with snooze repeats, %d for missed ones), %lld ticks, "
              "%lld wakes in %zu spans unseen, %d added, %zu sleeps, %zu steps back",
              due, first, alerts.size(), coalesced, ticks, wakes, hidden.size(), added, sleeps.size(), replays.size());

        // With nothing else going on around its moment, an occurrence rings within a tick.
        int prompt = 0;
        auto checkPrompt = [&](int row, const QDateTime &moment, const QDateTime &at) {
            const QDateTime from = moment.addSecs(-2);
            const QDateTime to = moment.addMSecs(kPromptMs);
            auto busy = [&](const std::vector<Interval> &spans) {
                return std::any_of(spans.begin(), spans.end(),
                                   [&](const Interval &s) { return s.from != at && s.overlaps(from, to); });
            };
            if (busy(open) || busy(sleeps) || busy(replays))
                return true;
            ++prompt;
            return moment.msecsTo(at) <= kPromptMs
                   || (qWarning("row %d due %s rang late at %s", row, qPrintable(moment.toString(Qt::ISODate)),
                                qPrintable(at.toString(Qt::ISODateWithMs))),
                       false);
        };
        for (const auto &[row, moments] : expected) {
            // Each alert answers for every occurrence of its row that had come and was not yet
            // answered for: one, or several missed together.
            std::size_t next = 0;
            for (const Alert *a : rang[row]) {
                const QString where =
                    QStringLiteral("row %1 alert at %2").arg(row).arg(a->at.toString(Qt::ISODateWithMs));
                QVERIFY2(next + std::size_t(a->missed) <= moments.size(),
                         qPrintable(where + QStringLiteral(": rang unasked")));
                const QDateTime &earliest = moments[next];
                const QDateTime &latest = moments[next + std::size_t(a->missed) - 1];
                QVERIFY2(wholeSecond(a->at) >= latest,
                         qPrintable(where + QStringLiteral(": before ") + latest.toString(Qt::ISODate)));
                if (next + std::size_t(a->missed) < moments.size())
                    QVERIFY2(moments[next + std::size_t(a->missed)] > wholeSecond(a->at),
                             qPrintable(where + QStringLiteral(": leaves a missed one for later")));
                QVERIFY2(checkPrompt(row, earliest, a->at), qPrintable(where));
                next += std::size_t(a->missed);
            }
            QVERIFY2(
                next == moments.size(),
                qPrintable(
                    QStringLiteral("row %1 rang for %2 of %3 occurrences").arg(row).arg(next).arg(moments.size())));
        }
        qInfo("%d of them rang with nothing else going on around their moment, all within %lld ms", prompt, kPromptMs);
        for (const auto &[row, got] : rang)
            QVERIFY2(expected.count(row), qPrintable(QStringLiteral("row %1 rang unasked").arg(row)));
        QCOMPARE(snoozeFaults, 0);
        QVERIFY(f.messages.boxes.isEmpty());
        // The run must exercise what it claims to.
        QVERIFY(due > 500);
        QVERIFY(prompt > int(due) / 4);
        QVERIFY(wakes > 20);

        QVERIFY(added > 0);
        QCOMPARE(int(sleeps.size()), kSleeps + 1);
        QCOMPARE(int(replays.size()), kStepsBack);
        QVERIFY(coalesced > 0);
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
