#include "store/recordset.h"

#include "platform/apperror.h"
#include "store/connection.h"

void RecordSet::Open(const QString &query, Connection &conn, int cursorType, int lockType)
{
    Q_UNUSED(cursorType); // every cursor is a snapshot taken here
    Q_UNUSED(lockType);   // nothing writes through a recordset
    if (mOpen)
        throw AppError(QStringLiteral("The recordset is already open; close it before opening it again."));
    mResult = conn.Query(query);
    mRow = 0;
    mOpen = true;
}

bool RecordSet::Eof() const
{
    requireOpen("test for the end");
    return mRow >= mResult.rows.size();
}

int RecordSet::FieldIndex(const QString &field) const
{
    requireOpen("find a field");
    // A handful of columns: a plain scan beats hashing a folded copy of the name on every read.
    // The first of two equal names wins.
    for (int i = 0; i < mResult.columns.size(); ++i) {
        if (mResult.columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw AppError(QStringLiteral("Item \"%1\" cannot be found among the recordset's fields.").arg(field));
}

QVariant RecordSet::Value(const QString &field) const
{
    const int index = FieldIndex(field);
    return Value(index);
}

QVariant RecordSet::Value(int index) const
{
    requireRow("read a field");
    if (index < 0 || index >= mResult.columns.size())
        throw AppError(QStringLiteral("Field number %1 does not exist in the recordset.").arg(index));
    return mResult.rows[mRow][std::size_t(index)];
}

QStringList RecordSet::FieldNames() const
{
    requireOpen("list its fields");
    return mResult.columns;
}

int RecordSet::RecordCount() const
{
    requireOpen("count its records");
    return int(mResult.rows.size());
}

void RecordSet::MoveNext()
{
    requireRow("move to the next record");
    ++mRow;
}

int RecordSet::State() const
{
    return mOpen ? 1 : 0;
}

void RecordSet::Close()
{
    mOpen = false;
    mResult = QueryResult();
    mRow = 0;
}

void RecordSet::requireOpen(const char *what) const
{
    if (!mOpen)
        throw AppError(QStringLiteral("The recordset is closed; cannot %1.").arg(QLatin1String(what)));
}

void RecordSet::requireRow(const char *what) const
{
    requireOpen(what);
    if (mRow >= mResult.rows.size())
        throw AppError(QStringLiteral("There is no current record (the recordset is at its end); cannot %1.")
                           .arg(QLatin1String(what)));
}
