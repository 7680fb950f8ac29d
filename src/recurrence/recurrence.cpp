#include "recurrence/recurrence.h"

// Occurrences, words and the closest of the five repetitions: being written.
