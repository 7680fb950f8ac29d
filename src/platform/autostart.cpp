#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace {

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// One argument of an Exec line: always quoted, with the quoting and the string escapes of
// desktop entries, and '%' doubled so it is never read as a field code.
QString quoteExecArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 8);
    for (const QChar c : argument) {
        // Inside double quotes these four keep their meaning only behind a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value is also a string of the key file, whose own escapes are undone first.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

// The entry that starts the program at the path, or an empty text when the path cannot be
// written into one safely.
QString desktopEntry(const QString &programPath)
{
    if (!QDir::isAbsolutePath(programPath) || hasControlCharacters(programPath))
        return QString();
    // GLib looks the program up before it turns "%%" back into "%", so a path with a
    // percent sign would never start there; env takes the path as an argument instead.
    QString exec = quoteExecArgument(programPath);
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

// The path as the entry starts it: the executable's folder, cleaned, and its name. A relative
// path stays as it is, for the entry to refuse: it would depend on where the program was started.
QString startPath(const QString &programFile, const QString &name)
{
    if (!QDir::isAbsolutePath(programFile))
        return programFile;
    QString path = QDir::toNativeSeparators(QFileInfo(programFile).absolutePath());
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path + name;
}

// Looks at the path itself (a link is not followed): 0 when something is there, ENOENT when
// nothing is, another error number when the look failed.
int lookAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return 0;
    // A file where a folder of the path should be leaves no room for the entry either.
    return errno == ENOTDIR ? ENOENT : errno;
}

} // namespace

XdgAutostart::XdgAutostart(const QString &programFile)
    : XdgAutostart(programFile, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    + QStringLiteral("/autostart"))
{
}

XdgAutostart::XdgAutostart(const QString &programFile, const QString &autostartFolder)
    : mName(programFile.isEmpty() ? QString() : QFileInfo(programFile).fileName()),
      mFolder(QDir::cleanPath(autostartFolder))
{
    mProgram = startPath(programFile, mName);
}

AutostartResult XdgAutostart::entryPath() const
{
    if (mName.isEmpty())
        return AutostartResult::programUnknown();
    // The name becomes a file name in the folder: it may not reach outside it.
    if (mName == QStringLiteral(".") || mName == QStringLiteral("..") || hasControlCharacters(mName))
        return AutostartResult::failed(mFolder, QStringLiteral("\"%1\" cannot name an entry").arg(mName));
    return AutostartResult::done(
        QDir::toNativeSeparators(mFolder + QLatin1Char('/') + mName + QStringLiteral(".desktop")));
}

AutostartResult XdgAutostart::enable()
{
    const AutostartResult named = entryPath();
    if (!named.ok())
        return named;
    const QString path = named.location;

    const QString entry = desktopEntry(mProgram);
    if (entry.isEmpty())
        return AutostartResult::failed(
            path, QStringLiteral("the program path \"%1\" cannot be written into it").arg(mProgram));

    const QFileInfo folder(mFolder);
    if (folder.exists() && !folder.isDir())
        return AutostartResult::failed(path,
                                       QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(mFolder)));
    if (!QDir().mkpath(mFolder))
        return AutostartResult::failed(
            path, QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(mFolder)));

    // Written whole or not at all: a half-written entry could start something else.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return AutostartResult::failed(path, file.errorString());
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return AutostartResult::failed(path, reason);
    }
    if (!file.commit())
        return AutostartResult::failed(path, file.errorString());
    return AutostartResult::done(path);
}

AutostartResult XdgAutostart::disable()
{
    const AutostartResult named = entryPath();
    if (!named.ok())
        return named;
    const QString path = named.location;

    // A folder that cannot be looked into may still hold the entry: that is no removal.
    const int look = lookAt(path);
    if (look == ENOENT)
        return AutostartResult::done(path);
    if (look != 0)
        return AutostartResult::failed(path, qt_error_string(look));
    QFile file(path);
    if (!file.remove())
        return AutostartResult::failed(path, file.errorString());
    return AutostartResult::done(path);
}

AutostartState XdgAutostart::isEnabled() const
{
    const AutostartResult named = entryPath();
    if (!named.ok())
        return {named, false};
    const QString path = named.location;

    const int look = lookAt(path);
    if (look == ENOENT)
        return {named, false};
    if (look != 0)
        return {AutostartResult::failed(path, qt_error_string(look)), false};
    const QFileInfo info(path);
    if (!info.isFile())
        return {AutostartResult::failed(path, QStringLiteral("it is not a file")), false};
    if (!info.isReadable())
        return {AutostartResult::failed(path, QStringLiteral("it cannot be read")), false};
    return {named, true};
}
