#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>

// The volume of a swelling alarm, shared by both ways it is played.
namespace Swell {

// Where a swell starts: a tenth of the amplitude (20 dB down), quiet yet heard in a quiet room.
constexpr float kStartGain = 0.1f;

// The share of full volume at `elapsed` into a swell of `seconds`. It rises evenly in decibels,
// as the ear hears loudness, rather than in amplitude, which would leap in the first seconds and
// then creep; 1 from the end of the swell on, and throughout when there is none.
inline float gain(std::chrono::milliseconds elapsed, int seconds)
{
    const double length = seconds * 1000.0;
    if (seconds <= 0 || double(elapsed.count()) >= length)
        return 1.0f;
    const double done = std::max(0.0, double(elapsed.count()) / length);
    return float(std::pow(double(kStartGain), 1.0 - done));
}

} // namespace Swell
