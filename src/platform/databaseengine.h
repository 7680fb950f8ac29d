#pragma once

#include <QString>
#include <QStringList>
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

// One open database file. Every failure throws AppError with the engine's reason.
class DatabaseSession
{
public:
    virtual ~DatabaseSession() = default;
    // Exactly one statement in the engine's own dialect; a second one is refused.
    virtual void execute(const QString &sql) = 0;
    virtual QueryResult query(const QString &sql) = 0;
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
