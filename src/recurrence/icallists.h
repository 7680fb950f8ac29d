#pragma once

#include <QList>

#include <libical/ical.h>

#include <cstddef>

namespace Recurrence {

// The given entries of one of libical's BY lists, which ends a list that is not full with
// ICAL_RECURRENCE_ARRAY_MAX.
template <std::size_t N>
QList<int> byList(const short (&values)[N])
{
    QList<int> list;
    for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        list.append(values[i]);
    return list;
}

} // namespace Recurrence
