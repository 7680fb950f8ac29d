#pragma once

#include "schedule/nextdue.h"
#include "store/reminderstore.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Warnings ahead of a reminder's occurrences, each some seconds before it (ReminderDetails::
// warnings). They ring apart from the reminder: a warning rung or answered never answers it.

// When a warning of lead seconds rings for the occurrence. The lead's whole days count in
// calendar days on the local clock, so "1 day before 09:00" is 09:00 the day before across a
// clock change; what is left of it (minutes, hours) counts in real time.
QDateTime warningMoment(const QDateTime &occurrence, int lead);

// "in 15 minutes: tea".
QString warningText(int lead, const QString &message);

struct NextWarning
{
    // When it rings, and the reminder's occurrence it warns of.
    QDateTime at;
    QDateTime occurrence;
    int lead = 0;
    Reminder row;
};

// The earliest warning the cursor admits, over all rows, of an occurrence after now that the
// reminder has not dealt with yet (handled) and past what the row has warned of (warned). A
// warning whose moment had passed when its occurrence came into view never rings: the cursor is
// past it. Of equal moments the nearer occurrence, then the listing order. A few occurrences per
// warning and row are looked at, no more.
std::optional<NextWarning> selectNextWarning(const std::vector<Reminder> &rows, const SelectionCursor &cursor,
                                             const QDateTime &now, const HandledMoments *warned = nullptr,
                                             const HandledMoments *handled = nullptr);

// What fell due while the program was not running: per row, the nearest occurrence still after
// now that one of its warnings was due for after since. Each warns once; warnings of occurrences
// already past are left out, as the reminder rings for those itself.
std::vector<NextWarning> missedWarnings(const std::vector<Reminder> &rows, const QDateTime &since, const QDateTime &now,
                                        const HandledMoments *handled = nullptr);
