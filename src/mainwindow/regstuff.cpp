/*
 * Adds and removes the program's start-at-login entry under the machine-wide Run key. The entry's
 * data is built here from the program file's folder, and each write or deletion goes to the RunKey
 * object given at construction, whose result comes back unchanged.
 */
#include "mainwindow/regstuff.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

const QString RegStuff::RunSubKey = QStringLiteral("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\");

RegStuff::RegStuff(RunKey &runKey, QString programFile)
    : mRunKey(runKey), mProgramFile(std::move(programFile))
{
}

QString RegStuff::executableName() const
{
    // An empty program file gives an empty name, not a name taken from an empty path.
    return mProgramFile.isEmpty() ? QString() : QFileInfo(mProgramFile).fileName();
}

RunKeyResult RegStuff::SetRunEntry(const QString &name)
{
    // The folder, one separator unless it already ends in one, and the name; no quotes here:
    // the entry's writer quotes it for its own format.
    QString data = QDir::toNativeSeparators(QFileInfo(mProgramFile).absolutePath());
    // A root folder such as "C:\" already ends in a separator, so it is not doubled. "C:\Apps"
    // with the name "tool.exe" gives "C:\Apps\tool.exe".
    if (!data.endsWith(QDir::separator()))
        data += QDir::separator();
    data += name;
    // The value is named after the name itself, so DeleteRunEntry with the same name removes it.
    return SetRegValue(RegRoot::HKEY_LOCAL_MACHINE, RunSubKey, name, data);
}

RunKeyResult RegStuff::DeleteRunEntry(const QString &name)
{
    return DeleteRegValue(RegRoot::HKEY_LOCAL_MACHINE, RunSubKey, name);
}

RunKeyResult RegStuff::SetRegValue(std::uint32_t root, const QString &subKey,
                                   const QString &valueName, const QString &data)
{
    return mRunKey.SetRegValue(root, subKey, valueName, data);
}

RunKeyResult RegStuff::DeleteRegValue(std::uint32_t root, const QString &subKey,
                                      const QString &valueName)
{
    return mRunKey.DeleteRegValue(root, subKey, valueName);
}
