#pragma once

#include "platform/apperror.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <utility>

// A second, independent connection to a database file, as another program would hold one: it
// writes behind the program's back, reads exactly what is stored and holds locks. Failures throw
// AppError with SQLite's reason.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &file, bool create = false, int busyTimeoutMs = 2000)
    {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(file.toUtf8().constData(), &mDb, flags, nullptr) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(mDb));
            sqlite3_close_v2(mDb);
            throw AppError(QStringLiteral("cannot open %1: %2").arg(file, reason));
        }
        sqlite3_busy_timeout(mDb, busyTimeoutMs);
    }
    ~RawDatabase() { sqlite3_close_v2(mDb); }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    // Any number of statements.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(mDb));
            sqlite3_free(error);
            throw AppError(text);
        }
    }

    // Each row of one query, its values as text (NULL as empty) joined by "|".
    QStringList rows(const QString &sql)
    {
        QStringList rows;
        each(sql, [&](sqlite3_stmt *st) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << textOf(st, i);
            rows << cells.join(QLatin1Char('|'));
        });
        return rows;
    }

    // The first value of one query, as text.
    QString value(const QString &sql)
    {
        QString first;
        bool seen = false;
        each(sql, [&](sqlite3_stmt *st) {
            if (!std::exchange(seen, true))
                first = textOf(st, 0);
        });
        return first;
    }

private:
    static QString textOf(sqlite3_stmt *st, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return QString::fromUtf8(text, text ? sqlite3_column_bytes(st, column) : 0);
    }

    template <typename F>
    void each(const QString &sql, F &&row)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(mDb, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(mDb)));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(mDb)));
    }

    sqlite3 *mDb = nullptr;
};
