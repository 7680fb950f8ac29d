#include "schedule/secondtimer.h"

#include "platform/clock.h"

SecondTimer::SecondTimer(const Clock &clock, QObject *parent) : QObject(parent), mClock(clock)
{
    mTimer.setSingleShot(true);
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &SecondTimer::fire);
}

void SecondTimer::setEnabled(bool enabled)
{
    mEnabled = enabled;
    arm();
}

void SecondTimer::setInterval(int ms)
{
    mInterval = ms;
    arm();
}

void SecondTimer::setPaused(bool paused)
{
    mPaused = paused;
    arm();
}

int SecondTimer::msUntilNextSecond() const
{
    const int ms = mClock.now().time().msec();
    return 1000 - ms + kPastBoundaryMs;
}

void SecondTimer::arm()
{
    if (!mEnabled || mInterval <= 0 || mPaused) {
        mTimer.stop();
        return;
    }
    // Other intervals are not used by the program; they simply run from now.
    mTimer.start(mInterval == 1000 ? msUntilNextSecond() : mInterval);
}

void SecondTimer::fire()
{
    // Armed again before the handler runs would let a modal loop inside it tick re-entrantly;
    // armed after it, the handler's own enabled changes are respected.
    if (mHandler)
        mHandler();
    if (mEnabled && mInterval > 0 && !mPaused && !mTimer.isActive())
        arm();
}
