#pragma once

#include <QLoggingCategory>

// Where start-up spends its time: QT_LOGGING_RULES="vantrel.startup.debug=true" prints each
// step with the milliseconds since the process began.
Q_DECLARE_LOGGING_CATEGORY(startupTrace)

namespace StartupTrace {
void mark(const char *step);
}
