#include "platform/wallclockalarm.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const QString ZoneFile = QStringLiteral("/etc/localtime");

// The time zone lives in /etc/localtime (a link that timedatectl replaces): a change of it
// moves every local moment. inotify tells of it; nothing is polled.
class ZoneWatch : public QObject
{
public:
    explicit ZoneWatch(WallClockAlarm &alarm) : QObject(&alarm)
    {
        watch();
        connect(&mWatcher, &QFileSystemWatcher::fileChanged, this, [this, &alarm] {
            // A replaced link ends the old watch: follow the new one.
            watch();
            tzset();
            emit alarm.clockChanged();
        });
    }

private:
    void watch()
    {
        if (!mWatcher.files().contains(ZoneFile))
            mWatcher.addPath(ZoneFile);
    }
    QFileSystemWatcher mWatcher;
};

// An absolute CLOCK_REALTIME timer: it rings at the wall-clock moment whatever the clock did
// meanwhile (a suspend included), and TFD_TIMER_CANCEL_ON_SET makes any jump of the clock
// wake it at once with ECANCELED.
class TimerFdAlarm final : public WallClockAlarm
{
public:
    explicit TimerFdAlarm(int fd) : mFd(fd), mNotifier(fd, QSocketNotifier::Read)
    {
        connect(&mNotifier, &QSocketNotifier::activated, this, &TimerFdAlarm::readable);
        new ZoneWatch(*this);
        // Armed far ahead, so that a jump of the clock is told even with nothing to wait for.
        setTimer();
    }
    ~TimerFdAlarm() override { ::close(mFd); }

    void arm(const QDateTime &at) override
    {
        mAt = at;
        setTimer();
    }
    void disarm() override
    {
        mAt = QDateTime();
        setTimer();
    }
    QDateTime armedFor() const override { return mAt; }

private:
    void setTimer()
    {
        itimerspec spec{};
        // With nothing armed the timer still waits, a year ahead, only to hear of clock jumps.
        const qint64 ms =
            mAt.isValid() ? mAt.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch() + 365LL * 86400 * 1000;
        // An instant before 1970 or exactly at 0 would disarm the timer: ring a moment after.
        const qint64 at = std::max<qint64>(ms, 1);
        spec.it_value.tv_sec = time_t(at / 1000);
        spec.it_value.tv_nsec = long(at % 1000) * 1000000L;
        ::timerfd_settime(mFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    }

    void readable()
    {
        std::uint64_t expirations = 0;
        const ssize_t n = ::read(mFd, &expirations, sizeof expirations);
        if (n < 0 && errno == ECANCELED) {
            // The clock jumped; the timer must be set again to hear of the next jump.
            setTimer();
            emit clockChanged();
            return;
        }
        if (n != sizeof expirations)
            return;
        if (!mAt.isValid()) {
            setTimer();
            return;
        }
        mAt = QDateTime();
        setTimer();
        emit rang();
    }

    int mFd;
    QSocketNotifier mNotifier;
    QDateTime mAt;
};

// Where timerfd is missing: a single-shot timer to the moment, measured when armed. A jump of
// the clock is not heard; the moment is reached late or early by as much.
class PlainTimerAlarm final : public WallClockAlarm
{
public:
    PlainTimerAlarm()
    {
        mTimer.setSingleShot(true);
        mTimer.setTimerType(Qt::PreciseTimer);
        connect(&mTimer, &QTimer::timeout, this, [this] {
            if (QDateTime::currentDateTime() < mAt) {
                arm(mAt); // a step of a long wait
                return;
            }
            mAt = QDateTime();
            emit rang();
        });
        new ZoneWatch(*this);
    }

    void arm(const QDateTime &at) override
    {
        mAt = at;
        const qint64 ms = QDateTime::currentDateTime().msecsTo(at);
        // QTimer takes an int of milliseconds: a moment beyond 24 days is approached in steps.
        mTimer.start(int(std::clamp<qint64>(ms, 0, 24LL * 86400 * 1000)));
    }
    void disarm() override
    {
        mAt = QDateTime();
        mTimer.stop();
    }
    QDateTime armedFor() const override { return mAt; }

private:
    QTimer mTimer;
    QDateTime mAt;
};

} // namespace

std::unique_ptr<WallClockAlarm> WallClockAlarm::create()
{
    const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0)
        return std::make_unique<TimerFdAlarm>(fd);
    return std::make_unique<PlainTimerAlarm>();
}
