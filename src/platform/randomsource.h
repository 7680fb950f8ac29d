/*
 * A seedable source of fractions in [0, 1), whose standard implementation turns seed zero into
 * one.
 */
#pragma once

#include <cstdint>

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void seed(std::uint32_t seed) = 0;
    // A fraction in [0, 1).
    virtual double next() = 0;
};

class StdRandomSource final : public RandomSource
{
public:
    void seed(std::uint32_t seed) override { mState = seed ? seed : 1u; }
    double next() override;

private:
    std::uint64_t mState = 1;
};
