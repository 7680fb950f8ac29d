#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

// Wakes the program at one moment of the wall clock, and in between not at all. It also says
// when the wall clock was set (by hand, by a time server, on a time-zone change, or on resume
// from suspend), so whatever counts toward a moment can look again at once instead of polling.
class WallClockAlarm : public QObject
{
    Q_OBJECT

public:
    // Arms the alarm for `at`, replacing any earlier moment; a moment already past rings at once.
    virtual void arm(const QDateTime &at) = 0;
    virtual void disarm() = 0;
    // The moment armed; invalid when disarmed.
    virtual QDateTime armedFor() const = 0;

    // The real one: a timerfd on CLOCK_REALTIME, or a plain timer where that is missing.
    static std::unique_ptr<WallClockAlarm> create();

signals:
    // The armed moment has come. The alarm is disarmed by then.
    void rang();
    // The wall clock jumped or the time zone changed; the armed moment stays armed.
    void clockChanged();
};
