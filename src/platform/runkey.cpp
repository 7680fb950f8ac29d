/*
 * Maps Run-key value writes and deletes onto desktop-entry files in one autostart folder.
 * SetRegValue checks the root and subkey, then the value name, builds the entry from the program
 * path, makes the folder if needed and writes the file atomically. DeleteRegValue makes the same
 * checks and removes the file, treating an absent entry as already deleted. Every outcome comes
 * back as a RunKeyResult naming the subkey, folder or entry file it concerns.
 */
#include "platform/runkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Compared case-insensitively, and only after trailing backslashes are dropped from the given
// subkey.
const QString RunSubKey = QStringLiteral("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");

// Code points below 0x20 and DEL count; a newline in the program path would otherwise add lines of
// its own to the entry.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}
}

XdgAutostart::XdgAutostart()
    : XdgAutostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/autostart"))
{
}

XdgAutostart::XdgAutostart(const QString &autostartFolder) : mFolder(QDir::cleanPath(autostartFolder))
{
}

bool XdgAutostart::isRunKey(std::uint32_t root, const QString &subKey)
{
    // Any other root fails, whatever the subkey says.
    if (root != RegRoot::HKEY_LOCAL_MACHINE && root != RegRoot::HKEY_CURRENT_USER)
        return false;
    QString key = subKey;
    // For example, "Software\Microsoft\Windows\CurrentVersion\Run\\" loses both trailing
    // backslashes and then matches.
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key.compare(RunSubKey, Qt::CaseInsensitive) == 0;
}

bool XdgAutostart::isValueName(const QString &valueName)
{
    // The name becomes a file name in the folder: it may not reach outside it.
    return !valueName.isEmpty() && !valueName.contains(QLatin1Char('/'))
           && valueName != QStringLiteral(".") && valueName != QStringLiteral("..")
           && !hasControlCharacters(valueName);
}

QString XdgAutostart::entryPath(const QString &valueName) const
{
    // The name holds no '/', so the file sits directly in the folder: "Vantrel" gives
    // "<folder>/Vantrel.desktop".
    return QDir::toNativeSeparators(mFolder + QLatin1Char('/') + valueName
                                    + QStringLiteral(".desktop"));
}

QString XdgAutostart::quoteExecArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 8);
    for (const QChar c : argument) {
        // Inside double quotes these four keep their meaning only behind a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Example: /opt/a"b becomes "/opt/a\"b" after the loop and the quotes, then "/opt/a\\"b" once
    // backslashes are doubled; the key-file reader and the Exec unquoting each undo one layer.
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value is also a string of the key file, whose own escapes are undone first.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Doubled after the backslash pass, so "50%" becomes "50%%" and is never taken as a field
    // code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString XdgAutostart::desktopEntry(const QString &programPath)
{
    // A relative path or one with control characters gives the empty text, which SetRegValue
    // reports as a failure.
    if (!QDir::isAbsolutePath(programPath) || hasControlCharacters(programPath))
        return QString();
    // GLib looks the program up before it turns "%%" back into "%", so a path with a
    // percent sign would never start there; env takes the path as an argument instead.
    QString exec = quoteExecArgument(programPath);
    // For example, /opt/100%/app gives Exec=/usr/bin/env "/opt/100%%/app".
    if (programPath.contains(QLatin1Char('%')))
        exec.prepend(QStringLiteral("/usr/bin/env "));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vantrel\n"
                          "Comment=Reminders with an alarm when they fall due\n"
                          "Exec=%1\n"
                          "Icon=vantrel\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

RunKeyResult XdgAutostart::SetRegValue(std::uint32_t root, const QString &subKey,
                                       const QString &valueName, const QString &data)
{
    // All checks come before any file is touched; a wrong key reports the subkey, a bad name the
    // folder, and everything later the entry path.
    if (!isRunKey(root, subKey))
        return RunKeyResult::failure(subKey, QStringLiteral("only the Run key is kept"));
    if (!isValueName(valueName))
        return RunKeyResult::failure(mFolder, QStringLiteral("\"%1\" cannot name an entry").arg(valueName));

    const QString path = entryPath(valueName);
    // The value's data is taken as the program path.
    const QString entry = desktopEntry(data);
    if (entry.isEmpty())
        return RunKeyResult::failure(
            path, QStringLiteral("the program path \"%1\" cannot be written into it").arg(data));

    const QFileInfo folder(mFolder);
    // A plain file where the folder should be is reported by name instead of being left to mkpath.
    if (folder.exists() && !folder.isDir())
        return RunKeyResult::failure(path, QStringLiteral("%1 is not a folder")
                                               .arg(QDir::toNativeSeparators(mFolder)));
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(mFolder))
        return RunKeyResult::failure(path, QStringLiteral("the folder %1 cannot be created")
                                               .arg(QDir::toNativeSeparators(mFolder)));

    // Written whole or not at all: a half-written entry could start something else.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so an existing
    // entry stays until then.
    if (!file.open(QIODevice::WriteOnly))
        return RunKeyResult::failure(path, file.errorString());
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting discards the temporary file.
        const QString reason = file.errorString();
        file.cancelWriting();
        return RunKeyResult::failure(path, reason);
    }
    // Commit can still fail when the temporary file cannot replace the entry.
    if (!file.commit())
        return RunKeyResult::failure(path, file.errorString());
    return RunKeyResult::success(path);
}

RunKeyResult XdgAutostart::DeleteRegValue(std::uint32_t root, const QString &subKey,
                                          const QString &valueName)
{
    if (!isRunKey(root, subKey))
        return RunKeyResult::failure(subKey, QStringLiteral("only the Run key is kept"));
    if (!isValueName(valueName))
        return RunKeyResult::failure(mFolder, QStringLiteral("\"%1\" cannot name an entry").arg(valueName));

    const QString path = entryPath(valueName);
    const QFileInfo info(path);
    // exists() is false for a dangling symlink, so isSymLink keeps such a link from counting as
    // absent; it is removed like a file.
    if (!info.exists() && !info.isSymLink())
        return RunKeyResult::success(path);
    QFile file(path);
    if (!file.remove())
        return RunKeyResult::failure(path, file.errorString());
    return RunKeyResult::success(path);
}
