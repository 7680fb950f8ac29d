#pragma once

#include "platform/databaseengine.h"

#include <QString>
#include <QVariant>

class Connection;

// A read-only static cursor: the rows as they were when it was opened.
class RecordSet
{
public:
    enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
    enum LockType { adLockReadOnly = 1 };

    // Throws AppError when the query is rejected or the recordset is already open.
    void Open(const QString &query, Connection &conn, int cursorType = adOpenStatic,
              int lockType = adLockReadOnly);
    // True at once for no rows and after moving past the last one; throws when closed.
    bool Eof() const;
    // The current row's value of a field, found by name whatever its case; throws AppError for
    // an unknown name, at the end, or when closed.
    QVariant Value(const QString &field) const;
    // The same by position, with the position from FieldIndex; for readers of many rows.
    QVariant Value(int index) const;
    // Position of a field by name whatever its case; throws AppError for an unknown name.
    int FieldIndex(const QString &field) const;
    QStringList FieldNames() const;
    // Rows in the snapshot; throws when closed.
    int RecordCount() const;
    // Throws AppError when already past the last row or closed.
    void MoveNext();
    // 0 closed, 1 open.
    int State() const;
    // Closing a closed recordset does nothing.
    void Close();

private:
    void requireOpen(const char *what) const;
    void requireRow(const char *what) const;

    bool mOpen = false;
    QueryResult mResult;
    std::size_t mRow = 0;
};
