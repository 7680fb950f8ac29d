/*
 * Turns a count of seconds into English lead text, such as "in 1 day 2 hours", or "now" when it
 * comes to nothing.
 */
#include "recurrence/recurrence.h"

#include <QStringList>

namespace Recurrence {

QString leadText(int seconds)
{
    // Largest units first, whole ones only: "in 1 day 2 hours", never "in 26 hours".
    static const struct
    {
        int seconds;
        const char *one;
        const char *many;
    } units[] = {{7 * 86400, "week", "weeks"},
                 {86400, "day", "days"},
                 {3600, "hour", "hours"},
                 {60, "minute", "minutes"},
                 {1, "second", "seconds"}};
    QStringList parts;
    // A negative count is taken as zero, so it reads "now".
    int left = qMax(0, seconds);
    for (const auto &unit : units) {
        // For example 93784 seconds: 1 day leaves 7384, 2 hours leave 184, 3 minutes leave 4,
        // giving "in 1 day 2 hours 3 minutes 4 seconds".
        const int n = left / unit.seconds;
        if (n > 0) {
            parts.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? unit.one : unit.many)));
            left -= n * unit.seconds;
        }
    }
    if (parts.isEmpty())
        return QStringLiteral("now");
    return QStringLiteral("in ") + parts.join(QLatin1Char(' '));
}

} // namespace Recurrence
