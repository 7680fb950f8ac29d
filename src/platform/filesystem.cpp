#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString FileSystem::besideProgram(const QString &name) const
{
    QString folder = programFolder();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + QDir::toNativeSeparators(name);
}

RealFileSystem::RealFileSystem()
    : RealFileSystem(QCoreApplication::applicationDirPath(), QCoreApplication::applicationFilePath())
{
}

RealFileSystem::RealFileSystem(const QString &programFolder, const QString &executable)
    : mFolder(QDir::toNativeSeparators(QDir::cleanPath(programFolder))),
      mExecutable(executable.isEmpty() ? mFolder + QDir::separator() + QStringLiteral("vantrel")
                                       : QDir::toNativeSeparators(executable))
{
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
