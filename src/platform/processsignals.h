#pragma once

// Signals that would end the program silently although nothing is wrong with it.
namespace ProcessSignals {

// From here on a hang-up and a write to a closed pipe or socket leave the program running.
// The program lives in the tray, so the terminal it was started from may go, and the kernel
// hangs up a stopped program whose starting shell has gone; every connection it writes to
// reports its own loss. Programs started from it get the default handling back.
void keepRunning();

} // namespace ProcessSignals
