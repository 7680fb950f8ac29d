/*
 * Creates a new SQLite reminder database without ever overwriting a file or leaving a half-built
 * one at the final name. It first checks that the name is free, then builds the schema in one
 * transaction in a randomly named hidden file in the same folder. It closes that file and moves it
 * into place with a rename that never replaces, falling back to a hard link followed by an unlink.
 * Every failure removes the temporary file and its journal. The function returns false when the
 * name is already taken, either at the start or by the time of the move.
 */
#include "store/reminderdatabase.h"

#include "platform/apperror.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool nameTaken(const QString &path)
{
    struct stat st;
    // lstat counts a dangling link as taken; any error other than ENOENT also counts as taken, so
    // such a name is refused rather than reported as an error.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

// Moves from into place at to unless to exists; false when it does.
bool moveNoReplace(const QString &from, const QString &to, QString &error)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EEXIST is reported atomically by the kernel when the target exists, so the name stays with
    // whoever made it.
    if (errno == EEXIST)
        return false;
    // EINVAL or ENOSYS means the flag is not supported here, so the code falls back to linking.
    if (errno != EINVAL && errno != ENOSYS) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#endif
    // A hard link never replaces an existing name either.
    if (::link(src.constData(), dst.constData()) == 0) {
        ::unlink(src.constData());
        return true;
    }
    // EEXIST leaves error empty, which the caller reads as "name taken" rather than a failure.
    if (errno != EEXIST)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool CreateReminderDatabase(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (nameTaken(path))
        return false;
    const QString shown = QDir::toNativeSeparators(file);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Cannot create the database \"%1\": the folder does not exist.").arg(shown));

    // The temporary file sits in the same folder so the link or rename stays on one filesystem; it
    // holds 64 random bits as 16 zero-padded hex digits.
    const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                             .arg(folder, QFileInfo(path).fileName())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    auto removeTemp = [&] {
        QFile::remove(temp);
        // SQLite's rollback journal sits beside the file under this name.
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    auto fail = [&](const QString &reason) {
        removeTemp();
        throw AppError(QStringLiteral("Cannot create the database \"%1\": %2").arg(shown, reason));
    };

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(temp.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char *message = nullptr;
        rc = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, kReminderSchemaSql, nullptr, nullptr, &message);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "commit", nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            // The message from sqlite3_exec is preferred over the handle's last error.
            const QString reason = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_free(message);
            sqlite3_close_v2(db);
            fail(reason + QLatin1Char('.'));
        }
    }
    // The reason is read before closing, because sqlite3_close frees the handle; db is null only
    // when SQLite could not allocate one.
    const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    // A close that fails also counts as a failure, so a file that was not closed cleanly is never
    // moved into place.
    if (sqlite3_close(db) != SQLITE_OK || rc != SQLITE_OK)
        fail(reason + QLatin1Char('.'));

    QString error;
    if (moveNoReplace(temp, path, error))
        return true;
    removeTemp();
    if (!error.isEmpty())
        throw AppError(QStringLiteral("Cannot create the database \"%1\": %2.").arg(shown, error));
    return false; // another process made it meanwhile; theirs stays
}
