#pragma once

#include <QString>

// Creates a new, empty reminder database at file, only where no file (or link) of that name
// exists; an existing one is never opened or touched. Built under a temporary name beside it and
// moved into place without ever replacing anything, so no half-made file is ever seen. Returns
// false when the name was taken; throws AppError when the file cannot be made.
bool CreateReminderDatabase(const QString &file);
