/*
 * Turns Autostart results into a yes or no for the main window, showing a warning box for each
 * failure. An unknown program file gets its own message; any other failed status names the
 * location that could not be written or removed, in native separators, and the reason given.
 */
#include "mainwindow/startatlogin.h"

#include "platform/autostart.h"
#include "platform/messageboxes.h"

#include <QDir>

StartAtLogin::StartAtLogin(Autostart &autostart, MessageBoxes &messages) : mAutostart(autostart), mMessages(messages) {}

bool StartAtLogin::enable()
{
    const AutostartResult result = mAutostart.enable();
    if (result.status == AutostartResult::Status::ProgramUnknown)
        warn(QStringLiteral("Vantrel cannot start at login: the program's own file is not known."));
    else if (!result.ok())
        warn(QStringLiteral("Vantrel cannot start at login: %1 could not be written.\n\n%2")
                 .arg(QDir::toNativeSeparators(result.location), result.reason));
    return result.ok();
}

bool StartAtLogin::disable()
{
    const AutostartResult result = mAutostart.disable();
    // Without the program file it cannot be told whether an entry remains, hence "may still"
    // rather than "still".
    if (result.status == AutostartResult::Status::ProgramUnknown)
        warn(QStringLiteral("Vantrel may still start at login: the program's own file is not known."));
    else if (!result.ok())
        warn(QStringLiteral("Vantrel still starts at login: %1 could not be removed.\n\n%2")
                 .arg(QDir::toNativeSeparators(result.location), result.reason));
    return result.ok();
}

void StartAtLogin::warn(const QString &text)
{
    mMessages.tell(text, MessageIcon::Warning, QStringLiteral("Vantrel"));
}
