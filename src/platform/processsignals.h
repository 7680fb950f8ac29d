#pragma once

#include <QObject>

class QSocketNotifier;

// Signals that would end the program silently although nothing is wrong with it.
namespace ProcessSignals {

// From here on a hang-up, a write to a closed pipe or socket and a write past the file size
// limit leave the program running. The program lives in the tray, so the terminal it was
// started from may go, and the kernel hangs up a stopped program whose starting shell has gone;
// every connection it writes to reports its own loss, every file write its failure. Programs
// started from it get the default handling back.
void keepRunning();

} // namespace ProcessSignals

// A request to end (SIGTERM from the session at logout or from `kill`, SIGINT from the
// terminal) arrives as a signal in the event loop, so the program ends as if its window were
// closed: what it must record is written and its single-instance socket removed. One object
// per process; programs started from it get the default handling back.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested();

private:
    void readPipe();

    QSocketNotifier *mNotifier = nullptr;
};
