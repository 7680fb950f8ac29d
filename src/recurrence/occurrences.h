#pragma once

#include "recurrence/localmoments.h"
#include "store/reminderstore.h"

#include <limits>
#include <vector>

namespace Recurrence {

// The instants (milliseconds since the epoch) of the reminder's occurrences after fromMs (at or
// after it when inclusive) and not after untilMs: up to n of them, in order. Skipped dates are
// left out and moved occurrences ring at their new moment. moments may be shared by the calls of
// one selection. Bounded: the iterator starts at fromMs's day, not at the start date.
std::vector<qint64> occurrencesFrom(const Reminder &reminder, qint64 fromMs, bool inclusive, int n,
                                    LocalMoments &moments, qint64 untilMs = std::numeric_limits<qint64>::max());

} // namespace Recurrence
