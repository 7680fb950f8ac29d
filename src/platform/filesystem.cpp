#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace {
const QString DatabaseName = QStringLiteral("dbReminders.mdb");

// A copy its owner alone can read and write (a mail client's mode), there whole or not at all,
// and never over an existing file, not even a dangling link of that name.
void copyPrivately(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return;
    // Made 0600 whatever the umask; the name appears only once the bytes are all there.
    QTemporaryFile out(to + QStringLiteral(".XXXXXX"));
    if (out.open() && out.write(bytes) == bytes.size() && out.flush() && out.rename(to))
        out.setAutoRemove(false);
}
} // namespace

QString FileSystem::besideProgram(const QString &name) const
{
    QString folder = programFolder();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + QDir::toNativeSeparators(name);
}

bool FileSystem::makeDataFolder() const
{
    const QString folder = dataFolder();
    if (QFileInfo(folder).isDir())
        return true;
    // The reminders are the user's alone; the folders above are the desktop's usual ones.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QDir().mkpath(QFileInfo(folder).absolutePath())
           && (QDir().mkdir(folder, ownerOnly) || QFileInfo(folder).isDir());
}

QString FileSystem::reminderDatabase() const
{
    const QString folder = dataFolder();
    if (folder == programFolder())
        return besideProgram(DatabaseName);
    const QString database = QDir(folder).filePath(DatabaseName);
    const QString shipped = besideProgram(DatabaseName);
    if (!QFileInfo(database).isSymLink() && !QFileInfo::exists(database) && isPlainFile(shipped) && makeDataFolder())
        copyPrivately(shipped, database);
    return QDir::toNativeSeparators(database);
}

RealFileSystem::RealFileSystem()
    : RealFileSystem(QCoreApplication::applicationDirPath(), QCoreApplication::applicationFilePath(),
                     sharedFolder(QCoreApplication::applicationDirPath()) ? userDataFolder() : QString())
{
}

RealFileSystem::RealFileSystem(const QString &programFolder, const QString &executable, const QString &dataFolder)
    : mFolder(QDir::toNativeSeparators(QDir::cleanPath(programFolder))),
      mExecutable(executable.isEmpty() ? mFolder + QDir::separator() + QStringLiteral("vantrel")
                                       : QDir::toNativeSeparators(executable)),
      mDataFolder(dataFolder.isEmpty() ? mFolder : QDir::toNativeSeparators(QDir::cleanPath(dataFolder)))
{
}

bool RealFileSystem::sharedFolder(const QString &folder)
{
    // /usr but /usr/local belongs to the package manager, even where root could write it: root's
    // reminders there would be every new user's first database. access() and not the permission
    // bits, as a read-only mount refuses root too.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    if (path.startsWith(QStringLiteral("/usr/")) && !path.startsWith(QStringLiteral("/usr/local/")))
        return true;
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

QString RealFileSystem::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vantrel");
}

bool RealFileSystem::fileExists(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

bool RealFileSystem::isPlainFile(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

QStringList RealFileSystem::plainFiles(const QString &folder) const
{
    // Hidden files, folders and links to folders never count; by name, so every machine agrees.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
