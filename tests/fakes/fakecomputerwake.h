#pragma once

#include "platform/computerwake.h"

// Keeps the moment armed; tell() plays the helper's word.
class FakeComputerWake final : public ComputerWake
{
public:
    void arm(const QDateTime &at) override { armed = at; }
    QString problem() const override { return mProblem; }
    bool isKnown() const override { return known; }
    void tell(const QString &problem)
    {
        known = true;
        mProblem = problem;
        emit problemChanged();
    }

    QDateTime armed;
    // False: the helper has not said yet whether it can.
    bool known = true;

private:
    QString mProblem;
};
