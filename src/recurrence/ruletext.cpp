#include "recurrence/recurrence.h"

// Rule::text and Rule::fromText: being written.
