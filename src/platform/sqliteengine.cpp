#include "platform/databaseengine.h"

#include "platform/apperror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// How much of a statement a description quotes back.
constexpr int kShownStatement = 120;

QString shownStatement(const QString &sql)
{
    QString shown = sql.left(kShownStatement * 4).simplified();
    if (shown.size() > kShownStatement)
        shown = shown.left(kShownStatement) + QStringLiteral("...");
    return shown;
}

QString nativePath(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

QString engineReason(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Adds what the user can do about the engine's most common refusals.
QString hint(int rc, int busyTimeoutMs)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(" Another program holds the database locked (waited %1 ms).").arg(busyTimeoutMs);
    case SQLITE_READONLY:
        return QStringLiteral(" The file cannot be written.");
    case SQLITE_NOTADB:
        return QStringLiteral(" The file is not a reminder database.");
    case SQLITE_CANTOPEN:
        return QStringLiteral(" The file or its folder cannot be opened.");
    default:
        return QString();
    }
}

struct Statement
{
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads n digits at p; -1 when any is not a digit.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i]))
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The stored form "YYYY-MM-DD HH:MM:SS" (a date alone, minutes without seconds, a T instead of
// the blank and a fraction of seconds read too), parsed by hand: the listing reads many rows.
bool parseStoredDateTime(const char *p, int n, QDate &date, QTime &time)
{
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return false;
    date = QDate(year, month, day);
    if (!date.isValid())
        return false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (n > 10) {
        if ((p[10] != ' ' && p[10] != 'T') || n < 16 || p[13] != ':')
            return false;
        hour = digits(p + 11, 2);
        minute = digits(p + 14, 2);
        int at = 16;
        if (n > at) {
            if (p[at] != ':' || n < at + 3)
                return false;
            second = digits(p + at + 1, 2);
            at += 3;
            if (n > at) {
                if (p[at] != '.' || n == at + 1)
                    return false;
                int scale = 100;
                for (int i = at + 1; i < n; ++i) {
                    if (!isDigit(p[i]))
                        return false;
                    ms += (p[i] - '0') * scale;
                    scale /= 10;
                }
            }
        }
        if (hour < 0 || minute < 0 || second < 0)
            return false;
    }
    time = QTime(hour, minute, second, ms);
    return time.isValid();
}

// Date values carry no time zone; they come back as local time, so callers may compare them
// with the clock. A local time that does not exist (a daylight-saving gap) would come back
// invalid or moved; such a value keeps its stored date and time, in UTC.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    return QDateTime(date, time, Qt::UTC);
}

// Turning a local time into an instant asks the C library about the time zone each time, which
// is slow over many rows. Most days keep one UTC offset from start to end, so the offset is
// looked up once per day and reused; days with a change go value by value.
class LocalTimes
{
public:
    QDateTime make(const QDate &date, const QTime &time)
    {
        auto it = mOffsets.constFind(date.toJulianDay());
        if (it == mOffsets.constEnd())
            it = mOffsets.insert(date.toJulianDay(), steadyOffset(date));
        if (it.value() == kUnsteady)
            return localDateTime(date, time);
        return QDateTime(date, time, Qt::OffsetFromUTC, it.value());
    }

private:
    static constexpr int kUnsteady = std::numeric_limits<int>::min();

    static int steadyOffset(const QDate &date)
    {
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
        if (!start.isValid() || !end.isValid() || start.offsetFromUtc() != end.offsetFromUtc()
            || start.time() != QTime(0, 0))
            return kUnsteady;
        return start.offsetFromUtc();
    }

    QHash<qint64, int> mOffsets;
};

bool isDateColumn(const char *declaredType)
{
    if (!declaredType)
        return false;
    const QByteArray type = QByteArray(declaredType).toUpper();
    return type.contains("DATE") || type.contains("TIME");
}

class SqliteSession final : public DatabaseSession
{
public:
    SqliteSession(sqlite3 *db, QString file, int busyTimeoutMs)
        : mDb(db), mFile(std::move(file)), mBusyTimeoutMs(busyTimeoutMs) {}
    ~SqliteSession() override { sqlite3_close_v2(mDb); }

    void execute(const QString &sql) override
    {
        Statement st;
        prepare(sql, st);
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail(sql, rc);
    }

    QueryResult query(const QString &sql) override
    {
        Statement st;
        prepare(sql, st);
        const int count = sqlite3_column_count(st.handle);
        QueryResult result;
        std::vector<bool> dated(std::size_t(count), false);
        for (int i = 0; i < count; ++i) {
            result.columns.append(QString::fromUtf8(sqlite3_column_name(st.handle, i)));
            dated[std::size_t(i)] = isDateColumn(sqlite3_column_decltype(st.handle, i));
        }
        LocalTimes times;
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i)
                row.push_back(value(st.handle, i, dated[std::size_t(i)] ? &times : nullptr));
            result.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            fail(sql, rc);
        return result;
    }

private:
    // times: the converter for a date column, null for any other.
    static QVariant value(sqlite3_stmt *st, int i, LocalTimes *times)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, i));
        case SQLITE_TEXT: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            const int bytes = sqlite3_column_bytes(st, i);
            if (times) {
                QDate date;
                QTime time;
                if (parseStoredDateTime(text, bytes, date, time))
                    return QVariant(times->make(date, time));
            }
            return QVariant(QString::fromUtf8(text, bytes));
        }
        case SQLITE_BLOB: {
            const void *blob = sqlite3_column_blob(st, i);
            return QVariant(QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(st, i)));
        }
        default:
            return QVariant();
        }
    }

    void prepare(const QString &sql, Statement &st)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (utf8.contains('\0'))
            throw AppError(QStringLiteral("The statement contains a NUL character; nothing was sent to the "
                                          "database \"%1\".").arg(nativePath(mFile)));
        const char *tail = nullptr;
        // The length includes the terminating NUL, which saves SQLite a copy.
        const int rc = sqlite3_prepare_v2(mDb, utf8.constData(), int(utf8.size()) + 1, &st.handle, &tail);
        if (rc != SQLITE_OK)
            fail(sql, rc);
        if (!st.handle)
            throw AppError(QStringLiteral("The statement is empty; nothing was sent to the database \"%1\".")
                               .arg(nativePath(mFile)));
        // Only blanks or one closing semicolon may follow: a second statement is never run.
        bool semicolon = false;
        for (const char *p = tail; p && *p; ++p) {
            if (*p == ';' && !semicolon) {
                semicolon = true;
            } else if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) {
                throw AppError(QStringLiteral("Only one statement can be run at a time; the text after the "
                                              "first one was refused: \"%1\".")
                                   .arg(shownStatement(QString::fromUtf8(p))));
            }
        }
    }

    [[noreturn]] void fail(const QString &sql, int rc)
    {
        throw AppError(QStringLiteral("%1.%2 (database \"%3\", statement \"%4\")")
                           .arg(engineReason(mDb), hint(rc, mBusyTimeoutMs), nativePath(mFile),
                                shownStatement(sql)));
    }

    sqlite3 *mDb;
    QString mFile;
    int mBusyTimeoutMs;
};

// Runs one statement and returns the first column of its first row; rc ends as SQLITE_DONE
// when it ran.
QString singleText(sqlite3 *db, const char *sql, int &rc)
{
    Statement st;
    rc = sqlite3_prepare_v2(db, sql, -1, &st.handle, nullptr);
    if (rc != SQLITE_OK)
        return QString();
    rc = sqlite3_step(st.handle);
    QString text;
    if (rc == SQLITE_ROW) {
        text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.handle, 0)));
        rc = SQLITE_DONE;
        while (sqlite3_step(st.handle) == SQLITE_ROW) {
        }
    }
    return text;
}

[[noreturn]] void openFailed(const QString &file, const QString &reason)
{
    throw AppError(QStringLiteral("Cannot open the reminder database \"%1\": %2").arg(nativePath(file), reason));
}

} // namespace

std::unique_ptr<DatabaseSession> SqliteEngine::open(const QString &file)
{
    const QFileInfo info(file);
    // An absolute path never reads as a URI ("file:..."), which could create files.
    const QString path = info.absoluteFilePath();
    if (!info.exists())
        openFailed(file, QStringLiteral("the file does not exist."));
    if (info.isDir())
        openFailed(file, QStringLiteral("it is a folder, not a file."));

    sqlite3 *db = nullptr;
    // Read-write and never create: a missing file is not quietly replaced by an empty one.
    // A session is used from one thread only, so SQLite need not lock around every call.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs);
        sqlite3_close_v2(db);
        openFailed(file, reason);
    }
    auto closeAndFail = [&](const QString &reason) {
        sqlite3_close_v2(db);
        openFailed(file, reason);
    };
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, mBusyTimeoutMs);

    // Only reads until the file is known to be ours: a file that is not our database is left
    // exactly as it was.
    const QString found = singleText(db,
        "select name from sqlite_master where type='table' and name='tblReminders' collate nocase", rc);
    if (rc != SQLITE_DONE)
        closeAndFail(engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs));
    if (found.isEmpty())
        closeAndFail(QStringLiteral("it has no table tblReminders."));

    // A rollback journal keeps nothing beside the file but a transient journal.
    const QString mode = singleText(db, "pragma journal_mode", rc);
    if (rc == SQLITE_DONE && mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
        singleText(db, "pragma journal_mode=delete", rc);
    if (rc != SQLITE_DONE)
        closeAndFail(engineReason(db) + QLatin1Char('.') + hint(rc, mBusyTimeoutMs));
    // Sorting the listing of a large table stays in memory instead of spilling to temporary files.
    for (const char *pragma : {"pragma synchronous=full", "pragma temp_store=memory", "pragma cache_size=-16384"}) {
        singleText(db, pragma, rc);
        if (rc != SQLITE_DONE)
            closeAndFail(engineReason(db) + QLatin1Char('.'));
    }

    return std::make_unique<SqliteSession>(db, file, mBusyTimeoutMs);
}

namespace {

bool nameTaken(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
#else
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
#endif
}

// Moves from into place at to unless to exists; false when it does.
bool moveNoReplace(const QString &from, const QString &to, QString &error)
{
#ifdef Q_OS_UNIX
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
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
    if (errno != EEXIST)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#else
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS)
        error = QStringLiteral("Windows error %1").arg(code);
    return false;
#endif
}

} // namespace

bool SqliteEngine::createNew(const QString &file, const QString &schemaSql)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (nameTaken(path))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Cannot create the database \"%1\": the folder does not exist.")
                           .arg(nativePath(file)));

    const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                             .arg(folder, QFileInfo(path).fileName())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    auto removeTemp = [&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    auto fail = [&](const QString &reason) {
        removeTemp();
        throw AppError(QStringLiteral("Cannot create the database \"%1\": %2").arg(nativePath(file), reason));
    };

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(temp.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char *message = nullptr;
        const QByteArray schema = schemaSql.toUtf8();
        rc = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, schema.constData(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "commit", nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const QString reason = message ? QString::fromUtf8(message) : engineReason(db);
            sqlite3_free(message);
            sqlite3_close_v2(db);
            fail(reason + QLatin1Char('.'));
        }
    }
    const QString reason = engineReason(db);
    if (sqlite3_close(db) != SQLITE_OK || rc != SQLITE_OK)
        fail(reason + QLatin1Char('.'));

    QString error;
    if (moveNoReplace(temp, path, error))
        return true;
    removeTemp();
    if (!error.isEmpty())
        throw AppError(QStringLiteral("Cannot create the database \"%1\": %2.").arg(nativePath(file), error));
    return false; // another process made it meanwhile; theirs stays
}
