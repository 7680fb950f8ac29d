#pragma once

#include <QString>

// The schema of the empty reminder database supplied beside the program.
QString ReminderSchema();
// Creates a new, empty reminder database at file, only where no file (or link) of that name
// exists; an existing one is never opened or touched. Built under a temporary name and moved
// into place, so no half-made file is ever seen. Returns false when one existed; throws AppError
// when it cannot be made.
bool CreateReminderDatabase(const QString &file);
