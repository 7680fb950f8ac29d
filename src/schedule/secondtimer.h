#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class Clock;

// A window timer as the program drives it (enabled, interval), whose one-second ticks follow
// the clock's seconds: each tick is armed to land just after the next whole second, so a
// countdown changes when the clock does and an alarm rings within a few milliseconds of its
// second. One wake-up a second at most, none while disabled or paused. Paused, it keeps its
// enabled state and interval: the owner ticks it from a wall-clock alarm instead.
class SecondTimer : public QObject
{
    Q_OBJECT
public:
    // How far past the second boundary a tick is aimed, so the clock has surely turned.
    static constexpr int kPastBoundaryMs = 2;

    explicit SecondTimer(const Clock &clock, QObject *parent = nullptr);

    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    int interval() const { return mInterval; }
    void setInterval(int ms);
    bool isPaused() const { return mPaused; }
    void setPaused(bool paused);

    // What a tick runs; set once by the owner.
    void setHandler(std::function<void()> handler) { mHandler = std::move(handler); }

    // True while a tick is armed.
    bool isArmed() const { return mTimer.isActive(); }
    // Milliseconds from the clock's present to the next tick of a 1000 ms timer.
    int msUntilNextSecond() const;

private:
    void arm();
    void fire();

    const Clock &mClock;
    QTimer mTimer;
    std::function<void()> mHandler;
    bool mEnabled = false;
    bool mPaused = false;
    int mInterval = 0;
};
