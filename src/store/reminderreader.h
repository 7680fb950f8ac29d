#pragma once

#include "store/statements.h"

#include <vector>

class Connection;

// Every reminder, in listing order (start date, then start time); throws AppError on failure.
std::vector<ReminderRecord> ReadReminders(Connection &conn);
