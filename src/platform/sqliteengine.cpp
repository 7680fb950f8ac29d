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

// The day of a four-digit year (there is no year 0), month and day; invalid when there is no such
// day. Worked out here rather than by QDate's constructor: the listing reads two per row.
QDate gregorianDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return QDate();
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return QDate();
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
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
    date = gregorianDate(year, month, day);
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
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
    }
    time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000 + ms);
    return true;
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

constexpr int kUnsteady = std::numeric_limits<int>::min();

// The UTC offset a day keeps from its start to its end, or kUnsteady when it changes (or the
// day starts late) and each value must be converted on its own.
int steadyOffset(const QDate &date)
{
    const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
    const QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    if (!start.isValid() || !end.isValid() || start.offsetFromUtc() != end.offsetFromUtc()
        || start.time() != QTime(0, 0))
        return kUnsteady;
    return start.offsetFromUtc();
}

QDateTime momentWithOffset(const QDate &date, const QTime &time, int offset)
{
    if (offset == kUnsteady)
        return localDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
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
        return momentWithOffset(date, time, it.value());
    }

private:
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
        // The whole result as values, dates converted with one offset lookup per day.
        struct Collect final : RowReceiver
        {
            QueryResult result;
            LocalTimes times;
            void begin(const QStringList &columns) override { result.columns = columns; }
            void row(const FieldValue *fields) override
            {
                std::vector<QVariant> values;
                values.reserve(std::size_t(result.columns.size()));
                for (qsizetype i = 0; i < result.columns.size(); ++i) {
                    const FieldValue &f = fields[i];
                    values.push_back(f.kind == FieldValue::DateTime ? QVariant(times.make(f.date, f.time))
                                                                    : f.toVariant());
                }
                result.rows.push_back(std::move(values));
            }
        } collect;
        read(sql, collect);
        return std::move(collect.result);
    }

    void read(const QString &sql, RowReceiver &receiver) override
    {
        Statement st;
        prepare(sql, st);
        const int count = sqlite3_column_count(st.handle);
        QStringList columns;
        std::vector<char> dated(std::size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            columns.append(QString::fromUtf8(sqlite3_column_name(st.handle, i)));
            dated[std::size_t(i)] = isDateColumn(sqlite3_column_decltype(st.handle, i));
        }
        receiver.begin(columns);
        std::vector<FieldValue> fields(static_cast<std::size_t>(count));
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i)
                readField(st.handle, i, dated[std::size_t(i)], fields[std::size_t(i)]);
            receiver.row(fields.data());
        }
        if (rc != SQLITE_DONE)
            fail(sql, rc);
    }

private:
    // dated: the column is declared as a date or time.
    void readField(sqlite3_stmt *st, int i, bool dated, FieldValue &f)
    {
        // Through the column's value object, which skips the connection lock that every
        // sqlite3_column_* call takes; a session is only ever used from one thread.
        sqlite3_value *value = sqlite3_column_value(st, i);
        f.bytes = QByteArrayView();
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            f.kind = FieldValue::Integer;
            f.integer = sqlite3_value_int64(value);
            return;
        case SQLITE_FLOAT:
            f.kind = FieldValue::Real;
            f.real = sqlite3_value_double(value);
            return;
        case SQLITE_TEXT: {
            const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            if (!text)
                throw AppError(QStringLiteral("out of memory while reading the database \"%1\".")
                                   .arg(nativePath(mFile)));
            if (dated && parseStoredDateTime(text, size, f.date, f.time)) {
                f.kind = FieldValue::DateTime;
                return;
            }
            f.kind = FieldValue::Text;
            f.bytes = QByteArrayView(text, size);
            return;
        }
        case SQLITE_BLOB: {
            const char *blob = static_cast<const char *>(sqlite3_value_blob(value));
            f.kind = FieldValue::Blob;
            f.bytes = QByteArrayView(blob, sqlite3_value_bytes(value));
            return;
        }
        default:
            f.kind = FieldValue::Null;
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

QVariant FieldValue::toVariant() const
{
    switch (kind) {
    case Integer:
        return QVariant(qint64(integer));
    case Real:
        return QVariant(real);
    case Text:
        return QVariant(text());
    case Blob:
        return QVariant(bytes.toByteArray());
    case DateTime:
        return QVariant(momentWithOffset(date, time, steadyOffset(date)));
    case Null:
        break;
    }
    return QVariant();
}

namespace {

// Empty but not null, like the engine's own empty values.
QByteArrayView bytesOf(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArrayView("", 0) : QByteArrayView(bytes);
}

} // namespace

void DatabaseSession::read(const QString &sql, RowReceiver &receiver)
{
    const QueryResult result = query(sql);
    const std::size_t count = std::size_t(result.columns.size());
    receiver.begin(result.columns);
    std::vector<FieldValue> fields(count);
    std::vector<QByteArray> texts(count);
    for (const std::vector<QVariant> &row : result.rows) {
        for (std::size_t i = 0; i < count; ++i) {
            FieldValue &f = fields[i];
            f = FieldValue();
            const QVariant value = i < row.size() ? row[i] : QVariant();
            switch (value.userType()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::LongLong:
            case QMetaType::Int:
                f.kind = FieldValue::Integer;
                f.integer = value.toLongLong();
                break;
            case QMetaType::Double:
                f.kind = FieldValue::Real;
                f.real = value.toDouble();
                break;
            case QMetaType::QByteArray:
                f.kind = FieldValue::Blob;
                texts[i] = value.toByteArray();
                f.bytes = texts[i].isNull() ? QByteArrayView() : bytesOf(texts[i]);
                break;
            case QMetaType::QDateTime:
                f.kind = FieldValue::DateTime;
                f.date = value.toDateTime().date();
                f.time = value.toDateTime().time();
                break;
            default: { // text, and whatever else an engine hands over, as text
                const QString text = value.toString();
                f.kind = FieldValue::Text;
                texts[i] = text.toUtf8();
                f.bytes = text.isNull() ? QByteArrayView() : bytesOf(texts[i]);
                break;
            }
            }
        }
        receiver.row(fields.data());
    }
}
