#pragma once

#include "platform/clock.h"

// A clock that stands still until the test moves it.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 7), QTime(9, 0, 0))) : mNow(std::move(start)) {}
    QDateTime now() const override { return mNow; }
    void set(const QDateTime &now) { mNow = now; }
    void advanceMs(qint64 ms) { mNow = mNow.addMSecs(ms); }
    void advanceSecs(qint64 s) { mNow = mNow.addSecs(s); }

private:
    QDateTime mNow;
};
