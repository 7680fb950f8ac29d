#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <QVarLengthArray>

// A date and time of day as a local moment. A time that the clock skips (a daylight-saving gap)
// is taken as the same time after the gap, as the clock on the wall would show it then.
QDateTime localMoment(const QDate &date, const QTime &time);

namespace Recurrence {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// A date and whole seconds into it, read as UTC.
inline qint64 wallMs(qint64 julianDay, int seconds)
{
    return (julianDay - kUnixEpochJulianDay) * kMsPerDay + qint64(seconds) * 1000;
}

// The instants of the local moments of many dates and times, in milliseconds. The UTC offsets in
// force around a day are asked of the time zone once; on most days there is one, and a date and
// time is that much from its wall-clock reading. On a day the clock jumps, each offset is tried
// and kept where the clock reads back the same; of two readings of a repeated time (the clock
// going back) the first is taken, so that a moment is the same however often it is asked for.
// A time the clock skips counts from the day's first moment, as localMoment() does.
class LocalMoments
{
public:
    bool msecs(qint64 julianDay, int seconds, qint64 &ms);

private:
    struct Day
    {
        // Distinct offsets in milliseconds; one on a day the clock keeps.
        QVarLengthArray<qint64, 2> offsets;
    };
    const Day &day(qint64 julianDay);

    QHash<qint64, Day> mDays;
};

} // namespace Recurrence
