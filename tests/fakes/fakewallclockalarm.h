#pragma once

#include "platform/wallclockalarm.h"

// Remembers the moment armed; the test decides when it rings and when the clock jumps.
class FakeWallClockAlarm final : public WallClockAlarm
{
public:
    void arm(const QDateTime &at) override
    {
        mAt = at;
        ++arms;
    }
    void disarm() override { mAt = QDateTime(); }
    QDateTime armedFor() const override { return mAt; }

    // The armed moment has come.
    void ring()
    {
        mAt = QDateTime();
        emit rang();
    }
    void jump() { emit clockChanged(); }

    int arms = 0;

private:
    QDateTime mAt;
};
