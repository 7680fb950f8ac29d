#pragma once

#include "mainwindow/regstuff.h"

class MessageBoxes;
class RunKey;

// Starting the program when the user logs in: the entry is the user's own and starts this
// very executable. A failure shows a warning and is returned, never taken for success.
class StartWithLogin
{
public:
    // programFile: QCoreApplication::applicationFilePath() in the program.
    StartWithLogin(RunKey &runKey, MessageBoxes &messages, const QString &programFile);

    // Creates or overwrites the entry; true when it was written.
    bool AddToStartup();
    // Deletes the entry; true when it is gone (or was never there).
    bool RemoveFromStartup();

    RegStuff &regStuff() { return mRegStuff; }

private:
    void warn(const QString &text);

    RegStuff mRegStuff;
    MessageBoxes &mMessages;
};
