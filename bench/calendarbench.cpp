// How long reading calendar text takes and how long one slice of it keeps the event loop waiting,
// for ordinary text, for the worst the reader still accepts and for the hostile texts it refuses.
// Each case runs in a process of its own, so that its peak memory is its own; last, what writing
// the most reminders one import adds costs the store.
//   calendarbench            every case, as tables
#include "calendar/calendartransfer.h"
#include "calendar/icalendar.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\n";
const QByteArray Tail = "END:VCALENDAR\r\n";

QByteArray item(const QByteArray &uid, const QByteArray &more = {}, const QByteArray &start = "DTSTART:20260105T090000")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + start + "\r\nSUMMARY:Item " + uid + "\r\n" + more + "END:VEVENT\r\n";
}

QByteArray exported(int count)
{
    std::vector<Reminder> reminders;
    for (int i = 0; i < count; ++i)
        reminders.push_back({i + 1, Repetition(1 + i % 5), QDate(2026, 1, 1).addDays(i % 365), QTime(9, i % 60),
                             QStringLiteral("Reminder %1").arg(i), QStringLiteral("Mon, Wed")});
    return ICalendar::write(reminders, {}, QDateTime::currentDateTimeUtc()).text;
}

QByteArray longLine(int megabytes)
{
    return Head + item("long", "DESCRIPTION:" + QByteArray(megabytes << 20, 'x') + "\r\n") + Tail;
}

// The worst file accepted: 16 MB of items each as many small lines as an item may have.
QByteArray smallProperties()
{
    QByteArray text = Head;
    const QByteArray lines = QByteArray("X-A:1\r\n").repeated(9990);
    for (int i = 0; text.size() < (16 << 20) - 80 * 1024; ++i)
        text += item(QByteArray::number(i), lines);
    return text + Tail;
}

QByteArray nested()
{
    return Head + "BEGIN:VEVENT\r\nDTSTART:20260105T090000\r\nSUMMARY:Deep\r\n"
           + QByteArray("BEGIN:VEVENT\r\n").repeated(100000) + QByteArray("END:VEVENT\r\n").repeated(100001) + Tail;
}

// A zone with the given rules, each in a STANDARD of its own from the given year, and a weekly
// item in it in 2580: its conversions make libical work the rules out up to its last year (the
// item is then skipped: its zone keeps no daylight-saving time, the program's does).
QByteArray zone(const QByteArray &rule, int rules, const QByteArray &fromYear)
{
    QByteArray text = Head + "BEGIN:VTIMEZONE\r\nTZID:Bench\r\n";
    for (int i = 0; i < rules; ++i)
        text += "BEGIN:STANDARD\r\nDTSTART:" + fromYear
                + "0101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nRRULE:" + rule + "\r\nEND:STANDARD\r\n";
    return text + "END:VTIMEZONE\r\n" + item("zoned", "RRULE:FREQ=WEEKLY\r\n", "DTSTART;TZID=Bench:25800105T090000")
           + Tail;
}

void measure(const char *name, const std::function<QByteArray()> &make,
             qsizetype maxBytes = std::numeric_limits<qsizetype>::max())
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // What the program pays once, at its first reading (the local zone, libical's own).
        ICalendar::read(exported(10));
        const QByteArray text = make();
        // Made through libical, the text leaves a heap of small blocks that the reading's first
        // large block would pay to tidy up: a file read from disk does not.
        malloc_trim(0);
        QElapsedTimer total;
        total.start();
        ICalendar::Reading reading(text, maxBytes);
        qint64 longest = 0;
        int slices = 0;
        for (bool done = false; !done; ++slices) {
            QElapsedTimer slice;
            slice.start();
            done = reading.readOn(QDeadlineTimer(ICalendar::kSliceMs));
            longest = std::max(longest, slice.nsecsElapsed());
        }
        const double ms = double(total.nsecsElapsed()) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("| %-46s | %8.1f | %9.0f | %7.1f | %6d | %8.1f | %7zu | %7zu |\n", name,
                    double(text.size()) / (1 << 20), ms, double(longest) / 1e6, slices, double(usage.ru_maxrss) / 1024,
                    reading.result().entries.size(), reading.result().skipped.size());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("| %-46s | failed                                                        |\n", name);
}

// The end of an import, one transaction on the event loop: the most reminders a reading gives.
void storeWrite()
{
    const ICalendar::Read read = ICalendar::read(exported(10000));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
    CreateReminderDatabase(file);
    ReminderStore store;
    store.open(file);
    QElapsedTimer timer;
    timer.start();
    const auto summary = CalendarTransfer::importRead(store, read, file);
    const double write = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const std::size_t listed = store.all().size();
    std::printf("\n| %-46s | %9s | %7s |\n", "the store at the end of an import", "ms", "count");
    std::printf("|%s|%s|%s|\n", "------------------------------------------------", "-----------", "---------");
    std::printf("| %-46s | %9.0f | %7d |\n", "writing the reminders (one transaction)", write, summary.imported);
    std::printf("| %-46s | %9.0f | %7zu |\n", "reading them back for the list", double(timer.nsecsElapsed()) / 1e6,
                listed);
}

} // namespace

int main()
{
    std::printf("| %-46s | %8s | %9s | %7s | %6s | %8s | %7s | %7s |\n", "text read, a slice of 20 ms at a time", "MB",
                "total ms", "slice", "slices", "peak MB", "entries", "skipped");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", "------------------------------------------------", "----------",
                "-----------", "---------", "--------", "----------", "---------", "---------");
    measure("10,000 reminders as exported", [] { return exported(10000); });
    for (const int mb : {1, 2, 3})
        measure(qPrintable(QStringLiteral("one unfolded line of %1 MB").arg(mb)), [mb] { return longLine(mb); });
    measure("one unfolded line of 8 MB (too large)", [] { return longLine(8); });
    measure("16 MB of small properties, 10,000 to an item", smallProperties);
    measure("100,000 nested components (too complex)", nested);
    measure("zone rule every minute (too complex)", [] { return zone("FREQ=MINUTELY", 1, "1970"); });
    measure("zone rule on no day (too complex)", [] { return zone("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", 1, "1970"); });
    measure("zone of 2 rules from the year 1, used in 2580",
            [] { return zone("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", 2, "0001"); });
    measure(
        "sync resource of 1.5 MB (too large)", [] { return longLine(1) + QByteArray(512 << 10, '\n'); },
        ICalendar::kMaxResourceBytes);
    storeWrite();
    return 0;
}
