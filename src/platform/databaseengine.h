#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>
#include <vector>

// A snapshot of a query's rows. Columns declared as date/time come back as QDateTime,
// whole numbers as qint64, text as QString, NULL as an invalid QVariant.
struct QueryResult
{
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};

// One value of a row as the engine stores it, for readers of many rows that need no QVariant.
// Text stays UTF-8 bytes; a date/time column's value that reads as a date and time comes as
// its two parts.
struct FieldValue
{
    enum Kind : quint8 { Null, Integer, Real, Text, Blob, DateTime };

    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    // Text (UTF-8) and Blob; only valid as long as the row or snapshot it came from.
    QByteArrayView bytes;
    QDate date;
    QTime time;

    QString text() const { return QString::fromUtf8(bytes); }
    // The value as QueryResult holds it.
    QVariant toVariant() const;
};

// Takes a query's rows one at a time while they are read.
class RowReceiver
{
public:
    virtual ~RowReceiver() = default;
    virtual void begin(const QStringList &columns) = 0;
    // One value per column; the values are gone once this returns.
    virtual void row(const FieldValue *fields) = 0;
};

// One open database file. Every failure throws AppError with the engine's reason.
class DatabaseSession
{
public:
    virtual ~DatabaseSession() = default;
    // Exactly one statement in the engine's own dialect; a second one is refused.
    virtual void execute(const QString &sql) = 0;
    virtual QueryResult query(const QString &sql) = 0;
    // The rows query() would give, handed over as they are read, all from one reading, without a
    // copy of the whole result. An exception from the receiver stops the reading. The default
    // reads through query().
    virtual void read(const QString &sql, RowReceiver &receiver);
};

class DatabaseEngine
{
public:
    virtual ~DatabaseEngine() = default;
    // Opens an existing database file; never creates one.
    virtual std::unique_ptr<DatabaseSession> open(const QString &file) = 0;
};

class SqliteEngine final : public DatabaseEngine
{
public:
    // How long a statement waits for another process's lock before it fails.
    explicit SqliteEngine(int busyTimeoutMs = 2000) : mBusyTimeoutMs(busyTimeoutMs) {}
    std::unique_ptr<DatabaseSession> open(const QString &file) override;

    // Makes a new database file from a schema only where no file or link of that name exists:
    // built under a temporary name beside it and moved into place without ever replacing
    // anything. Returns false, touching nothing, when the name is taken; throws AppError when
    // the file cannot be made.
    static bool createNew(const QString &file, const QString &schemaSql);

private:
    int mBusyTimeoutMs;
};
