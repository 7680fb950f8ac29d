#include "platform/startuptrace.h"

#include <QFile>

#include <ctime>
#include <unistd.h>

Q_LOGGING_CATEGORY(startupTrace, "vantrel.startup", QtWarningMsg)

namespace {

// Milliseconds since the process started, from its start time in /proc (clock ticks since boot).
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the file, the 20th after the command name.
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace

void StartupTrace::mark(const char *step)
{
    if (startupTrace().isDebugEnabled())
        qCDebug(startupTrace, "%8.1f ms  %s", sinceProcessStart(), step);
}
