#include "platform/processsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

void ignoreSignal(int) {}

void handle(int signal, void (*handler)(int))
{
    // A handler rather than SIG_IGN: exec resets a handler, but passes an ignored signal on.
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The write end of the pipe the handler wakes the event loop through; -1 when nobody listens.
volatile sig_atomic_t terminationPipe = -1;
int terminationPipeRead = -1;

void requestTermination(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe, &byte, 1);
    errno = saved;
}

} // namespace

void ProcessSignals::keepRunning()
{
    handle(SIGHUP, &ignoreSignal);
    handle(SIGPIPE, &ignoreSignal);
    // Past a file size limit (ulimit -f) the write fails with EFBIG instead, which the database
    // and the file writers report like a full disk.
    handle(SIGXFSZ, &ignoreSignal);
}

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // Without a pipe the default handling stays: the signal ends the program.
    terminationPipeRead = ends[0];
    terminationPipe = ends[1];
    mNotifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationRequests::readPipe);
    handle(SIGTERM, &requestTermination);
    handle(SIGINT, &requestTermination);
}

TerminationRequests::~TerminationRequests()
{
    if (!mNotifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete mNotifier;
    ::close(terminationPipe);
    ::close(terminationPipeRead);
    terminationPipe = -1;
    terminationPipeRead = -1;
}

void TerminationRequests::readPipe()
{
    char bytes[16];
    while (::read(terminationPipeRead, bytes, sizeof bytes) > 0) {
    }
    // A second request while the first is carried out ends the program at once.
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    emit requested();
}
