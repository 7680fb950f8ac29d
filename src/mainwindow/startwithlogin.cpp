/*
 * Adds or removes the user's Run entry for this executable through RegStuff, returning whether the
 * step succeeded and showing a warning box when it did not. The entry goes by the executable's
 * file name, so that name is checked first and an empty one stops before any entry is written or
 * deleted.
 */
#include "mainwindow/startwithlogin.h"

#include "platform/messageboxes.h"

#include <QDir>

StartWithLogin::StartWithLogin(RunKey &runKey, MessageBoxes &messages, const QString &programFile)
    : mRegStuff(runKey, programFile), mMessages(messages)
{
}

bool StartWithLogin::AddToStartup()
{
    const QString name = mRegStuff.executableName();
    // An empty name means no file name could be taken from the program path; the entry is then
    // neither written nor deleted.
    if (name.isEmpty()) {
        warn(QStringLiteral("Vantrel cannot start at login: the program's own file is not known."));
        return false;
    }
    const RunKeyResult result = mRegStuff.SetRunEntry(name);
    if (!result.ok)
        warn(QStringLiteral("Vantrel cannot start at login: %1 could not be written.\n\n%2")
                 .arg(QDir::toNativeSeparators(result.location), result.reason));
    return result.ok;
}

bool StartWithLogin::RemoveFromStartup()
{
    const QString name = mRegStuff.executableName();
    if (name.isEmpty()) {
        warn(QStringLiteral("Vantrel may still start at login: the program's own file is not known."));
        return false;
    }
    const RunKeyResult result = mRegStuff.DeleteRunEntry(name);
    if (!result.ok)
        warn(QStringLiteral("Vantrel still starts at login: %1 could not be removed.\n\n%2")
                 .arg(QDir::toNativeSeparators(result.location), result.reason));
    return result.ok;
}

void StartWithLogin::warn(const QString &text)
{
    mMessages.show(text, MsgStyle::Exclamation, QStringLiteral("Vantrel"));
}
