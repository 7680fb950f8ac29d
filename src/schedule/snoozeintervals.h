#pragma once

// The rows of the snooze interval list, in list order. The list shows the texts and keeps
// each row's seconds beside it, so the interval never depends on what a row says.
struct SnoozeInterval
{
    const char *text;
    int seconds;
};

inline constexpr SnoozeInterval SnoozeIntervals[] = {
    {"Play the alarm every 5 minutes", 300},   {"Play the alarm every 10 minutes", 600},
    {"Play the alarm every 30 minutes", 1800}, {"Play the alarm every 1 hour", 3600},
    {"Play the alarm every 2 hours", 7200},    {"Play the alarm every 4 hours", 14400},
};
