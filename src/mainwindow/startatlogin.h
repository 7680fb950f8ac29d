#pragma once

class Autostart;
class MessageBoxes;
class QString;

// Starting the program at login as the main window asks for it: a failure shows a warning
// and is returned, never taken for success.
class StartAtLogin
{
public:
    StartAtLogin(Autostart &autostart, MessageBoxes &messages);

    // True when the entry was written.
    bool enable();
    // True when the entry is gone (or was never there).
    bool disable();

private:
    void warn(const QString &text);

    Autostart &mAutostart;
    MessageBoxes &mMessages;
};
