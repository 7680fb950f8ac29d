// A burst of saves through the program's own store, each reported on stdout (its number, then a
// line break, flushed) only after SQLite said it succeeded.
// The hardening tests kill it at a random moment and look at what the file kept.
//
// Usage: vantrel-burstsaver <database> <first number> <count>

#include "platform/apperror.h"
#include "store/reminderstore.h"

#include <QDate>
#include <QTime>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <database> <first number> <count>\n", argv[0]);
        return 2;
    }
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);
    ReminderStore store;
    try {
        store.open(QString::fromLocal8Bit(argv[1]));
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    for (long n = first; n < first + count; ++n) {
        try {
            store.add(Reminder{0,
                               Repetition::Once,
                               QDate(2030, 1, 1).addDays(n % 365),
                               QTime(9, 0, 0),
                               QStringLiteral("Burst %1").arg(n),
                               QString(),
                               {}});
        } catch (const AppError &e) {
            std::fprintf(stderr, "save %ld failed: %s\n", n, qPrintable(e.description()));
            return 1;
        }
        std::printf("%ld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
