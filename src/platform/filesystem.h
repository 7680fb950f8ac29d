#pragma once

#include <QString>
#include <QStringList>

// The program folder, the folder of the user's data, and the lookups made in them.
class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // Folder holding the executable, without a trailing separator unless it is the root.
    virtual QString programFolder() const = 0;
    // The folder and a name joined with the native separator.
    QString besideProgram(const QString &name) const;
    // Folder holding the reminder database: the program folder, or the user's own data folder
    // when the program folder is shared and read-only (a system-wide install).
    virtual QString dataFolder() const = 0;
    // Makes the data folder when it is missing, readable by its owner alone (0700); true when it
    // is there. The folders above it are made as usual.
    bool makeDataFolder() const;
    // The reminder database's path, the one place that decides it. In a data folder of its own
    // the database is first made from the empty one shipped beside the program, never over an
    // existing file, readable and writable by its owner alone (0600); nothing is written when
    // there is none to copy.
    QString reminderDatabase() const;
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
    // The running executable's folder; the data lives there unless it is shared, then in
    // userDataFolder().
    RealFileSystem();
    // The folders given; an empty data folder means the program folder.
    explicit RealFileSystem(const QString &programFolder, const QString &executable = QString(),
                            const QString &dataFolder = QString());

    // A program folder its user cannot write, or one the package manager owns, is shared by
    // every user.
    static bool sharedFolder(const QString &folder);
    // $XDG_DATA_HOME/vantrel, by default ~/.local/share/vantrel.
    static QString userDataFolder();

    QString programFolder() const override { return mFolder; }
    QString dataFolder() const override { return mDataFolder; }
    QString executablePath() const override { return mExecutable; }
    bool fileExists(const QString &path) const override;
    bool isPlainFile(const QString &path) const override;
    QStringList plainFiles(const QString &folder) const override;

private:
    QString mFolder;
    QString mExecutable;
    QString mDataFolder;
};
