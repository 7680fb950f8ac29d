#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
const QString DatabaseName = QStringLiteral("dbReminders.mdb");
} // namespace

QString FileSystem::besideProgram(const QString &name) const
{
    QString folder = programFolder();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + QDir::toNativeSeparators(name);
}

QString FileSystem::reminderDatabase() const
{
    const QString folder = dataFolder();
    if (folder == programFolder())
        return besideProgram(DatabaseName);
    const QString database = QDir(folder).filePath(DatabaseName);
    const QString shipped = besideProgram(DatabaseName);
    // QFile::copy never replaces an existing file, not even a dangling link of that name.
    if (!QFileInfo(database).isSymLink() && !QFileInfo::exists(database) && isPlainFile(shipped)
        && QDir().mkpath(folder) && QFile::copy(shipped, database)) {
        // The copy keeps the shipped file's mode, which need not let its owner write.
        QFile::setPermissions(database, QFile::permissions(database) | QFile::ReadOwner | QFile::WriteOwner);
    }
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
