// Times next-due selections over tables of the five repetitions, answered by the table's own
// code and by the rule engine (the same rows with their rule written out), and the engine on
// rules the table cannot say.
//   rulebench [count ...]
#include "recurrence/recurrence.h"
#include "schedule/nextdue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

// The first selection, in milliseconds, and the mean of those after it, in microseconds, with
// a cursor that moves on a little each time.
std::pair<double, double> selectionTimes(const std::vector<Reminder> &rows, const QDateTime &now)
{
    QElapsedTimer timer;
    timer.start();
    qint64 sum = selectNextDue(rows, SelectionCursor::after(now))->id;
    const double first = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    int rounds = 0;
    do {
        ++rounds;
        const auto next = selectNextDue(rows, SelectionCursor::after(now.addSecs(rounds * 37)));
        sum += next ? next->id : 0;
    } while (timer.elapsed() < 500);
    if (sum < 0) // the answers are used, so that no selection is left out
        std::puts("");
    return {first, double(timer.nsecsElapsed()) / 1000.0 / rounds};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {100, 1000, 10000};
    const QDateTime now(QDate(2027, 3, 20), QTime(9, 0));
    const char *const rules[] = {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "FREQ=MONTHLY;BYDAY=-1FR",
                                 "FREQ=DAILY;COUNT=400", "FREQ=YEARLY;BYMONTH=2;BYDAY=5MO", "FREQ=MONTHLY;INTERVAL=3"};
    std::printf("%8s %20s %20s %20s\n", "rows", "table: first ms, us", "engine: first, us", "rules: first, us");
    for (const int count : counts) {
        std::mt19937 rng(count);
        std::vector<Reminder> table, engine, ruled;
        for (int i = 0; i < count; ++i) {
            Reminder r{i + 1,
                       Repetition(2 + int(rng() % 4)),
                       now.date().addDays(-int(rng() % 2000)),
                       QTime(int(rng() % 24), int(rng() % 60)),
                       QStringLiteral("R%1").arg(i),
                       QStringLiteral("Mon,Wed,Sat"),
                       {}};
            table.push_back(r);
            r.details.rule = Recurrence::ruleOf(r)->text(r.date);
            engine.push_back(r);
            r.details.rule = QLatin1String(rules[i % 5]);
            ruled.push_back(r);
        }
        std::printf("%8d", count);
        for (const std::vector<Reminder> *rows : {&table, &engine, &ruled}) {
            const auto [first, then] = selectionTimes(*rows, now);
            std::printf(" %10.1f %9.1f", first, then);
        }
        std::printf("\n");
    }
    return 0;
}
