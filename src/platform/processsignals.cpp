#include "platform/processsignals.h"

#include <csignal>

namespace {

void ignoreSignal(int) {}

void keep(int signal)
{
    // A handler rather than SIG_IGN: exec resets a handler, but passes an ignored signal on.
    struct sigaction action = {};
    action.sa_handler = &ignoreSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

void ProcessSignals::keepRunning()
{
    keep(SIGHUP);
    keep(SIGPIPE);
}
