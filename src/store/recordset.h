#pragma once

#include "platform/databaseengine.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class AppError;
class Connection;

// Position of a field among a query's columns by name whatever its case, the first of equal
// names; -1 when there is none.
int FindField(const QStringList &columns, const QString &name);
// The error for a field name that is not among the columns.
AppError UnknownField(const QString &name);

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
    // The same in its stored form, without a QVariant; its bytes stay valid until Close.
    FieldValue Field(int index) const;
    // Position of a field by name whatever its case; throws AppError for an unknown name.
    int FieldIndex(const QString &field) const;
    QStringList FieldNames() const;
    // Rows in the snapshot; throws when closed.
    int RecordCount() const;
    // Throws AppError when already past the last row or closed.
    void MoveNext();
    // 0 closed, 1 open.
    int State() const;
    // Closing a closed recordset does nothing; the snapshot's memory is given back.
    void Close();

private:
    // One value of the snapshot in 16 bytes: texts live in one shared buffer.
    struct Cell
    {
        FieldValue::Kind kind = FieldValue::Null;
        // Text and Blob: byte count; DateTime: milliseconds into the day, kNoTime when invalid.
        quint32 size = 0;
        // Integer: the value; Text and Blob: offset in mBytes; DateTime: the Julian day.
        union {
            qint64 integer = 0;
            double real;
        };
    };
    static constexpr quint32 kNoTime = 0xffffffffu;
    class Filler;

    void requireOpen(const char *what) const;
    void requireRow(const char *what) const;

    bool mOpen = false;
    QStringList mColumns;
    std::vector<Cell> mCells;
    std::vector<char> mBytes;
    std::size_t mRowCount = 0;
    std::size_t mRow = 0;
};
