#pragma once

#include "platform/randomsource.h"

#include <QList>

// Hands out the fractions the test lines up (0.5 when it has none left).
class FakeRandomSource final : public RandomSource
{
public:
    void seed(std::uint32_t s) override { seeds.append(s); }
    double next() override { return values.isEmpty() ? 0.5 : values.takeFirst(); }
    QList<double> values;
    QList<std::uint32_t> seeds;
};
