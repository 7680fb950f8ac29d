#pragma once

#include "cli/commandrunner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The program's command line (vantrel --add, --list, ...). It runs with a core application only,
// so it works without a display, and hands the command to a running copy when there is one.
class CommandLine
{
public:
    // True when the arguments ask for a command rather than the window.
    static bool isCommand(int argc, char *argv[]);
    // Carries out the command and returns the process's exit code.
    static int run(int argc, char *argv[]);

    // The request the arguments (the program's name first) give at the moment now, or the one
    // line that says what is wrong with them. For the commands the store answers.
    struct Parsed
    {
        CommandRequest request;
        QString error;
    };
    static Parsed parse(const QStringList &arguments, const QDateTime &now);
};
