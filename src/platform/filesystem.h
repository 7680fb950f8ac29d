#pragma once

#include <QString>
#include <QStringList>

// The program folder and the lookups made in it.
class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // Folder holding the executable, without a trailing separator unless it is the root.
    virtual QString programFolder() const = 0;
    // The folder and a name joined with the native separator.
    QString besideProgram(const QString &name) const;
    // The running program's own file.
    virtual QString executablePath() const = 0;

    // True when the path's last-modified time can be read; no other test.
    virtual bool fileExists(const QString &path) const = 0;
    // A plain file that is neither hidden nor a folder.
    virtual bool isPlainFile(const QString &path) const = 0;
    // Names of the plain files in a folder, by name; empty when it is missing.
    virtual QStringList plainFiles(const QString &folder) const = 0;
};

class RealFileSystem final : public FileSystem
{
public:
    // The running executable's folder, or the one given.
    RealFileSystem();
    explicit RealFileSystem(const QString &programFolder, const QString &executable = QString());

    QString programFolder() const override { return mFolder; }
    QString executablePath() const override { return mExecutable; }
    bool fileExists(const QString &path) const override;
    bool isPlainFile(const QString &path) const override;
    QStringList plainFiles(const QString &folder) const override;

private:
    QString mFolder;
    QString mExecutable;
};
